#include "platform/hotkey_keys.h"

namespace zorbel {

namespace {

// Toolkit key codes of the keys that are not letters or digits.
constexpr int keyF1 = 0x01000030;
constexpr int keySpace = 0x20;
constexpr int keyInsert = 0x01000006;
constexpr int keyDelete = 0x01000007;
constexpr int keyPrint = 0x01000009;
constexpr int keyHome = 0x01000010;
constexpr int keyEnd = 0x01000011;
constexpr int keyPageUp = 0x01000016;
constexpr int keyPageDown = 0x01000017;

// Windows virtual keys and X11 key symbols of the same keys.
constexpr HotkeyKey namedKeys[] = {
    {keySpace, 0x20, 0x0020},  {keyInsert, 0x2D, 0xFF63},   {keyDelete, 0x2E, 0xFFFF},
    {keyPrint, 0x2C, 0xFF61},  {keyHome, 0x24, 0xFF50},     {keyEnd, 0x23, 0xFF57},
    {keyPageUp, 0x21, 0xFF55}, {keyPageDown, 0x22, 0xFF56},
};

} // namespace

std::optional<HotkeyKey> findHotkeyKey(int key) {
    if (key >= 'A' && key <= 'Z') // virtual key: the capital; key symbol: the small letter
        return HotkeyKey{key, unsigned(key), unsigned(key - 'A' + 'a')};
    if (key >= '0' && key <= '9')
        return HotkeyKey{key, unsigned(key), unsigned(key)};
    if (key >= keyF1 && key < keyF1 + 24)
        return HotkeyKey{key, 0x70u + unsigned(key - keyF1), 0xFFBEu + unsigned(key - keyF1)};
    for (const HotkeyKey& named : namedKeys)
        if (named.key == key)
            return named;
    return std::nullopt;
}

} // namespace zorbel
