/*
 * Keeps a layer over a window's contents. Each inserted widget is reparented into it, sized to the
 * whole layer and raised. The layer shows itself only while it has at least one direct child
 * widget. Visibility is recomputed on insert, on remove and whenever Qt reports a child removed,
 * so deleting an entry elsewhere also hides an emptied layer.
 */
#include "components/overlay_layer.h"

#include <QChildEvent>

namespace zorbel {

OverlayLayer::OverlayLayer(QWidget* parent) : QWidget(parent) {
    hide();
}

OverlayLayer* OverlayLayer::of(const QWidget* widget) {
    if (!widget)
        return nullptr;
    if (auto* self = qobject_cast<OverlayLayer*>(const_cast<QWidget*>(widget)))
        return self;
    // Only a direct child of the window is found, so a layer nested deeper returns nullptr.
    return widget->window()->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly);
}

void OverlayLayer::insert(QWidget* entry) {
    entry->setParent(this);
    entry->setGeometry(rect());
    entry->show();
    entry->raise();
    updateVisibility();
}

void OverlayLayer::remove(QWidget* entry) {
    if (entry && entry->parentWidget() == this) {
        entry->hide();
        entry->setParent(nullptr);
    }
    updateVisibility();
}

int OverlayLayer::count() const {
    return int(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size());
}

void OverlayLayer::resizeEvent(QResizeEvent*) {
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setGeometry(rect());
}

void OverlayLayer::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (event->type() == QEvent::ChildRemoved)
        updateVisibility();
}

void OverlayLayer::updateVisibility() {
    const bool any = count() > 0;
    setVisible(any);
    if (any)
        raise();
}

} // namespace zorbel
