#pragma once

#include "models/app_module.h"

#include <QAbstractButton>
#include <QList>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

class QLabel;

namespace zorbel {

// One entry of the sidebar: selection bar, icon and label. Size and colour changes animate
// over 180 ms; a press ripples inside the rounded shape; a click calls the tap callback.
class SidebarItem : public QAbstractButton {
    Q_OBJECT
public:
    SidebarItem(const QString& iconName, const QString& label, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    bool hovered() const { return hovered_; }
    QString label() const { return text(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString iconName_;
    bool selected_ = false;
    bool hovered_ = false;
    double selection_ = 0.0; // animated 0..1
    double hover_ = 0.0;     // animated 0..1
    QVariantAnimation selectionAnimation_;
    QVariantAnimation hoverAnimation_;
    QVariantAnimation rippleAnimation_;
    QPointF rippleCentre_;
    double ripple_ = 1.0;
};

// The navigation column: brand, "PRODUCTIVIDAD" with five entries, a flexible gap, then
// "CONFIGURACIÓN" with two entries. It holds no state besides which entry is highlighted.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(std::function<void(AppModule)> onSelect, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    void setSelectedModule(AppModule module);
    AppModule selectedModule() const { return selected_; }
    SidebarItem* item(AppModule module) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContents();
    std::function<void(AppModule)> onSelect_;
    AppModule selected_ = AppModule::dashboard;
    QList<SidebarItem*> items_; // in module order
    QWidget* brand_;
    QLabel* productivityLabel_;
    QLabel* configurationLabel_;
    QList<SidebarItem*> productivityItems_;
    QList<SidebarItem*> configurationItems_;
};

} // namespace zorbel
