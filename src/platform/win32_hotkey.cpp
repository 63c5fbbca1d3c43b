/*
 * Registers one capture combination per ThreadHotkey through the swappable Windows API layer. It
 * turns the program's modifier bits into MOD_ flags and remembers whether registration succeeded,
 * so unregistering and press checks act only on a live registration.
 */
#include "platform/win32_hotkey.h"

namespace zorbel::win32 {

UINT hotkeyModifiers(unsigned modifiers) {
    UINT flags = MOD_NOREPEAT;
    if (modifiers & hotkeyShift)
        flags |= MOD_SHIFT;
    if (modifiers & hotkeyControl)
        flags |= MOD_CONTROL;
    if (modifiers & hotkeyAlt)
        flags |= MOD_ALT;
    if (modifiers & hotkeyMeta)
        flags |= MOD_WIN;
    return flags;
}

ThreadHotkey::~ThreadHotkey() {
    unregister();
}

bool ThreadHotkey::registerCombination(const HotkeyCombination& combination) {
    unregister();
    const std::optional<HotkeyKey> key = findHotkeyKey(combination.key);
    if (!key)
        return false;
    registered_ = win32::RegisterHotKey(nullptr, id_, hotkeyModifiers(combination.modifiers),
                                        key->virtualKey) != 0;
    return registered_;
}

bool ThreadHotkey::unregister() {
    if (!registered_)
        return false;
    // Cleared before the call, so a refused unregister still leaves the object unregistered.
    registered_ = false;
    return win32::UnregisterHotKey(nullptr, id_) != 0;
}

} // namespace zorbel::win32
