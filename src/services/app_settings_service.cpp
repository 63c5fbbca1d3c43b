#include "services/app_settings_service.h"

#include "platform/files.h"
#include "platform/platform.h"

namespace zorbel {

QString AppSettingsService::userProfile() {
    return Platform::userFolders().profileDirectory();
}

QString AppSettingsService::defaultFolder(std::initializer_list<const char*> parts) {
    QString path = userProfile();
    for (const char* part : parts)
        path += pathSeparator() + QString::fromLatin1(part);
    return path;
}

QString AppSettingsService::getFolder(const QString& key, const QString& defaultPath) {
    const std::optional<QString> stored = Platform::preferences().readString(key);
    if (stored && !stored->trimmed().isEmpty())
        return *stored;
    return defaultPath;
}

void AppSettingsService::setFolder(const QString& key, const QString& path) {
    Platform::preferences().writeString(key, path);
}

QString AppSettingsService::defaultSnipFolder() {
    return defaultFolder({"Pictures", "ZorbelTools", "Snip"});
}
QString AppSettingsService::defaultPdfFolder() {
    return defaultFolder({"Documents", "ZorbelTools", "PDF"});
}
QString AppSettingsService::defaultCompressFolder() {
    return defaultFolder({"Pictures", "ZorbelTools", "Compress"});
}
QString AppSettingsService::defaultQrFolder() {
    return defaultFolder({"Pictures", "ZorbelTools", "QR"});
}

QString AppSettingsService::getSnipOutputFolder() {
    return getFolder(snipKey, defaultSnipFolder());
}
QString AppSettingsService::getPdfOutputFolder() {
    return getFolder(pdfKey, defaultPdfFolder());
}
QString AppSettingsService::getCompressOutputFolder() {
    return getFolder(compressKey, defaultCompressFolder());
}
QString AppSettingsService::getQrOutputFolder() {
    return getFolder(qrKey, defaultQrFolder());
}

void AppSettingsService::setSnipOutputFolder(const QString& folder) {
    setFolder(snipKey, folder);
}
void AppSettingsService::setPdfOutputFolder(const QString& folder) {
    setFolder(pdfKey, folder);
}
void AppSettingsService::setCompressOutputFolder(const QString& folder) {
    setFolder(compressKey, folder);
}
bool AppSettingsService::getCompressKeepOriginalIfLarger() {
    const std::optional<QString> stored =
        Platform::preferences().readString(compressKeepOriginalKey);
    return stored && stored->trimmed() == QLatin1String("true");
}
void AppSettingsService::setCompressKeepOriginalIfLarger(bool on) {
    Platform::preferences().writeString(compressKeepOriginalKey,
                                        on ? QStringLiteral("true") : QStringLiteral("false"));
}

void AppSettingsService::setQrOutputFolder(const QString& folder) {
    setFolder(qrKey, folder);
}

QString AppSettingsService::getCaptureHotkey() {
    const std::optional<QString> stored = Platform::preferences().readString(captureHotkeyKey);
    if (stored) {
        const std::optional<QKeyCombination> combination = hotkeyFromText(*stored);
        if (combination && hotkeyCombinationFrom(*combination))
            return hotkeyText(*combination);
    }
    return defaultCaptureHotkey();
}

void AppSettingsService::setCaptureHotkey(const QString& combination) {
    Platform::preferences().writeString(captureHotkeyKey, combination);
}

} // namespace zorbel
