#include "components/tool_page.h"

#include "components/tool_header.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zorbel {

QVBoxLayout* makePageColumn(QWidget* screen, int spacing) {
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(28, 20, 28, 8);
    column->setSpacing(spacing);
    return column;
}

QVBoxLayout* makeToolPage(QWidget* screen, const QPixmap& picture, const QString& title,
                          const QString& subtitle) {
    QVBoxLayout* column = makePageColumn(screen, 14);
    column->addLayout(makeToolHeader(picture, title, subtitle, screen));
    return column;
}

QScrollArea* makeTransparentScrollArea(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

} // namespace zorbel
