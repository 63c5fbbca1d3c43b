#pragma once

#include <QKeyCombination>
#include <QObject>

#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace zorbel {

// The tools whose output folder the Ajustes screen shows, in the order of its cards.
enum class SettingsFolder { snip, pdf, compress, qr };

// The state and the user actions of the Ajustes screen, without widgets: the four output
// folders with a folder dialog to change one and a reset to the defaults, the capture key, and
// the check for a newer version. Each user action is one public operation; each change ends
// with `changed()`.
//
// The settings store answers at once, so folder reads and writes complete inside the operation
// that makes them. A store that refuses a write or a read is caught here: the operation stops
// and the folders keep what they held. The version check answers later, on this object's
// thread, and only while the session lives.
class SettingsSession : public QObject {
    Q_OBJECT
public:
    static inline const QString installedVersion = QStringLiteral(ZORBEL_VERSION);
    static constexpr qint64 installedBuild = 6;

    // Reads the folders and the capture key.
    explicit SettingsSession(QObject* parent = nullptr);

    // The window the folder dialog opens over (none, or gone: a top-level dialog).
    void setDialogParent(QPointer<QWidget> window) { dialogParent_ = std::move(window); }

    // Folders as last read from the store; empty until the store has answered.
    QString snipFolder;
    QString pdfFolder;
    QString compressFolder;
    QString qrFolder;
    const QString& folder(SettingsFolder which) const;

    bool checkingUpdates = false;
    QString updateStatus = QStringLiteral("No comprobado");
    QString serverVersion = QStringLiteral("Sin consultar");
    QString downloadUrl; // of the last successful check
    // True when the status announces a newer version and a link came with it.
    bool offersDownload() const;

    // The capture combination as stored, what the Ajustes row says about it, and whether this
    // session can change it at all.
    QString captureHotkey;
    QString hotkeyStatus;
    bool hotkeyEditable = false;

    // Reads the four folders from the settings store, all four or none.
    void loadFolders();
    // "Cambiar": the folder dialog, starting in the folder shown, then the store. Cancelling,
    // or a blank pick, changes nothing.
    void changeFolder(SettingsFolder which);
    // "Restablecer carpetas predeterminadas": once `confirmReset` (when set) agrees, the four
    // defaults, Snip, PDF, Compress and QR in that order; a refused write ends the reset.
    void resetDefaults();
    // Asked before a reset replaces the four folders; false leaves them as they are.
    std::function<bool()> confirmReset;
    // Reads the capture combination and says whether it is in effect.
    void loadCaptureHotkey();
    // Registers `combination` as the capture key and stores it; a refused one is reported and
    // the one in effect before stays in effect (and stored).
    void changeCaptureHotkey(const QKeyCombination& combination);
    // Back to Ctrl+Shift+X.
    void resetCaptureHotkey();
    // "Buscar": asks the web service for the latest version; refused while a check runs.
    void checkForUpdates();
    // "Descargar actualización": opens the link of the last check in the browser (http and
    // https only).
    void downloadUpdate();

Q_SIGNALS:
    void changed();

private:
    QPointer<QWidget> dialogParent_;
};

} // namespace zorbel
