#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <optional>

namespace zorbel {

// The frozen desktop with its layers already composed: the 18 % veil over the whole picture,
// and the veil plus the 36 % dimming that lies outside a selection. Composing them once keeps
// every frame of a drag to two picture copies, whatever the size of the desktop. Pure image
// work, spread in bands over the job runner's fan-out pool; it may itself run in a job.
struct OverlayPictures {
    QImage veiled;
    QImage dimmed;
};
OverlayPictures prepareOverlayPictures(const QImage& frozen);

// The full-window layer on which the user drags the area to capture. Layers, bottom to top:
// black, the frozen desktop stretched over the whole overlay, a veil of black at 18 %, the
// hint label, and while a selection exists the even-odd dimming of everything outside it
// (black at 36 %) and a 2-pixel white border inside it. It delivers at most one result:
// `onSelected` with the selection and its own size when a drag ends or Enter confirms a
// selection, or `onCancel` on Escape. It never removes itself.
//
// By keyboard: the first arrow shows a selection in the middle of the overlay (a quarter of
// each side); arrows move it, Shift+arrows move its right or bottom edge, each by
// theme::captureKeyStep pixels (one with Ctrl), always inside the overlay and never under the
// minimum selection; Enter confirms it. The selection is whole overlay pixels, the same that
// the border and the dimming show.
class DesktopCaptureOverlay : public QWidget {
    Q_OBJECT
public:
    using SelectedCallback = std::function<void(const QRectF& selection, const QSizeF& size)>;

    DesktopCaptureOverlay(const QImage& frozen, std::function<void()> onCancel,
                          SelectedCallback onSelected, QWidget* parent = nullptr);

    // Pictures composed ahead of time for this frozen desktop. Until they are there, frames
    // are painted layer by layer from the frozen desktop itself, so the overlay never waits.
    void setPictures(OverlayPictures pictures);
    // Composes the pictures in a job on the runner's CPU pool; they are set when they arrive,
    // if the overlay still exists.
    void composePictures();
    bool hasPictures() const { return !pictures_.veiled.isNull(); }

    // State.
    std::optional<QPointF> start;
    std::optional<QPointF> end;
    bool finished = false;
    // The whole pixels from start to end, both included, within the overlay: at least 1 × 1.
    std::optional<QRectF> selectionRect() const;

    // Gestures, in overlay coordinates (the mouse handlers forward to these).
    void dragStarted(const QPointF& position);
    void dragUpdated(const QPointF& position);
    void dragEnded();
    void escapePressed();
    // An arrow key (Qt::Key_Left … Qt::Key_Down) with its modifiers; Enter.
    void arrowPressed(int key, Qt::KeyboardModifiers modifiers);
    void enterPressed();
    // Whether the result (or the cancel) came from the keyboard.
    bool endedByKeyboard() const { return endedByKeyboard_; }

    static QString hintText();

Q_SIGNALS:
    // A frame has been painted (the first one tells that the frozen desktop is on screen).
    void framePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The focus stays on the overlay while it is up.
    bool focusNextPrevChild(bool) override { return false; }

private:
    void drawPicture(QPainter& painter, const QImage& picture, const QRect& part) const;
    void paintLayers(QPainter& painter, const QRect& dirty, const std::optional<QRectF>& selection);
    void updateSelection(const std::optional<QRectF>& before);
    QRect hintRect() const;

    QImage frozen_;
    OverlayPictures pictures_;
    std::function<void()> onCancel_;
    SelectedCallback onSelected_;
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
    bool firstFramePainted_ = false;
    bool endedByKeyboard_ = false;
};

} // namespace zorbel
