#include "components/toggle_chip.h"

#include "platform/icons.h"
#include "theme/theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace zorbel {

namespace {
constexpr int chipHeight = 40;
constexpr int glyphSize = 18;
constexpr int padding = 14;
constexpr int gap = 8;
constexpr int markGap = 12; // room between the text and the switch mark

QFont chipFont(QFont font) {
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}
} // namespace

ToggleChip::ToggleChip(const QString& text, const QString& iconName, QWidget* parent)
    : HoverButton(parent), iconName_(iconName) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setProperty("focusRingRadius", chipHeight / 2.0);
}

QSize ToggleChip::sizeHint() const {
    const int textWidth = QFontMetrics(chipFont(font())).horizontalAdvance(text());
    return {padding + glyphSize + gap + textWidth + markGap + glyphSize + padding, chipHeight};
}

void ToggleChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = area.height() / 2;

    QColor fill = theme::color(on ? theme::glowInner : theme::inputFill);
    if (hovered() && enabled)
        fill = fill.lighter(130);
    painter.setPen(QPen(theme::color(on ? theme::secondaryBlue : theme::outlinedButtonBorder), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(area, radius, radius);

    painter.setOpacity(enabled ? 1.0 : 0.45);
    const QColor accent = theme::color(on ? theme::iconAccent : theme::mutedText);
    QRectF iconRect(area.left() + padding, area.center().y() - glyphSize / 2.0, glyphSize,
                    glyphSize);
    Icons::paint(painter, iconRect, iconName_, accent, glyphSize);

    painter.setFont(chipFont(font()));
    painter.setPen(theme::color(on ? theme::white : theme::mutedText));
    const QRectF textRect(iconRect.right() + gap, area.top(),
                          area.right() - padding - glyphSize - markGap - iconRect.right() - gap,
                          area.height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());

    // The switch state as a check or an empty circle at the end.
    const QRectF markRect(area.right() - padding - glyphSize, area.center().y() - glyphSize / 2.0,
                          glyphSize, glyphSize);
    Icons::paint(painter, markRect, on ? QStringLiteral("toggle_on") : QStringLiteral("toggle_off"),
                 accent, glyphSize);
}

} // namespace zorbel
