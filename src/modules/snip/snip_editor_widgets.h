#pragma once

#include "modules/snip/snip_state.h"

#include <QDialog>
#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPainter;
class QPushButton;

namespace zorbel {

class SnipEditor;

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
// is none. It keeps the state's previewRect up to date with its layout and hands pointer input
// to the editor; it draws the image itself, so an edit shows without any re-encoding.
// The scaled image is kept in a panel-sized picture; an edit redraws only the part of it that
// covers the edited pixels, and a drag repaints from it without scaling anything. The scaling
// draws from a premultiplied copy of the image, kept up to date box by box, because scaling
// straight from the RGBA pixels takes several times longer.
class EditorPreview final : public QWidget {
    Q_OBJECT
public:
    EditorPreview(SnipScreenState& state, SnipEditor& editor, QWidget* parent = nullptr);

    // Recomputes previewRect for the current size and image.
    void relayout();
    // The last edit changed this part of the edit image (image pixels).
    void imageEdited(const QRegion& imageRegion);
    // The edit image was replaced or changed as a whole.
    void imageReplaced() { wholeImageStale_ = true; }

    // The panel as last rendered: fill and scaled image, without outline or border (tests).
    const QImage& renderedPanel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPainterPath panelPath() const;
    // Brings the rendered panel up to date, redrawing as little as the changes allow.
    void render();
    void renderPart(const QRegion& clip);
    // Copies these pixels of the edit image into the display copy.
    void updateDisplay(const QRegion& imageRegion);

    SnipScreenState& state_;
    SnipEditor& editor_;
    // The edit image in the premultiplied format that smooth scaling draws fastest from.
    QImage display_;
    QImage panel_;
    QRectF renderedRect_;
    qint64 renderedKey_ = 0;
    bool wholeImageStale_ = true;
    QRegion pendingRegion_; // image pixels edited since the last render
};

// The "Agregar texto" dialog: one line of text, "Cancelar" and "Agregar".
class TextLabelDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TextLabelDialog(QWidget* parent = nullptr);

    // Shows the dialog modally: the entered text without surrounding blanks after "Agregar",
    // nothing after "Cancelar" or any other way of closing it.
    static std::optional<QString> ask(QWidget* parent);

    QLineEdit* field() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* addButton() const { return add_; }

private:
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* add_;
};

} // namespace zorbel
