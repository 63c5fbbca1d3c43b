#include "screens/placeholder_screen.h"

#include "app/theme.h"
#include "platform/icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zorbel {

PlaceholderScreen::PlaceholderScreen(const QString& title, const QString& iconName, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("placeholder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::pixmap(iconName, theme::color(theme::iconAccent), 56));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    QFont font = heading->font();
    font.setPixelSize(30);
    font.setWeight(QFont::Bold);
    heading->setFont(font);
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("color: white;"));
    layout->addWidget(heading);
    layout->addStretch(1);
}

} // namespace zorbel
