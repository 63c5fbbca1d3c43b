#include "platform/window_manager_widget.h"

#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

namespace zorbel {

// Turns the window's state-change events into maximise / un-maximise notifications.
class QtWindowManager::StateWatcher final : public QObject {
public:
    StateWatcher(QtWindowManager* owner, QWidget* window) : QObject(window), owner_(owner) {
        window->installEventFilter(this);
    }
    QtWindowManager* owner_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && owner_) {
            auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const bool was = change->oldState() & Qt::WindowMaximized;
            const bool now = static_cast<QWidget*>(watched)->windowState() & Qt::WindowMaximized;
            if (now && !was) {
                owner_->notifyMaximize();
            } else if (was && !now) {
                owner_->applyPendingNormal();
                owner_->notifyUnmaximize();
            }
        }
        return false;
    }
};

QtWindowManager::QtWindowManager(QWidget* window)
    : window_(window), watcher_(new StateWatcher(this, window)) {}

QtWindowManager::~QtWindowManager() {
    if (watcher_)
        watcher_->owner_ = nullptr;
}

void QtWindowManager::waitUntilReadyToShow(std::function<void()> ready) {
    // The native window is created lazily on first show; configuring it from the event loop
    // lets the caller go on at once, as the start-up sequence expects.
    QPointer<QWidget> window = window_;
    QTimer::singleShot(0, window_, [window, ready = std::move(ready)] {
        if (window)
            ready();
    });
}

QRect QtWindowManager::bounds() const {
    return window_->geometry();
}
QRect QtWindowManager::normalBounds() const {
    return pendingNormal_ && window_->isMaximized() ? *pendingNormal_ : window_->normalGeometry();
}

// The window system keeps the bounds a window had before it was maximised and gives them back
// itself; these are put in their place once it has done so.
void QtWindowManager::setNormalBounds(const QRect& bounds) {
    if (window_->isMaximized())
        pendingNormal_ = bounds;
}

void QtWindowManager::applyPendingNormal() {
    if (!pendingNormal_)
        return;
    const QRect bounds = *pendingNormal_;
    pendingNormal_.reset();
    // After the window system's own restore, which arrives after the state change.
    QPointer<QWidget> window = window_;
    QTimer::singleShot(0, window_, [window, bounds] {
        if (window && !(window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            window->setGeometry(bounds);
    });
}
void QtWindowManager::setBounds(const QRect& bounds) {
    window_->setGeometry(bounds);
}
void QtWindowManager::setSize(const QSize& size) {
    window_->resize(size);
}
void QtWindowManager::setPosition(const QPoint& position) {
    window_->move(position);
}

void QtWindowManager::setBackgroundColor(const QColor& color) {
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, color);
    window_->setPalette(palette);
    window_->setAutoFillBackground(true);
}

void QtWindowManager::setTitle(const QString& title) {
    window_->setWindowTitle(title);
}

void QtWindowManager::setTitleBarHidden() {
    if (window_->windowFlags() & Qt::FramelessWindowHint)
        return;
    const bool visible = window_->isVisible();
    window_->setWindowFlag(Qt::FramelessWindowHint, true);
    if (visible)
        window_->show();
}

void QtWindowManager::setOpacity(double opacity) {
    window_->setWindowOpacity(opacity);
}
void QtWindowManager::maximize() {
    window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
}

void QtWindowManager::unmaximize() {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMaximized);
}

void QtWindowManager::minimize() {
    window_->setWindowState(window_->windowState() | Qt::WindowMinimized);
}

void QtWindowManager::restore() {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
}

void QtWindowManager::setFullScreen(bool fullScreen) {
    const Qt::WindowStates state = window_->windowState();
    window_->setWindowState(fullScreen ? state | Qt::WindowFullScreen
                                       : state & ~Qt::WindowFullScreen);
}

void QtWindowManager::show() {
    if (window_->isMinimized())
        restore();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QtWindowManager::hide() {
    window_->hide();
}

void QtWindowManager::focus() {
    window_->activateWindow();
    window_->setFocus(Qt::ActiveWindowFocusReason);
}

void QtWindowManager::close() {
    window_->close();
}

void QtWindowManager::setAlwaysOnTop(bool onTop) {
    if (bool(window_->windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    const Qt::WindowFlags flags = onTop ? window_->windowFlags() | Qt::WindowStaysOnTopHint
                                        : window_->windowFlags() & ~Qt::WindowStaysOnTopHint;
    if (QWindow* handle = window_->windowHandle(); handle && window_->isVisible()) {
        // Changed on the native window as it is: QWidget::setWindowFlag would re-create it,
        // and a window re-created while shown loses the keyboard focus (the window system
        // keeps focusing the new one, the toolkit sees no activation and no control has the
        // focus until the user switches windows).
        window_->overrideWindowFlags(flags);
        handle->setFlags(flags);
        return;
    }
    window_->setWindowFlags(flags);
}

bool QtWindowManager::startDragging() {
    if (window_->isFullScreen())
        return true; // ignored while full screen
    QWindow* handle = window_->windowHandle();
    return handle && handle->startSystemMove();
}

bool QtWindowManager::startResizing(Qt::Edges edges) {
    if (window_->isMaximized() || window_->isFullScreen())
        return true; // nothing to resize
    QWindow* handle = window_->windowHandle();
    return handle && handle->startSystemResize(edges);
}

bool QtWindowManager::isMaximized() const {
    return window_->isMaximized();
}
bool QtWindowManager::isMinimized() const {
    return window_->isMinimized();
}
bool QtWindowManager::isFullScreen() const {
    return window_->isFullScreen();
}
bool QtWindowManager::isVisible() const {
    return window_->isVisible();
}

} // namespace zorbel
