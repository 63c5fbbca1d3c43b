#include "modules/snip/snip_screen.h"

#include "components/buttons.h"
#include "components/elided_label.h"
#include "components/flow_layout.h"
#include "components/labels.h"
#include "components/overlay_layer.h"
#include "components/status_line.h"
#include "components/tool_page.h"
#include "imaging/codec.h"
#include "models/app_error.h"
#include "modules/snip/capture_service.h"
#include "modules/snip/clipboard_export.h"
#include "modules/snip/snip_editor_view.h"
#include "modules/snip/snip_files.h"
#include "platform/platform.h"
#include "services/app_settings_service.h"
#include "services/jobs.h"
#include "theme/theme.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace zorbel {

namespace {

// The failure's own text: "Exception: " + message for ours, the description for others.
QString failureText(const std::exception_ptr& failure) {
    return describeFailure(failure, {.prefixDescription = false});
}

// What the ordered lane hands back for a selection: the crop, its PNG form and where it went.
struct SavedCapture {
    QImage image;
    QByteArray png;
    QString path;
};

// The virtual desktop (device pixels) in the toolkit's window coordinates.
QRect windowRectFor(const VirtualScreenInfo& desktop) {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const qreal ratio = primary ? primary->devicePixelRatio() : 1.0;
    return QRect(qRound(desktop.x / ratio), qRound(desktop.y / ratio),
                 qRound(desktop.width / ratio), qRound(desktop.height / ratio));
}

QPixmap roundedPicture(const QString& path, int size, int radius) {
    const QPixmap source =
        QPixmap(path).scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap result(size, size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    painter.setClipPath(clip);
    painter.drawPixmap(0, 0, source);
    return result;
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

SnipScreen::SnipScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("snipScreen"));
    // 1. Header.
    QVBoxLayout* layout =
        makeToolPage(this,
                     roundedPicture(QStringLiteral(":/assets/images/snip.png"),
                                    theme::headerIconSize, theme::snipHeaderRadius),
                     QStringLiteral("Zorbel Snip"),
                     QStringLiteral("Capturas, anotaciones y difuminado de datos sensibles"));

    // 2 and 3. The editor's tool bar and preview.
    editor_ = new SnipEditor(state, this);
    layout->addWidget(editor_->toolBar());
    layout->addWidget(editor_->preview(), 1);
    connect(editor_, &SnipEditor::stateChanged, this, &SnipScreen::refresh);

    // 4. Action row.
    auto* actions = new FlowLayout(nullptr, 10, 10);
    newCaptureButton_ =
        makeFilledButton(QStringLiteral("Nueva captura"), QStringLiteral("crop_free"), this);
    folderButton_ = makeOutlinedButton(QStringLiteral("Configurar carpeta"),
                                       QStringLiteral("folder_copy"), this);
    copyButton_ =
        makeOutlinedButton(QStringLiteral("Copiar imagen"), QStringLiteral("content_copy"), this);
    saveButton_ =
        makeOutlinedButton(QStringLiteral("Guardar editada"), QStringLiteral("save"), this);
    openCaptureButton_ =
        makeOutlinedButton(QStringLiteral("Abrir captura"), QStringLiteral("image"), this);
    openFolderButton_ =
        makeOutlinedButton(QStringLiteral("Abrir carpeta"), QStringLiteral("folder_open"), this);
    connect(newCaptureButton_, &QPushButton::clicked, this, &SnipScreen::startAreaCapture);
    connect(folderButton_, &QPushButton::clicked, this, &SnipScreen::chooseOutputFolder);
    connect(copyButton_, &QPushButton::clicked, editor_, &SnipEditor::copyImageAgain);
    connect(saveButton_, &QPushButton::clicked, editor_, &SnipEditor::saveEditedImage);
    connect(openCaptureButton_, &QPushButton::clicked, this, &SnipScreen::openCapture);
    connect(openFolderButton_, &QPushButton::clicked, this, &SnipScreen::openFolder);
    for (QPushButton* button : {newCaptureButton_, folderButton_, copyButton_, saveButton_,
                                openCaptureButton_, openFolderButton_})
        actions->addWidget(button);
    layout->addLayout(actions);

    // 5 and 6. Status (its captures open from the action row) and folder.
    statusLine_ = new StatusLine({}, this);
    layout->addWidget(statusLine_);
    folderLine_ = new ElidedLabel({}, 1, theme::snipFolderText, 12, QFont::Normal, this);
    layout->addWidget(folderLine_);

    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { quitting_ = true; });
    loadOutputFolder();
    refresh();
}

ElidedLabel* SnipScreen::statusLabel() const {
    return statusLine_->label();
}

SnipScreen::~SnipScreen() {
    removeOverlay();
    // When the program ends the window goes away with this screen: nothing to give back, and
    // the window may already be half destroyed.
    if (windowTaken_ && !quitting_) {
        try {
            restoreWindow();
        } catch (const std::exception&) {
            // Nothing left to report to.
        }
    }
}

void SnipScreen::loadOutputFolder() {
    try {
        state.outputFolder = AppSettingsService::getSnipOutputFolder();
    } catch (const AppError&) {
        // No store: writePng falls back to the default folder.
    }
    refresh();
}

DesktopCaptureOverlay* SnipScreen::overlay() const {
    return qobject_cast<DesktopCaptureOverlay*>(state.overlayEntry.data());
}

void SnipScreen::startAreaCapture() {
    if (state.overlayEntry || preparing_)
        return;
    preparing_ = true;
    VirtualScreenInfo desktop;
    try {
        desktop = getVirtualScreenInfo();
        WindowManager& window = Platform::windowManager();
        state.previousBounds = window.bounds();
        state.wasMaximized = window.isMaximized();
        windowTaken_ = true;
        window.hide();
    } catch (...) {
        failStart(failureText(std::current_exception()));
        return;
    }
    refresh();
    QTimer::singleShot(theme::captureHideWaitMs, this, [this, desktop] {
        Q_EMIT captureWaitEnded();
        captureDesktop(desktop);
    });
}

void SnipScreen::captureDesktop(const VirtualScreenInfo& desktop) {
    try {
        // Kept in the captured pixel order (Format_RGB32): the overlay paints it without a
        // conversion, and only the crop is turned into RGBA.
        const QImage frozen =
            captureRegionScreenImage(desktop.x, desktop.y, desktop.width, desktop.height);
        if (frozen.isNull())
            throw AppError(QStringLiteral("No se pudo preparar la vista de captura."));
        state.fullCapture = frozen;
        state.status = QStringLiteral("Arrastra para seleccionar el área.");
        refresh();
        WindowManager& window = Platform::windowManager();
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

void SnipScreen::coverDesktop(const VirtualScreenInfo& desktop) {
    try {
        WindowManager& window = Platform::windowManager();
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

void SnipScreen::showCoveredWindow() {
    try {
        WindowManager& window = Platform::windowManager();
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
    refresh();
}

void SnipScreen::showCaptureOverlay(const QImage& frozen) {
    removeOverlay();
    QPointer<SnipScreen> self(this);
    auto* overlay = new DesktopCaptureOverlay(
        frozen,
        [self] {
            if (self)
                self->cancelSelection();
        },
        [self](const QRectF& selection, const QSizeF& size) {
            if (self)
                self->finishSelection(selection, size);
        });
    connect(overlay, &DesktopCaptureOverlay::framePainted, this, [this, overlay, frozen] {
        if (overlay == state.overlayEntry && !overlayPaintReported_) {
            overlayPaintReported_ = true;
            // The pre-composed layers only speed up the repaints of a drag. Composing them
            // uses every core, so it starts once the first frame is up: started earlier it
            // competes with the window system for the frame the user is waiting for.
            overlay->setPictures(QtConcurrent::run(prepareOverlayPictures, frozen));
            Q_EMIT overlayPainted();
        }
    });
    overlayPaintReported_ = false;
    state.overlayEntry = overlay;
    if (OverlayLayer* layer = OverlayLayer::of(this)) {
        layer->insert(overlay);
    } else {
        // Not inside the main window (a screen on its own): cover its window instead.
        overlay->setParent(window());
        overlay->setGeometry(window()->rect());
        overlay->show();
        overlay->raise();
    }
}

void SnipScreen::removeOverlay() {
    if (!state.overlayEntry)
        return;
    QWidget* entry = state.overlayEntry;
    state.overlayEntry = nullptr;
    if (OverlayLayer* layer = OverlayLayer::of(entry->parentWidget()))
        layer->remove(entry);
    entry->hide();
    // The overlay may be inside its own event handler (the drag's end, Escape).
    entry->deleteLater();
}

void SnipScreen::finishSelection(const QRectF& selection, const QSizeF& overlaySize) {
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
            saved.png = imaging::encodePng(saved.image);
            saved.path = writePng(saved.png, folder);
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
            state.lastSavedPath = saved.path;
            state.previewBytes = saved.png;
            state.editImage = saved.image;
            state.undoStack.clear();
            state.nextNumber = 1;
            state.status =
                QStringLiteral("Captura guardada. Puedes marcar, escribir, resaltar o difuminar.");
            editor_->captureReplaced();
            refresh();
        },
        [this](const std::exception_ptr& failure) {
            finishing_ = false;
            failCapture(failureText(failure));
        });
}

void SnipScreen::failCapture(const QString& failureText) {
    removeOverlay();
    try {
        restoreWindow();
    } catch (const std::exception&) {
        // The capture's own failure is the one reported.
    }
    state.fullCapture.reset();
    state.status = QStringLiteral("Error al capturar: ") + failureText;
    refresh();
}

void SnipScreen::cancelSelection() {
    removeOverlay();
    try {
        restoreWindow();
    } catch (const std::exception&) {
        // The window manager's failure leaves nothing to undo here.
    }
    state.fullCapture.reset();
    state.status = QStringLiteral("Captura cancelada.");
    refresh();
}

void SnipScreen::restoreWindow() {
    const auto clear = [this] {
        state.previousBounds.reset();
        state.wasMaximized = false;
        windowTaken_ = false;
    };
    try {
        WindowManager& window = Platform::windowManager();
        window.setOpacity(1.0);
        window.setAlwaysOnTop(false);
        window.setTitleBarHidden();
        window.show();
        if (state.wasMaximized || !state.previousBounds) {
            window.maximize();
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

void SnipScreen::failStart(const QString& failureText) {
    removeOverlay();
    try {
        restoreWindow();
    } catch (const std::exception&) {
        // The first failure is the one reported.
    }
    preparing_ = false;
    state.fullCapture.reset();
    state.status = QStringLiteral("Error al iniciar captura: ") + failureText;
    refresh();
}

void SnipScreen::chooseOutputFolder() {
    QString picked;
    try {
        picked =
            Platform::dialogs().pickFolder(this, QStringLiteral("Carpeta de capturas"),
                                           state.outputFolder, QStringLiteral("Usar esta carpeta"));
        if (picked.trimmed().isEmpty())
            return;
        AppSettingsService::setSnipOutputFolder(picked);
    } catch (const AppError&) {
        return; // not reported on the screen
    }
    state.outputFolder = picked;
    state.status = QStringLiteral("Carpeta de capturas actualizada.");
    refresh();
}

void SnipScreen::openFolder() {
    if (!state.lastSavedPath)
        return;
    try {
        Platform::fileManager().showItem(*state.lastSavedPath);
    } catch (const AppError&) {
        // Not reported.
    }
}

void SnipScreen::openCapture() {
    if (!state.lastSavedPath)
        return;
    try {
        Platform::fileManager().openFile(*state.lastSavedPath);
    } catch (const AppError&) {
        // Not reported.
    }
}

void SnipScreen::refresh() {
    const bool hasImage = state.editImage.has_value();
    const bool hasFile = state.lastSavedPath.has_value();
    copyButton_->setEnabled(hasImage);
    saveButton_->setEnabled(hasImage);
    openCaptureButton_->setEnabled(hasFile);
    openFolderButton_->setEnabled(hasFile);
    statusLine_->setText(state.status);
    folderLine_->setText(QStringLiteral("Carpeta: ") + state.outputFolder);
    folderLine_->setVisible(!state.outputFolder.isEmpty());
}

} // namespace zorbel
