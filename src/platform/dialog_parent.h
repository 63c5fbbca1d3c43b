#pragma once

#include <QObject>
#include <QPointer>

#include <cstddef>

class QWidget;

namespace zorbel {

// The window a session's dialogs open over, held weakly: a session outlives the screens that
// set it, so a dialog never gets a destroyed window as its parent (it gets none instead).
// Widget-free code only declares QWidget, so `set` is a template: the pointer is turned into a
// QObject where the caller knows the widget's type.
class DialogParent {
public:
    template <typename Window> void set(Window* window) {
        object_ = window;
        window_ = window;
    }
    void set(std::nullptr_t) {
        object_ = nullptr;
        window_ = nullptr;
    }
    // The window, or null when none was set or it is gone.
    QWidget* get() const { return object_ ? window_ : nullptr; }

private:
    QPointer<QObject> object_;
    QWidget* window_ = nullptr;
};

} // namespace zorbel
