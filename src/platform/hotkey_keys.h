#pragma once

// The keys a global capture combination may use, with their codes on Windows (virtual keys)
// and on X11 (key symbols), and the system-neutral form of a combination. Standard C++ only:
// the Windows build of the capture-key code is compiled without the toolkit.

#include <optional>

namespace zorbel {

// Modifier bits of a combination.
enum HotkeyModifier : unsigned {
    hotkeyShift = 1,
    hotkeyControl = 2,
    hotkeyAlt = 4,
    hotkeyMeta = 8, // the Windows / Super key
};

// A combination: modifier bits and the toolkit's code of the key (Qt::Key values).
struct HotkeyCombination {
    unsigned modifiers = 0;
    int key = 0;
    bool operator==(const HotkeyCombination&) const = default;
};

struct HotkeyKey {
    int key;
    unsigned virtualKey;
    unsigned keysym;
};

// The codes of `key`, or none when that key cannot be part of a global combination (only
// letters, digits, F1 to F24, Space, Print, Insert, Delete, Home, End, PageUp and PageDown can:
// keys that every keyboard layout has in the same place and that no text field needs alone).
std::optional<HotkeyKey> findHotkeyKey(int key);

} // namespace zorbel
