#pragma once

#include <QAbstractButton>
#include <QEnterEvent>

namespace zorbel {

// A custom-painted button that knows whether the pointer is over it and repaints when that
// changes; subclasses read hovered() in their paintEvent.
class HoverButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

    bool hovered() const { return hovered_; }

protected:
    void enterEvent(QEnterEvent* event) override {
        hovered_ = true;
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        hovered_ = false;
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    bool hovered_ = false;
};

} // namespace zorbel
