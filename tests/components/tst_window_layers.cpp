#include "app/main_window.h"
#include "components/overlay_layer.h"
#include "components/page_stack.h"

#include <QPointer>
#include <QTest>

using namespace zorbel;

// The main window's page stack and the overlay layer above it.
class WindowLayersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void overlayCoversEveryPageAndStepsAsideWhenEmpty();
    void pagesPushPopAndReplace();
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

QTEST_MAIN(WindowLayersTest)
#include "tst_window_layers.moc"
