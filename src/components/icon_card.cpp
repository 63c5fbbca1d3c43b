#include "components/icon_card.h"

#include "components/card.h"
#include "platform/icons.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zorbel {

IconTile::IconTile(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon) {
    setFixedSize(48, 48);
}

void IconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::color(theme::iconTile));
    painter.drawRoundedRect(rect(), theme::cornerRadius, theme::cornerRadius);
    Icons::paint(painter, rect(), icon_, theme::color(theme::iconAccent), 26);
}

IconCardLayout layOutIconCard(Card* card, const QString& icon, int columnSpacing) {
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(20, 18, 20, 18);
    row->setSpacing(16);
    row->addWidget(new IconTile(icon, card), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(columnSpacing);
    row->addLayout(column, 1);
    return {row, column};
}

} // namespace zorbel
