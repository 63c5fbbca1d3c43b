#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

namespace zorbel {

// Receives the main window's maximise and un-maximise events, whoever caused them.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowMaximize() {}
    virtual void onWindowUnmaximize() {}
};

// The frameless main window as the operating system sees it.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    // Runs `ready` once the native window can be configured; returns at once.
    virtual void waitUntilReadyToShow(std::function<void()> ready) = 0;

    virtual QRect bounds() const = 0;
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

// The real back-end: the main QWidget and its QWindow.
class QtWindowManager final : public WindowManager {
public:
    explicit QtWindowManager(QWidget* window);
    ~QtWindowManager() override;

    void waitUntilReadyToShow(std::function<void()> ready) override;
    QRect bounds() const override;
    void setBounds(const QRect& bounds) override;
    void setSize(const QSize& size) override;
    void setPosition(const QPoint& position) override;
    void setBackgroundColor(const QColor& color) override;
    void setTitle(const QString& title) override;
    void setTitleBarHidden() override;
    void setOpacity(double opacity) override;
    void maximize() override;
    void unmaximize() override;
    void minimize() override;
    void restore() override;
    void setFullScreen(bool fullScreen) override;
    void show() override;
    void hide() override;
    void focus() override;
    void close() override;
    void setAlwaysOnTop(bool onTop) override;
    bool startDragging() override;
    bool isMaximized() const override;
    bool isMinimized() const override;
    bool isFullScreen() const override;
    bool isVisible() const override;

private:
    class StateWatcher;
    QWidget* window_;
    QPointer<StateWatcher> watcher_; // owned by the window, which may go first
};

} // namespace zorbel
