#include "layout/sidebar.h"

#include "components/labels.h"
#include "platform/icons.h"
#include "theme/theme.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zorbel {

namespace {
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, theme::sectionLabelText, 11, QFont::Bold, parent);
    QFont font = label->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    label->setFont(font);
    label->setContentsMargins(14, 0, 0, 0);
    return label;
}
} // namespace

SidebarItem::SidebarItem(const QString& iconName, const QString& label, QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName) {
    setText(label);
    QFont labelFont = font();
    labelFont.setWeight(QFont::Medium);
    setFont(labelFont);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    for (QVariantAnimation* animation : {&selectionAnimation_, &hoverAnimation_}) {
        animation->setDuration(theme::sidebarAnimationMs);
        animation->setEasingCurve(QEasingCurve::InOutCubic);
    }
    connect(&selectionAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) {
                selection_ = v.toDouble();
                update();
            });
    connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        hover_ = v.toDouble();
        update();
    });
    rippleAnimation_.setDuration(420);
    rippleAnimation_.setStartValue(0.0);
    rippleAnimation_.setEndValue(1.0);
    rippleAnimation_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&rippleAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        ripple_ = v.toDouble();
        update();
    });
}

QSize SidebarItem::sizeHint() const {
    return {theme::sidebarWidth - 28, 46};
}

void SidebarItem::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    selectionAnimation_.stop();
    selectionAnimation_.setStartValue(selection_);
    selectionAnimation_.setEndValue(selected ? 1.0 : 0.0);
    selectionAnimation_.start();
    QFont f = font();
    f.setWeight(selected ? QFont::Bold : QFont::Medium);
    setFont(f);
}

void SidebarItem::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    hoverAnimation_.stop();
    hoverAnimation_.setStartValue(hover_);
    hoverAnimation_.setEndValue(1.0);
    hoverAnimation_.start();
    QAbstractButton::enterEvent(event);
}

void SidebarItem::leaveEvent(QEvent* event) {
    hovered_ = false;
    hoverAnimation_.stop();
    hoverAnimation_.setStartValue(hover_);
    hoverAnimation_.setEndValue(0.0);
    hoverAnimation_.start();
    QAbstractButton::leaveEvent(event);
}

void SidebarItem::mousePressEvent(QMouseEvent* event) {
    rippleCentre_ = event->position();
    rippleAnimation_.stop();
    rippleAnimation_.start();
    QAbstractButton::mousePressEvent(event);
}

void SidebarItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    const double s = selection_;

    // Soft blue glow behind the selected row.
    if (s > 0.0) {
        for (int i = 3; i >= 1; --i) {
            QColor glow = theme::color(theme::primaryBlue);
            glow.setAlphaF(float(0.05 * s));
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawRoundedRect(box.adjusted(-i, -i + 1, i, i + 1), 14 + i, 14 + i);
        }
    }
    // Fill: hover lightening, cross-faded with the selected gradient.
    QColor hoverFill = theme::color(theme::itemHover);
    hoverFill.setAlphaF(float(hoverFill.alphaF() * hover_ * (1.0 - s)));
    painter.fillPath(shape, hoverFill);
    if (s > 0.0) {
        QLinearGradient gradient(box.topLeft(), box.topRight());
        QColor start = theme::color(theme::selectedGradientStart);
        QColor end = theme::color(theme::selectedGradientEnd);
        start.setAlphaF(float(s));
        end.setAlphaF(float(s));
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, end);
        painter.fillPath(shape, gradient);
        QColor border = theme::color(theme::lightBlueAccent);
        border.setAlphaF(float(0.45 * s));
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    // Press ripple, clipped to the rounded shape.
    if (ripple_ < 1.0) {
        painter.save();
        painter.setClipPath(shape);
        QColor wave(255, 255, 255, int(40 * (1.0 - ripple_)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(wave);
        const double radius = ripple_ * width();
        painter.drawEllipse(rippleCentre_, radius, radius);
        painter.restore();
    }
    // Selection bar: short and transparent, growing tall in the accent.
    const double barHeight = 8.0 + (22.0 - 8.0) * s;
    QColor bar = theme::color(theme::lightBlueAccent);
    bar.setAlphaF(float(s));
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    painter.drawRoundedRect(QRectF(8, (height() - barHeight) / 2.0, 3, barHeight), 1.5, 1.5);

    const QColor muted = theme::color(theme::mutedText);
    Icons::paint(painter, QRectF(22, 0, 24, height()), iconName_,
                 mix(muted, theme::color(theme::iconAccent), s), 22);
    painter.setPen(mix(muted, Qt::white, s));
    painter.setFont(font());
    painter.drawText(QRectF(58, 0, width() - 64, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

Sidebar::Sidebar(std::function<void(AppModule)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    setFixedWidth(theme::sidebarWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 16);
    layout->setSpacing(4);

    auto* brand = new QLabel(this);
    brand->setObjectName(QStringLiteral("brand"));
    const QPixmap logo(QStringLiteral(":/assets/images/zorbel_tools_logo.png"));
    if (!logo.isNull()) {
        QPixmap scaled = logo.scaledToHeight(theme::logoHeight * 2, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(2.0);
        brand->setPixmap(scaled);
    }
    brand->setAlignment(Qt::AlignCenter);
    brand->setFixedHeight(theme::logoHeight);
    layout->addWidget(brand);
    layout->addSpacing(8);

    auto addItem = [this, layout](const AppModuleInfo& info) {
        auto* item =
            new SidebarItem(QString::fromLatin1(info.icon), QString::fromUtf8(info.label), this);
        item->setObjectName(QString::fromLatin1(info.key));
        const AppModule module = info.module;
        connect(item, &QAbstractButton::clicked, this, [this, module] {
            if (onSelect_)
                onSelect_(module);
        });
        items_.append(item);
        layout->addWidget(item);
    };

    layout->addWidget(sectionLabel(QStringLiteral("PRODUCTIVIDAD"), this));
    layout->addSpacing(4);
    for (const AppModuleInfo& info : appModules)
        if (info.productivity)
            addItem(info);
    layout->addStretch(1);
    layout->addWidget(sectionLabel(QStringLiteral("CONFIGURACIÓN"), this));
    layout->addSpacing(4);
    for (const AppModuleInfo& info : appModules)
        if (!info.productivity)
            addItem(info);

    setSelectedModule(AppModule::dashboard);
}

SidebarItem* Sidebar::item(AppModule module) const {
    return items_.value(static_cast<int>(module), nullptr);
}

void Sidebar::setSelectedModule(AppModule module) {
    selected_ = module;
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setSelected(i == static_cast<int>(module));
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::color(theme::hairline), 1));
    painter.setBrush(theme::color(theme::sidebarFill));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
}

} // namespace zorbel
