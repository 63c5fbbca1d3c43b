#include "components/file_list.h"

#include "components/accessibility.h"

#include "components/elided_label.h"
#include "components/labels.h"
#include "components/tool_page.h"
#include "platform/fonts.h"
#include "theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zorbel {

namespace {
constexpr int rowIconSize = 24;
constexpr int minimumListHeight = 180;
} // namespace

FileListCard::FileListCard(const QString& emptyText, QRgb emptyColor, bool dividers, int rowSpacing,
                           QWidget* parent)
    : Card(parent), content_(new QWidget), dividers_(dividers) {
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(8, 8, 8, 8);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(8, 4, 8, 4);
    column_->setSpacing(rowSpacing);
    scroll_ = makeTransparentScrollArea(content_, this);
    empty_ = makeLabel(emptyText, emptyColor, 14, QFont::Normal, this);
    empty_->setAlignment(Qt::AlignCenter);
    // Three rows at least: on short windows the page scrolls rather than the list vanishing.
    setMinimumHeight(minimumListHeight);
    card->addWidget(scroll_, 1);
    card->addWidget(empty_, 1);
}

void FileListCard::clearRows() {
    rows_ = 0;
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

void FileListCard::addRow(QWidget* row) {
    if (dividers_ && rows_ > 0) {
        auto* divider = new QFrame(content_);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::css(theme::hairline)));
        column_->addWidget(divider);
    }
    column_->addWidget(row);
    ++rows_;
}

void FileListCard::endRows() {
    column_->addStretch(1);
    empty_->setVisible(rows_ == 0);
    scroll_->setVisible(rows_ > 0);
}

QSize FileListCard::sizeHint() const {
    return {Card::sizeHint().width(), minimumListHeight};
}

FileRow::FileRow(const QString& iconName, const QString& title, const QString& subtitle,
                 QWidget* parent)
    : QWidget(parent), line_(new QHBoxLayout(this)),
      title_(new ElidedLabel(title, 1, theme::white, 14, QFont::DemiBold, this)),
      subtitle_(new ElidedLabel(subtitle, 1, theme::sectionLabelText, 12, QFont::Normal, this)) {
    title_->setFont(literalFont(title_->font()));
    subtitle_->setFont(literalFont(subtitle_->font()));
    markListItem(this);
    line_->setContentsMargins(4, 8, 4, 8);
    line_->setSpacing(12);
    line_->addWidget(makeIconLabel(iconName, theme::iconAccent, rowIconSize, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    line_->addLayout(texts, 1);
}

void FileRow::addTrailing(QWidget* widget) {
    line_->addWidget(widget);
}

} // namespace zorbel
