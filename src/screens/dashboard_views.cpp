#include "screens/dashboard_views.h"

#include "components/accessibility.h"
#include "components/buttons.h"
#include "components/elided_label.h"
#include "components/painting.h"
#include "platform/icons.h"
#include "theme/theme.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace zorbel {

QString announcementIcon(const QString& type) {
    if (type == QLatin1String("producto"))
        return QStringLiteral("now_widgets_rounded");
    if (type == QLatin1String("promocion"))
        return QStringLiteral("local_offer_rounded");
    if (type == QLatin1String("aviso"))
        return QStringLiteral("campaign_rounded");
    return QStringLiteral("auto_awesome_rounded");
}

namespace {

constexpr int tileSide = 58;
constexpr int titlePixels = 40;
constexpr int descriptionPixels = 16;

// The item's icon in a rounded tile.
class ItemIconTile final : public QWidget {
public:
    ItemIconTile(const QString& icon, QWidget* parent) : QWidget(parent), icon_(icon) {
        setFixedSize(tileSide, tileSide);
        markDecorative(this); // the title beside it says what the item is
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme::color(theme::cardBorder), 1));
        painter.setBrush(theme::color(theme::iconTile));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        Icons::paint(painter, rect(), icon_, theme::color(theme::iconAccent), 30);
    }

private:
    QString icon_;
};

// The column a slide and an announcement share: the icon tile, the title (two lines at most)
// and the description (four at most). The caller adds its button and the closing stretch.
QVBoxLayout* itemColumn(QWidget* owner, const QString& icon, const QString& title,
                        const QString& description) {
    auto* column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new ItemIconTile(icon, owner));
    auto* heading = new ElidedLabel(title, 2, theme::white, titlePixels, QFont::Bold, owner);
    heading->setObjectName(QStringLiteral("itemTitle"));
    column->addWidget(heading);
    auto* about =
        new ElidedLabel(description, 4, theme::mutedText, descriptionPixels, QFont::Normal, owner);
    about->setObjectName(QStringLiteral("itemDescription"));
    about->setMaximumWidth(720);
    column->addWidget(about);
    return column;
}

QFont sized(QFont font, int pixelSize, QFont::Weight weight) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// A pill-shaped background with the chip fill and a faint border.
void paintPill(QPainter& painter, const QRectF& rect) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::color(theme::cardBorder), 1));
    painter.setBrush(theme::color(theme::chipFill));
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

} // namespace

SlideContent::SlideContent(const SlideInfo& slide, std::function<void(AppModule)> onAction,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("slideContent"));
    auto* column = itemColumn(this, slide.icon, slide.title, slide.description);
    column->addSpacing(4);
    actionButton_ =
        makeFilledButton(slide.actionLabel, QStringLiteral("arrow_forward_rounded"), this);
    const AppModule target = slide.targetModule;
    connect(actionButton_, &QPushButton::clicked, this, [onAction, target] {
        if (onAction)
            onAction(target);
    });
    column->addWidget(actionButton_, 0, Qt::AlignLeft);
    column->addStretch(1);
}

RemoteContent::RemoteContent(const ZorbelDashboardItem& item,
                             std::function<void(const QString&)> onOpen, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("remoteContent"));
    auto* column = itemColumn(this, announcementIcon(item.type), item.title, item.description);
    if (!item.buttonUrl.isEmpty()) {
        column->addSpacing(4);
        const QString label =
            item.buttonText.trimmed().isEmpty() ? QStringLiteral("Ver más") : item.buttonText;
        openButton_ = makeFilledButton(label, QStringLiteral("open_in_new_rounded"), this);
        const QString link = item.buttonUrl;
        connect(openButton_, &QPushButton::clicked, this, [onOpen, link] {
            if (onOpen)
                onOpen(link);
        });
        column->addWidget(openButton_, 0, Qt::AlignLeft);
    }
    column->addStretch(1);
}

QuickModuleCard::QuickModuleCard(const QString& icon, const QString& label,
                                 std::function<void()> onTap, QWidget* parent)
    : HoverButton(parent), icon_(icon) {
    setText(label);
    setFont(sized(font(), 14, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [onTap] {
        if (onTap)
            onTap();
    });
}

QSize QuickModuleCard::sizeHint() const {
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    return {std::max(150, 16 + 24 + 12 + textWidth + 8 + 12 + 18 + 16), 56};
}

void QuickModuleCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(
        QPen(theme::color(hovered() ? theme::outlinedButtonBorder : theme::cardBorder), 1));
    painter.setBrush(theme::color(hovered() ? theme::buttonHover : theme::chipFill));
    painter.drawRoundedRect(box, theme::cornerRadius, theme::cornerRadius);

    const QRectF iconBox(16, 0, 24, height());
    Icons::paint(painter, iconBox, icon_, theme::color(theme::iconAccent), 22);
    const QRectF arrowBox(width() - 16 - 18, 0, 18, height());
    Icons::paint(painter, arrowBox, QStringLiteral("arrow_forward_rounded"),
                 theme::color(theme::mutedText), 16);
    painter.setFont(font());
    painter.setPen(theme::color(theme::white));
    const QRectF textBox(iconBox.right() + 12, 0, arrowBox.left() - iconBox.right() - 20, height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textBox.width())));
}

StatusPill::StatusPill(const QString& icon, const QString& text, QWidget* parent)
    : QWidget(parent), icon_(icon), text_(text) {
    setFont(sized(font(), 13, QFont::Medium));
    // Reached by Tab, so that keyboard and screen-reader users meet what it says.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(text);
    setAccessibleName(text);
}

QSize StatusPill::sizeHint() const {
    return {14 + 18 + 8 + QFontMetrics(font()).horizontalAdvance(text_) + 16, 36};
}

void StatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPill(painter, rect());
    Icons::paint(painter, QRectF(14, 0, 18, height()), icon_, theme::color(theme::iconAccent), 18);
    painter.setFont(font());
    painter.setPen(theme::color(theme::white));
    painter.drawText(QRectF(40, 0, width() - 40 - 12, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text_);
}

ChipText::ChipText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setAccessibleName(text);
    setFont(sized(font(), 12, QFont::DemiBold));
}

QSize ChipText::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(text_) + 28, 30};
}

void ChipText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPill(painter, rect());
    painter.setFont(font());
    painter.setPen(theme::color(theme::outlinedButtonText));
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

namespace {
constexpr int dotSide = 8;
constexpr int pillWidth = 28;
constexpr int dotHitHeight = 18;
} // namespace

DashboardDot::DashboardDot(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Reached by Tab (not taken by a click); Space or Enter selects its item.
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRingRadius", dotHitHeight / 2.0);
    animation_.setDuration(theme::dashboardDotMs);
    animation_.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { applyProgress(v.toDouble()); });
    applyProgress(0.0);
}

void DashboardDot::setActive(bool active, bool animated) {
    if (active == active_ && animation_.state() != QAbstractAnimation::Running)
        return;
    active_ = active;
    animation_.stop();
    if (!animated) {
        applyProgress(active ? 1.0 : 0.0);
        return;
    }
    animation_.setStartValue(progress_);
    animation_.setEndValue(active ? 1.0 : 0.0);
    animation_.start();
}

void DashboardDot::applyProgress(double progress) {
    progress_ = progress;
    setFixedSize(int(std::lround(dotSide + (pillWidth - dotSide) * progress)), dotHitHeight);
    update();
}

void DashboardDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor idle = theme::color(theme::dashboardDotIdle);
    const QColor accent = theme::color(theme::lightBlueAccent);
    const double p = progress_;
    const QColor fill =
        QColor::fromRgbF(float(idle.redF() + (accent.redF() - idle.redF()) * p),
                         float(idle.greenF() + (accent.greenF() - idle.greenF()) * p),
                         float(idle.blueF() + (accent.blueF() - idle.blueF()) * p),
                         float(idle.alphaF() + (accent.alphaF() - idle.alphaF()) * p));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF pill(0, (height() - dotSide) / 2.0, width(), dotSide);
    painter.drawRoundedRect(pill, dotSide / 2.0, dotSide / 2.0);
}

DashboardCanvas::DashboardCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dashboardCard"));
}

void DashboardCanvas::setWatermarkIcon(const QString& icon) {
    if (icon == watermarkIcon_)
        return;
    watermarkIcon_ = icon;
    update();
}

void DashboardCanvas::setPicture(const QImage& picture) {
    if (picture.isNull() && picture_.isNull())
        return;
    picture_ = picture;
    scaledPicture_ = QPixmap();
    update();
}

void DashboardCanvas::setShade(bool shade) {
    if (shade == shade_)
        return;
    shade_ = shade;
    update();
}

QRectF DashboardCanvas::contentBox() const {
    const qreal pad = theme::dashboardPadding / 2.0;
    return QRectF(rect()).adjusted(pad, pad, -pad, -pad);
}

void DashboardCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintCard(painter, rect(), theme::cardRadius);

    QPainterPath cardShape;
    cardShape.addRoundedRect(card, theme::cardRadius, theme::cardRadius);
    painter.setClipPath(cardShape);

    const QRectF box = contentBox();
    const qreal boxRadius = theme::cardRadius - 4;
    QPainterPath boxShape;
    boxShape.addRoundedRect(box, boxRadius, boxRadius);

    // The picture covers the content box, centred, cropped where its shape differs.
    if (!picture_.isNull()) {
        painter.save();
        painter.setClipPath(boxShape, Qt::IntersectClip);
        const QSize size =
            QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding).toSize();
        // Scaled once per size, not on every frame of the card's animations.
        if (scaledPicture_.size() != size)
            scaledPicture_ = QPixmap::fromImage(
                picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        QRectF target{QPointF(), QSizeF(size)};
        target.moveCenter(box.center());
        painter.drawPixmap(target.topLeft(), scaledPicture_);
        painter.restore();
    }

    if (shade_) {
        QLinearGradient shade(box.topLeft(), box.topRight());
        shade.setColorAt(0.0, theme::color(theme::dashboardShadeStart));
        shade.setColorAt(0.55, theme::color(theme::dashboardShadeMiddle));
        shade.setColorAt(1.0, theme::color(theme::dashboardShadeEnd));
        painter.fillPath(boxShape, shade);
    }

    // The slide's icon, very large and faint, reaching past the bottom-right edge.
    if (!watermarkIcon_.isEmpty()) {
        const int side = theme::dashboardWatermarkSize;
        const QRectF place(width() - side * 0.78, height() - side * 0.8, side, side);
        Icons::paint(painter, place, watermarkIcon_, theme::color(theme::dashboardWatermark), side);
    }

    const QPointF glowCentre(width() - 120.0, 90.0);
    const qreal glowRadius = std::max(260.0, width() * 0.35);
    QRadialGradient glow(glowCentre, glowRadius);
    glow.setColorAt(0.0, theme::color(theme::dashboardGlow));
    QColor clear = theme::color(theme::dashboardGlow);
    clear.setAlpha(0);
    glow.setColorAt(1.0, clear);
    painter.fillRect(rect(), glow);
}

} // namespace zorbel
