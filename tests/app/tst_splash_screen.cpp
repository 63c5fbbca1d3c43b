#include "app/main_window.h"
#include "app/splash_screen.h"
#include "app/zorbel_tools_app.h"
#include "components/page_stack.h"
#include "layout/app_shell.h"
#include "support/fakes.h"
#include "support/time_scale.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

using namespace zorbel;

class SplashScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::applyTestTheme(); }
    void animationCurves();
    void handsOverToShellAfter1650msWithNoWayBack();
    void startUpSequenceEndsMaximisedShownFocused_data();
    void startUpSequenceEndsMaximisedShownFocused();
};

void SplashScreenTest::animationCurves() {
    SplashScreen splash;
    QCOMPARE(splash.fade(), 0.0);
    QCOMPARE(splash.scale(), 0.94);
    QTRY_COMPARE_WITH_TIMEOUT(splash.progress(), 1.0, zorbel::testing::scaledMs(3000));
    QCOMPARE(splash.fade(), 1.0);
    QCOMPARE(splash.scale(), 1.0);
}

void SplashScreenTest::handsOverToShellAfter1650msWithNoWayBack() {
    testing::FakePlatform platform;
    MainWindow window;
    window.resize(1180, 760);
    QElapsedTimer clock;
    clock.start();
    ZorbelToolsApp app(window);
    QPointer<QWidget> splash = window.pageStack()->top();
    QVERIFY(qobject_cast<SplashScreen*>(splash));
    window.show();

    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<AppShell*>(window.pageStack()->top()),
                             zorbel::testing::scaledMs(4000));
    QVERIFY2(clock.elapsed() >= 1650, "the hand-over must not come early");
    QTRY_VERIFY(splash.isNull()); // destroyed once the shell has faded in
    QCOMPARE(window.pageStack()->depth(), 1);
    window.pageStack()->pop(); // the shell is the root now: nothing to go back to
    QVERIFY(qobject_cast<AppShell*>(window.pageStack()->top()));
}

void SplashScreenTest::startUpSequenceEndsMaximisedShownFocused_data() {
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("minimized");
    QTest::newRow("normal") << false << false << false;
    QTest::newRow("created minimised") << false << false << true;
    QTest::newRow("created maximised") << false << true << false;
    QTest::newRow("created full screen") << true << false << false;
}

void SplashScreenTest::startUpSequenceEndsMaximisedShownFocused() {
    QFETCH(bool, fullScreen);
    QFETCH(bool, maximized);
    QFETCH(bool, minimized);
    testing::FakeWindowManager wm;
    wm.fullScreen = fullScreen;
    wm.maximized = maximized;
    wm.minimized = minimized;
    applyWindowOptions(wm);

    QStringList expected;
    if (fullScreen)
        expected << "leaveFullScreen";
    if (maximized)
        expected << "unmaximize";
    if (minimized)
        expected << "restore";
    expected << "setSize"
             << "setPosition"
             << "setBackgroundColor"
             << "setTitle"
             << "setTitleBarHidden"
             << "maximize"
             << "show"
             << "focus";
    QCOMPARE(wm.calls, expected);
    QVERIFY(wm.maximized && !wm.minimized && !wm.fullScreen && wm.visible);
    QCOMPARE(wm.bounds().size(), QSize(1180, 760));
}

QTEST_MAIN(SplashScreenTest)
#include "tst_splash_screen.moc"
