#pragma once

#include "platform/window_manager.h"

#include <QPointer>

#include <optional>

class QWidget;

namespace zorbel {

// The real back-end: the main QWidget and its QWindow.
class QtWindowManager final : public WindowManager {
public:
    explicit QtWindowManager(QWidget* window);
    ~QtWindowManager() override;

    void waitUntilReadyToShow(std::function<void()> ready) override;
    QRect bounds() const override;
    QRect normalBounds() const override;
    void setNormalBounds(const QRect& bounds) override;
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
    bool startResizing(Qt::Edges edges) override;
    bool isMaximized() const override;
    bool isMinimized() const override;
    bool isFullScreen() const override;
    bool isVisible() const override;

private:
    class StateWatcher;
    void applyPendingNormal();
    QWidget* window_;
    QPointer<StateWatcher> watcher_; // owned by the window, which may go first
    // Bounds to give the window once it has left the maximised state (see setNormalBounds).
    std::optional<QRect> pendingNormal_;
};

} // namespace zorbel
