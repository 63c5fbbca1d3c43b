#include "components/tool_header.h"

#include "components/accessibility.h"
#include "components/labels.h"
#include "theme/theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zorbel {

QHBoxLayout* makeToolHeader(const QPixmap& picture, const QString& title, const QString& subtitle,
                            QWidget* parent) {
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    auto* icon = new QLabel(parent);
    icon->setFixedSize(theme::headerIconSize, theme::headerIconSize);
    icon->setPixmap(picture);
    icon->setAlignment(Qt::AlignCenter);
    markDecorative(icon); // the title beside it names the screen
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(makeLabel(title, theme::white, 26, QFont::Bold, parent));
    // The subtitle wraps onto more lines in a narrow window rather than making the page wider
    // than the window (and cut off at its edge).
    QLabel* sub = makeLabel(subtitle, theme::mutedText, 14, QFont::Normal, parent);
    sub->setWordWrap(true);
    titles->addWidget(sub);
    header->addLayout(titles, 1);
    return header;
}

QPixmap programHeaderIcon() {
    return QPixmap(QStringLiteral(":/assets/images/zorbel_tools_icono.png"))
        .scaled(theme::headerIconSize, theme::headerIconSize, Qt::KeepAspectRatio,
                Qt::SmoothTransformation);
}

} // namespace zorbel
