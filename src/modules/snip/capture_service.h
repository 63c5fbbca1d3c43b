#pragma once

// The capture side of Snip in portable terms: the virtual desktop's bounds, its pixels as an
// image or as PNG bytes. Failures of the Windows API layer become AppError with the same
// Spanish message ("BitBlt falló.").

#include "models/virtual_screen_info.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace zorbel {

VirtualScreenInfo getVirtualScreenInfo();

// The desktop rectangle as an opaque RGBA8888 image, straight from the captured pixels. The
// capture workflow uses this to freeze the desktop without a PNG round trip.
QImage captureRegionImage(int x, int y, int width, int height);

// The desktop rectangle as an opaque Format_RGB32 image: the captured rows as they are (blue,
// green, red, padding is that format's memory order), not even swapped. What the selection
// overlay shows and the crop is cut from; it paints without any conversion.
QImage captureRegionScreenImage(int x, int y, int width, int height);

// The desktop rectangle as PNG bytes (RGBA, level 6, Paeth on every row), opaque.
QByteArray captureRegionPngBytes(int x, int y, int width, int height);

// A new RGBA8888 image with the pixels of a BGRA buffer; the fourth byte becomes alpha
// unchanged. A buffer that is not width × height × 4 bytes long raises AppError.
QImage rgbaImageFromBgra(int width, int height, const std::vector<std::uint8_t>& bgra);

} // namespace zorbel
