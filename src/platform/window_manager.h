#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

namespace zorbel {

// Receives the main window's maximise and un-maximise events, whoever caused them.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowMaximize() {}
    virtual void onWindowUnmaximize() {}
};

// The frameless main window as the operating system sees it. Widget-free, so the engine's
// sessions can drive the window; the real back-end is in window_manager_widget.h.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    // Runs `ready` once the native window can be configured; returns at once.
    virtual void waitUntilReadyToShow(std::function<void()> ready) = 0;

    virtual QRect bounds() const = 0;
    // The bounds the window takes when it leaves the maximised or full-screen state; its
    // current bounds when it is in neither.
    virtual QRect normalBounds() const = 0;
    // Sets the bounds a maximised window takes when it next leaves that state, whoever makes it
    // leave. Ignored when the window is not maximised.
    virtual void setNormalBounds(const QRect& bounds) = 0;
    virtual void setBounds(const QRect& bounds) = 0;
    virtual void setSize(const QSize& size) = 0;
    virtual void setPosition(const QPoint& position) = 0;
    virtual void setBackgroundColor(const QColor& color) = 0;
    virtual void setTitle(const QString& title) = 0;
    // Removes the native caption; the program draws its own title bar.
    virtual void setTitleBarHidden() = 0;
    virtual void setOpacity(double opacity) = 0;

    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void minimize() = 0;
    virtual void restore() = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual void close() = 0;
    virtual void setAlwaysOnTop(bool onTop) = 0;
    // Starts a move driven by the window system. False when it cannot (no window manager,
    // full screen): the caller then moves the window itself.
    virtual bool startDragging() = 0;
    // Starts a resize from the given edges driven by the window system, which keeps the
    // window's minimum size. False when it cannot: the caller then resizes the window itself.
    virtual bool startResizing(Qt::Edges edges) = 0;

    virtual bool isMaximized() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isFullScreen() const = 0;
    virtual bool isVisible() const = 0;

    void addListener(WindowListener* listener);
    void removeListener(WindowListener* listener);

protected:
    void notifyMaximize();
    void notifyUnmaximize();

private:
    std::vector<WindowListener*> listeners_;
};

} // namespace zorbel
