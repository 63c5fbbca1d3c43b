#include "components/elided_label.h"

#include "app/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace zorbel {

ElidedLabel::ElidedLabel(int maxLines, QRgb color, int pixelSize, QFont::Weight weight,
                         QWidget* parent)
    : QWidget(parent), maxLines_(std::max(1, maxLines)), color_(color) {
    QFont font = this->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(QRgb color) {
    color_ = color;
    update();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text_), metrics.lineSpacing() * maxLines_};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {20, QFontMetrics(font()).lineSpacing()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(theme::color(color_));
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int width = this->width();

    QTextLayout layout(text_, font());
    layout.beginLayout();
    QStringList lines;
    int start = 0;
    while (lines.size() < maxLines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines_ - 1) {
            // The last allowed line takes the rest of the text, cut with an ellipsis.
            lines << metrics.elidedText(text_.mid(start).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();

    const int top = std::max(0, (height() - int(lines.size()) * metrics.lineSpacing()) / 2);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRect(0, top + i * metrics.lineSpacing(), width, metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
}

} // namespace zorbel
