#include "modules/qr/qr_scan_check.h"

#include <zbar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorbel {

namespace {

// How many pixels one module takes in the phone's view. At 2 the short codes of versions 1 and
// 2 already fail in black on white, depending only on where the module edges fall between
// pixels; at 2.5 every preset reads back and what fails, fails because of its style.
constexpr double phoneModulePixels = 2.5;

// WCAG's relative luminance of an sRGB colour: each channel linearised, then weighted.
double relativeLuminance(QrArgb color) {
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(color)) + 0.7152 * linear(qGreen(color)) +
           0.0722 * linear(qBlue(color));
}

// One pass of the 1-2-1 kernel along rows and along columns: a blur of about 0.7 pixels, the
// softness of a phone photo that is in focus.
QImage blurLightly(const QImage& grey) {
    const int w = grey.width();
    const int h = grey.height();
    std::vector<int> rows(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const int left = line[std::max(0, x - 1)];
            const int right = line[std::min(w - 1, x + 1)];
            rows[size_t(y) * size_t(w) + size_t(x)] = left + 2 * line[x] + right;
        }
    }
    QImage out(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const int* up = &rows[size_t(std::max(0, y - 1)) * size_t(w)];
        const int* mid = &rows[size_t(y) * size_t(w)];
        const int* down = &rows[size_t(std::min(h - 1, y + 1)) * size_t(w)];
        uchar* line = out.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = uchar((up[x] + 2 * mid[x] + down[x] + 8) / 16);
    }
    return out;
}

// zbar.h puts its C interface in namespace zbar when compiled as C++.
using namespace zbar;

// A camera's view of a printed or shown code: black comes out dark grey and white light grey,
// and every pixel carries some sensor noise. The noise is a fixed pseudo-random pattern per
// seed, so the same image always gives the same verdict. With this much of both, a pale grey
// code (contrast below about 3) no longer reads back while every preset still does.
QImage addSensorNoise(QImage grey, int seed) {
    constexpr int amplitude = 16;
    constexpr int lo = 32;
    constexpr int hi = 255 - lo;
    std::uint32_t state = 0x2545F491u + std::uint32_t(seed) * 0x9E3779B9u;
    for (int y = 0; y < grey.height(); ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int noise = int(state % std::uint32_t(2 * amplitude + 1)) - amplitude;
            line[x] = uchar(std::clamp(lo + line[x] * (hi - lo) / 255 + noise, 0, 255));
        }
    }
    return grey;
}

struct ScannerDeleter {
    void operator()(zbar_image_scanner_t* scanner) const { zbar_image_scanner_destroy(scanner); }
};
struct ImageDeleter {
    void operator()(zbar_image_t* image) const { zbar_image_destroy(image); }
};

} // namespace

QString QrScanVerdict::text() const {
    switch (issue) {
    case QrScanIssue::none:
        return qrScannable;
    case QrScanIssue::unknown:
        return qrScanWarning + QLatin1Char('.');
    case QrScanIssue::lightOnDark:
        return qrScanWarning + QStringLiteral(": el código es más claro que el fondo. Usa un "
                                              "color oscuro sobre un fondo claro.");
    case QrScanIssue::lowContrast:
        return qrScanWarning + QStringLiteral(": hay poco contraste entre el código y el fondo.");
    case QrScanIssue::logoTooLarge:
        return qrScanWarning + QStringLiteral(": el logo tapa demasiado del código.");
    }
    return qrScanWarning + QLatin1Char('.');
}

double qrContrastRatio(QrArgb a, QrArgb b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QImage qrPhoneView(const QImage& exportImage, int modules, int seed) {
    if (exportImage.isNull() || modules <= 0)
        return {};
    // Two pixels per module; never enlarged.
    const double modulePixels = qrModuleSide(modules) * exportImage.width() / qrArea::size;
    const double factor = std::min(1.0, phoneModulePixels / modulePixels);
    const int side = std::max(1, int(std::lround(exportImage.width() * factor)));
    // Grey and scaled down in one pass: each view pixel is the mean luminance of the source
    // pixels that fall into it. Done by hand rather than with QImage's converters, which may
    // hand work to Qt's own thread pool from inside ours.
    const QImage source = exportImage.format() == QImage::Format_ARGB32_Premultiplied ||
                                  exportImage.format() == QImage::Format_RGB32 ||
                                  exportImage.format() == QImage::Format_ARGB32
                              ? exportImage
                              : exportImage.convertToFormat(QImage::Format_RGB32);
    const int w = source.width();
    const int h = source.height();
    std::vector<std::uint32_t> sum(size_t(side) * size_t(side), 0);
    std::vector<std::uint32_t> count(size_t(side) * size_t(side), 0);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        const size_t row = size_t(std::min(side - 1, int(qint64(y) * side / h))) * size_t(side);
        for (int x = 0; x < w; ++x) {
            const size_t bin = row + size_t(std::min(side - 1, int(qint64(x) * side / w)));
            sum[bin] += std::uint32_t(qGray(line[x]));
            ++count[bin];
        }
    }
    QImage grey(side, side, QImage::Format_Grayscale8);
    for (int y = 0; y < side; ++y) {
        uchar* line = grey.scanLine(y);
        for (int x = 0; x < side; ++x) {
            const size_t bin = size_t(y) * size_t(side) + size_t(x);
            line[x] = uchar(count[bin] ? (sum[bin] + count[bin] / 2) / count[bin] : 255);
        }
    }
    return addSensorNoise(blurLightly(grey), seed);
}

std::optional<QByteArray> decodeQrImage(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    const QImage grey = image.format() == QImage::Format_Grayscale8
                            ? image
                            : image.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    // The decoder wants rows without padding.
    std::vector<unsigned char> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::copy_n(grey.constScanLine(y), w, pixels.begin() + std::ptrdiff_t(y) * w);

    const std::unique_ptr<zbar_image_scanner_t, ScannerDeleter> scanner(
        zbar_image_scanner_create());
    if (!scanner)
        return std::nullopt;
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    // The bytes as encoded, not converted to text by a guessed character set.
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    const std::unique_ptr<zbar_image_t, ImageDeleter> frame(zbar_image_create());
    if (!frame)
        return std::nullopt;
    zbar_image_set_format(frame.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(frame.get(), unsigned(w), unsigned(h));
    zbar_image_set_data(frame.get(), pixels.data(), pixels.size(), nullptr);
    if (zbar_scan_image(scanner.get(), frame.get()) <= 0)
        return std::nullopt;
    for (const zbar_symbol_t* symbol = zbar_image_first_symbol(frame.get()); symbol;
         symbol = zbar_symbol_next(symbol)) {
        if (zbar_symbol_get_type(symbol) == ZBAR_QRCODE)
            return QByteArray(zbar_symbol_get_data(symbol),
                              qsizetype(zbar_symbol_get_data_length(symbol)));
    }
    return std::nullopt;
}

QrScanVerdict checkQrScan(const QString& payload, const QrStyle& style, const QrLogo& logo) {
    const QrSymbol symbol = encodeQrSymbol(payload);
    if (symbol.isEmpty())
        return {};
    const QByteArray expected = payload.toUtf8();
    const auto readsBack = [&](const QrStyle& drawn) {
        const QImage image =
            renderQrExportImage(symbol, drawn, drawn.includeLogo ? logo : QrLogo{});
        int read = 0;
        for (int seed = 0; seed < qrPhoneViews; ++seed)
            read += decodeQrImage(qrPhoneView(image, symbol.size, seed)) == expected ? 1 : 0;
        return 2 * read > qrPhoneViews;
    };
    // Scannable when most of the views read back: one view alone can fail on where module
    // edges fall between pixels.
    if (readsBack(style))
        return {};
    if (relativeLuminance(style.qrColor) > relativeLuminance(style.backgroundColor))
        return {QrScanIssue::lightOnDark};
    if (qrContrastRatio(style.qrColor, style.backgroundColor) < qrMinimumContrast)
        return {QrScanIssue::lowContrast};
    if (style.includeLogo && readsBack({style.qrColor, style.backgroundColor, false}))
        return {QrScanIssue::logoTooLarge};
    return {QrScanIssue::unknown};
}

} // namespace zorbel
