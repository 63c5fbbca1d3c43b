#pragma once

#include "modules/snip/annotation_tools.h"

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <optional>

class QPainter;

namespace zorbel {

class SnipEditSession;

// The live outline of the drag under way, drawn over the preview by the tool's own preview in
// the theme's colours (white outlines, a translucent yellow fill). Points are image pixels;
// `imageRect` is where the image lies.
struct SelectionPainter {
    QPointF start;
    QPointF end;
    QRectF imageRect;
    QSize imageSize;
    EditTool tool = EditTool::arrow;

    void paint(QPainter& painter) const;
};

// The preview panel: the edit image fitted into a dark bordered panel, or a hint while there
// is none. It keeps where the image lies (previewRect) up to date with its layout and forwards
// the pointer to the edit session in image pixels: a click tool's press at once, a drag once
// the pointer has moved the platform's drag distance, then its moves inside the image and its
// release. It draws the image itself, so an edit shows without any re-encoding.
// By keyboard: an arrow shows a cross-hair cursor in the middle of the image and then moves it
// by 10 panel pixels (1 with Ctrl); Enter or Space makes a click tool's edit at the cursor, or
// starts a drag tool's drag there and, pressed again, makes its edit to where the cursor went;
// Escape drops that drag. The cursor is drawn only while the panel has the focus.
// The scaled image is kept in a panel-sized picture; an edit redraws only the part of it that
// covers the edited pixels, and a drag repaints from it without scaling anything. The scaling
// draws from a premultiplied copy of the image, kept up to date box by box, because scaling
// straight from the RGBA pixels takes several times longer.
class EditorPreview final : public QWidget {
    Q_OBJECT
public:
    // `edit` must outlive the panel.
    explicit EditorPreview(SnipEditSession& edit, QWidget* parent = nullptr);

    // Where the image lies in the panel; nothing without an image or before the first layout.
    const std::optional<QRectF>& previewRect() const { return previewRect_; }
    // The image pixel under a panel position, or nothing outside the image.
    std::optional<QPointF> imagePointAt(QPointF position) const;

    // Recomputes previewRect for the current size and image.
    void relayout();
    // The last edit changed this part of the edit image (image pixels).
    void imageEdited(const QRegion& imageRegion);
    // The edit image was replaced or changed as a whole.
    void imageReplaced() { wholeImageStale_ = true; }

    // Pointer input in panel coordinates (the mouse handlers forward to these).
    void pointerPressed(QPointF position);
    void pointerMoved(QPointF position);
    void pointerReleased();
    // Keyboard input: true when the key was used.
    bool keyPressed(int key, Qt::KeyboardModifiers modifiers);
    // The keyboard cursor in image pixels, while shown.
    const std::optional<QPointF>& keyboardCursor() const { return keyCursor_; }

    // The panel as last rendered: fill and scaled image, without outline or border (tests).
    const QImage& renderedPanel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void dropKeyboardGesture();
    QPainterPath panelPath() const;
    // Brings the rendered panel up to date, redrawing as little as the changes allow.
    void render();
    void renderPart(const QRegion& clip);
    // Copies these pixels of the edit image into the display copy.
    void updateDisplay(const QRegion& imageRegion);
    bool showsImage() const;

    SnipEditSession& edit_;
    std::optional<QRectF> previewRect_;
    std::optional<QPointF> pressPosition_; // a drag tool's press, until the drag starts
    // The edit image in the premultiplied format that smooth scaling draws fastest from.
    QImage display_;
    QImage panel_;
    QRectF renderedRect_;
    qint64 renderedKey_ = 0;
    bool wholeImageStale_ = true;
    QRegion pendingRegion_;            // image pixels edited since the last render
    std::optional<QPointF> keyCursor_; // image pixels
    bool keyDrag_ = false;             // the drag under way was started by keyboard
};

} // namespace zorbel
