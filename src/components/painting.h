#pragma once

#include <QPainter>
#include <QRectF>

namespace zorbel {

// Fills `rect` with the page background and the palette's radial background glow centred on
// `glowCentre` (the glow reaches `glowRadius`).
void paintPageBackground(QPainter& painter, const QRectF& rect, const QPointF& glowCentre,
                         qreal glowRadius);

// A rounded card: card surface with a 1 px border of white at 12 %.
void paintCard(QPainter& painter, const QRectF& rect, qreal radius);

} // namespace zorbel
