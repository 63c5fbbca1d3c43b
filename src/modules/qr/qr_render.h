#pragma once

#include "modules/qr/qr_colors.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace zorbel {

// Geometry of the export area, in logical pixels: the background square with its margin around
// the code view, the code's drawing area inside the view's inner margin, and the logo plate.
namespace qrArea {
inline constexpr double size = 368;
inline constexpr double margin = 24;
inline constexpr double codeView = 320;
inline constexpr double codeInset = 10;
inline constexpr double codeArea = 300;
inline constexpr double plateSize = 62;
inline constexpr double plateRadius = 14;
inline constexpr double platePadding = 7;
inline constexpr double logoBox = 48; // plateSize - 2 × platePadding
inline constexpr int exportScale = 4;
inline constexpr int exportPixels = int(size) * exportScale; // 1472
} // namespace qrArea

// Byte-mode capacity of the largest symbol (version 40) at error correction level H: 1276 data
// codewords less the mode indicator and the 16-bit length, 1273 whole bytes.
inline constexpr int qrMaxPayloadBytes = 1273;

// Why `payload` gets no code although it is not empty: its UTF-8 form is longer than a symbol
// holds. Empty when it fits (or is empty).
QString qrPayloadProblem(const QString& payload);

// The modules of one encoded payload: `size` per side, row-major, true for dark. An empty
// symbol (size 0) stands for no code: an empty payload or one longer than the capacity.
struct QrSymbol {
    int size = 0;
    std::vector<bool> modules;

    bool isEmpty() const { return size == 0; }
    bool dark(int x, int y) const { return modules[size_t(y) * size_t(size) + size_t(x)]; }
};

// The payload's UTF-8 bytes in byte mode, error correction level H, the smallest version that
// holds them and the encoder's own mask choice. Never throws: too long gives an empty symbol.
QrSymbol encodeQrSymbol(const QString& payload);

// The side of one module for a symbol of `modules` per side: 300 ÷ modules rounded to the
// nearest half pixel (14.29 becomes 14.5, 9.09 becomes 9).
double qrModuleSide(int modules);

// A logo ready to draw on the plate: `size` is its logical size (fitted into 48 × 48 with its
// proportions, never enlarged); `image` holds enough pixels to look sharp at the export scale.
// A null image draws no logo.
struct QrLogo {
    QImage image;
    QSizeF size;

    bool isNull() const { return image.isNull(); }
};

QrLogo prepareQrLogo(const QImage& source);

// The built-in logo when `customPath` is none, else the file at it, turned upright. A file
// that cannot be read or decoded gives a null logo rather than an error, so the plate stays
// empty and the export still works.
QrLogo loadQrLogo(const std::optional<QString>& customPath);

// The look of the code: colours as opaque ARGB, and whether the logo plate is drawn.
struct QrStyle {
    QrArgb qrColor = 0xFF000000u;
    QrArgb backgroundColor = 0xFFFFFFFFu;
    bool includeLogo = false;
};

// Paints the export area into the 368 × 368 logical square at the painter's origin: the
// background, the dark modules of `symbol` centred in the drawing area without gaps, and, when
// the style asks for it, the white plate with `logo`. The preview and the export both call it,
// so the file always shows what the screen shows. Module edges land on whole device pixels at
// the export scale, so neighbouring modules never leave seams.
void paintQrExportArea(QPainter& painter, const QrSymbol& symbol, const QrStyle& style,
                       const QrLogo& logo);

// The export area painted at four times its size: an opaque 1472 × 1472 image, whatever the
// screen's pixel ratio or whether a preview is shown. Null when the image cannot be allocated.
QImage renderQrExportImage(const QrSymbol& symbol, const QrStyle& style, const QrLogo& logo);

} // namespace zorbel
