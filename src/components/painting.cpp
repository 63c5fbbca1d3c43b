/*
 * Shared painting helpers that take their colours from the theme palette: a page fill with a
 * radial glow, a bordered rounded card, and a ring made of a full track with an arc over it.
 */
#include "components/painting.h"

#include "theme/theme.h"

#include <QPainterPath>
#include <QRadialGradient>

namespace zorbel {

void paintPageBackground(QPainter& painter, const QRectF& rect, const QPointF& glowCentre,
                         qreal glowRadius) {
    painter.fillRect(rect, theme::color(theme::pageBackground));
    QRadialGradient glow(glowCentre, glowRadius);
    glow.setColorAt(0.0, theme::color(theme::glowInner));
    glow.setColorAt(0.5, theme::color(theme::glowMiddle));
    glow.setColorAt(1.0, theme::color(theme::glowOuter));
    painter.fillRect(rect, glow);
}

void paintCard(QPainter& painter, const QRectF& rect, qreal radius) {
    // Saved and restored so the caller's pen, brush and hints are unchanged. paintRingArc does not
    // do this: it leaves antialiasing, no brush and its arc pen set on the painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::color(theme::cardBorder), 1));
    painter.setBrush(theme::color(theme::cardSurface));
    // The half-pixel inset puts the 1 px border on pixel centres, inside rect.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

void paintRingArc(QPainter& painter, const QRectF& ring, qreal stroke, const QColor& track,
                  const QColor& arc, int startAngle, int spanAngle) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(track, stroke));
    painter.drawEllipse(ring);
    painter.setPen(QPen(arc, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(ring, startAngle, spanAngle);
}

} // namespace zorbel
