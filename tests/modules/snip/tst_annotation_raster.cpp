#include "modules/snip/annotation_raster.h"

#include <QTest>

#include <climits>
#include <functional>

using namespace zorbel;
using namespace zorbel::raster;

Q_DECLARE_METATYPE(zorbel::raster::Rgb)

namespace {

QImage filled(int width, int height, QRgb rgba) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(QColor::fromRgba(rgba));
    return image;
}

// The pixel as (r, g, b, a), independent of the image's byte order.
QList<int> channels(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
}

// Every pixel within `radius` of one of `centres`, inside the image, painted in `color`: the
// picture a chain of discs must give on a blank image.
QImage discsExpected(QImage blank, const QList<QPoint>& centres, int radius, QRgb color) {
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x)
            for (const QPoint& c : centres)
                if ((x - c.x()) * (x - c.x()) + (y - c.y()) * (y - c.y()) <= radius * radius) {
                    blank.setPixel(x, y, color);
                    break;
                }
    return blank;
}

int countDiffering(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

} // namespace

class AnnotationRasterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rounding_data();
    void rounding();
    void normalizedRect_data();
    void normalizedRect();
    void blend_data();
    void blend();
    void linesAreChainsOfDiscsClippedAtTheBorder_data();
    void linesAreChainsOfDiscsClippedAtTheBorder();
    void rectangleIsFourLines();
    void arrowBarbs();
    void highlightDeepensAndStaysInside();
    void pixelationBlocks();
    void markerDiscAndDigits();
    void textBlendsCoverageAndKeepsAlpha();
    void wildCoordinatesStayCheap();
};

void AnnotationRasterTest::rounding_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("half up") << 2.5 << 3;
    QTest::newRow("half away from zero") << -2.5 << -3;
    QTest::newRow("below half") << 10.49 << 10;
    QTest::newRow("not a number") << std::nan("") << 0;
    QTest::newRow("huge") << 1e300 << (1 << 30);
    QTest::newRow("huge negative") << -1e300 << -(1 << 30);
}

void AnnotationRasterTest::rounding() {
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(roundToInt(value), expected);
}

void AnnotationRasterTest::normalizedRect_data() {
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("example") << QPointF(10.6, 20.4) << QPointF(3.2, 2.5)
                             << QList<double>{3, 3, 11, 20};
    QTest::newRow("beyond the image")
        << QPointF(-7, 40.5) << QPointF(250, 300) << QList<double>{0, 41, 99, 99};
    QTest::newRow("one point") << QPointF(99.4, 0.5) << QPointF(99.4, 0.5)
                               << QList<double>{99, 1, 99, 1};
}

void AnnotationRasterTest::normalizedRect() {
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(QList<double>, expected);
    for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, a}}) {
        const ImageRect r = normalizedImageRect(p, q, 100, 100);
        QCOMPARE((QList<double>{r.left, r.top, r.right, r.bottom}), expected);
    }
}

void AnnotationRasterTest::blend_data() {
    QTest::addColumn<QRgb>("before");
    QTest::addColumn<Rgb>("color");
    QTest::addColumn<int>("strength");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("opaque stroke writes the colour")
        << qRgba(12, 34, 56, 200) << Rgb{255, 70, 70} << 255 << QList<int>{255, 70, 70, 200};
    QTest::newRow("highlight over black")
        << qRgba(0, 0, 0, 255) << Rgb{255, 230, 0} << 90 << QList<int>{90, 81, 0, 255};
    // (255·90 + 100·165) / 255 = 154.7, (230·90 + 200·165) / 255 = 210.6, 50·165 / 255 = 32.4
    QTest::newRow("highlight over colour, alpha kept")
        << qRgba(100, 200, 50, 17) << Rgb{255, 230, 0} << 90 << QList<int>{154, 210, 32, 17};
    QTest::newRow("strength 0 keeps the pixel")
        << qRgba(1, 2, 3, 4) << Rgb{255, 255, 255} << 0 << QList<int>{1, 2, 3, 4};
}

void AnnotationRasterTest::blend() {
    QFETCH(QRgb, before);
    QFETCH(Rgb, color);
    QFETCH(int, strength);
    QFETCH(QList<int>, after);
    QImage image = filled(3, 2, before);
    blendPixel(image, 2, 1, color, strength);
    QCOMPARE(channels(image, 2, 1), after);
    QCOMPARE(channels(image, 0, 0), channels(filled(1, 1, before), 0, 0));

    // Outside the image: nothing changes and nothing fails.
    const QImage untouched = image;
    for (const QPoint& p : {QPoint(-1, 0), QPoint(0, -1), QPoint(3, 0), QPoint(0, 2)})
        blendPixel(image, p.x(), p.y(), color, strength);
    QCOMPARE(image, untouched);
}

void AnnotationRasterTest::linesAreChainsOfDiscsClippedAtTheBorder_data() {
    QTest::addColumn<QLine>("line");
    QTest::addColumn<QList<QPoint>>("steps"); // the Bresenham positions, worked out by hand
    QTest::newRow("zero length is one disc") << QLine(20, 20, 20, 20) << QList<QPoint>{{20, 20}};
    QTest::newRow("shallow diagonal")
        << QLine(20, 20, 23, 21) << QList<QPoint>{{20, 20}, {21, 20}, {22, 21}, {23, 21}};
    QTest::newRow("right to left, upwards")
        << QLine(23, 21, 20, 20) << QList<QPoint>{{23, 21}, {22, 21}, {21, 20}, {20, 20}};
    QTest::newRow("over the left and top border")
        << QLine(-3, 2, 1, 2) << QList<QPoint>{{-3, 2}, {-2, 2}, {-1, 2}, {0, 2}, {1, 2}};
}

void AnnotationRasterTest::linesAreChainsOfDiscsClippedAtTheBorder() {
    QFETCH(QLine, line);
    QFETCH(QList<QPoint>, steps);
    const QImage blank = filled(40, 30, qRgba(0, 0, 0, 255));
    QImage image = blank;
    drawLine(image, line.x1(), line.y1(), line.x2(), line.y2(), Rgb{255, 70, 70});
    QCOMPARE(image, discsExpected(blank, steps, 5, qRgba(255, 70, 70, 255)));
    if (steps.size() == 1)
        QCOMPARE(countDiffering(image, blank), 81);
}

void AnnotationRasterTest::rectangleIsFourLines() {
    const QImage blank = filled(60, 60, qRgba(10, 10, 10, 255));
    const QRgb blue = qRgba(30, 144, 255, 255);
    QImage image = blank;
    drawRect(image, ImageRect{10, 12, 30, 40});
    QList<QPoint> outline;
    for (int x = 10; x <= 30; ++x)
        outline << QPoint(x, 12) << QPoint(x, 40);
    for (int y = 12; y <= 40; ++y)
        outline << QPoint(10, y) << QPoint(30, y);
    QCOMPARE(image, discsExpected(blank, outline, 5, blue));

    // Left equal to right: one vertical line.
    image = blank;
    drawRect(image, ImageRect{20, 5, 20, 50});
    QImage line = blank;
    drawLine(line, 20, 5, 20, 50, Rgb{30, 144, 255});
    QCOMPARE(image, line);
}

void AnnotationRasterTest::arrowBarbs() {
    // θ = 0: the barbs end at (x2 + 28·cos(±0.78π), y2 + 28·sin(±0.78π)) = (x2 − 21.57, y2
    // ± 17.85), rounded to (x2 − 22, y2 ± 18); for a zero-length arrow they point left, up and
    // down.
    const QImage blank = filled(140, 120, qRgba(0, 0, 0, 255));
    const Rgb red{255, 70, 70};
    for (const QLine& shaft : {QLine(60, 60, 100, 60), QLine(100, 60, 100, 60)}) {
        QImage image = blank;
        drawArrow(image, shaft.x1(), shaft.y1(), shaft.x2(), shaft.y2());
        QImage expected = blank;
        drawLine(expected, shaft.x1(), shaft.y1(), 100, 60, red);
        drawLine(expected, 100, 60, 78, 78, red);
        drawLine(expected, 100, 60, 78, 42, red);
        QCOMPARE(image, expected);
    }
    // Straight down: θ = π/2, barbs at (100 + 28·sin(∓0.78π)…) = (100 ∓ 17.85, 60 − 21.57).
    QImage image = blank;
    drawArrow(image, 100, 10, 100, 60);
    QImage expected = blank;
    drawLine(expected, 100, 10, 100, 60, red);
    drawLine(expected, 100, 60, 82, 38, red);
    drawLine(expected, 100, 60, 118, 38, red);
    QCOMPARE(image, expected);
}

void AnnotationRasterTest::highlightDeepensAndStaysInside() {
    QImage image = filled(8, 6, qRgba(0, 0, 0, 255));
    const ImageRect area{2, 1, 5, 3};
    fillRectAlpha(image, area);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
            const QList<int> expected =
                inside ? QList<int>{90, 81, 0, 255} : QList<int>{0, 0, 0, 255};
            QCOMPARE(channels(image, x, y), expected);
        }
    fillRectAlpha(image, area);
    // (255·90 + 90·165) / 255 = 148.2, (230·90 + 81·165) / 255 = 133.6
    QCOMPARE(channels(image, 2, 1), (QList<int>{148, 133, 0, 255}));

    // A rectangle reaching past the image highlights its part inside.
    QImage edge = filled(4, 4, qRgba(0, 0, 0, 255));
    fillRectAlpha(edge, ImageRect{-10, 2, 10, 50});
    QCOMPARE(channels(edge, 0, 3), (QList<int>{90, 81, 0, 255}));
    QCOMPARE(channels(edge, 3, 1), (QList<int>{0, 0, 0, 255}));
}

void AnnotationRasterTest::pixelationBlocks() {
    // Pixel (x, y) = (10x, 10y, 7) with alpha 100, so each block average is plain arithmetic.
    QImage gradient(20, 20, QImage::Format_RGBA8888);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            gradient.setPixel(x, y, qRgba(10 * x, 10 * y, 7, 100));

    // 13 × 13 from (0, 0): blocks 12 × 12, 1 × 12, 12 × 1 and 1 × 1. The mean of 0, 10, …, 110
    // is 55; the cut blocks keep their single column or row, 120.
    QImage image = gradient;
    pixelateRect(image, ImageRect{0, 0, 12, 12});
    const auto expect = [&](int x, int y, int red, int green) {
        QCOMPARE(channels(image, x, y), (QList<int>{red, green, 7, 255}));
    };
    expect(0, 0, 55, 55);
    expect(11, 11, 55, 55);
    expect(12, 0, 120, 55);
    expect(12, 11, 120, 55);
    expect(0, 12, 55, 120);
    expect(12, 12, 120, 120);
    QCOMPARE(channels(image, 13, 13), (QList<int>{130, 130, 7, 100})); // outside: untouched
    QCOMPARE(channels(image, 13, 0), (QList<int>{130, 0, 7, 100}));

    // 1 × 1 keeps the colour and makes it opaque.
    image = gradient;
    pixelateRect(image, ImageRect{4, 6, 4, 6});
    QCOMPARE(channels(image, 4, 6), (QList<int>{40, 60, 7, 255}));
    QCOMPARE(channels(image, 5, 6), (QList<int>{50, 60, 7, 100}));

    // Blocks stay anchored at the rectangle's corner when it starts outside the image: the first
    // block covers −6…5, of which columns and rows 0…5 (mean 25) are inside.
    image = gradient;
    pixelateRect(image, ImageRect{-6, -6, 8, 8});
    expect(0, 0, 25, 25);
    expect(5, 5, 25, 25);
    expect(6, 0, 70, 25); // the next block: 6…8
    expect(8, 8, 70, 70);

    // A rectangle wholly outside changes nothing.
    image = gradient;
    pixelateRect(image, ImageRect{30, 30, 50, 50});
    QCOMPARE(image, gradient);
}

void AnnotationRasterTest::markerDiscAndDigits() {
    const QImage blank = filled(100, 100, qRgba(0, 0, 0, 0));
    QImage marker = blank;
    drawNumber(marker, 50, 50, 10);

    // The disc: exactly 1793 positions become opaque (the digits blend and keep alpha).
    int opaque = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            opaque += qAlpha(marker.pixel(x, y)) == 255;
    QCOMPARE(opaque, 1793);
    QCOMPARE(channels(marker, 50, 26), (QList<int>{30, 144, 255, 255}));
    QCOMPARE(channels(marker, 50, 25), (QList<int>{0, 0, 0, 0}));

    // The digits: the text's line box starts 7 left of and 13 above the centre, whatever the
    // number of digits, so "10" sits off-centre to the right.
    QImage expected = blank;
    for (int y = 26; y <= 74; ++y)
        for (int x = 26; x <= 74; ++x)
            if ((x - 50) * (x - 50) + (y - 50) * (y - 50) <= 576)
                expected.setPixel(x, y, qRgba(30, 144, 255, 255));
    const QImage discOnly = expected;
    drawText(expected, QStringLiteral("10"), 43, 37, qRgba(255, 255, 255, 255));
    QCOMPARE(marker, expected);

    int leftmost = 100, rightmost = -1, top = 100;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (marker.pixel(x, y) != discOnly.pixel(x, y)) {
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
                top = std::min(top, y);
            }
    QVERIFY2(leftmost >= 43 && top >= 37,
             qPrintable(QStringLiteral("%1,%2").arg(leftmost).arg(top)));
    QVERIFY(rightmost - 50 > 50 - leftmost);

    // A centre on the image's corner paints the part of the disc inside it, clamped.
    QImage corner = filled(10, 10, qRgba(0, 0, 0, 0));
    drawNumber(corner, 0, 0, 1);
    QCOMPARE(channels(corner, 9, 9), (QList<int>{30, 144, 255, 255}));
}

void AnnotationRasterTest::textBlendsCoverageAndKeepsAlpha() {
    // Black at alpha 180 over white: a fully covered pixel becomes 255·75 / 255 = 75.
    QImage image = filled(80, 40, qRgba(255, 255, 255, 200));
    drawText(image, QStringLiteral("HI"), 4, 4, qRgba(0, 0, 0, 180));
    int darkest = 255, changed = 0, top = 40, left = 80;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            const auto p = channels(image, x, y);
            QCOMPARE(p[3], 200);
            QCOMPARE(p[0], p[1]);
            darkest = std::min(darkest, p[0]);
            if (p[0] != 255) {
                ++changed;
                top = std::min(top, y);
                left = std::min(left, x);
            }
        }
    QCOMPARE(darkest, 75);
    QVERIFY(changed > 50);
    // "H" rises to the cap height, a few pixels below the line box's top; its stem starts after a
    // small side bearing.
    QVERIFY(top > 4 && top < 10);
    QVERIFY(left >= 4 && left < 8);

    // Opaque white over black gives pure white where covered; transparent pixels stay so.
    QImage clear = filled(40, 40, qRgba(0, 0, 0, 0));
    drawText(clear, QStringLiteral("8"), 0, 0, qRgba(255, 255, 255, 255));
    bool white = false;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            white = white || channels(clear, x, y) == QList<int>{255, 255, 255, 0};
            QCOMPARE(qAlpha(clear.pixel(x, y)), 0);
        }
    QVERIFY(white);
}

void AnnotationRasterTest::wildCoordinatesStayCheap() {
    // Coordinates far outside the image neither overflow nor make the area routines walk the
    // empty space; what lands inside is drawn.
    QImage image = filled(10, 10, qRgba(0, 0, 0, 255));
    drawLine(image, -1000000, 5, 1000000, 5, Rgb{255, 70, 70});
    QCOMPARE(channels(image, 0, 0), (QList<int>{255, 70, 70, 255}));
    const int huge = roundToInt(1e300);
    drawNumber(image, huge, huge, INT_MIN);
    QCOMPARE(channels(image, 9, 9), (QList<int>{30, 144, 255, 255}));
    fillRectAlpha(image, ImageRect{-1e300, -1e300, 1e300, 1e300});
    pixelateRect(image, ImageRect{-1e300, -1e300, 1e300, 1e300});
    QCOMPARE(qAlpha(image.pixel(0, 0)), 255);
}

QTEST_MAIN(AnnotationRasterTest)
#include "tst_annotation_raster.moc"
