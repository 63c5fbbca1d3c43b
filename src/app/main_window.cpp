#include "app/main_window.h"

#include "components/overlay_layer.h"
#include "components/page_stack.h"
#include "platform/platform.h"
#include "theme/theme.h"

#include <QEvent>
#include <QIcon>
#include <QMouseEvent>

#include <algorithm>

namespace zorbel {

namespace {

constexpr int gripThickness = 5;
constexpr int gripCorner = 14;

Qt::CursorShape cursorFor(Qt::Edges edges) {
    if (edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge))
        return Qt::SizeFDiagCursor;
    if (edges == (Qt::TopEdge | Qt::RightEdge) || edges == (Qt::BottomEdge | Qt::LeftEdge))
        return Qt::SizeBDiagCursor;
    return edges & (Qt::LeftEdge | Qt::RightEdge) ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

// A strip along one edge, or a corner, of the window that resizes it from there. The window
// system does the resize where it can (it keeps the minimum size); without one the window
// follows the pointer by hand, never below its minimum size. Paints nothing.
class ResizeGrip final : public QWidget {
public:
    ResizeGrip(Qt::Edges edges, QWidget* window) : QWidget(window), edges_(edges) {
        setObjectName(QStringLiteral("resizeGrip"));
        setCursor(cursorFor(edges));
        setAttribute(Qt::WA_NoSystemBackground);
    }
    Qt::Edges edges() const { return edges_; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton)
            return;
        pressed_ = true;
        manual_ = false;
        pressGlobal_ = event->globalPosition().toPoint();
        startBounds_ = window()->geometry();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressed_ || !Platform::hasWindowManager())
            return;
        WindowManager& wm = Platform::windowManager();
        const QPoint delta = event->globalPosition().toPoint() - pressGlobal_;
        if (!manual_) {
            // As with the title bar's move, the resize starts on motion, not on the press: a
            // window system that grabs the pointer after a quick click has already ended
            // would stay in resize mode.
            if (delta.isNull())
                return;
            if (wm.startResizing(edges_)) {
                pressed_ = false; // the window system owns the resize now
                return;
            }
            manual_ = true;
        }
        const QSize minimum = window()->minimumSize();
        QRect bounds = startBounds_;
        if (edges_ & Qt::LeftEdge)
            bounds.setLeft(std::min(startBounds_.left() + delta.x(),
                                    startBounds_.right() + 1 - minimum.width()));
        if (edges_ & Qt::RightEdge)
            bounds.setRight(std::max(startBounds_.right() + delta.x(),
                                     startBounds_.left() + minimum.width() - 1));
        if (edges_ & Qt::TopEdge)
            bounds.setTop(std::min(startBounds_.top() + delta.y(),
                                   startBounds_.bottom() + 1 - minimum.height()));
        if (edges_ & Qt::BottomEdge)
            bounds.setBottom(std::max(startBounds_.bottom() + delta.y(),
                                      startBounds_.top() + minimum.height() - 1));
        wm.setBounds(bounds);
    }

    void mouseReleaseEvent(QMouseEvent*) override { pressed_ = manual_ = false; }
    void paintEvent(QPaintEvent*) override {}

private:
    Qt::Edges edges_;
    bool pressed_ = false;
    bool manual_ = false;
    QPoint pressGlobal_;
    QRect startBounds_;
};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Zorbel Tools"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/images/zorbel_tools_icono.png")));
    setMinimumSize(720, 480);
    pages_ = new PageStack(this);
    overlay_ = new OverlayLayer(this);
    for (const Qt::Edges edges :
         {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
          Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
          Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        grips_ << new ResizeGrip(edges, this);
    // The overlay layer raises itself when it shows something: the grips go back on top.
    overlay_->installEventFilter(this);
    updateResizeGrips();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == overlay_ &&
        (event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange))
        for (QWidget* grip : std::as_const(grips_))
            if (!grip->isHidden())
                grip->raise();
    return QWidget::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent*) {
    pages_->setGeometry(rect());
    overlay_->setGeometry(rect());
    updateResizeGrips();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        updateResizeGrips();
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateResizeGrips(); // the on-top flag changes by re-showing the window
}

// The grips lie above everything, the overlays included. They are there only on a window
// at its normal size: not while it is maximised or full screen, nor while it is on top,
// which it is only while it covers the desktop for a capture (the selection must reach the
// screen's edges there).
void MainWindow::updateResizeGrips() {
    const bool active = !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) &&
                        !(windowFlags() & Qt::WindowStaysOnTopHint);
    const int w = width();
    const int h = height();
    const int t = gripThickness;
    const int c = gripCorner;
    for (QWidget* grip : std::as_const(grips_)) {
        const Qt::Edges edges = static_cast<ResizeGrip*>(grip)->edges();
        const bool left = edges & Qt::LeftEdge;
        const bool top = edges & Qt::TopEdge;
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        QRect area;
        if (horizontal && vertical)
            area = QRect(left ? 0 : w - c, top ? 0 : h - c, c, c);
        else if (horizontal)
            area = QRect(left ? 0 : w - t, c, t, h - 2 * c);
        else
            area = QRect(c, top ? 0 : h - t, w - 2 * c, t);
        grip->setGeometry(area);
        grip->setVisible(active);
        if (active)
            grip->raise();
    }
}

} // namespace zorbel
