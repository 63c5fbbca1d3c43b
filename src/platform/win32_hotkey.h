#pragma once

// The capture combination on the Windows API: RegisterHotKey for the calling thread (no
// window), so that WM_HOTKEY arrives as a thread message whatever window has the focus.
// Standard C++ and the Windows API layer only.

#include "platform/hotkey_keys.h"
#include "platform/win32api.h"

#include <cstdint>

namespace zorbel::win32 {

// MOD_ flags of a combination, with MOD_NOREPEAT so that holding the keys starts one capture.
UINT hotkeyModifiers(unsigned modifiers);

class ThreadHotkey {
public:
    explicit ThreadHotkey(int id) : id_(id) {}
    // Unregisters a registered combination.
    ~ThreadHotkey();
    ThreadHotkey(const ThreadHotkey&) = delete;
    ThreadHotkey& operator=(const ThreadHotkey&) = delete;

    // Registers `combination` after unregistering the current one. False when its key is not
    // one of findHotkeyKey's or the system refuses it (another program holds it); nothing is
    // registered then.
    bool registerCombination(const HotkeyCombination& combination);
    // True when a combination was registered and the system let it go.
    bool unregister();
    bool registered() const { return registered_; }
    // Whether a message (its number and wParam) is the press of this combination.
    bool isPress(UINT message, std::uintptr_t wParam) const {
        return registered_ && message == WM_HOTKEY && wParam == std::uintptr_t(id_);
    }

private:
    int id_;
    bool registered_ = false;
};

} // namespace zorbel::win32
