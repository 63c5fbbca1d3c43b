#pragma once

namespace zorbel {

// The bounds of the virtual desktop (all monitors together) in desktop pixels. The origin is
// negative when a monitor lies left of or above the primary one.
struct VirtualScreenInfo {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const VirtualScreenInfo&, const VirtualScreenInfo&) = default;
};

} // namespace zorbel
