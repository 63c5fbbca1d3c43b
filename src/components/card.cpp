/*
 * A widget whose only behaviour is painting its whole rect as a card with the radius given at
 * construction.
 */
#include "components/card.h"

#include "components/painting.h"

namespace zorbel {

Card::Card(QWidget* parent, int radius) : QWidget(parent), radius_(radius) {}

void Card::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCard(painter, rect(), radius_);
}

} // namespace zorbel
