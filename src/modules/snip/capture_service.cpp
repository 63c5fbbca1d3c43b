#include "modules/snip/capture_service.h"

#include "imaging/codec.h"
#include "models/app_error.h"
#include "platform/win32_screen_capture.h"

#include <QtEndian>

#include <cstring>
#include <memory>
#include <new>

namespace zorbel {

namespace {

void swapRedBlue(quint32* pixels, std::size_t count, quint32 alpha) {
    for (std::size_t i = 0; i < count; ++i) {
        // Blue, green, red, alpha in, red, green, blue, alpha out: swap bytes 0 and 2.
        const quint32 v = qFromLittleEndian(pixels[i]);
        pixels[i] =
            qToLittleEndian((v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu) | alpha);
    }
}

void checkSize(int width, int height, std::size_t bytes) {
    if (width < 0 || height < 0 || std::uint64_t(width) * std::uint64_t(height) * 4 != bytes)
        throw AppError(QStringLiteral("Los píxeles no coinciden con el tamaño de la imagen."));
}

std::unique_ptr<std::vector<std::uint8_t>> captureBuffer(int x, int y, int width, int height) {
    auto bgra = std::make_unique<std::vector<std::uint8_t>>();
    try {
        *bgra = Win32ScreenCapture::captureRegionBgra(x, y, width, height);
    } catch (const Win32Error& error) {
        throw AppError(QString::fromUtf8(error.what()));
    }
    checkSize(width, height, bgra->size());
    return bgra;
}

// The buffer becomes the image without a copy: a whole desktop is not copied again.
QImage wrapBuffer(std::unique_ptr<std::vector<std::uint8_t>> bgra, int width, int height,
                  QImage::Format format) {
    QImage image(
        bgra->data(), width, height, width * 4, format,
        [](void* owner) { delete static_cast<std::vector<std::uint8_t>*>(owner); }, bgra.get());
    if (image.isNull())
        throw AppError(QStringLiteral("No hay memoria suficiente para la captura."));
    bgra.release(); // the image owns the buffer now
    return image;
}

} // namespace

// The screen has no transparency, but GDI leaves the fourth byte of a screen copy undefined
// (0 on some systems): taken as alpha it would save an invisible picture.
QImage captureRegionImage(int x, int y, int width, int height) {
    auto bgra = captureBuffer(x, y, width, height);
    swapRedBlue(reinterpret_cast<quint32*>(bgra->data()), bgra->size() / 4, 0xFF000000u);
    return wrapBuffer(std::move(bgra), width, height, QImage::Format_RGBA8888);
}

QImage captureRegionScreenImage(int x, int y, int width, int height) {
    auto bgra = captureBuffer(x, y, width, height);
    auto* pixels = reinterpret_cast<quint32*>(bgra->data());
    const std::size_t count = bgra->size() / 4;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] |= 0xFF000000u;
    } else {
        for (std::size_t i = 0; i < count; ++i)
            pixels[i] = qFromLittleEndian(pixels[i]) | 0xFF000000u;
    }
    return wrapBuffer(std::move(bgra), width, height, QImage::Format_RGB32);
}

VirtualScreenInfo getVirtualScreenInfo() {
    return Win32ScreenCapture::getVirtualScreenInfo();
}

QByteArray captureRegionPngBytes(int x, int y, int width, int height) {
    return imaging::encodePng(captureRegionImage(x, y, width, height));
}

QImage rgbaImageFromBgra(int width, int height, const std::vector<std::uint8_t>& bgra) {
    checkSize(width, height, bgra.size());
    if (width == 0 || height == 0)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        throw AppError(QStringLiteral("No hay memoria suficiente para la captura."));
    for (int y = 0; y < height; ++y) {
        std::memcpy(image.scanLine(y), bgra.data() + std::size_t(y) * width * 4,
                    std::size_t(width) * 4);
        swapRedBlue(reinterpret_cast<quint32*>(image.scanLine(y)), std::size_t(width), 0);
    }
    return image;
}

} // namespace zorbel
