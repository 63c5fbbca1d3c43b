#include "layout/sidebar.h"

#include "components/accessibility.h"
#include "components/labels.h"
#include "platform/icons.h"
#include "theme/theme.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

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
    label->setObjectName(text);
    return label;
}
} // namespace

SidebarItem::SidebarItem(const QString& iconName, const QString& label, QWidget* parent)
    : QAbstractButton(parent), iconName_(iconName) {
    setText(label);
    setAccessibleChoice(this, false);
    QFont labelFont = font();
    labelFont.setWeight(QFont::Medium);
    setFont(labelFont);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab (not taken by a click); Space or Enter opens the entry.
    setFocusPolicy(Qt::TabFocus);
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
    setAccessibleChoice(this, selected);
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

void SidebarItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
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

namespace {

// The logo, scaled to the height it is given (aspect kept, at most its natural height) and
// centred: it gives way first when the window is short.
class BrandLogo final : public QWidget {
public:
    explicit BrandLogo(QWidget* parent)
        : QWidget(parent), logo_(QStringLiteral(":/assets/images/zorbel_tools_logo.png")) {
        setObjectName(QStringLiteral("brand"));
        setAccessibleName(QStringLiteral("Zorbel Tools"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (logo_.isNull() || height() <= 0)
            return;
        const double h = std::min(height(), theme::logoHeight);
        const double w = h * logo_.width() / std::max(1, logo_.height());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF((width() - w) / 2.0, (height() - h) / 2.0, w, h), logo_,
                           QRectF(logo_.rect()));
    }

private:
    QPixmap logo_;
};

// Vertical metrics of the column. At the natural sizes everything fits from about 560 px of
// sidebar height; below that the logo shrinks first, then the entries.
constexpr int marginTop = 10;
constexpr int marginBottom = 16;
constexpr int marginSide = 14;
constexpr int gapAfterBrand = 12;
constexpr int gapAfterLabel = 8;
constexpr int itemGap = 4;
constexpr int minimumSectionGap = 12;
constexpr int itemHeight = 46;
constexpr int minimumItemHeight = 34;
constexpr int shrunkBrandHeight = 56;

} // namespace

Sidebar::Sidebar(std::function<void(AppModule)> onSelect, QWidget* parent)
    : QWidget(parent), onSelect_(std::move(onSelect)) {
    setFixedWidth(theme::sidebarWidth);
    brand_ = new BrandLogo(this);

    auto addItem = [this](const AppModuleInfo& info) {
        auto* item =
            new SidebarItem(QString::fromLatin1(info.icon), QString::fromUtf8(info.label), this);
        item->setObjectName(QString::fromLatin1(info.key));
        const AppModule module = info.module;
        connect(item, &QAbstractButton::clicked, this, [this, module] {
            if (onSelect_)
                onSelect_(module);
        });
        items_.append(item);
        return item;
    };

    productivityLabel_ = sectionLabel(QStringLiteral("PRODUCTIVIDAD"), this);
    for (const AppModuleInfo& info : appModules)
        if (info.productivity)
            productivityItems_.append(addItem(info));
    configurationLabel_ = sectionLabel(QStringLiteral("CONFIGURACIÓN"), this);
    for (const AppModuleInfo& info : appModules)
        if (!info.productivity)
            configurationItems_.append(addItem(info));

    setSelectedModule(AppModule::dashboard);
    layoutContents();
}

QSize Sidebar::sizeHint() const {
    return {theme::sidebarWidth, 600};
}

void Sidebar::resizeEvent(QResizeEvent*) {
    layoutContents();
}

// Top to bottom: brand, "PRODUCTIVIDAD" and its entries; at the bottom "CONFIGURACIÓN" and
// its entries; the gap between takes what is left. Nothing overlaps at any height the window
// allows: when there is not room for everything at its natural size the logo shrinks first
// (to 56 px), then the entries (to 34 px), then the logo again.
void Sidebar::layoutContents() {
    const int labelHeight = productivityLabel_->sizeHint().height();
    const int count = int(items_.size());
    const int gaps = int(productivityItems_.size() - 1 + configurationItems_.size() - 1);
    const int room = height() - marginTop - marginBottom - 2 * labelHeight - gapAfterBrand -
                     2 * gapAfterLabel - gaps * itemGap - minimumSectionGap;
    int item = itemHeight;
    int brand = std::clamp(room - count * item, shrunkBrandHeight, theme::logoHeight);
    if (room - count * item < shrunkBrandHeight) {
        item = std::clamp((room - shrunkBrandHeight) / std::max(1, count), minimumItemHeight,
                          itemHeight);
        brand = std::clamp(room - count * item, 0, shrunkBrandHeight);
    }

    const int left = marginSide;
    const int width = this->width() - 2 * marginSide;
    int y = marginTop;
    brand_->setGeometry(left, y, width, brand);
    brand_->setVisible(brand > 0);
    y += brand + gapAfterBrand;
    productivityLabel_->setGeometry(left, y, width, labelHeight);
    y += labelHeight + gapAfterLabel;
    for (SidebarItem* entry : productivityItems_) {
        entry->setGeometry(left, y, width, item);
        y += item + itemGap;
    }
    int bottom = height() - marginBottom;
    for (auto it = configurationItems_.rbegin(); it != configurationItems_.rend(); ++it) {
        (*it)->setGeometry(left, bottom - item, width, item);
        bottom -= item + itemGap;
    }
    bottom += itemGap;
    configurationLabel_->setGeometry(left, bottom - gapAfterLabel - labelHeight, width,
                                     labelHeight);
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
