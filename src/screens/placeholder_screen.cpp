#include "screens/placeholder_screen.h"

#include "app/theme.h"
#include "components/labels.h"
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
    auto* heading = makeLabel(title, theme::white, 30, QFont::Bold, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addStretch(1);
}

} // namespace zorbel
