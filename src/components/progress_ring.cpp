/*
 * Draws a fixed-size ring that either fills to a fraction clamped to 0..1 or turns a fixed arc. A
 * looping QVariantAnimation feeds the turning angle. updateSpin runs it only while the value is
 * unknown and the widget is visible, and it is rechecked on setValue, show and hide.
 */
#include "components/progress_ring.h"

#include "components/painting.h"
#include "theme/theme.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace zorbel {

ProgressRing::ProgressRing(int diameter, QWidget* parent)
    : QWidget(parent), spin_(new QVariantAnimation(this)) {
    setFixedSize(diameter, diameter);
    spin_->setStartValue(0.0);
    spin_->setEndValue(360.0);
    spin_->setDuration(1000);
    // -1 loops without end; each loop is one full turn in 1000 ms.
    spin_->setLoopCount(-1);
    connect(spin_, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
        angle_ = angle.toReal();
        update();
    });
}

void ProgressRing::setValue(std::optional<double> value) {
    if (value)
        value = std::clamp(*value, 0.0, 1.0);
    value_ = value;
    updateSpin();
    update();
}

void ProgressRing::updateSpin() {
    const bool spinning = !value_ && isVisible();
    if (spinning && spin_->state() != QAbstractAnimation::Running)
        spin_->start();
    else if (!spinning)
        spin_->stop();
}

void ProgressRing::showEvent(QShowEvent*) {
    updateSpin();
}

void ProgressRing::hideEvent(QHideEvent*) {
    updateSpin();
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The stroke is an eighth of the width, at least 2 px. A 24 px ring gets a 3 px stroke and a
    // circle inset by 1.5 px.
    const qreal stroke = std::max(2.0, width() / 8.0);
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    // A known fraction fills clockwise from twelve o'clock; an unknown one turns a fixed arc.
    const int start = value_ ? 90 * 16 : qRound((90 - angle_) * 16);
    // A value of 0.25 gives start 1440 and span -1440, a quarter turn clockwise from twelve. An
    // unknown value gives a 100° arc whose start moves clockwise as angle_ rises.
    const int span = value_ ? -qRound(*value_ * 360 * 16) : -100 * 16;
    paintRingArc(painter, ring, stroke, theme::color(theme::hairline),
                 theme::color(theme::secondaryBlue), start, span);
}

} // namespace zorbel
