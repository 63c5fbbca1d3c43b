#include "components/buttons.h"

#include "platform/icons.h"
#include "theme/theme.h"

namespace zorbel {

namespace {
QPushButton* makeButton(const char* variant, const QString& text, const QString& iconName,
                        QRgb iconColor, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setCursor(Qt::PointingHandCursor);
    if (!iconName.isEmpty()) {
        button->setIcon(Icons::icon(iconName, theme::color(iconColor), 20));
        button->setIconSize(QSize(20, 20));
    }
    return button;
}
} // namespace

QPushButton* makeFilledButton(const QString& text, const QString& iconName, QWidget* parent) {
    return makeButton("filled", text, iconName, theme::white, parent);
}

QPushButton* makeOutlinedButton(const QString& text, const QString& iconName, QWidget* parent) {
    return makeButton("outlined", text, iconName, theme::outlinedButtonText, parent);
}

} // namespace zorbel
