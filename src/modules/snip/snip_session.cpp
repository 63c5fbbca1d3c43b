#include "modules/snip/snip_session.h"

#include "models/app_error.h"
#include "modules/snip/capture_service.h"
#include "modules/snip/clipboard_export.h"
#include "modules/snip/snip_files.h"
#include "platform/platform.h"
#include "services/app_settings_service.h"
#include "services/jobs.h"
#include "theme/theme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zorbel {

namespace {

// The failure's own text: "Exception: " + message for ours, the description for others.
QString failureText(const std::exception_ptr& failure) {
    return describeFailure(failure, {.prefixDescription = false});
}

// What the ordered lane hands back for a selection: the crop and its file.
struct SavedCapture {
    QImage image;
    WrittenPng file;
};

// The virtual desktop (device pixels) in the toolkit's window coordinates.
QRect windowRectFor(const VirtualScreenInfo& desktop) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const qreal ratio = primary ? primary->devicePixelRatio() : 1.0;
    return QRect(qRound(desktop.x / ratio), qRound(desktop.y / ratio),
                 qRound(desktop.width / ratio), qRound(desktop.height / ratio));
}

int roundedLimited(double value, int low, int high) {
    const double rounded = std::round(value); // halves away from zero
    if (!(rounded >= low))                    // also NaN
        return low;
    return rounded > high ? high : int(rounded);
}

} // namespace

QRect captureCropRect(const QRectF& selection, const QSizeF& overlaySize,
                      const QSize& captureSize) {
    const int w = captureSize.width();
    const int h = captureSize.height();
    const double sx = w / overlaySize.width();
    const double sy = h / overlaySize.height();
    const int x1 = roundedLimited(selection.left() * sx, 0, w - 1);
    const int y1 = roundedLimited(selection.top() * sy, 0, h - 1);
    const int x2 = roundedLimited(selection.right() * sx, 0, w);
    const int y2 = roundedLimited(selection.bottom() * sy, 0, h);
    const int cropWidth = std::clamp(x2 - x1, 1, w - x1);
    const int cropHeight = std::clamp(y2 - y1, 1, h - y1);
    return QRect(x1, y1, cropWidth, cropHeight);
}

SnipSession::SnipSession(SelectionOverlayHost& overlays, WindowManager* window, QObject* parent)
    : SnipSession(window, parent) {
    overlays_ = &overlays;
}

SnipSession::SnipSession(WindowManager* window, QObject* parent)
    : QObject(parent), window_(window) {
    connect(&edit_, &SnipEditSession::changed, this, &SnipSession::changed);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { quitting_ = true; });
}

SnipSession::~SnipSession() {
    leave();
}

void SnipSession::leave() {
    removeOverlay();
    // When the program ends the window goes away with the screen: nothing to give back, and
    // the window may already be half destroyed.
    if (windowTaken_ && !quitting_) {
        try {
            restoreWindow();
        } catch (const std::exception&) {
            // Nothing left to report to.
        }
    }
}

WindowManager& SnipSession::window() const {
    return window_ ? *window_ : Platform::windowManager();
}

void SnipSession::loadOutputFolder() {
    try {
        state.outputFolder = AppSettingsService::getSnipOutputFolder();
    } catch (const AppError&) {
        // No store: writePng falls back to the default folder.
    }
    Q_EMIT changed();
}

void SnipSession::startAreaCapture() {
    if (overlayShown_ || preparing_)
        return;
    preparing_ = true;
    VirtualScreenInfo desktop;
    try {
        desktop = getVirtualScreenInfo();
        WindowManager& window = this->window();
        state.previousBounds = window.bounds();
        state.wasMaximized = window.isMaximized();
        normalBounds_ = window.normalBounds();
        windowTaken_ = true;
        window.hide();
    } catch (...) {
        failStart(failureText(std::current_exception()));
        return;
    }
    Q_EMIT changed();
    QTimer::singleShot(theme::captureHideWaitMs, this, [this, desktop] {
        Q_EMIT captureWaitEnded();
        captureDesktop(desktop);
    });
}

void SnipSession::startCaptureFromKey() {
    if (!captureInProgress())
        startAreaCapture();
}

void SnipSession::captureDesktop(const VirtualScreenInfo& desktop) {
    try {
        // Kept in the captured pixel order (Format_RGB32): the overlay paints it without a
        // conversion, and only the crop is turned into RGBA.
        const QImage frozen =
            captureRegionScreenImage(desktop.x, desktop.y, desktop.width, desktop.height);
        if (frozen.isNull())
            throw AppError(QStringLiteral("No se pudo preparar la vista de captura."));
        state.fullCapture = frozen;
        state.status = QStringLiteral("Arrastra para seleccionar el área.");
        Q_EMIT changed();
        WindowManager& window = this->window();
        if (window.isMaximized()) {
            window.unmaximize();
            QTimer::singleShot(theme::captureSettleWaitMs, this,
                               [this, desktop] { coverDesktop(desktop); });
            return;
        }
    } catch (...) {
        failStart(failureText(std::current_exception()));
        return;
    }
    coverDesktop(desktop);
}

void SnipSession::coverDesktop(const VirtualScreenInfo& desktop) {
    try {
        WindowManager& window = this->window();
        window.setOpacity(1.0);
        window.setAlwaysOnTop(true);
        window.setTitleBarHidden();
        window.setBounds(windowRectFor(desktop));
    } catch (...) {
        failStart(failureText(std::current_exception()));
        return;
    }
    QTimer::singleShot(theme::captureSettleWaitMs, this, [this] { showCoveredWindow(); });
}

void SnipSession::showCoveredWindow() {
    try {
        WindowManager& window = this->window();
        if (!state.fullCapture)
            throw AppError(QStringLiteral("No se pudo preparar la vista de captura."));
        // Inserted while the window is still hidden, so that its first frame is the overlay
        // alone rather than the whole shell stretched over the desktop and then the overlay.
        showCaptureOverlay(*state.fullCapture);
        window.show();
        window.focus();
    } catch (...) {
        failStart(failureText(std::current_exception()));
        return;
    }
    preparing_ = false;
    Q_EMIT changed();
}

void SnipSession::showCaptureOverlay(const QImage& frozen) {
    removeOverlay();
    if (!overlays_)
        throw AppError(QStringLiteral("No se pudo preparar la vista de captura."));
    overlays_->showSelectionOverlay(frozen);
    overlayShown_ = true;
}

void SnipSession::removeOverlay() {
    if (!overlayShown_)
        return;
    overlayShown_ = false;
    if (overlays_)
        overlays_->removeSelectionOverlay();
}

void SnipSession::finishSelection(const QRectF& selection, const QSizeF& overlaySize) {
    if (finishing_)
        return;
    if (selection.width() < theme::captureMinimumSelection ||
        selection.height() < theme::captureMinimumSelection || !state.fullCapture ||
        !(overlaySize.width() > 0) || !(overlaySize.height() > 0)) {
        cancelSelection();
        return;
    }
    QString folder;
    try {
        // Resolved here, where the platform lives.
        folder = state.outputFolder.trimmed();
        if (folder.isEmpty())
            folder = AppSettingsService::defaultSnipFolder();
    } catch (...) {
        failCapture(failureText(std::current_exception()));
        return;
    }
    finishing_ = true;
    // Crop, encoding and writing run on the ordered lane, one file at a time like the editor's
    // saves; the clipboard and the window are handled back here, as they must be.
    const QImage full = *state.fullCapture;
    const QRect crop = captureCropRect(selection, overlaySize, full.size());
    JobRunner::run(
        JobPool::ordered, this,
        [full, crop, folder] {
            SavedCapture saved;
            saved.image = full.copy(crop).convertToFormat(QImage::Format_RGBA8888);
            if (saved.image.isNull())
                throw AppError(QStringLiteral("No hay memoria suficiente para la captura."));
            saved.file = writeImagePng(saved.image, folder);
            return saved;
        },
        [this](const SavedCapture& saved) {
            finishing_ = false;
            try {
                copyImageToClipboard(saved.image);
                removeOverlay();
                restoreWindow();
            } catch (...) {
                failCapture(failureText(std::current_exception()));
                return;
            }
            state.fullCapture.reset();
            state.lastSavedPath = saved.file.path;
            state.status =
                QStringLiteral("Captura guardada. Puedes marcar, escribir, resaltar o difuminar.");
            edit_.startEditing(saved.image, saved.file.bytes);
            Q_EMIT changed();
            Q_EMIT captureEnded(true);
        },
        [this](const std::exception_ptr& failure) {
            finishing_ = false;
            failCapture(failureText(failure));
        });
}

void SnipSession::failCapture(const QString& failureText) {
    removeOverlay();
    try {
        restoreWindow();
    } catch (const std::exception&) {
        // The capture's own failure is the one reported.
    }
    state.fullCapture.reset();
    state.status = QStringLiteral("Error al capturar: ") + failureText;
    Q_EMIT changed();
    Q_EMIT captureEnded(false);
}

void SnipSession::cancelSelection() {
    removeOverlay();
    try {
        restoreWindow();
    } catch (const std::exception&) {
        // The window manager's failure leaves nothing to undo here.
    }
    state.fullCapture.reset();
    state.status = QStringLiteral("Captura cancelada.");
    Q_EMIT changed();
    Q_EMIT captureEnded(false);
}

void SnipSession::restoreWindow() {
    const auto clear = [this] {
        state.previousBounds.reset();
        state.wasMaximized = false;
        normalBounds_.reset();
        windowTaken_ = false;
    };
    try {
        WindowManager& window = this->window();
        window.setOpacity(1.0);
        window.setAlwaysOnTop(false);
        window.setTitleBarHidden();
        window.show();
        if (state.wasMaximized || !state.previousBounds) {
            window.maximize();
            // The window was stretched over the desktop while not maximised: without this the
            // stretch would become the bounds it is restored to when it leaves that state.
            if (normalBounds_)
                window.setNormalBounds(*normalBounds_);
        } else {
            if (window.isMaximized())
                window.unmaximize();
            window.setBounds(*state.previousBounds);
        }
        window.focus();
    } catch (...) {
        clear();
        throw;
    }
    clear();
}

void SnipSession::failStart(const QString& failureText) {
    removeOverlay();
    try {
        restoreWindow();
    } catch (const std::exception&) {
        // The first failure is the one reported.
    }
    preparing_ = false;
    state.fullCapture.reset();
    state.status = QStringLiteral("Error al iniciar captura: ") + failureText;
    Q_EMIT changed();
    Q_EMIT captureEnded(false);
}

void SnipSession::chooseOutputFolder() {
    QString picked;
    try {
        picked =
            Platform::dialogs().pickFolder(dialogParent_, QStringLiteral("Carpeta de capturas"),
                                           state.outputFolder, QStringLiteral("Usar esta carpeta"));
        if (picked.trimmed().isEmpty())
            return;
        AppSettingsService::setSnipOutputFolder(picked);
    } catch (const AppError&) {
        return; // not reported on the screen
    }
    state.outputFolder = picked;
    state.status = QStringLiteral("Carpeta de capturas actualizada.");
    Q_EMIT changed();
}

void SnipSession::openFolder() {
    if (!lastOutputPath())
        return;
    try {
        Platform::fileManager().showItem(*lastOutputPath());
    } catch (const AppError&) {
        // Not reported.
    }
}

void SnipSession::openCapture() {
    if (!lastOutputPath())
        return;
    try {
        Platform::fileManager().openFile(*lastOutputPath());
    } catch (const AppError&) {
        // Not reported.
    }
}

} // namespace zorbel
