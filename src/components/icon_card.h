#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace zorbel {

class Card;

// An icon in the accent colour on a 48 px rounded tile, as cards lead with.
class IconTile final : public QWidget {
public:
    explicit IconTile(const QString& icon, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
};

// The inside of a card that leads with an icon: the tile at the top left, then a column that
// takes the rest of the width. Whatever the caller adds to `row` afterwards sits right of the
// column.
struct IconCardLayout {
    QHBoxLayout* row;
    QVBoxLayout* column;
};
IconCardLayout layOutIconCard(Card* card, const QString& icon, int columnSpacing);

} // namespace zorbel
