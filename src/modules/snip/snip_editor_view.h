#pragma once

#include "modules/snip/snip_state.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace zorbel {

class EditorPreview;

// The annotation side of the Snip screen: its tool bar, its preview panel and the edit
// operations, all working on the screen's state. The screen places the two widgets in its
// layout and listens to stateChanged to refresh its buttons and status line.
//
// Edits change editImage in place and the preview draws that image directly, so an edit shows
// at once. previewBytes (the PNG form of editImage) is brought up to date on the job runner's
// CPU pool after each change, and only the encoding of the newest image is kept; saving
// encodes and writes on its ordered lane. Results reach the editor only while it exists.
class SnipEditor : public QObject {
    Q_OBJECT
public:
    // Asks for a label's text; nothing when the user cancels. The editor trims the answer.
    using TextPrompt = std::function<std::optional<QString>(QWidget* parent)>;

    SnipEditor(SnipScreenState& state, QObject* parent = nullptr);
    ~SnipEditor() override;

    // Created on first use; the caller's layout takes ownership.
    QWidget* toolBar();
    QWidget* preview();

    // Called by the screen after a capture has replaced editImage and previewBytes.
    void captureReplaced();

    // Writes editImage as it is now as a new time-stamped PNG into the Snip folder. Encoding
    // and writing run on the job runner's ordered lane; lastSavedPath and the status follow when
    // the file is written (stateChanged), or the status names the failure (describeFailure).
    // Saves are written one at a time in click order, so two of them never share a time stamp.
    void saveEditedImage();
    // Puts editImage on the clipboard again.
    void copyImageAgain();

    void selectTool(EditTool tool);
    // One edit spanned by image points a and b with the selected tool, undoable.
    void applyEdit(QPointF a, QPointF b);
    void pushUndo();
    void undo();
    void clearEdits();
    // Asks for the selected tool's text and makes its edit at image point a; a cancelled or
    // blank answer takes back the snapshot the edit pushed.
    void showTextDialog(QPointF a);
    void refreshPreview(const QString& message);

    // Pointer input on the preview, in the preview's coordinates, handled by the selected
    // tool's gesture: a click tool makes its edit at the press; with a drag tool a drag starts
    // once the pointer has moved the platform's drag distance, and its release makes the edit.
    void pointerPressed(QPointF position);
    void pointerMoved(QPointF position);
    void pointerReleased();

    // Replaces the "Agregar texto" dialog (tests).
    void setTextPrompt(TextPrompt prompt) { textPrompt_ = std::move(prompt); }

    // True while a save or the refresh of previewBytes is still running.
    bool backgroundWorkPending() const {
        return pendingSaves_ > 0 || encoding_ || preparingSpare_ || backgroundTimer_.isActive();
    }

    QPushButton* toolButton(EditTool tool) const {
        return toolBar_ ? toolButtons_[int(tool)] : nullptr;
    }
    QPushButton* undoButton() const { return toolBar_ ? undoButton_ : nullptr; }
    QPushButton* clearButton() const { return toolBar_ ? clearButton_ : nullptr; }

Q_SIGNALS:
    void stateChanged();

private:
    std::optional<QPointF> imagePointAt(QPointF position) const;
    // editImage was replaced or changed: drops stale encodings and starts a fresh one.
    void imageChanged();
    // editImage was replaced as a whole: the preview redraws all of it.
    void imageReplaced();
    // An edit changed this part of editImage; nothing when the part is not known.
    void edited(const std::optional<QRegion>& reach);
    void scheduleBackgroundWork(bool encode);
    void runBackgroundWork();
    void encodePreviewBytes();
    // Keeps one buffer the size of editImage ready for the next snapshot, made off the
    // user-interface thread; recycle offers a buffer no longer needed for that role.
    void prepareSpare();
    void recycle(QImage image);
    bool fitsAsSpare(const QImage& image) const;
    void forgetDroppedSnapshot();
    // Shows the state in the widgets and tells the screen.
    void changed();

    SnipScreenState& state_;
    QPointer<QWidget> toolBar_;
    QPointer<EditorPreview> preview_;
    QList<QPushButton*> toolButtons_; // in EditTool order
    QPushButton* undoButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    TextPrompt textPrompt_;

    std::optional<QRegion> dirtyRegion_;   // the part of editImage the last edit changed
    std::optional<QPointF> pressPosition_; // a drag tool's press, until the drag starts
    quint64 generation_ = 0;               // grows with every change of editImage
    QTimer backgroundTimer_;
    bool encodeWanted_ = false;
    bool encoding_ = false;
    std::optional<QImage> spare_;
    std::optional<QImage> droppedSnapshot_; // pushed out of a full stack by the edit under way
    bool preparingSpare_ = false;
    int pendingSaves_ = 0;
};

} // namespace zorbel
