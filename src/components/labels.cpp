/*
 * Builds labels whose colours come from the theme palette, so callers pass palette entries rather
 * than raw colours. The icon label is also passed to markDecorative.
 */
#include "components/labels.h"

#include "components/accessibility.h"
#include "platform/icons.h"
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

QLabel* makeIconLabel(const QString& iconName, QRgb color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(iconName, theme::color(color), size));
    // A 6 px margin leaves 3 px around the centred pixmap on each side, so a 16 px icon gets a
    // 22×22 label.
    label->setFixedSize(size + 6, size + 6);
    label->setAlignment(Qt::AlignCenter);
    markDecorative(label);
    return label;
}

} // namespace zorbel
