#pragma once

#include "models/virtual_screen_info.h"
#include "modules/snip/snip_edit_session.h"
#include "modules/snip/snip_state.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>

class QWidget;

namespace zorbel {

class WindowManager;

// The crop of a selection in capture pixels: the selection (overlay coordinates) scaled by
// capture size ÷ overlay size, each product rounded half away from zero and limited so that
// the crop lies inside the capture and is at least 1 × 1.
QRect captureCropRect(const QRectF& selection, const QSizeF& overlaySize, const QSize& captureSize);

// Shows the selection overlay for a session: the screen does it with widgets, tests stand in.
class SelectionOverlayHost {
public:
    virtual ~SelectionOverlayHost() = default;
    // Puts an overlay showing `frozen` above all content; its Escape must reach the session's
    // cancelSelection and its finished drag finishSelection. Called only with none shown.
    virtual void showSelectionOverlay(const QImage& frozen) = 0;
    // Takes the shown overlay away. It may be inside its own event handler (drag end, Escape).
    virtual void removeSelectionOverlay() = 0;
};

// One Snip session: the state of the Snip tool and every user action on its capture side, free
// of widgets; its edit session (edit()) holds the image under annotation and the editor's
// actions. A capture hides the main window, waits 260 ms, freezes the whole
// virtual desktop, stretches the window over it (80 ms after leaving the maximised state, 80 ms
// after the move), makes it topmost and asks the overlay host for the selection overlay; a
// selection's crop is encoded and written on the job runner's ordered lane (one file at a
// time, in order), then the clipboard, the window and the state are handled back on this
// object's thread, so the steps and statuses keep their order. Every attempt that took the
// window gives it back (restoreWindow), also when the session is destroyed mid-way.
//
// Lifetime: waits and jobs deliver only while the session lives. The window manager must
// outlive it, and the overlay host must stay until it is replaced or cleared. Failures never escape
// an action: they end up in `status`
// ("Error al iniciar captura: " / "Error al capturar: " + describeFailure's text), except those
// of the settings store, the file manager and restoreWindow, which are not reported.
class SnipSession : public QObject {
    Q_OBJECT
public:
    // `window` null means the registered window manager, looked up at each use (a missing one
    // fails the capture with its message).
    explicit SnipSession(SelectionOverlayHost& overlays, WindowManager* window = nullptr,
                         QObject* parent = nullptr);
    // Without an overlay host yet: the screen shown over the session sets itself.
    explicit SnipSession(WindowManager* window = nullptr, QObject* parent = nullptr);
    // Runs leave().
    ~SnipSession() override;

    SnipSessionState state;

    // Who shows the selection overlay; null for none (a capture then fails to start). Changing
    // it while an overlay is shown is the caller's to avoid (leave() first).
    void setOverlayHost(SelectionOverlayHost* overlays) { overlays_ = overlays; }
    SelectionOverlayHost* overlayHost() const { return overlays_; }

    // The editor's side: a capture replaces its image; its changes are also this changed().
    SnipEditSession& edit() { return edit_; }
    const SnipEditSession& edit() const { return edit_; }

    // The window the folder picker and the text prompt open over (none, or gone: a top-level
    // dialog).
    void setDialogParent(QPointer<QWidget> window) {
        dialogParent_ = window;
        edit_.setDialogParent(std::move(window));
    }

    // The path of the last file the tool created (a capture or an edited image).
    const std::optional<QString>& lastOutputPath() const { return state.lastSavedPath; }

    // Reads the Snip folder from the settings store; an unreadable store leaves it empty.
    void loadOutputFolder();
    // "Nueva captura". Does nothing while an overlay is shown or a capture is being prepared.
    void startAreaCapture();
    // The global capture key: "Nueva captura" with the same steps and statuses, unless a capture
    // is already under way (being prepared, selecting, or saving its crop): then nothing.
    void startCaptureFromKey();
    // The overlay's finished drag, in overlay coordinates with the overlay's size. Under 10 × 10
    // overlay pixels (or with no frozen desktop) it cancels. Ignored while a crop is saving.
    void finishSelection(const QRectF& selection, const QSizeF& overlaySize);
    // The overlay's Escape: removes it, gives the window back, "Captura cancelada.".
    void cancelSelection();
    // Gives the window its former bounds or maximised state. Throws AppError when the window
    // manager fails; previousBounds and wasMaximized are cleared either way.
    void restoreWindow();
    // "Configurar carpeta": the folder picker, then the store. A cancelled or blank pick changes
    // nothing; a refused store is not reported.
    void chooseOutputFolder();
    // "Abrir carpeta" / "Abrir captura": lastOutputPath selected in the file manager, or opened
    // with its default viewer. Nothing without a path; failures are not reported.
    void openFolder();
    void openCapture();

    // The user leaves the screen: removes the overlay and gives a taken window back (not when
    // the program is quitting: the window goes too). Reports nothing; harmless when repeated.
    void leave();

    bool overlayShown() const { return overlayShown_; }
    // True from "Nueva captura" until the overlay is up or the attempt has ended.
    bool preparing() const { return preparing_; }
    // True from an accepted selection until its crop is saved and copied, or has failed.
    bool finishing() const { return finishing_; }
    bool captureInProgress() const { return overlayShown_ || preparing_ || finishing_; }

Q_SIGNALS:
    // The state changed; the screen redraws.
    void changed();
    // The 260 ms wait with the window hidden is over and the desktop is about to be copied.
    void captureWaitEnded();
    // A capture attempt is over and the window given back: `saved` when its crop is now the
    // image under annotation, false when it was cancelled or failed.
    void captureEnded(bool saved);

private:
    WindowManager& window() const;
    void captureDesktop(const VirtualScreenInfo& desktop);
    void coverDesktop(const VirtualScreenInfo& desktop);
    void showCoveredWindow();
    void showCaptureOverlay(const QImage& frozen);
    void removeOverlay();
    void failStart(const QString& failureText);
    void failCapture(const QString& failureText);

    SnipEditSession edit_{state};
    QPointer<QWidget> dialogParent_;
    SelectionOverlayHost* overlays_ = nullptr;
    WindowManager* window_;
    bool overlayShown_ = false;
    bool preparing_ = false;
    bool finishing_ = false;
    // Set from the window being hidden until it has been restored: a session destroyed in
    // between gives the window back.
    bool windowTaken_ = false;
    // The bounds the window had to return to from the maximised state before the capture.
    std::optional<QRect> normalBounds_;
    bool quitting_ = false;
};

} // namespace zorbel
