/*
 * Implements the raster routines declared in the header by writing RGBA bytes directly. Each
 * public routine builds one Pixels view, which converts the image to RGBA8888 in place, and hands
 * that view to its helpers. Lines, rectangle edges and arrows all come from lineOn, which stamps
 * an opaque disc at every Bresenham step. Text is drawn with a per-thread raw font into a coverage
 * mask, and that mask is blended back through Pixels::blend. roundToInt caps every rounded
 * coordinate, so the sums of radii and block sizes that follow stay inside int.
 */
#include "modules/snip/annotation_raster.h"

#include <QFile>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <limits>

// Kept at global scope because Q_INIT_RESOURCE cannot be expanded inside a namespace.
static void initAnnotationFontResource() {
    Q_INIT_RESOURCE(resources);
}

namespace zorbel::raster {

namespace {

// Direct access to the RGBA bytes of an image, taken once per routine so that the per-pixel
// work never goes through QImage's detaching accessors.
struct Pixels {
    // The conversion changes the caller's image itself. For an empty image, data stays null and
    // width and height are 0, so contains rejects every pixel.
    explicit Pixels(QImage& image) {
        if (image.format() != QImage::Format_RGBA8888)
            image.convertTo(QImage::Format_RGBA8888);
        width = image.width();
        height = image.height();
        if (width > 0 && height > 0) {
            data = image.bits();
            stride = image.bytesPerLine();
        }
    }
    // Takes 64-bit coordinates so callers can test positions beyond the int range before narrowing
    // them.
    bool contains(qint64 x, qint64 y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // No bounds check here; callers either call contains first or clip their loops to the image.
    uchar* at(int x, int y) const { return data + y * stride + qsizetype(x) * 4; }

    // Example: strength 90, colour channel 255 over an old value of 0 gives (255×90 + 0×165)/255 =
    // 90. Strength 255 writes the colour exactly. Byte 3 (alpha) is never touched.
    void blend(int x, int y, Rgb color, int strength) const {
        if (!contains(x, y))
            return;
        uchar* p = at(x, y);
        const int keep = 255 - strength;
        p[0] = uchar(std::clamp((color.red * strength + p[0] * keep) / 255, 0, 255));
        p[1] = uchar(std::clamp((color.green * strength + p[1] * keep) / 255, 0, 255));
        p[2] = uchar(std::clamp((color.blue * strength + p[2] * keep) / 255, 0, 255));
    }

    uchar* data = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;
};

// Inclusive integer bounds of a rectangle, after rounding.
struct Bounds {
    int left, top, right, bottom;
};

Bounds rounded(const ImageRect& rect) {
    return {roundToInt(rect.left), roundToInt(rect.top), roundToInt(rect.right),
            roundToInt(rect.bottom)};
}

// Returns early when the whole disc lies outside the image, so the narrowing casts below only ever
// see values near the image.
void stampDot(const Pixels& pixels, qint64 cx, qint64 cy, Rgb color) {
    const int r = dotRadius;
    if (cx + r < 0 || cy + r < 0 || cx - r >= pixels.width || cy - r >= pixels.height)
        return;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (dx * dx + dy * dy <= r * r)
                pixels.blend(int(cx + dx), int(cy + dy), color, 255);
}

// Bresenham in all eight directions; dy is kept negative, so err balances both axes. Example:
// (0,0)→(3,1) gives err 2, and the steps visit (0,0), (1,0), (2,1), (3,1), which means four discs.
void lineOn(const Pixels& pixels, int x1, int y1, int x2, int y2, Rgb color) {
    // 64-bit steps: the distance between two ints can exceed the int range.
    const qint64 dx = std::abs(qint64(x2) - x1);
    const qint64 dy = -std::abs(qint64(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    qint64 err = dx + dy;
    qint64 x = x1;
    qint64 y = y1;
    for (;;) {
        stampDot(pixels, x, y, color);
        if (x == x2 && y == y2)
            return;
        const qint64 e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The annotation face, loaded once per thread from the program's resources.
const QRawFont& annotationFont() {
    // If the resource cannot be opened, an invalid font is cached for the thread; drawText then
    // draws nothing.
    thread_local const QRawFont font = [] {
        initAnnotationFontResource();
        QFile file(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"));
        if (!file.open(QIODevice::ReadOnly))
            return QRawFont();
        return QRawFont(file.readAll(), textPixelSize);
    }();
    return font;
}

} // namespace

// Example: 1e12 becomes 1073741824, 2.5 becomes 3, −2.5 becomes −3, and NaN becomes 0.
int roundToInt(double value) {
    // Far beyond any image yet small enough that adding a radius or a block never overflows.
    constexpr double limit = 1 << 30;
    if (std::isnan(value))
        return 0;
    return int(std::round(std::clamp(value, -limit, limit)));
}

// Example: a=(−5, 3.6) and b=(120.2, 1) in a 100×50 image give left 0, top 1, right 99, bottom 4.
// With a size of 0, the upper limit is −1 and the outer max raises it to 0.
ImageRect normalizedImageRect(QPointF a, QPointF b, int width, int height) {
    const auto limit = [](double value, int size) {
        return double(std::max(0, std::min(roundToInt(value), size - 1)));
    };
    return {limit(std::min(a.x(), b.x()), width), limit(std::min(a.y(), b.y()), height),
            limit(std::max(a.x(), b.x()), width), limit(std::max(a.y(), b.y()), height)};
}

// Checked before the Pixels view is built, so a miss leaves the image's format unchanged.
void blendPixel(QImage& image, int x, int y, Rgb color, int strength) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return;
    Pixels(image).blend(x, y, color, strength);
}

void drawLine(QImage& image, int x1, int y1, int x2, int y2, Rgb color) {
    lineOn(Pixels(image), x1, y1, x2, y2, color);
}

// The corners are stamped by two edges each. The blend is opaque, so the second stamp changes
// nothing.
void drawRect(QImage& image, const ImageRect& rect) {
    const Pixels pixels(image);
    const auto [l, t, r, b] = rounded(rect);
    lineOn(pixels, l, t, r, t, rectangleColor);
    lineOn(pixels, r, t, r, b, rectangleColor);
    lineOn(pixels, r, b, l, b, rectangleColor);
    lineOn(pixels, l, b, l, t, rectangleColor);
}

void drawArrow(QImage& image, int x1, int y1, int x2, int y2) {
    const Pixels pixels(image);
    lineOn(pixels, x1, y1, x2, y2, arrowColor);
    // Barbs at θ ± 0.78π point back from the head. For a rightward arrow the barb ends land near
    // (x2−22, y2±18). A zero-length arrow still gets both barbs, since atan2(0,0) is 0.
    const double theta = std::atan2(double(y2) - y1, double(x2) - x1);
    for (const double phi : {theta + barbAngle, theta - barbAngle}) {
        const int ex = roundToInt(x2 + barbLength * std::cos(phi));
        const int ey = roundToInt(y2 + barbLength * std::sin(phi));
        lineOn(pixels, x2, y2, ex, ey, arrowColor);
    }
}

void fillRectAlpha(QImage& image, const ImageRect& rect) {
    const Pixels pixels(image);
    const auto [l, t, r, b] = rounded(rect);
    // The blend of every pixel with one colour and strength, as a table per channel: the same
    // values as blendPixel at a fraction of the cost over a whole screen.
    uchar table[3][256];
    // Example: the red table maps 0 to 90, and the blue table maps 255 to 165.
    const int colour[3] = {highlightColor.red, highlightColor.green, highlightColor.blue};
    for (int c = 0; c < 3; ++c)
        for (int old = 0; old < 256; ++old)
            table[c][old] = uchar(std::clamp(
                (colour[c] * highlightStrength + old * (255 - highlightStrength)) / 255, 0, 255));
    // Only the part inside the image: the pixels outside would be skipped anyway.
    const int x0 = std::max(l, 0), x1 = std::min(r, pixels.width - 1);
    // Stops when the rectangle lies wholly left or right of the image, or when the image has no
    // columns.
    for (int y = std::max(t, 0); y <= std::min(b, pixels.height - 1); ++y) {
        if (x0 > x1)
            break;
        uchar* p = pixels.at(x0, y);
        for (int x = x0; x <= x1; ++x, p += 4) {
            p[0] = table[0][p[0]];
            p[1] = table[1][p[1]];
            p[2] = table[2][p[2]];
        }
    }
}

void pixelateRect(QImage& image, const ImageRect& rect) {
    const Pixels pixels(image);
    const auto [l, t, r, b] = rounded(rect);
    // First block index whose block still reaches row or column 0; earlier blocks hold no
    // pixel of the image and would be left alone anyway.
    const auto firstBlock = [](int start) { return start >= 0 ? 0 : (-start) / pixelBlock; };
    const int lastRow = std::min(b, pixels.height - 1);
    const int lastColumn = std::min(r, pixels.width - 1);
    for (qint64 by = qint64(t) + qint64(firstBlock(t)) * pixelBlock; by <= lastRow;
         by += pixelBlock) {
        const int y0 = int(std::max<qint64>(by, 0));
        // The last block ends at the rectangle's bottom (and x1 at its right), not at a full 12
        // pixels.
        const int y1 = int(std::min<qint64>(by + pixelBlock, qint64(b) + 1)) - 1;
        for (qint64 bx = qint64(l) + qint64(firstBlock(l)) * pixelBlock; bx <= lastColumn;
             bx += pixelBlock) {
            const int x0 = int(std::max<qint64>(bx, 0));
            const int x1 = int(std::min<qint64>(bx + pixelBlock, qint64(r) + 1)) - 1;
            int sum[3] = {0, 0, 0};
            int count = 0;
            for (int y = y0; y <= std::min(y1, pixels.height - 1); ++y)
                for (int x = x0; x <= std::min(x1, pixels.width - 1); ++x) {
                    const uchar* p = pixels.at(x, y);
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                    ++count;
                }
            // No pixel of this block lies in the image, for instance when the image is empty;
            // skipping it also avoids dividing by zero.
            if (count == 0)
                continue;
            // Alpha is forced to 255, whatever the block's pixels held.
            const uchar average[4] = {uchar(sum[0] / count), uchar(sum[1] / count),
                                      uchar(sum[2] / count), 255};
            for (int y = y0; y <= std::min(y1, pixels.height - 1); ++y)
                for (int x = x0; x <= std::min(x1, pixels.width - 1); ++x)
                    std::copy(average, average + 4, pixels.at(x, y));
        }
    }
}

void drawNumber(QImage& image, int x, int y, int number) {
    {
        const Pixels pixels(image);
        // Needed because the clamps below would use width − 1 = −1 on an empty image.
        if (!pixels.data)
            return;
        const uchar disc[4] = {uchar(qRed(markerDiscColor)), uchar(qGreen(markerDiscColor)),
                               uchar(qBlue(markerDiscColor)), uchar(qAlpha(markerDiscColor))};
        const int r = markerRadius;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r) {
                    // A marker centred off the image is pressed onto its border row or column
                    // rather than skipped.
                    const int px = int(std::clamp<qint64>(qint64(x) + dx, 0, pixels.width - 1));
                    const int py = int(std::clamp<qint64>(qint64(y) + dy, 0, pixels.height - 1));
                    std::copy(disc, disc + 4, pixels.at(px, py));
                }
    }
    // The 64-bit qAbs keeps the minimum int from overflowing. Negative numbers are shown without a
    // sign.
    const QString digits = QString::number(qAbs(qint64(number)));
    drawText(image, digits, x - markerTextLeft, y - markerTextUp, 0xFFFFFFFF);
}

void drawText(QImage& image, const QString& text, int x, int y, QRgb rgba) {
    const QRawFont& font = annotationFont();
    if (text.isEmpty() || !font.isValid() || qAlpha(rgba) == 0)
        return;
    const QList<quint32> glyphs = font.glyphIndexesForString(text);
    const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
    QList<QPointF> positions;
    double pen = 0;
    // Each glyph starts where the previous kerned advances end; pen ends as the line's width.
    for (const QPointF& advance : advances) {
        positions << QPointF(pen, 0);
        pen += advance.x();
    }
    // The glyphs are rendered into a coverage mask with room around the line box for glyphs
    // that overhang it, then the mask is blended into the image pixel by pixel.
    const int margin = textPixelSize;
    const int baseline = qRound(font.ascent());
    const int lineHeight = int(std::ceil(font.ascent() + font.descent()));
    // Example: a 40-pixel line with ascent plus descent of 28 gives a mask of 88×76.
    const QSize maskSize(int(std::ceil(pen)) + 2 * margin, lineHeight + 2 * margin);
    if (maskSize.width() > 1 << 15)
        return; // longer than any image could show
    QImage mask(maskSize, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        // The baseline offset puts the top of the line box at (margin, margin) in the mask.
        painter.drawGlyphRun(QPointF(margin, margin + baseline), run);
    }
    const Pixels pixels(image);
    const Rgb color{qRed(rgba), qGreen(rgba), qBlue(rgba)};
    // Mask pixel (margin, margin) lands on (x, y), which matches the mask layout.
    const qint64 left = qint64(x) - margin;
    const qint64 top = qint64(y) - margin;
    for (int my = 0; my < mask.height(); ++my) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(my));
        for (int mx = 0; mx < mask.width(); ++mx) {
            const int coverage = qAlpha(row[mx]);
            if (coverage == 0 || !pixels.contains(left + mx, top + my))
                continue;
            // Example: full coverage 255 with colour alpha 128 gives strength 128.
            pixels.blend(int(left + mx), int(top + my), color, coverage * qAlpha(rgba) / 255);
        }
    }
}

} // namespace zorbel::raster
