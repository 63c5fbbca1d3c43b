#include "modules/snip/snip_editor_ops.h"

#include "modules/snip/annotation_raster.h"

#include <algorithm>

namespace zorbel::snipedit {

QPoint roundedPoint(QPointF point) {
    return {raster::roundToInt(point.x()), raster::roundToInt(point.y())};
}

QRegion applyToolEdit(QImage& image, EditTool tool, QPointF a, QPointF b, int& nextNumber) {
    const QPoint from = roundedPoint(a);
    const QPoint to = roundedPoint(b);
    const raster::ImageRect area = raster::normalizedImageRect(a, b, image.width(), image.height());
    const QRect whole = image.rect();
    const int l = raster::roundToInt(area.left), t = raster::roundToInt(area.top);
    const int r = raster::roundToInt(area.right), bottom = raster::roundToInt(area.bottom);
    // Points far outside the image (only the harness passes such) mark the whole image.
    const auto near = [&](QPoint p) {
        return whole.adjusted(-4096, -4096, 4096, 4096).contains(p);
    };
    const int reach = raster::dotRadius + 1;
    // A thick line's pixels, as a few boxes along it rather than one box around it.
    const auto lineRegion = [&](QPoint p, QPoint q) {
        QRegion region;
        // Boxes along the line's minor axis: one for a horizontal or vertical line.
        const int steps =
            std::max(1, std::min(std::abs(q.x() - p.x()), std::abs(q.y() - p.y())) / 32);
        QPoint previous = p;
        for (int i = 1; i <= steps; ++i) {
            const QPoint next = p + (q - p) * i / steps;
            region +=
                QRect(QPoint(std::min(previous.x(), next.x()), std::min(previous.y(), next.y())),
                      QPoint(std::max(previous.x(), next.x()), std::max(previous.y(), next.y())))
                    .adjusted(-reach - 1, -reach - 1, reach + 1, reach + 1);
            previous = next;
        }
        return region;
    };
    switch (tool) {
    case EditTool::arrow: {
        raster::drawArrow(image, from.x(), from.y(), to.x(), to.y());
        if (!near(from) || !near(to))
            return whole;
        const int barbs = raster::barbLength + reach;
        return (lineRegion(from, to) + QRect(to, to).adjusted(-barbs, -barbs, barbs, barbs)) &
               whole;
    }
    case EditTool::rectangle:
        raster::drawRect(image, area);
        return (lineRegion({l, t}, {r, t}) + lineRegion({r, t}, {r, bottom}) +
                lineRegion({r, bottom}, {l, bottom}) + lineRegion({l, bottom}, {l, t})) &
               whole;
    case EditTool::highlight:
        raster::fillRectAlpha(image, area);
        return QRegion(QRect(QPoint(l, t), QPoint(r, bottom))) & whole;
    case EditTool::text:
        return {};
    case EditTool::blur:
        raster::pixelateRect(image, area);
        return QRegion(QRect(QPoint(l, t), QPoint(r, bottom))) & whole;
    case EditTool::number: {
        const int number = nextNumber++;
        raster::drawNumber(image, from.x(), from.y(), number);
        if (!whole.contains(from))
            return whole; // the disc is clamped onto the border
        const int radius = raster::markerRadius;
        const int digits = int(QString::number(qAbs(qint64(number))).size());
        // The digits' coverage stays within their line box plus one text size around it.
        const QRect text(from.x() - raster::markerTextLeft - raster::textPixelSize,
                         from.y() - raster::markerTextUp - raster::textPixelSize,
                         (digits + 2) * raster::textPixelSize, 4 * raster::textPixelSize);
        return (QRegion(from.x() - radius, from.y() - radius, 2 * radius + 1, 2 * radius + 1) +
                text) &
               whole;
    }
    }
    return whole;
}

QString labelText(const QString& input) {
    return input.trimmed();
}

void drawTextLabel(QImage& image, const QString& text, QPointF a) {
    const QPoint at = roundedPoint(a);
    raster::drawText(image, text, at.x(), at.y(), qRgba(255, 255, 255, 255));
    raster::drawText(image, text, at.x() + 2, at.y() + 2, qRgba(0, 0, 0, 180));
}

QRectF calculateContainedRect(QSizeF imageSize, QSizeF available) {
    if (imageSize.isEmpty())
        return {};
    const double scale =
        std::min(available.width() / imageSize.width(), available.height() / imageSize.height());
    const double width = imageSize.width() * scale;
    const double height = imageSize.height() * scale;
    return {(available.width() - width) / 2, (available.height() - height) / 2, width, height};
}

std::optional<QPointF> toImagePoint(QPointF position, const QRectF& previewRect, QSize imageSize) {
    if (imageSize.isEmpty() || previewRect.isEmpty())
        return std::nullopt;
    const QRectF& r = previewRect;
    if (position.x() < r.left() || position.x() >= r.right() || position.y() < r.top() ||
        position.y() >= r.bottom())
        return std::nullopt;
    const double x = (position.x() - r.left()) / r.width() * imageSize.width();
    const double y = (position.y() - r.top()) / r.height() * imageSize.height();
    return QPointF(std::clamp(x, 0.0, double(imageSize.width() - 1)),
                   std::clamp(y, 0.0, double(imageSize.height() - 1)));
}

QPointF toCanvas(QPointF imagePoint, const QRectF& imageRect, QSize imageSize) {
    return {imageRect.left() + imagePoint.x() / imageSize.width() * imageRect.width(),
            imageRect.top() + imagePoint.y() / imageSize.height() * imageRect.height()};
}

} // namespace zorbel::snipedit
