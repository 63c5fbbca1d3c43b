/*
 * Draws text wrapped to at most maxLines lines, with the last allowed line taking whatever
 * remains, elided to fit. layoutLines is the one layout routine: heightForWidth counts its lines
 * and paintEvent draws them, so measured and painted heights agree. The height-for-width policy
 * lets layouts ask for the height at the width they offer.
 */
#include "components/clamped_label.h"

#include "app/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSizePolicy>
#include <QTextLayout>
#include <algorithm>

namespace zorbel {

ClampedLabel::ClampedLabel(const QString& text, int maxLines, QRgb color, int pixelSize,
                           QFont::Weight weight, QWidget* parent)
    : QWidget(parent), text_(text), maxLines_(std::max(1, maxLines)), color_(color) {
    QFont f = font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    setFont(f);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ClampedLabel::setText(const QString& text) {
    // Equal text returns early, avoiding a needless relayout and repaint.
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

QStringList ClampedLabel::layoutLines(int width) const {
    QStringList lines;
    if (text_.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2, the first line is taken as laid out and the second takes everything
        // from its start, whitespace collapsed, elided to the width; with maxLines 1 the very
        // first line does this.
        if (lines.size() == maxLines_ - 1) {
            // The last line allowed takes the rest of the text, elided to fit.
            QString rest = text_.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

int ClampedLabel::heightForWidth(int width) const {
    // Empty text or a zero width still reserves one line, as minimumSizeHint does.
    const int count = std::max<qsizetype>(1, layoutLines(width).size());
    return int(count) * QFontMetrics(font()).lineSpacing();
}

QSize ClampedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // Preferred width is the one-line width plus 2 px, capped at 720: text 900 px wide asks for
    // 720 and wraps.
    const int oneLine = metrics.horizontalAdvance(text_) + 2;
    const int width = std::min(oneLine, 720);
    return {width, heightForWidth(width)};
}

QSize ClampedLabel::minimumSizeHint() const {
    return {40, QFontMetrics(font()).lineSpacing()};
}

void ClampedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(theme::color(color_));
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString& line : layoutLines(width())) {
        painter.drawText(QRect(0, y, width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

} // namespace zorbel
