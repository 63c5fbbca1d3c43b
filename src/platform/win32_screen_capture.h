#pragma once

// Desktop capture and clipboard export over the Windows API layer. Standard C++ only: it
// takes and returns BGRA buffers (4 bytes per pixel, blue, green, red, fourth byte; rows
// top-down, each exactly width × 4 bytes) and throws Win32Error with a Spanish message. The
// conversion to images and the PNG encoding live one layer up.

#include "models/virtual_screen_info.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace zorbel {

// A failed step of the Windows API, e.g. "GetDC falló."; what() is the UTF-8 message.
class Win32Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Win32ScreenCapture {
public:
    // GetSystemMetrics 76, 77, 78, 79, read anew on every call.
    static VirtualScreenInfo getVirtualScreenInfo();

    // The pixels of the desktop rectangle as they show now. Every device context, bitmap and
    // memory block is given back on every way out, in the reverse order of acquisition; the
    // two native blocks are freed before the device contexts are released. An empty or
    // impossibly large area is refused before anything is acquired.
    static std::vector<std::uint8_t> captureRegionBgra(int x, int y, int width, int height);

    // Puts the buffer on the clipboard as one CF_DIB item: a 40-byte header, then the buffer
    // unchanged. The clipboard owns the block once it accepted it; on any failure the block
    // is freed and an opened clipboard is closed. A buffer whose length is not
    // width × height × 4 is refused before anything is allocated, so the header never
    // describes more pixels than the block holds.
    static void copyBgraToClipboard(const std::vector<std::uint8_t>& bgra, int height, int width);
};

} // namespace zorbel
