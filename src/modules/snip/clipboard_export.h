#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace zorbel {

// Puts the image on the system clipboard as one device-independent bitmap (CF_DIB, 32 bits
// per pixel, rows top-down, the alpha channel in the fourth byte). Failures raise AppError
// with the failing step's message ("OpenClipboard falló.").
void copyImageToClipboard(const QImage& image);

// Blue, green, red, alpha of every pixel, rows top-down, width × height × 4 bytes; any
// pixel format is read as straight (non-premultiplied) RGBA. Empty for a null image.
std::vector<std::uint8_t> bgraFromImage(const QImage& image);

// The buffer on the clipboard as CF_DIB; see Win32ScreenCapture::copyBgraToClipboard.
void copyBgraToClipboard(const std::vector<std::uint8_t>& bgra, int height, int width);

} // namespace zorbel
