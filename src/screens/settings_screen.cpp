#include "screens/settings_screen.h"

#include "components/buttons.h"
#include "components/titled_page.h"
#include "models/app_error.h"
#include "platform/platform.h"
#include "services/app_settings_service.h"
#include "services/zorbel_api_service.h"

#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace zorbel {

namespace {

struct FolderCardInfo {
    const char* icon;
    const char* title;
    const char* description;
    QString SettingsScreen::*field;
    void (*save)(const QString&);
};

const FolderCardInfo folderCardInfos[] = {
    {"crop_free", "Capturas", "Carpeta donde Zorbel Snip guarda capturas y ediciones.",
     &SettingsScreen::snipFolder, &AppSettingsService::setSnipOutputFolder},
    {"picture_as_pdf", "PDF", "Carpeta predeterminada para documentos creados, unidos o extraídos.",
     &SettingsScreen::pdfFolder, &AppSettingsService::setPdfOutputFolder},
    {"compress", "Compress", "Carpeta de salida para imágenes comprimidas.",
     &SettingsScreen::compressFolder, &AppSettingsService::setCompressOutputFolder},
    {"qr_code_2", "QR", "Carpeta donde se exportan los códigos QR.", &SettingsScreen::qrFolder,
     &AppSettingsService::setQrOutputFolder},
};

const QString unavailableText =
    QStringLiteral("Las combinaciones globales no están disponibles en esta sesión: solo "
                   "funcionan en X11 y en Windows. Usa el botón «Nueva captura» de Snip.");

QString activeText(const QString& combination) {
    return QStringLiteral("Activa: pulsa %1 en cualquier programa para una nueva captura.")
        .arg(combination);
}

// What still holds after a refused change.
QString stillActiveText(const std::optional<QKeyCombination>& active) {
    return active ? QStringLiteral(" Sigue activa %1.").arg(hotkeyText(*active))
                  : QStringLiteral(" No hay ninguna combinación activa.");
}

bool isWebLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsScreen"));
    QVBoxLayout* layout =
        makeTitledPage(this, QStringLiteral("Ajustes"),
                       QStringLiteral("Define carpetas predeterminadas, revisa "
                                      "actualizaciones y administra opciones del producto."));
    layout->addSpacing(8);
    QVBoxLayout* cards = addCardList(layout, this);
    QWidget* list = cards->parentWidget();

    QPointer<SettingsScreen> self(this);
    for (const FolderCardInfo& info : folderCardInfos) {
        const auto field = info.field;
        const auto save = info.save;
        auto* card = new FolderSettingCard(
            QString::fromLatin1(info.icon), QString::fromUtf8(info.title),
            QString::fromUtf8(info.description), QString(),
            [self, field, save] {
                if (self)
                    self->changeFolder((*self).*field, save);
            },
            list);
        folderCards_.append(card);
        cards->addWidget(card);
    }
    updatesCard_ = new UpdatesSettingCard(
        installedVersion,
        [self] {
            if (self)
                self->checkForUpdates();
        },
        [self] {
            if (self)
                self->downloadUpdate();
        },
        list);
    cards->addWidget(updatesCard_);

    hotkeyCard_ = new HotkeySettingCard(
        [self](const QKeyCombination& combination) {
            if (self)
                self->changeCaptureHotkey(combination);
        },
        [self] {
            if (self)
                self->resetCaptureHotkey();
        },
        list);
    cards->addWidget(hotkeyCard_);

    resetButton_ = makeOutlinedButton(QStringLiteral("Restablecer carpetas predeterminadas"),
                                      QStringLiteral("restore_rounded"), list);
    connect(resetButton_, &QPushButton::clicked, this, &SettingsScreen::resetDefaults);
    cards->addWidget(resetButton_, 0, Qt::AlignLeft);
    cards->addStretch(1);

    refresh();
    loadFolders();
    loadCaptureHotkey();
}

void SettingsScreen::loadFolders() {
    // All four or none: a store that fails part-way leaves every card as it was.
    QString snip, pdf, compress, qr;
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
    refresh();
}

void SettingsScreen::changeFolder(const QString& shownFolder, const FolderSaver& save) {
    QPointer<SettingsScreen> self(this);
    QString picked;
    try {
        picked = Platform::dialogs().pickFolder(this, QStringLiteral("Seleccionar carpeta"),
                                                shownFolder, QStringLiteral("Usar esta carpeta"));
    } catch (const AppError&) {
        return; // no dialog available: nothing was chosen
    }
    if (!self || picked.trimmed().isEmpty())
        return;
    try {
        save(picked);
    } catch (const AppError&) {
        // Refused by the store: what it holds is unchanged, and the reload below shows it.
    }
    loadFolders();
}

void SettingsScreen::resetDefaults() {
    try {
        AppSettingsService::setSnipOutputFolder(AppSettingsService::defaultSnipFolder());
        AppSettingsService::setPdfOutputFolder(AppSettingsService::defaultPdfFolder());
        AppSettingsService::setCompressOutputFolder(AppSettingsService::defaultCompressFolder());
        AppSettingsService::setQrOutputFolder(AppSettingsService::defaultQrFolder());
    } catch (const AppError&) {
        // The first refused write ends the reset; the reload shows what the store now holds,
        // so a reset cut short is never shown as complete.
    }
    loadFolders();
}

void SettingsScreen::loadCaptureHotkey() {
    try {
        captureHotkey = AppSettingsService::getCaptureHotkey();
    } catch (const AppError&) {
        captureHotkey = AppSettingsService::defaultCaptureHotkey();
    }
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
    refresh();
}

void SettingsScreen::changeCaptureHotkey(const QKeyCombination& combination) {
    if (!hotkeyEditable)
        return;
    GlobalHotkey& hotkey = Platform::globalHotkey();
    const QString wanted = hotkeyText(combination);
    switch (hotkey.setCombination(combination)) {
    case HotkeyResult::registered:
        captureHotkey = wanted;
        hotkeyStatus = activeText(wanted);
        try {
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
    if (const auto active = hotkey.combination())
        captureHotkey = hotkeyText(*active);
    refresh();
}

void SettingsScreen::resetCaptureHotkey() {
    if (const auto combination = hotkeyFromText(AppSettingsService::defaultCaptureHotkey()))
        changeCaptureHotkey(*combination);
}

void SettingsScreen::checkForUpdates() {
    if (checkingUpdates)
        return;
    checkingUpdates = true;
    updateStatus = QStringLiteral("Consultando ") + ZorbelApiService::hostDisplayName() +
                   QStringLiteral("...");
    serverVersion = QStringLiteral("Consultando...");
    downloadUrl.clear();
    refresh();

    QPointer<SettingsScreen> self(this);
    auto onSuccess = [self](const ZorbelVersionInfo& info) {
        if (!self)
            return;
        QString message;
        if (info.build <= installedBuild)
            message = QStringLiteral("Tu versión está actualizada");
        else if (info.mandatory)
            message = QStringLiteral("Actualización obligatoria disponible (") + info.version +
                      QStringLiteral(")");
        else
            message =
                QStringLiteral("Nueva versión disponible (") + info.version + QStringLiteral(")");
        self->serverVersion = info.version.isEmpty()
                                  ? QStringLiteral("Sin versión recibida")
                                  : info.version + QStringLiteral(" (build %1)").arg(info.build);
        self->updateStatus = message;
        self->downloadUrl = info.downloadUrl;
        self->checkingUpdates = false;
        self->refresh();
    };
    auto onFailure = [self](const QString& errorText) {
        if (!self)
            return;
        self->serverVersion = QStringLiteral("No disponible");
        self->updateStatus = QStringLiteral("No se pudo consultar: ") + errorText;
        self->downloadUrl.clear();
        self->checkingUpdates = false;
        self->refresh();
    };
    try {
        ZorbelApiService::fetchLatestVersion(this, onSuccess, onFailure);
    } catch (const AppError& error) {
        onFailure(error.text());
    }
}

void SettingsScreen::downloadUpdate() {
    const QString link = downloadUrl.trimmed();
    if (link.isEmpty())
        return;
    const QUrl url(link);
    if (!url.isValid()) {
        updateStatus = QStringLiteral("La URL de descarga recibida no es válida.");
        refresh();
        return;
    }
    // Only web links go to the browser; any other scheme counts as a link it could not open.
    bool opened = false;
    if (isWebLink(url)) {
        try {
            opened = Platform::urlLauncher().openUrl(url);
        } catch (const AppError&) {
            opened = false;
        }
    }
    if (!opened) {
        updateStatus = QStringLiteral("No se pudo abrir el enlace de descarga.");
        refresh();
    }
}

void SettingsScreen::refresh() {
    const QString folders[] = {snipFolder, pdfFolder, compressFolder, qrFolder};
    for (int i = 0; i < folderCards_.size(); ++i)
        folderCards_[i]->setFolder(folders[i]);
    updatesCard_->setState(serverVersion, updateStatus, checkingUpdates, downloadUrl);
    hotkeyCard_->setState(captureHotkey, hotkeyStatus, hotkeyEditable);
}

} // namespace zorbel
