#pragma once

#include "modules/snip/desktop_capture_overlay.h"
#include "modules/snip/snip_session.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace zorbel {

class ElidedLabel;
class SnipEditorView;
class StatusLine;

// The `snip` module's widgets: header, the annotation editor's tool bar and preview, the action
// row, the status and folder lines, and the selection overlay the session asks for. The state
// and the capture workflow live in the session; the screen forwards the buttons to it and
// redraws on its changed(). The overlay goes into the main window's overlay layer, above the
// shell, or over this screen's own window when it stands alone.
class SnipScreen : public QWidget, private SelectionOverlayHost {
    Q_OBJECT
public:
    // Over `session`, which outlives the screen (the shell keeps one for the whole run): the
    // screen shows its overlays while it is there.
    explicit SnipScreen(SnipSession& session, QWidget* parent = nullptr);
    // Over a session of its own.
    explicit SnipScreen(QWidget* parent = nullptr);
    ~SnipScreen() override;

    SnipSession* session() const { return session_; }

    // Shows the session's state in the widgets.
    void refresh();

    DesktopCaptureOverlay* overlay() const { return overlay_; }
    SnipEditorView* editor() const { return editor_; }
    QPushButton* newCaptureButton() const { return newCaptureButton_; }
    QPushButton* folderButton() const { return folderButton_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPushButton* openCaptureButton() const { return openCaptureButton_; }
    QPushButton* openFolderButton() const { return openFolderButton_; }
    ElidedLabel* statusLabel() const;
    ElidedLabel* folderLine() const { return folderLine_; }

Q_SIGNALS:
    // The 260 ms wait with the window hidden is over and the desktop is about to be copied.
    void captureWaitEnded();
    // The selection overlay has painted its first frame.
    void overlayPainted();

private:
    void showSelectionOverlay(const QImage& frozen) override;
    void removeSelectionOverlay() override;
    // Gives the focus back after a capture: to the editor when it saved, else to "Nueva captura".
    void focusAfterCapture(bool saved);

    SnipSession* session_ = nullptr;
    SnipEditorView* editor_ = nullptr;
    QPointer<DesktopCaptureOverlay> overlay_;
    bool overlayPaintReported_ = false;
    bool overlayEndedByKeyboard_ = false;
    QPushButton* newCaptureButton_ = nullptr;
    QPushButton* folderButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* openCaptureButton_ = nullptr;
    QPushButton* openFolderButton_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    ElidedLabel* folderLine_ = nullptr;
};

} // namespace zorbel
