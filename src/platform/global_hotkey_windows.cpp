// The capture combination on Windows: RegisterHotKey for the user-interface thread through the
// Windows API layer, with WM_HOTKEY read from the toolkit's message loop. Compiled on Windows.
#include "platform/global_hotkey.h"

#ifdef _WIN32

#include "platform/win32_hotkey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

namespace zorbel {

namespace {

constexpr int captureHotkeyId = 0x5A01; // any id below 0xC000 for an application

class WindowsGlobalHotkey final : public GlobalHotkey, public QAbstractNativeEventFilter {
public:
    WindowsGlobalHotkey() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~WindowsGlobalHotkey() override {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        clear();
    }

    bool available() const override { return true; }

    // A thread message: the dispatcher sees it; a window's filter would too if it had one.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (!hotkey_.isPress(msg->message, std::uintptr_t(msg->wParam)))
            return false;
        notifyPressed();
        return true;
    }

protected:
    bool grab(const HotkeyCombination& combination) override {
        return hotkey_.registerCombination(combination);
    }
    void release() override { hotkey_.unregister(); }

private:
    win32::ThreadHotkey hotkey_{captureHotkeyId};
};

} // namespace

std::unique_ptr<GlobalHotkey> makeWindowsGlobalHotkey() {
    return std::make_unique<WindowsGlobalHotkey>();
}

} // namespace zorbel

#endif
