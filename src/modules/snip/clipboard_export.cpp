#include "modules/snip/clipboard_export.h"

#include "models/app_error.h"
#include "platform/win32_screen_capture.h"

#include <QtEndian>

#include <new>

namespace zorbel {

void copyImageToClipboard(const QImage& image) {
    const int width = image.isNull() ? 0 : image.width();
    const int height = image.isNull() ? 0 : image.height();
    copyBgraToClipboard(bgraFromImage(image), height, width);
}

std::vector<std::uint8_t> bgraFromImage(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage rgba = image.format() == QImage::Format_RGBA8888
                            ? image
                            : image.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> bgra;
    try {
        bgra.resize(std::size_t(rgba.width()) * std::size_t(rgba.height()) * 4);
    } catch (const std::bad_alloc&) {
        throw AppError(QStringLiteral("No hay memoria suficiente para copiar la imagen."));
    }
    if (rgba.isNull()) // the conversion could not allocate: the pixels read as zeros
        return bgra;
    for (int y = 0; y < rgba.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(rgba.constScanLine(y));
        std::uint8_t* row = bgra.data() + std::size_t(y) * std::size_t(rgba.width()) * 4;
        for (int x = 0; x < rgba.width(); ++x) {
            const quint32 v = qFromLittleEndian<quint32>(&line[x]);
            qToLittleEndian<quint32>((v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu),
                                     row + 4 * x);
        }
    }
    return bgra;
}

void copyBgraToClipboard(const std::vector<std::uint8_t>& bgra, int height, int width) {
    try {
        Win32ScreenCapture::copyBgraToClipboard(bgra, height, width);
    } catch (const Win32Error& error) {
        throw AppError(QString::fromUtf8(error.what()));
    }
}

} // namespace zorbel
