/*
 * Keeps the Ajustes screen's state in plain public fields and changes it through the settings
 * store, the platform's global hotkey and the web service. Folder operations go through a table of
 * member pointers, default getters and store setters indexed by SettingsFolder, and every folder
 * write is followed by a full reload, so the fields show what the store holds rather than what was
 * asked for. The capture key is first registered with the platform and only then stored. The
 * version check is asynchronous: it is guarded by checkingUpdates and by a QPointer, so an answer
 * arriving after the session is destroyed is ignored.
 */
#include "services/settings_session.h"

#include "models/app_error.h"
#include "platform/platform.h"
#include "services/app_settings_service.h"
#include "services/zorbel_api_service.h"

#include <QUrl>

namespace zorbel {

namespace {

// Each folder's field, default and store write, in SettingsFolder order.
struct FolderEntry {
    // Member pointer into SettingsSession, read and written through this->*field.
    QString SettingsSession::*field;
    QString (*defaultFolder)();
    void (*save)(const QString&);
};

// Entries must stay in SettingsFolder's enumerator order, because folder() and changeFolder()
// index this array with int(which); SettingsFolder::compress is 2, so it selects the third entry.
const FolderEntry folderEntries[] = {
    {&SettingsSession::snipFolder, &AppSettingsService::defaultSnipFolder,
     &AppSettingsService::setSnipOutputFolder},
    {&SettingsSession::pdfFolder, &AppSettingsService::defaultPdfFolder,
     &AppSettingsService::setPdfOutputFolder},
    {&SettingsSession::compressFolder, &AppSettingsService::defaultCompressFolder,
     &AppSettingsService::setCompressOutputFolder},
    {&SettingsSession::qrFolder, &AppSettingsService::defaultQrFolder,
     &AppSettingsService::setQrOutputFolder},
};

// Shown both when the session starts without a usable hotkey and when setCombination answers
// unavailable.
const QString unavailableText =
    QStringLiteral("Las combinaciones globales no están disponibles en esta sesión: solo "
                   "funcionan en X11 y en Windows. Usa el botón «Nueva captura» de Snip.");

QString activeText(const QString& combination) {
    return QStringLiteral("Activa: pulsa %1 en cualquier programa para una nueva captura.")
        .arg(combination);
}

// What still holds after a refused change.
QString stillActiveText(const std::optional<QKeyCombination>& active) {
    // Appended after a refused change, so the status names what is still registered, taken from
    // the hotkey itself rather than from captureHotkey.
    return active ? QStringLiteral(" Sigue activa %1.").arg(hotkeyText(*active))
                  : QStringLiteral(" No hay ninguna combinación activa.");
}

// The scheme is lowercased before comparing, so an upper-case HTTPS scheme also counts as a web
// link.
bool isWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

SettingsSession::SettingsSession(QObject* parent) : QObject(parent) {
    loadFolders();
    loadCaptureHotkey();
}

// Requires `which` to be one of the four enumerators; the array has no bounds check.
const QString& SettingsSession::folder(SettingsFolder which) const {
    return this->*folderEntries[int(which)].field;
}

// Depends on the exact status phrases that checkForUpdates writes on success, so rewording those
// messages silently turns the download offer off.
bool SettingsSession::offersDownload() const {
    return !downloadUrl.isEmpty() &&
           (updateStatus.contains(QStringLiteral("Nueva versión disponible")) ||
            updateStatus.contains(QStringLiteral("Actualización obligatoria")));
}

void SettingsSession::loadFolders() {
    QString snip, pdf, compress, qr;
    // Reads into locals first, so a throw on any of the four reads leaves every field as it was
    // and emits nothing.
    try {
        snip = AppSettingsService::getSnipOutputFolder();
        pdf = AppSettingsService::getPdfOutputFolder();
        compress = AppSettingsService::getCompressOutputFolder();
        qr = AppSettingsService::getQrOutputFolder();
    } catch (const AppError&) {
        return;
    }
    snipFolder = snip;
    pdfFolder = pdf;
    compressFolder = compress;
    qrFolder = qr;
    Q_EMIT changed();
}

void SettingsSession::changeFolder(SettingsFolder which) {
    QString picked;
    try {
        picked =
            Platform::dialogs().pickFolder(dialogParent_, QStringLiteral("Seleccionar carpeta"),
                                           folder(which), QStringLiteral("Usar esta carpeta"));
    } catch (const AppError&) {
        return; // no dialog available: nothing was chosen
    }
    // A whitespace-only pick is treated like no pick; a non-blank pick is saved untrimmed.
    if (picked.trimmed().isEmpty())
        return;
    try {
        folderEntries[int(which)].save(picked);
    } catch (const AppError&) {
        // Refused by the store: what it holds is unchanged, and the reload below shows it.
    }
    loadFolders();
}

void SettingsSession::resetDefaults() {
    // With confirmReset unset, the reset goes ahead without asking.
    if (confirmReset && !confirmReset())
        return;
    try {
        // Writes in table order, so a refusal at PDF leaves Snip already reset, and Compress and
        // QR untouched.
        for (const FolderEntry& entry : folderEntries)
            entry.save(entry.defaultFolder());
    } catch (const AppError&) {
        // The reload shows what the store now holds, so a reset cut short is never shown as
        // complete.
    }
    loadFolders();
}

void SettingsSession::loadCaptureHotkey() {
    try {
        captureHotkey = AppSettingsService::getCaptureHotkey();
    } catch (const AppError&) {
        // A store that cannot be read falls back to the default text rather than leaving the field
        // empty.
        captureHotkey = AppSettingsService::defaultCaptureHotkey();
    }
    // Decided only here; changeCaptureHotkey refuses all changes while this is false.
    hotkeyEditable = Platform::hasGlobalHotkey() && Platform::globalHotkey().available();
    if (!hotkeyEditable) {
        hotkeyStatus = unavailableText;
    } else if (const auto active = Platform::globalHotkey().combination()) {
        captureHotkey = hotkeyText(*active);
        hotkeyStatus = activeText(captureHotkey);
    } else {
        // Stored and usable, yet not registered: another program held it at start.
        hotkeyStatus = QStringLiteral("La combinación %1 ya la usa otro programa. Elige otra.")
                           .arg(captureHotkey);
    }
    Q_EMIT changed();
}

void SettingsSession::changeCaptureHotkey(const QKeyCombination& combination) {
    if (!hotkeyEditable)
        return;
    GlobalHotkey& hotkey = Platform::globalHotkey();
    const QString wanted = hotkeyText(combination);
    switch (hotkey.setCombination(combination)) {
    case HotkeyResult::registered:
        captureHotkey = wanted;
        hotkeyStatus = activeText(wanted);
        try {
            // Stored only after registration succeeded, so this path never saves a combination
            // that is not registered.
            AppSettingsService::setCaptureHotkey(wanted);
        } catch (const AppError&) {
            hotkeyStatus += QStringLiteral(" No se pudo guardar: al volver a abrir Zorbel Tools "
                                           "se usará la anterior.");
        }
        break;
    case HotkeyResult::taken:
        hotkeyStatus = QStringLiteral("La combinación %1 ya la usa otro programa.").arg(wanted) +
                       stillActiveText(hotkey.combination());
        break;
    case HotkeyResult::needsModifier:
        hotkeyStatus = QStringLiteral("La combinación %1 no lleva Ctrl, Alt ni Meta.").arg(wanted) +
                       stillActiveText(hotkey.combination());
        break;
    case HotkeyResult::unsupportedKey:
        hotkeyStatus = QStringLiteral("La combinación %1 no se puede usar: elige una letra, un "
                                      "número o una tecla de F1 a F24.")
                           .arg(wanted) +
                       stillActiveText(hotkey.combination());
        break;
    case HotkeyResult::unavailable:
        hotkeyStatus = unavailableText;
        break;
    }
    // After every outcome, the field is resynced to the registered combination; a taken request
    // leaves it showing the previous key. If nothing is registered, the field keeps its earlier
    // text.
    if (const auto active = hotkey.combination())
        captureHotkey = hotkeyText(*active);
    Q_EMIT changed();
}

void SettingsSession::resetCaptureHotkey() {
    // If the default text does not parse into a combination, nothing changes and changed() is not
    // emitted.
    if (const auto combination = hotkeyFromText(AppSettingsService::defaultCaptureHotkey()))
        changeCaptureHotkey(*combination);
}

void SettingsSession::checkForUpdates() {
    // Cleared only by the two callbacks, including the direct onFailure call when the request
    // throws.
    if (checkingUpdates)
        return;
    checkingUpdates = true;
    updateStatus = QStringLiteral("Consultando ") + ZorbelApiService::hostDisplayName() +
                   QStringLiteral("...");
    serverVersion = QStringLiteral("Consultando...");
    // Cleared so that offersDownload() is false while the check runs.
    downloadUrl.clear();
    Q_EMIT changed();

    // The callbacks capture only this guard, never `this`, so they do nothing once the session is
    // gone.
    QPointer<SettingsSession> self(this);
    auto onSuccess = [self](const ZorbelVersionInfo& info) {
        if (!self)
            return;
        QString message;
        // A build equal to installedBuild counts as up to date even when marked mandatory: with
        // build 6 the result is up to date, while build 7 with mandatory set gives the obligatory
        // message.
        if (info.build <= installedBuild)
            message = QStringLiteral("Tu versión está actualizada");
        else if (info.mandatory)
            message = QStringLiteral("Actualización obligatoria disponible (") + info.version +
                      QStringLiteral(")");
        else
            message =
                QStringLiteral("Nueva versión disponible (") + info.version + QStringLiteral(")");
        // For version "2.1" and build 7 this shows "2.1 (build 7)"; an empty version hides the
        // build number.
        self->serverVersion = info.version.isEmpty()
                                  ? QStringLiteral("Sin versión recibida")
                                  : info.version + QStringLiteral(" (build %1)").arg(info.build);
        self->updateStatus = message;
        // Kept even when up to date; offersDownload() still stays false because the status text
        // does not announce a new version.
        self->downloadUrl = info.downloadUrl;
        self->checkingUpdates = false;
        Q_EMIT self->changed();
    };
    auto onFailure = [self](const QString& errorText) {
        if (!self)
            return;
        self->serverVersion = QStringLiteral("No disponible");
        self->updateStatus = QStringLiteral("No se pudo consultar: ") + errorText;
        self->downloadUrl.clear();
        self->checkingUpdates = false;
        Q_EMIT self->changed();
    };
    try {
        ZorbelApiService::fetchLatestVersion(this, onSuccess, onFailure);
    } catch (const AppError& error) {
        // A synchronous throw takes the same path as an asynchronous failure.
        onFailure(error.text());
    }
}

void SettingsSession::downloadUpdate() {
    const QString link = downloadUrl.trimmed();
    if (link.isEmpty())
        return;
    const QUrl url(link);
    // An invalid link is reported and never handed to the launcher.
    if (!url.isValid()) {
        updateStatus = QStringLiteral("La URL de descarga recibida no es válida.");
        Q_EMIT changed();
        return;
    }
    // Only web links go to the browser; any other scheme counts as a link it could not open.
    bool opened = false;
    if (isWebLink(url)) {
        try {
            // A launcher that throws counts the same as one that reports failure.
            opened = Platform::urlLauncher().openUrl(url);
        } catch (const AppError&) {
            opened = false;
        }
    }
    // A successful open leaves the status as it was and emits nothing.
    if (!opened) {
        updateStatus = QStringLiteral("No se pudo abrir el enlace de descarga.");
        Q_EMIT changed();
    }
}

} // namespace zorbel
