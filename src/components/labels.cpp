#include "components/labels.h"

#include "theme/theme.h"

namespace zorbel {

QLabel* makeLabel(const QString& text, QRgb color, int pixelSize, QFont::Weight weight,
                  QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, theme::color(color));
    label->setPalette(palette);
    return label;
}

} // namespace zorbel
