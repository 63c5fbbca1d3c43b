#include "components/app_title_bar.h"
#include "components/keyboard_focus.h"
#include "support/fakes.h"

#include <QMouseEvent>
#include <QTest>

using namespace zorbel;

class AppTitleBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::applyTestTheme(); }
    void middleButtonFollowsOutsideEvents();
    void buttonsActOnTheWindow();
    void doubleClickOnDragAreaTogglesMaximise();
    void dragOnTitleTextStartsSystemMoveOrMovesByHand();
    void listenerRemovedWithTitleBar();
};

void AppTitleBarTest::middleButtonFollowsOutsideEvents() {
    testing::FakePlatform platform;
    platform.windowManager->maximized = true;
    AppTitleBar bar;
    QVERIFY(bar.isMaximized());
    QCOMPARE(bar.maximizeButton()->toolTip(), QStringLiteral("Restaurar"));
    QCOMPARE(bar.maximizeButton()->iconName(), QStringLiteral("filter_none"));

    platform.windowManager->simulateUnmaximize(); // e.g. the system's own shortcut
    QVERIFY(!bar.isMaximized());
    QCOMPARE(bar.maximizeButton()->toolTip(), QStringLiteral("Maximizar"));
    QCOMPARE(bar.maximizeButton()->iconName(), QStringLiteral("crop_square"));

    platform.windowManager->simulateMaximize();
    QVERIFY(bar.isMaximized());
    QCOMPARE(bar.maximizeButton()->toolTip(), QStringLiteral("Restaurar"));
    QCOMPARE(bar.maximizeButton()->iconName(), QStringLiteral("filter_none"));
}

void AppTitleBarTest::buttonsActOnTheWindow() {
    testing::FakePlatform platform;
    platform.windowManager->maximized = true;
    AppTitleBar bar;
    bar.resize(1000, 38);
    bar.show();
    QCOMPARE(bar.minimizeButton()->toolTip(), QStringLiteral("Minimizar"));
    QCOMPARE(bar.closeButton()->toolTip(), QStringLiteral("Cerrar"));
    QVERIFY(bar.closeButton()->isClose() && !bar.minimizeButton()->isClose());
    QCOMPARE(bar.closeButton()->size(), QSize(48, 38));

    QTest::mouseClick(bar.maximizeButton(), Qt::LeftButton);
    QVERIFY(!platform.windowManager->maximized);
    QCOMPARE(bar.maximizeButton()->toolTip(), QStringLiteral("Maximizar"));
    QTest::mouseClick(bar.maximizeButton(), Qt::LeftButton);
    QVERIFY(platform.windowManager->maximized);
    QTest::mouseClick(bar.minimizeButton(), Qt::LeftButton);
    QVERIFY(platform.windowManager->minimized);
    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    QCOMPARE(platform.windowManager->calls.last(), QStringLiteral("close"));

    // By keyboard: the three buttons are reached by Tab (a click gives no focus) and Space
    // presses them.
    QCOMPARE(tabChain(&bar),
             (QList<QWidget*>{bar.minimizeButton(), bar.maximizeButton(), bar.closeButton()}));
    QVERIFY(!bar.maximizeButton()->hasFocus());
    bar.maximizeButton()->setFocus(Qt::TabFocusReason);
    const bool maximized = platform.windowManager->maximized;
    QTest::keyClick(bar.maximizeButton(), Qt::Key_Space);
    QCOMPARE(platform.windowManager->maximized, !maximized);
}

void AppTitleBarTest::doubleClickOnDragAreaTogglesMaximise() {
    testing::FakePlatform platform;
    platform.windowManager->maximized = true;
    AppTitleBar bar;
    bar.resize(1000, 38);
    bar.show();
    QTest::mouseDClick(bar.dragArea(), Qt::LeftButton, {}, QPoint(40, 19)); // on the text
    QVERIFY(!platform.windowManager->maximized);
    QCOMPARE(bar.maximizeButton()->toolTip(), QStringLiteral("Maximizar"));
    QTest::mouseDClick(bar.dragArea(), Qt::LeftButton, {}, QPoint(600, 19)); // empty strip
    QVERIFY(platform.windowManager->maximized);
    QCOMPARE(bar.maximizeButton()->toolTip(), QStringLiteral("Restaurar"));
}

void AppTitleBarTest::dragOnTitleTextStartsSystemMoveOrMovesByHand() {
    testing::FakePlatform platform;
    AppTitleBar bar;
    bar.resize(1000, 38);
    bar.show();
    QTest::mousePress(bar.dragArea(), Qt::LeftButton, {}, QPoint(40, 19));
    QTest::mouseMove(bar.dragArea(), QPoint(80, 25));
    QVERIFY(platform.windowManager->calls.contains(QStringLiteral("startDragging")));
    QTest::mouseRelease(bar.dragArea(), Qt::LeftButton, {}, QPoint(80, 25));

    // Without a system move the window follows the pointer.
    platform.windowManager->systemMove = false;
    platform.windowManager->setBounds(QRect(100, 100, 1180, 760));
    QTest::mousePress(bar.dragArea(), Qt::LeftButton, {}, QPoint(40, 19));
    QTest::mouseMove(bar.dragArea(), QPoint(90, 39));
    QTest::mouseRelease(bar.dragArea(), Qt::LeftButton, {}, QPoint(90, 39));
    QCOMPARE(platform.windowManager->bounds().topLeft(), QPoint(150, 120));
}

void AppTitleBarTest::listenerRemovedWithTitleBar() {
    testing::FakePlatform platform;
    platform.windowManager->maximized = true;
    { AppTitleBar bar; }
    platform.windowManager->simulateUnmaximize(); // must not reach the destroyed bar
    AppTitleBar second;
    QVERIFY(!second.isMaximized());
}

QTEST_MAIN(AppTitleBarTest)
#include "tst_app_title_bar.moc"
