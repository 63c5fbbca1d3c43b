#pragma once

#include "components/hover_button.h"
#include "models/app_module.h"
#include "services/zorbel_api_service.h"

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

namespace zorbel {

// One built-in slide of the home screen.
struct SlideInfo {
    QString title;
    QString description;
    QString icon;
    QString actionLabel;
    AppModule targetModule;
};

// The icon of an announcement by its type ("producto", "promocion", "aviso"; exact
// comparison), auto_awesome_rounded for any other type.
QString announcementIcon(const QString& type);

// A built-in slide: icon tile, title, description and a button that opens its tool.
class SlideContent final : public QWidget {
    Q_OBJECT
public:
    SlideContent(const SlideInfo& slide, std::function<void(AppModule)> onAction,
                 QWidget* parent = nullptr);
    QPushButton* actionButton() const { return actionButton_; }

private:
    QPushButton* actionButton_;
};

// An announcement: icon tile, title (2 lines at most), description (4 lines at most) and,
// only when it carries a link, a button that hands the link to `onOpen`.
class RemoteContent final : public QWidget {
    Q_OBJECT
public:
    RemoteContent(const ZorbelDashboardItem& item, std::function<void(const QString&)> onOpen,
                  QWidget* parent = nullptr);
    // Null when the announcement has no link.
    QPushButton* openButton() const { return openButton_; }

private:
    QPushButton* openButton_ = nullptr;
};

// A small clickable card with a tool's icon, its name and an arrow.
class QuickModuleCard final : public HoverButton {
    Q_OBJECT
public:
    QuickModuleCard(const QString& icon, const QString& label, std::function<void()> onTap,
                    QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
};

// A rounded pill with an icon and a text.
class StatusPill final : public QWidget {
    Q_OBJECT
public:
    StatusPill(const QString& icon, const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QString text_;
};

// A small rounded chip with a text.
class ChipText final : public QWidget {
    Q_OBJECT
public:
    explicit ChipText(const QString& text, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

// One dot of the bottom bar: a small dim circle, or a wide light-blue pill when it marks the
// item shown. The change between the two animates.
class DashboardDot final : public QAbstractButton {
    Q_OBJECT
public:
    explicit DashboardDot(QWidget* parent = nullptr);
    bool isActive() const { return active_; }
    void setActive(bool active, bool animated);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyProgress(double progress);

    bool active_ = false;
    double progress_ = 0.0; // 0 = circle, 1 = pill
    QVariantAnimation animation_;
};

// The big card behind the home screen's content: surface, announcement picture, reading shade,
// the slide's large faint icon and the accent glow, painted in that order.
class DashboardCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit DashboardCanvas(QWidget* parent = nullptr);
    // Empty for none.
    void setWatermarkIcon(const QString& icon);
    // Null for none.
    void setPicture(const QImage& picture);
    void setShade(bool shade);
    QString watermarkIcon() const { return watermarkIcon_; }
    bool hasPicture() const { return !picture_.isNull(); }
    bool hasShade() const { return shade_; }
    // Where the picture goes: the card's inside, within its padding.
    QRectF contentBox() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString watermarkIcon_;
    QImage picture_;
    QPixmap scaledPicture_; // picture_ at the size last drawn
    bool shade_ = false;
};

} // namespace zorbel
