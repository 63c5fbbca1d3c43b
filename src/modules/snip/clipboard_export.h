#pragma once

#include <QImage>

namespace zorbel {

// Puts the image on the system clipboard as a device-independent bitmap. Failures raise
// AppError with the failing step's message.
void copyImageToClipboard(const QImage& image);

} // namespace zorbel
