/*
 * Builds the custom caption: a drag area that moves or maximises the window, and three caption
 * buttons that call the platform window manager. Every window action goes through windowManager(),
 * which yields null when the platform has none, so each action then does nothing. The title bar
 * registers as a window listener when a manager exists and unregisters on destruction. The
 * maximise button's tooltip, accessible name and icon are refreshed from the manager's state at
 * construction, after each toggle and on maximise and unmaximise events.
 */
#include "components/app_title_bar.h"

#include "components/labels.h"
#include "platform/icons.h"
#include "platform/platform.h"
#include "theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace zorbel {

namespace {

// Looked up on every call rather than cached, so each caller checks for null itself.
WindowManager* windowManager() {
    return Platform::hasWindowManager() ? &Platform::windowManager() : nullptr;
}

// The area that moves the window. The window system moves it where it can; otherwise
// (no window manager) the window follows the pointer by hand.
class DragArea final : public QWidget {
public:
    explicit DragArea(QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 0, 0, 0);
        auto* title =
            makeLabel(QStringLiteral("Zorbel Tools"), theme::titleText, 12, QFont::Medium, this);
        title->setObjectName(QStringLiteral("titleBarText"));
        // The text is part of the drag area: it must not swallow the pointer.
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(title);
        layout->addStretch(1);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        pressed_ = true;
        // manual_ is reset on every press, so an earlier manual drag never carries over.
        manual_ = false;
        pressGlobal_ = event->globalPosition().toPoint();
        if (WindowManager* wm = windowManager())
            windowStart_ = wm->bounds().topLeft();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressed_)
            return;
        WindowManager* wm = windowManager();
        if (!wm)
            return;
        const QPoint global = event->globalPosition().toPoint();
        if (!manual_) {
            // The move starts on motion, never on the press alone: a window system that grabs
            // the pointer after a quick click has already ended would stay in move mode, and
            // double-clicks would never arrive. The small threshold is lost to the move.
            if ((global - pressGlobal_).manhattanLength() < 3)
                return;
            // true hands the move to the window system; false falls back to following the pointer
            // here.
            if (wm->startDragging()) {
                pressed_ = false; // the window system owns the move now
                return;
            }
            manual_ = true;
        }
        // A maximised or full-screen window is not moved by hand, though the drag stays active
        // until release.
        if (!wm->isMaximized() && !wm->isFullScreen())
            wm->setPosition(windowStart_ + (global - pressGlobal_));
    }

    void mouseReleaseEvent(QMouseEvent*) override { pressed_ = manual_ = false; }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        // Clears the press so that motion after the double-click does not start a drag.
        pressed_ = false;
        if (WindowManager* wm = windowManager()) {
            if (wm->isMaximized())
                wm->unmaximize();
            else
                wm->maximize();
        }
    }

private:
    bool pressed_ = false;
    bool manual_ = false;
    QPoint pressGlobal_;
    QPoint windowStart_;
};

} // namespace

WindowButton::WindowButton(const QString& tooltip, const QString& iconName, bool isClose,
                           QWidget* parent)
    : HoverButton(parent), iconName_(iconName), isClose_(isClose) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setFixedSize(theme::windowButtonSize);
    // Reached by Tab (not taken by a click); Space or Enter presses it.
    setFocusPolicy(Qt::TabFocus);
    setProperty("focusRingRadius", 0);
    // Asks Qt for hover events, so entering and leaving the button can repaint the hover fill.
    setAttribute(Qt::WA_Hover);
}

QSize WindowButton::sizeHint() const {
    return theme::windowButtonSize;
}

void WindowButton::setIconName(const QString& iconName) {
    iconName_ = iconName;
    update();
}

void WindowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (hovered())
        painter.fillRect(rect(), theme::color(isClose_ ? theme::closeHover : theme::buttonHover));
    // The icon is white at 16 px whether hovered or not; only the fill behind it changes.
    Icons::paint(painter, rect(), iconName_, Qt::white, 16);
}

AppTitleBar::AppTitleBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(theme::titleBarHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    dragArea_ = new DragArea(this);
    minimize_ =
        new WindowButton(QStringLiteral("Minimizar"), QStringLiteral("remove"), false, this);
    // Starts as the restore button; loadState at the end of the constructor matches it to the real
    // state.
    maximize_ =
        new WindowButton(QStringLiteral("Restaurar"), QStringLiteral("filter_none"), false, this);
    close_ = new WindowButton(QStringLiteral("Cerrar"), QStringLiteral("close"), true, this);
    layout->addWidget(dragArea_, 1);
    layout->addWidget(minimize_);
    layout->addWidget(maximize_);
    layout->addWidget(close_);

    connect(minimize_, &QAbstractButton::clicked, this, [] {
        if (WindowManager* wm = windowManager())
            wm->minimize();
    });
    connect(maximize_, &QAbstractButton::clicked, this, &AppTitleBar::toggleMaximize);
    connect(close_, &QAbstractButton::clicked, this, [] {
        if (WindowManager* wm = windowManager())
            wm->close();
    });

    // listening_ records whether the listener was added, so the destructor removes only what it
    // added.
    if (WindowManager* wm = windowManager()) {
        wm->addListener(this);
        listening_ = true;
    }
    loadState();
}

AppTitleBar::~AppTitleBar() {
    // Also checks that the manager still exists before asking it to forget this listener.
    if (listening_ && Platform::hasWindowManager())
        Platform::windowManager().removeListener(this);
}

void AppTitleBar::setMaximized(bool maximized) {
    isMaximized_ = maximized;
    maximize_->setToolTip(maximized ? QStringLiteral("Restaurar") : QStringLiteral("Maximizar"));
    maximize_->setAccessibleName(maximize_->toolTip());
    maximize_->setIconName(maximized ? QStringLiteral("filter_none")
                                     : QStringLiteral("crop_square"));
    update();
}

void AppTitleBar::loadState() {
    if (WindowManager* wm = windowManager())
        setMaximized(wm->isMaximized());
}

void AppTitleBar::toggleMaximize() {
    WindowManager* wm = windowManager();
    if (!wm)
        return;
    if (wm->isMaximized())
        wm->unmaximize();
    else
        wm->maximize();
    // Reads the state back instead of assuming the toggle took effect, so the button shows what
    // the manager reports.
    loadState();
}

void AppTitleBar::onWindowMaximize() {
    setMaximized(true);
}
void AppTitleBar::onWindowUnmaximize() {
    setMaximized(false);
}

void AppTitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::color(theme::pageBackground));
}

} // namespace zorbel
