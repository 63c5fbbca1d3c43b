// The capture combination on X11: a passive grab of its key code on the root window, once for
// each state of Caps Lock and Num Lock (the server matches the modifier state exactly), with
// the press read from the toolkit's event stream before it handles it. A combination that
// another client grabbed first makes the server answer BadAccess.
#include "platform/global_hotkey.h"

#ifdef ZORBEL_HAVE_XCB

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace zorbel {

namespace {

constexpr std::uint16_t modifierMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                       XCB_MOD_MASK_4; // Alt = Mod1, Meta = Mod4
constexpr xcb_keysym_t numLockKeysym = 0xFF7F;

std::uint16_t x11Modifiers(unsigned modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & hotkeyShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hotkeyControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hotkeyAlt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & hotkeyMeta)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

class X11GlobalHotkey final : public GlobalHotkey, public QAbstractNativeEventFilter {
public:
    X11GlobalHotkey(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~X11GlobalHotkey() override {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        clear();
    }

    bool available() const override { return true; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (!keycode_ || eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7F;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (key->event != root_ || key->detail != keycode_ ||
            (key->state & modifierMask) != modifiers_)
            return false;
        if (type == XCB_KEY_PRESS)
            notifyPressed();
        return true;
    }

protected:
    bool grab(const HotkeyCombination& combination) override {
        const std::optional<HotkeyKey> key = findHotkeyKey(combination.key);
        const xcb_keycode_t keycode = key ? keycodeOf(key->keysym) : 0;
        if (!keycode)
            return false;
        const std::uint16_t modifiers = x11Modifiers(combination.modifiers);
        const std::uint16_t numLock = numLockMask();
        const std::uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, numLock,
                                          std::uint16_t(XCB_MOD_MASK_LOCK | numLock)};
        std::vector<xcb_void_cookie_t> cookies;
        for (std::uint16_t variant : variants)
            cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, modifiers | variant,
                                                   keycode, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
        bool refused = false;
        for (xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                refused = true; // BadAccess: another client's grab
                std::free(error);
            }
        }
        if (refused) {
            // UngrabKey removes only this client's own grabs: the other client keeps its key.
            for (std::uint16_t variant : variants)
                xcb_ungrab_key(connection_, keycode, root_, modifiers | variant);
            sync();
            return false;
        }
        keycode_ = keycode;
        modifiers_ = modifiers;
        numLock_ = numLock;
        return true;
    }

    void release() override {
        if (!keycode_)
            return;
        const std::uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, numLock_,
                                          std::uint16_t(XCB_MOD_MASK_LOCK | numLock_)};
        for (std::uint16_t variant : variants)
            xcb_ungrab_key(connection_, keycode_, root_, modifiers_ | variant);
        sync();
        keycode_ = 0;
    }

private:
    // Waits until the server has handled every request sent so far: a combination let go is
    // free for other programs by the time this returns.
    void sync() const {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

    // The first key code whose symbols include `keysym` (column 0 first); 0 when none has it.
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym) const {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        const int perCode = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        for (int column = 0; column < perCode && !found; ++column)
            for (int code = 0; code < count && !found; ++code)
                if (symbols[code * perCode + column] == keysym)
                    found = xcb_keycode_t(setup->min_keycode + code);
        std::free(reply);
        return found;
    }

    // The modifier bit Num Lock sets, Mod2 when the mapping does not say.
    std::uint16_t numLockMask() const {
        const xcb_keycode_t numLockCode = keycodeOf(numLockKeysym);
        std::uint16_t mask = XCB_MOD_MASK_2;
        xcb_get_modifier_mapping_reply_t* reply = xcb_get_modifier_mapping_reply(
            connection_, xcb_get_modifier_mapping(connection_), nullptr);
        if (!reply || !numLockCode) {
            std::free(reply);
            return mask;
        }
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
        const int perModifier = reply->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                if (codes[modifier * perModifier + i] == numLockCode)
                    mask = std::uint16_t(1u << modifier);
        std::free(reply);
        return mask;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_keycode_t keycode_ = 0;
    std::uint16_t modifiers_ = 0;
    std::uint16_t numLock_ = XCB_MOD_MASK_2;
};

} // namespace

std::unique_ptr<GlobalHotkey> makeX11GlobalHotkey() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    return std::make_unique<X11GlobalHotkey>(connection, root);
}

} // namespace zorbel

#endif
