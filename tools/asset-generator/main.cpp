// Build-time generator for Zorbel Tools' bitmap assets.
//
// Usage: asset-generator OUTPUT_DIR
//        asset-generator --icon SIZE FILE   (only the program icon, SIZE pixels square)
//        asset-generator --ico FILE         (the program icon as a Windows icon file)
//
// Draws the brand logo, the program icon and the Snip header picture with QPainter and writes
// them as PNG files into OUTPUT_DIR. Everything is vector-drawn here so the pictures can be
// re-rendered at any size without keeping binary files in the repository.

#include <QBrush>
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

// Palette shared with the application's dark theme.
const QColor kPrimaryBlue(0x1E, 0x6B, 0xFF);
const QColor kLightBlue(0x4D, 0xB8, 0xFF);
const QColor kAccentBlue(0x7C, 0xD3, 0xFF);
const QColor kTileDark(0x1B, 0x27, 0x42);
const QColor kTileDarker(0x12, 0x23, 0x3F);
const QColor kTextWhite(0xEA, 0xF3, 0xFF);

QColor withAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QImage transparentImage(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void setupPainter(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Superellipse ("squircle") tile outline. Its continuous curvature reads softer and more modern
// than a plain rounded rectangle, especially at icon sizes.
QPainterPath tilePath(const QRectF& r) {
    constexpr int kSteps = 360;
    constexpr double kExponent = 5.0;
    const QPointF c = r.center();
    const double rx = r.width() / 2.0;
    const double ry = r.height() / 2.0;
    QPolygonF poly;
    poly.reserve(kSteps);
    for (int i = 0; i < kSteps; ++i) {
        const double t = 2.0 * std::numbers::pi * i / kSteps;
        const double ct = std::cos(t);
        const double st = std::sin(t);
        const double x = std::copysign(std::pow(std::abs(ct), 2.0 / kExponent), ct);
        const double y = std::copysign(std::pow(std::abs(st), 2.0 / kExponent), st);
        poly << QPointF(c.x() + rx * x, c.y() + ry * y);
    }
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

// In-place box blur of a premultiplied ARGB image; three passes approximate a Gaussian. Used for
// soft shadows, which QPainter cannot draw on its own.
void blurImage(QImage& image, int radius) {
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> src(static_cast<size_t>(w) * h * 4);
    std::vector<int> tmp(src.size());
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            src[i + 0] = qAlpha(line[x]);
            src[i + 1] = qRed(line[x]);
            src[i + 2] = qGreen(line[x]);
            src[i + 3] = qBlue(line[x]);
        }
    }
    const int span = 2 * radius + 1;
    auto pass = [&](const std::vector<int>& in, std::vector<int>& out, bool horizontal) {
        const int lines = horizontal ? h : w;
        const int length = horizontal ? w : h;
        for (int l = 0; l < lines; ++l) {
            auto index = [&](int k) {
                const int kk = std::clamp(k, 0, length - 1);
                const int x = horizontal ? kk : l;
                const int y = horizontal ? l : kk;
                return (static_cast<size_t>(y) * w + x) * 4;
            };
            for (int ch = 0; ch < 4; ++ch) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += in[index(k) + ch];
                for (int k = 0; k < length; ++k) {
                    out[index(k) + ch] = sum / span;
                    sum += in[index(k + radius + 1) + ch] - in[index(k - radius) + ch];
                }
            }
        }
    };
    for (int i = 0; i < 3; ++i) {
        pass(src, tmp, true);
        pass(tmp, src, false);
    }
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            line[x] = qRgba(src[i + 1], src[i + 2], src[i + 3], src[i + 0]);
        }
    }
}

// Strokes `shape` with `pen` in `color` as a blurred shadow, offset by `offset`. The stroke is
// rendered into a scratch layer the size of the device, blurred, then composited.
void drawSoftShadow(QPainter& p, const QPainterPath& shape, QPen pen, const QColor& color,
                    const QPointF& offset, int blurRadius) {
    QImage layer = transparentImage(p.device()->width(), p.device()->height());
    {
        QPainter lp(&layer);
        setupPainter(lp);
        lp.setTransform(p.transform());
        lp.translate(offset);
        pen.setColor(color);
        lp.strokePath(shape, pen);
    }
    blurImage(layer, blurRadius);
    p.save();
    p.resetTransform();
    p.drawImage(0, 0, layer);
    p.restore();
}

// Blue gradient tile with a glassy top highlight and a thin light rim, shared by the mark.
void drawBlueTile(QPainter& p, const QRectF& r) {
    const QPainterPath tile = tilePath(r);

    QLinearGradient body(r.bottomLeft(), r.topRight());
    body.setColorAt(0.0, kPrimaryBlue);
    body.setColorAt(1.0, kLightBlue);
    p.fillPath(tile, body);

    // A soft glow from the upper left keeps the flat gradient from looking dull.
    p.save();
    p.setClipPath(tile);
    QRadialGradient glow(QPointF(r.left() + r.width() * 0.22, r.top() + r.height() * 0.12),
                         r.width() * 0.85);
    glow.setColorAt(0.0, withAlpha(Qt::white, 0.22));
    glow.setColorAt(1.0, withAlpha(Qt::white, 0.0));
    p.fillRect(r, glow);

    // Slight darkening towards the bottom edge adds depth.
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0.55, withAlpha(kTileDarker, 0.0));
    shade.setColorAt(1.0, withAlpha(kTileDarker, 0.28));
    p.fillRect(r, shade);
    p.restore();

    // Inner rim: bright at the top, fading out downwards, like light catching the edge.
    const double rim = r.width() * 0.012;
    const QRectF rimRect = r.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2);
    QLinearGradient rimGradient(r.topLeft(), r.bottomLeft());
    rimGradient.setColorAt(0.0, withAlpha(Qt::white, 0.45));
    rimGradient.setColorAt(0.5, withAlpha(Qt::white, 0.08));
    rimGradient.setColorAt(1.0, withAlpha(Qt::white, 0.02));
    p.strokePath(tilePath(rimRect), QPen(QBrush(rimGradient), rim));
}

// The brand mark: the blue tile holding a bold geometric "Z" drawn as a single stroke.
void drawMark(QPainter& p, const QRectF& r) {
    drawBlueTile(p, r);

    const double s = r.width();
    auto at = [&](double x, double y) { return QPointF(r.left() + s * x, r.top() + s * y); };

    // Flat ends and rounded corners. The bars are shifted against each other so the rounded
    // corners, which reach half a stroke past their vertices, leave the letter optically centred.
    QPainterPath z;
    z.moveTo(at(0.27, 0.315));
    z.lineTo(at(0.67, 0.315));
    z.lineTo(at(0.33, 0.685));
    z.lineTo(at(0.73, 0.685));

    QPen zPen(Qt::white, s * 0.118, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    drawSoftShadow(p, z, zPen, withAlpha(kTileDarker, 0.45), QPointF(0, s * 0.03),
                   std::max(1, static_cast<int>(s * 0.025)));

    QLinearGradient zFill(at(0.3, 0.3), at(0.7, 0.7));
    zFill.setColorAt(0.0, Qt::white);
    zFill.setColorAt(1.0, kTextWhite);
    zPen.setBrush(zFill);
    p.strokePath(z, zPen);
}

QString loadFontFamily(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

QFont brandFont(const QString& family, QFont::Weight weight, double pixelSize) {
    QFont font = family.isEmpty() ? QFont() : QFont(family);
    font.setWeight(weight);
    font.setPixelSize(static_cast<int>(std::lround(pixelSize)));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Logo: the mark on the left, the two-line word mark on the right. 456 x 240 gives a sharp
// picture when shown 120 px high on a 2x display.
QImage renderLogo(const QString& boldFamily, const QString& semiBoldFamily) {
    constexpr int kWidth = 456;
    constexpr int kHeight = 240;
    QImage image = transparentImage(kWidth, kHeight);
    QPainter p(&image);
    setupPainter(p);

    const double markSize = 176.0;
    const QRectF markRect(8.0, (kHeight - markSize) / 2.0, markSize, markSize);
    drawMark(p, markRect);

    const double textLeft = markRect.right() + 26.0;
    const double textWidth = kWidth - textLeft - 4.0;

    // "Zorbel" fills the width right of the mark; "Tools" sits under it, a little smaller.
    QFont top = brandFont(boldFamily, QFont::Bold, 100.0);
    QFont bottom = brandFont(semiBoldFamily, QFont::DemiBold, 100.0);
    const QString topWord = QStringLiteral("Zorbel");
    const QString bottomWord = QStringLiteral("Tools");
    const double topScale = textWidth / QFontMetricsF(top).horizontalAdvance(topWord);
    top.setPixelSize(static_cast<int>(std::floor(100.0 * topScale)));
    bottom.setPixelSize(static_cast<int>(std::floor(top.pixelSize() * 0.78)));

    // Centre the two lines' cap heights on the mark so the block aligns optically.
    const double topCap = QFontMetricsF(top).capHeight();
    const double bottomCap = QFontMetricsF(bottom).capHeight();
    const double lineGap = top.pixelSize() * 0.20;
    const double topBaseline =
        markRect.center().y() - (topCap + lineGap + bottomCap) / 2.0 + topCap;
    const double bottomBaseline = topBaseline + lineGap + bottomCap;

    QPainterPath topPath;
    topPath.addText(QPointF(textLeft, topBaseline), top, topWord);
    QPainterPath bottomPath;
    bottomPath.addText(QPointF(textLeft + top.pixelSize() * 0.02, bottomBaseline), bottom,
                       bottomWord);
    p.fillPath(topPath, kTextWhite);
    p.fillPath(bottomPath, kAccentBlue);
    p.end();
    return image;
}

QImage renderIcon(int size = 256) {
    QImage image = transparentImage(size, size);
    QPainter p(&image);
    setupPainter(p);
    // A small margin matches the optical size of other icons in launchers and task bars.
    const double margin = size * 12.0 / 256.0;
    drawMark(p, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
    p.end();
    return image;
}

// Scissors, drawn in a unit frame pointing up (blade tips at y = -0.66, rings below). Each half
// is a blade running from its tip across the pivot to the shank of the opposite ring handle.
constexpr double kScissorsPivotY = -0.2;

QPainterPath scissorsBlades() {
    // Straight cutting edge on the inside, gently curved back on the outside; widest where the
    // blades cross.
    const QPointF tip(-0.14, -0.66);
    const QPointF shank(0.15, 0.26);
    const QPointF dir = shank - tip;
    const double length = std::hypot(dir.x(), dir.y());
    const QPointF normal(dir.y() / length, -dir.x() / length); // towards the cutting edge
    constexpr int kSteps = 40;
    QPolygonF inner;
    QPolygonF outer;
    for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        const double k = std::min(t / 0.5, 1.0);
        const double inWidth = 0.045 * k;
        const double outWidth = 0.075 * std::pow(std::sin(k * std::numbers::pi / 2.0), 0.7);
        const QPointF c = tip + dir * t;
        inner << c + normal * inWidth;
        outer.prepend(c - normal * outWidth);
    }
    const QPolygonF blade = inner + outer;

    QPainterPath left;
    left.addPolygon(blade);
    left.closeSubpath();
    QPainterPath right;
    right.addPolygon(QTransform::fromScale(-1.0, 1.0).map(blade));
    right.closeSubpath();
    return left.united(right);
}

QPainterPath scissorsRings() {
    QPainterPath rings;
    for (int side = -1; side <= 1; side += 2)
        rings.addEllipse(QPointF(0.21 * side, 0.46), 0.15, 0.17);
    return rings;
}

constexpr double kRingWidth = 0.085;

// Outline of the whole scissors grown by `margin`, used to cut a clean gap into what lies below.
QPainterPath scissorsOutline(double margin) {
    QPainterPathStroker ringStroker;
    ringStroker.setWidth(kRingWidth + 2.0 * margin);
    QPainterPath outline = ringStroker.createStroke(scissorsRings());
    QPainterPathStroker bladeStroker;
    bladeStroker.setWidth(2.0 * margin);
    bladeStroker.setJoinStyle(Qt::RoundJoin);
    const QPainterPath blades = scissorsBlades();
    outline = outline.united(bladeStroker.createStroke(blades)).united(blades);
    return outline;
}

QTransform scissorsTransform(const QPointF& pivot, double size, double angleDeg) {
    QTransform t;
    t.translate(pivot.x(), pivot.y());
    t.rotate(angleDeg);
    t.scale(size, size);
    t.translate(0.0, -kScissorsPivotY);
    return t;
}

void drawScissors(QPainter& p, const QTransform& transform) {
    p.save();
    p.setTransform(transform, true);

    QLinearGradient bladeFill(QPointF(0, -0.66), QPointF(0, 0.26));
    bladeFill.setColorAt(0.0, Qt::white);
    bladeFill.setColorAt(1.0, kTextWhite);
    p.fillPath(scissorsBlades(), bladeFill);

    QLinearGradient ringFill(QPointF(0, 0.28), QPointF(0, 0.64));
    ringFill.setColorAt(0.0, kAccentBlue);
    ringFill.setColorAt(1.0, kLightBlue);
    p.strokePath(scissorsRings(), QPen(QBrush(ringFill), kRingWidth));

    // Pivot screw.
    p.setPen(Qt::NoPen);
    p.setBrush(kTileDarker);
    p.drawEllipse(QPointF(0, kScissorsPivotY), 0.035, 0.035);
    p.restore();
}

// Snip header picture: a dark tile with a selection being cropped and scissors cutting it.
QImage renderSnip() {
    constexpr int kSize = 256;
    QImage image = transparentImage(kSize, kSize);
    QPainter p(&image);
    setupPainter(p);

    const QRectF r(12.0, 12.0, kSize - 24.0, kSize - 24.0);
    const double s = r.width();
    auto at = [&](double x, double y) { return QPointF(r.left() + s * x, r.top() + s * y); };
    const QPainterPath tile = tilePath(r);

    QLinearGradient body(r.topLeft(), r.bottomRight());
    body.setColorAt(0.0, kTileDark);
    body.setColorAt(1.0, kTileDarker);
    p.fillPath(tile, body);

    p.save();
    p.setClipPath(tile);
    QRadialGradient glow(at(0.25, 0.1), s * 0.9);
    glow.setColorAt(0.0, withAlpha(kLightBlue, 0.16));
    glow.setColorAt(1.0, withAlpha(kLightBlue, 0.0));
    p.fillRect(r, glow);
    p.restore();

    // Blue rim so the dark tile still separates from a dark page.
    const double rim = s * 0.012;
    QLinearGradient rimGradient(r.topLeft(), r.bottomRight());
    rimGradient.setColorAt(0.0, withAlpha(kAccentBlue, 0.65));
    rimGradient.setColorAt(1.0, withAlpha(kPrimaryBlue, 0.35));
    p.strokePath(tilePath(r.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2)),
                 QPen(QBrush(rimGradient), rim));

    // The selection goes on its own layer so the scissors can cut a clean gap into it.
    QImage layer = transparentImage(kSize, kSize);
    QPainter lp(&layer);
    setupPainter(lp);

    // Selection: translucent fill with a dashed outline.
    const QRectF sel(at(0.22, 0.22), at(0.72, 0.62));
    QLinearGradient selFill(sel.topLeft(), sel.bottomRight());
    selFill.setColorAt(0.0, withAlpha(kLightBlue, 0.30));
    selFill.setColorAt(1.0, withAlpha(kPrimaryBlue, 0.22));
    lp.fillRect(sel, selFill);
    QPen dash(withAlpha(kAccentBlue, 0.85), s * 0.012, Qt::CustomDashLine, Qt::FlatCap);
    dash.setDashPattern({3.0, 2.5});
    lp.setPen(dash);
    lp.setBrush(Qt::NoBrush);
    lp.drawRect(sel);

    // Crop corners, slightly outside the selection like resize handles.
    const double arm = s * 0.13;
    const double out = s * 0.035;
    const QRectF crop = sel.adjusted(-out, -out, out, out);
    QPainterPath corners;
    auto corner = [&](QPointF c, double dx, double dy) {
        corners.moveTo(c.x() + dx * arm, c.y());
        corners.lineTo(c);
        corners.lineTo(c.x(), c.y() + dy * arm);
    };
    corner(crop.topLeft(), 1, 1);
    corner(crop.topRight(), -1, 1);
    corner(crop.bottomLeft(), 1, -1);
    corner(crop.bottomRight(), -1, -1);
    QPen cornerPen(Qt::white, s * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QLinearGradient cornerFill(crop.topLeft(), crop.bottomRight());
    cornerFill.setColorAt(0.0, Qt::white);
    cornerFill.setColorAt(1.0, kAccentBlue);
    cornerPen.setBrush(cornerFill);
    lp.strokePath(corners, cornerPen);

    const QTransform scissors = scissorsTransform(at(0.69, 0.69), s * 0.30, -45.0);
    lp.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    lp.fillPath(scissors.map(scissorsOutline(0.06)), Qt::black);
    lp.end();

    p.drawImage(0, 0, layer);
    drawScissors(p, scissors);
    p.end();
    return image;
}

bool writeImage(const QImage& image, const QString& dir, const QString& name) {
    const QString path = QDir(dir).filePath(name);
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "asset-generator: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A Windows icon file holding the icon at the sizes Explorer, the task bar and the Start menu
// ask for, each drawn at its size and stored as PNG (read by every Windows since Vista).
bool writeIco(const QString& path) {
    const std::vector<int> sizes{16, 20, 24, 32, 40, 48, 64, 128, 256};
    std::vector<QByteArray> images;
    for (const int size : sizes) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!renderIcon(size).save(&buffer, "PNG"))
            return false;
        images.push_back(png);
    }
    QByteArray ico;
    const auto put16 = [&ico](quint32 v) {
        ico.append(char(v & 0xff));
        ico.append(char((v >> 8) & 0xff));
    };
    const auto put32 = [&put16](quint32 v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    put16(0); // reserved
    put16(1); // icon
    put16(quint32(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        ico.append(char(sizes[i] >= 256 ? 0 : sizes[i])); // 0 stands for 256
        ico.append(char(sizes[i] >= 256 ? 0 : sizes[i]));
        ico.append(char(0)); // no palette
        ico.append(char(0));
        put16(1);  // colour planes
        put16(32); // bits per pixel
        put32(quint32(images[i].size()));
        put32(offset);
        offset += quint32(images[i].size());
    }
    for (const QByteArray& png : images)
        ico.append(png);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size() || !file.flush()) {
        std::fprintf(stderr, "asset-generator: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool iconOnly = argc == 4 && QByteArray(argv[1]) == "--icon";
    const bool icoOnly = argc == 3 && QByteArray(argv[1]) == "--ico";
    if (argc != 2 && !iconOnly && !icoOnly) {
        std::fprintf(stderr, "usage: asset-generator OUTPUT_DIR\n"
                             "       asset-generator --icon SIZE FILE\n"
                             "       asset-generator --ico FILE\n");
        return 2;
    }

    // Runs during the build, usually without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (icoOnly) {
        const QFileInfo file(QString::fromLocal8Bit(argv[2]));
        if (!QDir().mkpath(file.absolutePath()))
            return 1;
        return writeIco(file.absoluteFilePath()) ? 0 : 1;
    }
    if (iconOnly) {
        // The program's icon at one size of the desktop's icon theme, drawn at that size.
        const int size = QByteArray(argv[2]).toInt();
        const QFileInfo file(QString::fromLocal8Bit(argv[3]));
        if (size < 16 || size > 1024 || !QDir().mkpath(file.absolutePath())) {
            std::fprintf(stderr, "asset-generator: bad icon size or folder\n");
            return 2;
        }
        return writeImage(renderIcon(size), file.absolutePath(), file.fileName()) ? 0 : 1;
    }
    const QString outputDir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(outputDir)) {
        std::fprintf(stderr, "asset-generator: cannot create directory %s\n",
                     qPrintable(outputDir));
        return 1;
    }

    const QString fontDir = QStringLiteral("/usr/share/fonts/opentype/inter/");
    const QString bold = loadFontFamily(fontDir + QStringLiteral("Inter-Bold.otf"));
    const QString semiBold = loadFontFamily(fontDir + QStringLiteral("Inter-SemiBold.otf"));

    const bool ok = writeImage(renderLogo(bold, semiBold), outputDir,
                               QStringLiteral("zorbel_tools_logo.png")) &&
                    writeImage(renderIcon(), outputDir, QStringLiteral("zorbel_tools_icono.png")) &&
                    writeImage(renderSnip(), outputDir, QStringLiteral("snip.png"));
    return ok ? 0 : 1;
}
