#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace zorbel {

// Fills `rect` with the page background and the palette's radial background glow centred on
// `glowCentre` (the glow reaches `glowRadius`).
void paintPageBackground(QPainter& painter, const QRectF& rect, const QPointF& glowCentre,
                         qreal glowRadius);

// A rounded card: card surface with a 1 px border of white at 12 %.
void paintCard(QPainter& painter, const QRectF& rect, qreal radius);

// A ring indicator: the whole circle of `ring` as a track, then an arc with round caps over it,
// both `stroke` wide and centred on the circle (so `ring` must be inset by half the stroke to
// stay inside the widget). Angles are in sixteenths of a degree as QPainter::drawArc takes them:
// 0 at three o'clock, positive counter-clockwise.
void paintRingArc(QPainter& painter, const QRectF& ring, qreal stroke, const QColor& track,
                  const QColor& arc, int startAngle, int spanAngle);

} // namespace zorbel
