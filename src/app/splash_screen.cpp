/*
 * Draws the splash page and hands it over to the shell. Two animations owned by the widget drive
 * every repaint: controller_ runs once from 0 to 1 and its progress_ feeds fade() and scale(),
 * while spinner_ loops without end and its spin_ sets the angle and length of the arc. Each value
 * change calls update(). The constructor starts both animations and then arms boot()'s one-shot
 * timer. paintEvent draws the background and the centred block, and emits firstFramePainted after
 * the first frame only.
 */
#include "app/splash_screen.h"

#include "components/page_stack.h"
#include "components/painting.h"
#include "theme/theme.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <numbers>

namespace zorbel {

SplashScreen::SplashScreen(QWidget* parent, int handOverMs) : QWidget(parent) {
    setObjectName(QStringLiteral("splash"));
    // paintEvent covers the whole rect with the page background, so Qt can skip erasing it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    logo_ = QPixmap(QStringLiteral(":/assets/images/zorbel_tools_logo.png"));

    controller_.setDuration(theme::splashAnimationMs);
    controller_.setStartValue(0.0);
    controller_.setEndValue(1.0);
    connect(&controller_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        progress_ = v.toDouble();
        update();
    });
    // Indeterminate spinner: one turn every 1.4 s, for as long as the splash lives.
    spinner_.setDuration(1400);
    spinner_.setStartValue(0.0);
    spinner_.setEndValue(1.0);
    // A loop count of -1 repeats until the animation stops; the animation is a member, so it ends
    // with the widget.
    spinner_.setLoopCount(-1);
    connect(&spinner_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        spin_ = v.toDouble();
        update();
    });
    controller_.start();
    spinner_.start();
    // Armed after both animations start, so the hand-over delay counts from creation, not from the
    // first paint.
    boot(handOverMs);
}

double SplashScreen::fade() const {
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_);
}

double SplashScreen::scale() const {
    // OutBack overshoots, so the scale runs from 0.94 at progress 0, briefly above 1.0 near the
    // end, and settles at exactly 1.0.
    return 0.94 + 0.06 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(progress_);
}

void SplashScreen::boot(int handOverMs) {
    // The timer's context is this widget, so the callback never runs once the splash is destroyed;
    // the top() check covers a splash that still lives but is no longer the visible page.
    QTimer::singleShot(handOverMs, this, [this] {
        PageStack* stack = PageStack::of(this);
        if (!stack || stack->top() != this)
            return; // no longer shown
        stack->replaceTopWithRoute(QStringLiteral("/app"), theme::pageFadeMs);
    });
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    paintPageBackground(painter, area, area.center(), std::max(area.width(), area.height()) * 0.6);

    // Logo, tagline and spinner as one block centred on the window.
    const double logoHeight = theme::logoHeight;
    // Keeps the logo's aspect ratio at the theme height; std::max(1, …) avoids dividing by zero. A
    // 400×100 image at height 80 is drawn 320 wide.
    const double logoWidth =
        logo_.isNull() ? 0.0 : logo_.width() * logoHeight / std::max(1, logo_.height());
    const double gap = 18.0;
    const double taglineHeight = 22.0;
    const double spinnerSide = 28.0;
    // Sum of every row and gap, used to centre the block vertically: drawing starts at
    // -blockHeight / 2.
    const double blockHeight = logoHeight + gap + taglineHeight + gap * 1.5 + spinnerSide;

    // Scaling after the translation scales about the window centre, so the block grows in place;
    // the opacity applies to everything drawn after it.
    painter.translate(area.center());
    painter.scale(scale(), scale());
    painter.setOpacity(fade());
    double y = -blockHeight / 2.0;
    if (!logo_.isNull())
        painter.drawPixmap(QRectF(-logoWidth / 2.0, y, logoWidth, logoHeight), logo_,
                           QRectF(logo_.rect()));
    y += logoHeight + gap;

    QFont taglineFont = font();
    taglineFont.setPixelSize(16);
    taglineFont.setWeight(QFont::Medium);
    painter.setFont(taglineFont);
    painter.setPen(theme::color(theme::mutedText));
    // A 600 px box centred on x = 0; a longer tagline is clipped at its edges.
    painter.drawText(QRectF(-300, y, 600, taglineHeight), Qt::AlignCenter,
                     QStringLiteral("Suite Profesional de Utilidades"));
    y += taglineHeight + gap * 1.5;

    // An arc whose length breathes while it turns.
    const QRectF ring(-spinnerSide / 2.0, y, spinnerSide, spinnerSide);
    QPen track(QColor(255, 255, 255, 24), 3);
    painter.setPen(track);
    painter.drawEllipse(ring.adjusted(1.5, 1.5, -1.5, -1.5));
    QPen arc(theme::color(theme::lightBlueAccent), 3, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // The sweep follows the cosine of one turn: 40° at spin 0, 260° at spin 0.5, back to 40° at
    // spin 1, so the arc grows and shrinks once per loop.
    const double sweep = 40.0 + 220.0 * (0.5 - 0.5 * std::cos(spin_ * 2.0 * std::numbers::pi));
    // Negative angles turn clockwise in Qt; each loop covers two full turns (720°). drawArc takes
    // sixteenths of a degree, hence the factor 16.
    const double start = -spin_ * 720.0;
    painter.drawArc(ring.adjusted(1.5, 1.5, -1.5, -1.5), int(start * 16), int(sweep * 16));

    // painted_ keeps the signal to a single emission, however often the animations repaint.
    if (!painted_) {
        painted_ = true;
        Q_EMIT firstFramePainted();
    }
}

} // namespace zorbel
