#include "modules/snip/capture_service.h"

#include "imaging/codec.h"
#include "models/app_error.h"
#include "services/win32_screen_capture.h"

#include <QtEndian>

#include <new>

namespace zorbel {

namespace {

// Swaps bytes 0 and 2 of every pixel; `opaque` also sets the fourth byte to 255.
QImage convertBgra(int width, int height, const std::vector<std::uint8_t>& bgra, bool opaque) {
    if (width < 0 || height < 0 || std::uint64_t(width) * std::uint64_t(height) * 4 != bgra.size())
        throw AppError(QStringLiteral("Los píxeles no coinciden con el tamaño de la imagen."));
    if (width == 0 || height == 0)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        throw AppError(QStringLiteral("No hay memoria suficiente para la captura."));
    const quint32 alpha = opaque ? 0xFF000000u : 0u;
    const std::uint8_t* source = bgra.data();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        const std::uint8_t* row = source + std::size_t(y) * std::size_t(width) * 4;
        for (int x = 0; x < width; ++x) {
            const quint32 v = qFromLittleEndian<quint32>(row + 4 * x);
            qToLittleEndian<quint32>(
                (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu) | alpha, &line[x]);
        }
    }
    return image;
}

} // namespace

VirtualScreenInfo getVirtualScreenInfo() {
    return Win32ScreenCapture::getVirtualScreenInfo();
}

QImage captureRegionImage(int x, int y, int width, int height) {
    std::vector<std::uint8_t> bgra;
    try {
        bgra = Win32ScreenCapture::captureRegionBgra(x, y, width, height);
    } catch (const Win32Error& error) {
        throw AppError(QString::fromUtf8(error.what()));
    }
    // The screen has no transparency, but GDI leaves the fourth byte of a screen copy
    // undefined (0 on some systems): taken as alpha it would save an invisible picture.
    return convertBgra(width, height, bgra, true);
}

QByteArray captureRegionPngBytes(int x, int y, int width, int height) {
    return imaging::encodePng(captureRegionImage(x, y, width, height));
}

QImage rgbaImageFromBgra(int width, int height, const std::vector<std::uint8_t>& bgra) {
    return convertBgra(width, height, bgra, false);
}

} // namespace zorbel
