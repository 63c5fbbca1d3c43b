#pragma once

#include "components/hover_button.h"
#include "platform/window_manager.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>

namespace zorbel {

// One caption button: 48 × 38, white icon centred, transparent until hovered (red for the
// close button, white at 12 % for the others).
class WindowButton : public HoverButton {
    Q_OBJECT
public:
    WindowButton(const QString& tooltip, const QString& iconName, bool isClose,
                 QWidget* parent = nullptr);

    void setIconName(const QString& iconName);
    QString iconName() const { return iconName_; }
    bool isClose() const { return isClose_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString iconName_;
    bool isClose_;
};

// The 38 px strip that replaces the native caption: a drag area with the program's name
// (drag moves the window, double-click toggles maximise) and the minimise, maximise/restore
// and close buttons. The middle button follows the window's real state through the window
// manager's events, whoever changed it.
class AppTitleBar : public QWidget, public WindowListener {
    Q_OBJECT
public:
    explicit AppTitleBar(QWidget* parent = nullptr);
    ~AppTitleBar() override;

    bool isMaximized() const { return isMaximized_; }
    WindowButton* minimizeButton() const { return minimize_; }
    WindowButton* maximizeButton() const { return maximize_; }
    WindowButton* closeButton() const { return close_; }
    QWidget* dragArea() const { return dragArea_; }

    void loadState();
    void toggleMaximize();

    void onWindowMaximize() override;
    void onWindowUnmaximize() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setMaximized(bool maximized);
    bool listening_ = false;
    bool isMaximized_ = true;
    QWidget* dragArea_;
    WindowButton* minimize_;
    WindowButton* maximize_;
    WindowButton* close_;
};

} // namespace zorbel
