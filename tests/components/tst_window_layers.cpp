#include "app/main_window.h"
#include "components/overlay_layer.h"
#include "components/page_stack.h"
#include "support/fakes.h"

#include <QPointer>
#include <QTest>

#include <algorithm>

using namespace zorbel;

// The main window's page stack and the overlay layer above it.
class WindowLayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overlayCoversEveryPageAndStepsAsideWhenEmpty();
    void pagesPushPopAndReplace();
    void resizeGripsOnlyOnTheNormalWindow();
    void gripsResizeDownToTheMinimum_data();
    void gripsResizeDownToTheMinimum();
};

void WindowLayersTest::overlayCoversEveryPageAndStepsAsideWhenEmpty() {
    MainWindow window;
    window.resize(800, 600);
    auto* page = new QWidget;
    window.pageStack()->setHome(page);
    window.show();
    OverlayLayer* layer = OverlayLayer::of(page);
    QCOMPARE(layer, window.overlayLayer());
    QVERIFY(!layer->isVisible());

    QPointer<QWidget> entry = new QWidget;
    layer->insert(entry);
    QVERIFY(layer->isVisible());
    QCOMPARE(entry->geometry(), window.rect());
    QCOMPARE(window.childAt(400, 300), entry.data()); // above every page
    window.pageStack()->push(new QWidget, 0);
    QCOMPARE(window.childAt(400, 300), entry.data());

    layer->remove(entry);
    QVERIFY(!layer->isVisible());
    QVERIFY(entry->parent() == nullptr);
    delete entry;
    window.resize(900, 700);
    QVERIFY(!layer->isVisible());
}

void WindowLayersTest::pagesPushPopAndReplace() {
    PageStack stack;
    stack.resize(640, 480);
    QPointer<QWidget> home = new QWidget;
    stack.setHome(home);
    stack.show();
    QPointer<QWidget> pushed = new QWidget;
    stack.push(pushed, 0);
    QCOMPARE(stack.top(), pushed.data());
    QCOMPARE(PageStack::of(pushed), &stack);
    QCOMPARE(pushed->geometry(), stack.rect());
    QVERIFY(!home->isVisible()); // covered pages are not painted

    stack.pop(0);
    QCOMPARE(stack.top(), home.data());
    QVERIFY(home->isVisible());
    QTRY_VERIFY(pushed.isNull());
    stack.pop(0); // the root page stays
    QCOMPARE(stack.depth(), 1);

    stack.setRoute(QStringLiteral("/next"), [] { return new QWidget; });
    QVERIFY(!stack.replaceTopWithRoute(QStringLiteral("/unknown"), 0));
    QVERIFY(stack.replaceTopWithRoute(QStringLiteral("/next"), 50));
    QVERIFY(stack.top() != home.data());
    QCOMPARE(stack.depth(), 1);
    QTRY_VERIFY(home.isNull()); // the replaced page goes once the new one has faded in
}

void WindowLayersTest::resizeGripsOnlyOnTheNormalWindow() {
    testing::FakePlatform platform;
    MainWindow window;
    window.resize(1180, 760);
    window.overlayLayer()->insert(new QWidget); // the grips lie above the overlays too
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QWidget*> grips = window.resizeGrips();
    QCOMPARE(grips.size(), 8);
    const std::pair<QPoint, Qt::CursorShape> probes[] = {
        {{2, 380}, Qt::SizeHorCursor},    {{1177, 380}, Qt::SizeHorCursor},
        {{590, 2}, Qt::SizeVerCursor},    {{590, 757}, Qt::SizeVerCursor},
        {{3, 3}, Qt::SizeFDiagCursor},    {{1176, 756}, Qt::SizeFDiagCursor},
        {{1176, 3}, Qt::SizeBDiagCursor}, {{3, 756}, Qt::SizeBDiagCursor},
    };
    for (const auto& [at, cursor] : probes) {
        QWidget* grip = window.childAt(at);
        QVERIFY2(grips.contains(grip), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        QCOMPARE(grip->cursor().shape(), cursor);
    }
    QVERIFY(!grips.contains(window.childAt(8, 380)));

    const auto anyGripShown = [&] {
        return std::any_of(grips.begin(), grips.end(), [](QWidget* g) { return !g->isHidden(); });
    };
    window.setWindowState(Qt::WindowMaximized);
    QVERIFY(!anyGripShown());
    window.setWindowState(Qt::WindowNoState);
    QVERIFY(anyGripShown());
    // On top only while covering the desktop for a capture: the selection needs the edges.
    window.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window.show();
    QVERIFY(!anyGripShown());
    window.setWindowFlag(Qt::WindowStaysOnTopHint, false);
    window.show();
    QVERIFY(anyGripShown());
}

void WindowLayersTest::gripsResizeDownToTheMinimum_data() {
    QTest::addColumn<QPoint>("grip");
    QTest::addColumn<QPoint>("travel");
    QTest::addColumn<QMargins>("change"); // how far each edge moves out
    QTest::newRow("right edge out")
        << QPoint(1178, 300) << QPoint(100, 40) << QMargins(0, 0, 100, 0);
    QTest::newRow("left edge in, stops at the minimum")
        << QPoint(1, 300) << QPoint(700, 0) << QMargins(-460, 0, 0, 0);
    QTest::newRow("bottom edge out") << QPoint(500, 758) << QPoint(30, 60) << QMargins(0, 0, 0, 60);
    QTest::newRow("top-left corner out")
        << QPoint(2, 2) << QPoint(-50, -40) << QMargins(50, 40, 0, 0);
    QTest::newRow("bottom-right corner in, stops at the minimum")
        << QPoint(1177, 757) << QPoint(-900, -600) << QMargins(0, 0, -460, -280);
    QTest::newRow("top-right corner in")
        << QPoint(1177, 2) << QPoint(-60, 30) << QMargins(0, -30, -60, 0);
}

void WindowLayersTest::gripsResizeDownToTheMinimum() {
    QFETCH(QPoint, grip);
    QFETCH(QPoint, travel);
    QFETCH(QMargins, change);
    testing::FakePlatform platform;
    MainWindow window;
    window.setGeometry(300, 200, 1180, 760);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* target = window.childAt(grip);
    QVERIFY(window.resizeGrips().contains(target));
    const QPoint local = target->mapFrom(&window, grip);
    const QRect start = window.geometry();

    // The window system's own resize, from the grip's edges.
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QTest::mouseMove(target, local + QPoint(1, 1));
    QTest::mouseRelease(target, Qt::LeftButton, {}, local + QPoint(1, 1));
    QVERIFY(platform.windowManager->calls.contains(QStringLiteral("startResizing")));
    QVERIFY(platform.windowManager->resizedEdges != Qt::Edges());

    // Without one the window follows the pointer, never below 720 x 480.
    platform.windowManager->systemResize = false;
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QTest::mouseMove(target, local + travel);
    QTest::mouseRelease(target, Qt::LeftButton, {}, local + travel);
    QCOMPARE(platform.windowManager->bounds(), start.marginsAdded(change));
}

QTEST_MAIN(WindowLayersTest)
#include "tst_window_layers.moc"
