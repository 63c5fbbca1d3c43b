#include "modules/snip/annotation_tools.h"

#include "modules/snip/annotation_raster.h"
#include "modules/snip/snip_editor_ops.h"

#include <QPainter>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zorbel::snipedit {

namespace {

// How far a thick line's pixels reach beyond its centre line.
constexpr int lineReach = raster::dotRadius + 1;

// A thick line's pixels, as a few boxes along it rather than one box around it.
QRegion lineRegion(QPoint p, QPoint q) {
    QRegion region;
    // Boxes along the line's minor axis: one for a horizontal or vertical line.
    const int steps = std::max(1, std::min(std::abs(q.x() - p.x()), std::abs(q.y() - p.y())) / 32);
    QPoint previous = p;
    for (int i = 1; i <= steps; ++i) {
        const QPoint next = p + (q - p) * i / steps;
        region += QRect(QPoint(std::min(previous.x(), next.x()), std::min(previous.y(), next.y())),
                        QPoint(std::max(previous.x(), next.x()), std::max(previous.y(), next.y())))
                      .adjusted(-lineReach - 1, -lineReach - 1, lineReach + 1, lineReach + 1);
        previous = next;
    }
    return region;
}

// Points far outside the image (only the harness passes such) make an edit mark the whole image.
bool nearImage(const QImage& image, QPoint p) {
    return image.rect().adjusted(-4096, -4096, 4096, 4096).contains(p);
}

// The whole pixels two points span inside the image, as the raster routines take them and as
// an integer rectangle for the changed region.
struct Area {
    raster::ImageRect bounds;
    QRect pixels;
};

Area spannedArea(const QImage& image, const ToolEdit& edit) {
    const raster::ImageRect bounds =
        raster::normalizedImageRect(edit.a, edit.b, image.width(), image.height());
    return {bounds,
            QRect(QPoint(raster::roundToInt(bounds.left), raster::roundToInt(bounds.top)),
                  QPoint(raster::roundToInt(bounds.right), raster::roundToInt(bounds.bottom)))};
}

void outlineLine(QPainter& painter, QPointF a, QPointF b, const PreviewStyle& style) {
    painter.setPen(style.outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(a, b);
}

void outlineArea(QPainter& painter, QPointF a, QPointF b, const PreviewStyle& style) {
    painter.setPen(style.outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(a, b).normalized());
}

void fillArea(QPainter& painter, QPointF a, QPointF b, const PreviewStyle& style) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.fill);
    painter.drawRect(QRectF(a, b).normalized());
}

// Arrow: shaft from a to b with the head at b.
std::optional<QRegion> applyArrow(QImage& image, const ToolEdit& edit, int&) {
    const QPoint from = roundedPoint(edit.a);
    const QPoint to = roundedPoint(edit.b);
    raster::drawArrow(image, from.x(), from.y(), to.x(), to.y());
    if (!nearImage(image, from) || !nearImage(image, to))
        return QRegion(image.rect());
    const int barbs = raster::barbLength + lineReach;
    return (lineRegion(from, to) + QRect(to, to).adjusted(-barbs, -barbs, barbs, barbs)) &
           image.rect();
}

// Rectangle: the outline of the spanned pixels.
std::optional<QRegion> applyRectangle(QImage& image, const ToolEdit& edit, int&) {
    const Area area = spannedArea(image, edit);
    raster::drawRect(image, area.bounds);
    const QRect& r = area.pixels;
    const QPoint topRight(r.right(), r.top()), bottomLeft(r.left(), r.bottom());
    return (lineRegion(r.topLeft(), topRight) + lineRegion(topRight, r.bottomRight()) +
            lineRegion(r.bottomRight(), bottomLeft) + lineRegion(bottomLeft, r.topLeft())) &
           image.rect();
}

// Highlight: translucent yellow over the spanned pixels.
std::optional<QRegion> applyHighlight(QImage& image, const ToolEdit& edit, int&) {
    const Area area = spannedArea(image, edit);
    raster::fillRectAlpha(image, area.bounds);
    return QRegion(area.pixels) & image.rect();
}

// Text: the label at a. Its extent depends on the glyphs, so the whole image counts as changed.
std::optional<QRegion> applyText(QImage& image, const ToolEdit& edit, int&) {
    drawTextLabel(image, edit.text, edit.a);
    return std::nullopt;
}

// Blur: the spanned pixels pixelated.
std::optional<QRegion> applyBlur(QImage& image, const ToolEdit& edit, int&) {
    const Area area = spannedArea(image, edit);
    raster::pixelateRect(image, area.bounds);
    return QRegion(area.pixels) & image.rect();
}

// Number: a numbered marker at a, numbered from nextNumber.
std::optional<QRegion> applyNumber(QImage& image, const ToolEdit& edit, int& nextNumber) {
    const QPoint at = roundedPoint(edit.a);
    const int number = nextNumber++;
    raster::drawNumber(image, at.x(), at.y(), number);
    if (!image.rect().contains(at))
        return QRegion(image.rect()); // the disc is clamped onto the border
    const int radius = raster::markerRadius;
    const int digits = int(QString::number(qAbs(qint64(number))).size());
    // The digits' coverage stays within their line box plus one text size around it.
    const QRect text(at.x() - raster::markerTextLeft - raster::textPixelSize,
                     at.y() - raster::markerTextUp - raster::textPixelSize,
                     (digits + 2) * raster::textPixelSize, 4 * raster::textPixelSize);
    return (QRegion(at.x() - radius, at.y() - radius, 2 * radius + 1, 2 * radius + 1) + text) &
           image.rect();
}

constexpr std::array tools{
    AnnotationTool{EditTool::arrow, "arrow", "Flecha", "arrow_forward", Gesture::drag, applyArrow,
                   outlineLine},
    AnnotationTool{EditTool::rectangle, "rectangle", "Rectángulo", "crop_square", Gesture::drag,
                   applyRectangle, outlineArea},
    AnnotationTool{EditTool::highlight, "highlight", "Resaltador", "highlight", Gesture::drag,
                   applyHighlight, fillArea},
    AnnotationTool{EditTool::text, "text", "Texto", "text_fields", Gesture::clickThenText,
                   applyText, nullptr},
    AnnotationTool{EditTool::blur, "blur", "Difuminar", "blur_on", Gesture::drag, applyBlur,
                   outlineArea},
    AnnotationTool{EditTool::number, "number", "Número", "format_list_numbered", Gesture::click,
                   applyNumber, nullptr},
};

// The table is indexed by EditTool.
constexpr bool inEditToolOrder() {
    for (std::size_t i = 0; i < tools.size(); ++i)
        if (tools[i].id != EditTool(i))
            return false;
    return true;
}
static_assert(inEditToolOrder(), "one row per EditTool, in its order");

} // namespace

std::span<const AnnotationTool> annotationTools() {
    return tools;
}

const AnnotationTool& annotationTool(EditTool id) {
    return tools[std::size_t(id)];
}

const AnnotationTool* annotationToolNamed(const QString& name) {
    for (const AnnotationTool& tool : tools)
        if (name == QLatin1String(tool.name))
            return &tool;
    return nullptr;
}

bool isDrag(QPointF press, QPointF position, int dragDistance) {
    return (position - press).manhattanLength() >= dragDistance;
}

} // namespace zorbel::snipedit
