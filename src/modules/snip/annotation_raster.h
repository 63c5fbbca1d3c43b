#pragma once

#include <QImage>
#include <QPointF>
#include <QRgb>
#include <QString>

// Pixel routines that burn Snip annotations into an image. Every routine works in place on an
// RGBA8888 image (another format is converted first), never changes its size and skips pixels
// that fall outside it. Coordinates are image pixels: column x from the left, row y from the
// top.
namespace zorbel::raster {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// Inclusive pixel bounds: right and bottom are the last column and row covered. The routines
// round each bound to the nearest integer (halves away from zero) before use.
struct ImageRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

inline constexpr Rgb arrowColor{255, 70, 70};
inline constexpr Rgb rectangleColor{30, 144, 255};
inline constexpr Rgb highlightColor{255, 230, 0};
inline constexpr int highlightStrength = 90;
inline constexpr QRgb markerDiscColor = 0xFF1E90FF; // (30, 144, 255), opaque
inline constexpr int dotRadius = 5;
inline constexpr int barbLength = 28;
inline constexpr double barbAngle = 2.4504422698000385; // 0.78 π
inline constexpr int pixelBlock = 12;
inline constexpr int markerRadius = 24;
inline constexpr int markerTextLeft = 7; // the digits start this far left of the centre
inline constexpr int markerTextUp = 13;  // and their line box this far above it
inline constexpr int textPixelSize = 24;

// Nearest integer, halves away from zero. Saturates far outside the int range (and maps NaN
// to 0) so that a wild coordinate can never overflow the arithmetic that follows.
int roundToInt(double value);

// The rectangle spanned by two points in whole pixels inside a width × height image: each bound
// is rounded first, then limited to the last column or row.
ImageRect normalizedImageRect(QPointF a, QPointF b, int width, int height);

// Mixes one pixel towards `color`: channel = (color × strength + old × (255 − strength)) / 255,
// integer division. The pixel's alpha is kept; outside the image nothing happens.
void blendPixel(QImage& image, int x, int y, Rgb color, int strength);

// A line of discs of radius 5 stamped at every Bresenham step, both ends included, blended
// opaquely in `color`. A zero-length line is one disc.
void drawLine(QImage& image, int x1, int y1, int x2, int y2, Rgb color);

// The four edges as thick lines in the rectangle colour, centred on the bounds.
void drawRect(QImage& image, const ImageRect& rect);

// Shaft from the first point to the second, then two barbs of 28 pixels at ±0.78 π from the
// shaft's direction, all in the arrow colour.
void drawArrow(QImage& image, int x1, int y1, int x2, int y2);

// Blends the highlight yellow with strength 90 into every pixel of the rectangle; a second
// pass deepens it.
void fillRectAlpha(QImage& image, const ImageRect& rect);

// Replaces the rectangle by 12 × 12 blocks anchored at its top-left corner (the last blocks cut
// at its edges), each painted with the integer average of its pixels inside the image and
// alpha 255.
void pixelateRect(QImage& image, const ImageRect& rect);

// A disc of radius 24 in the marker blue written directly (positions clamped to the image), with
// the decimal digits of `number` in white, their line box's top-left corner 7 pixels left of and
// 13 pixels above the centre.
void drawNumber(QImage& image, int x, int y, int number);

// Draws `text` on one line in the 24-pixel annotation face with the top-left corner of its line
// box at (x, y). Each glyph pixel's coverage, scaled by the colour's alpha, is the strength with
// which the colour is blended into the image; the image's alpha is kept.
void drawText(QImage& image, const QString& text, int x, int y, QRgb rgba);

} // namespace zorbel::raster
