#pragma once

#include "models/virtual_screen_info.h"
#include "modules/snip/desktop_capture_overlay.h"
#include "modules/snip/snip_state.h"

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QLabel;
class QPushButton;

namespace zorbel {

class ElidedLabel;
class SnipEditor;
class StatusLine;
class WindowManager;

// The crop of a selection in capture pixels: the selection (overlay coordinates) scaled by
// capture size ÷ overlay size, each product rounded half away from zero and limited so that
// the crop lies inside the capture and is at least 1 × 1.
QRect captureCropRect(const QRectF& selection, const QSizeF& overlaySize, const QSize& captureSize);

// The `snip` module: freezes the desktop, lets the user drag an area over it, saves the crop
// as a PNG in the Snip folder, puts it on the clipboard and hands it to the annotation editor.
// During a capture the main window itself is hidden, stretched over the whole virtual desktop,
// made topmost and covered by the selection overlay; afterwards it gets its former state back.
// The state lives in `state`; each user action is one public operation. A selection's crop is
// encoded and written on the job runner's ordered lane (one file at a time, in order); the
// clipboard, the window and the state are handled back on the user-interface thread, only while
// the screen exists, so the workflow's steps and statuses keep their order.
class SnipScreen : public QWidget {
    Q_OBJECT
public:
    explicit SnipScreen(QWidget* parent = nullptr);
    ~SnipScreen() override;

    SnipScreenState state;

    // User actions and the steps of a capture.
    void loadOutputFolder();
    void startAreaCapture();
    void showCaptureOverlay(const QImage& frozen);
    void finishSelection(const QRectF& selection, const QSizeF& overlaySize);
    void cancelSelection();
    // Gives the window its former bounds or maximised state. Throws AppError when the window
    // manager fails; previousBounds and wasMaximized are cleared either way.
    void restoreWindow();
    void chooseOutputFolder();
    void openFolder();
    void openCapture();

    // Shows the state in the widgets.
    void refresh();

    // True from "Nueva captura" until the overlay is up or the attempt has ended.
    bool preparing() const { return preparing_; }
    // True from an accepted selection until its crop is saved and copied, or has failed.
    bool finishing() const { return finishing_; }
    DesktopCaptureOverlay* overlay() const;
    SnipEditor* editor() const { return editor_; }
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
    void captureDesktop(const VirtualScreenInfo& desktop);
    void coverDesktop(const VirtualScreenInfo& desktop);
    void showCoveredWindow();
    void failStart(const QString& failureText);
    void failCapture(const QString& failureText);
    void removeOverlay();

    SnipEditor* editor_ = nullptr;
    bool preparing_ = false;
    bool finishing_ = false;
    // Set from the window being hidden until it has been restored: a screen discarded in
    // between gives the window back.
    bool windowTaken_ = false;
    bool overlayPaintReported_ = false;
    bool quitting_ = false;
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
