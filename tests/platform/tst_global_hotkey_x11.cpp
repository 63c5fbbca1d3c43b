// The capture key's X11 back-end on the real X server (the display scripts/test starts): a
// combination another client grabbed first is refused and the one in effect stays; a grabbed
// combination arrives as pressed() whatever has the focus, also with Num Lock on; a changed or
// cleared combination is let go so that other clients can have it.
#include <QApplication>
#include <cstdio>

#ifdef ZORBEL_HAVE_XCB

#include "services/settings_session.h"
#include "support/fakes.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace zorbel;

namespace {

// Another X client, holding key grabs on the root window as a second program would.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    // Grabs the key of `keysym` with `modifiers` (an X modifier mask); false on BadAccess.
    bool grab(xcb_keysym_t keysym, std::uint16_t modifiers) {
        const xcb_keycode_t code = keycodeOf(keysym);
        xcb_generic_error_t* error = xcb_request_check(
            connection_, xcb_grab_key_checked(connection_, 0, root_, modifiers, code,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }

private:
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        xcb_keycode_t found = 0;
        for (int code = 0; code < count && !found; ++code)
            if (symbols[code * reply->keysyms_per_keycode] == keysym)
                found = xcb_keycode_t(setup->min_keycode + code);
        std::free(reply);
        return found;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

constexpr std::uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
constexpr std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
const QKeyCombination ctrlShiftX(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_X);
const QKeyCombination ctrlAltS(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S);

void typeKeys(const QString& keys) {
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
}

} // namespace

class GlobalHotkeyX11Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        platform_ = std::make_unique<testing::FakePlatform>();
        Platform::setGlobalHotkey(makeSystemGlobalHotkey());
        QVERIFY(Platform::globalHotkey().available());
    }
    void cleanup() { platform_.reset(); }

    void takenKeyIsReportedAndTheCurrentOneStays() {
        GlobalHotkey& hotkey = Platform::globalHotkey();
        {
            OtherClient other;
            QVERIFY(other.grab('x', ctrlShift));
            QCOMPARE(hotkey.setCombination(ctrlShiftX), HotkeyResult::taken);
            QVERIFY(!hotkey.combination());
            SettingsSession session;
            QCOMPARE(session.hotkeyStatus,
                     QStringLiteral("La combinación Ctrl+Shift+X ya la usa otro programa. "
                                    "Elige otra."));

            session.changeCaptureHotkey(ctrlAltS);
            QCOMPARE(hotkey.combination(), ctrlAltS);
            session.changeCaptureHotkey(ctrlShiftX);
            QCOMPARE(session.hotkeyStatus,
                     QStringLiteral("La combinación Ctrl+Shift+X ya la usa otro programa. "
                                    "Sigue activa Ctrl+Alt+S."));
            QCOMPARE(hotkey.combination(), ctrlAltS);
            QVERIFY(!other.grab('s', ctrlAlt)); // still ours
        }                                       // the other client ends, and its grab with it

        QCOMPARE(hotkey.setCombination(ctrlShiftX), HotkeyResult::registered);
        OtherClient other;
        QVERIFY(other.grab('s', ctrlAlt)); // let go when the combination changed
        QVERIFY(!other.grab('x', ctrlShift));
        QVERIFY(!other.grab('x', ctrlShift | XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK));
        hotkey.clear();
        QVERIFY(other.grab('x', ctrlShift)); // let go at exit
    }

    void pressArrivesWhateverHasTheFocus() {
        GlobalHotkey& hotkey = Platform::globalHotkey();
        QCOMPARE(hotkey.setCombination(ctrlShiftX), HotkeyResult::registered);
        QSignalSpy pressed(&hotkey, &GlobalHotkey::pressed);
        // No window of this process exists: the keys go to whatever the server focuses.
        typeKeys(QStringLiteral("ctrl+shift+y"));
        typeKeys(QStringLiteral("ctrl+shift+x"));
        QTRY_COMPARE(pressed.count(), 1);
        typeKeys(QStringLiteral("Num_Lock"));
        typeKeys(QStringLiteral("ctrl+shift+x"));
        typeKeys(QStringLiteral("Num_Lock"));
        QTRY_COMPARE(pressed.count(), 2);
        typeKeys(QStringLiteral("ctrl+alt+x")); // other modifiers: not ours
        typeKeys(QStringLiteral("ctrl+shift+x"));
        QTRY_COMPARE(pressed.count(), 3);
    }

private:
    std::unique_ptr<testing::FakePlatform> platform_;
};

#endif

int main(int argc, char** argv) {
#ifndef ZORBEL_HAVE_XCB
    (void)argc, (void)argv;
    std::fprintf(stderr, "built without X11\n");
    return 77;
#else
    // The X server of the session, not the offscreen platform of the other tests.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X display (scripts/test starts one)\n");
        return 77;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    GlobalHotkeyX11Test test;
    return QTest::qExec(&test, argc, argv);
#endif
}

#ifdef ZORBEL_HAVE_XCB
#include "tst_global_hotkey_x11.moc"
#endif
