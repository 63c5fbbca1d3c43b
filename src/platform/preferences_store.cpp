/*
 * Backs the text preference store with QSettings, opening a new QSettings object on each read and
 * write rather than keeping one, so every call sees the current file or registry. A non-empty INI
 * path given at construction replaces the platform default. A damaged file on read and any status
 * error after a write throw AppError.
 */
#include "platform/preferences_store.h"

#include "models/app_error.h"

#include <QSettings>
#include <memory>

namespace zorbel {

namespace {
constexpr auto kOrganization = "zorbel-tools";
constexpr auto kApplication = "zorbel-tools";

// An empty path selects the per-user default: the native format, the registry, on Windows, and an
// INI file elsewhere.
std::unique_ptr<QSettings> openSettings(const QString& iniPath) {
    if (!iniPath.isEmpty())
        return std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kOrganization),
                                       QString::fromLatin1(kApplication));
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QString::fromLatin1(kOrganization),
                                       QString::fromLatin1(kApplication));
#endif
}
} // namespace

QSettingsPreferencesStore::QSettingsPreferencesStore() = default;

QSettingsPreferencesStore::QSettingsPreferencesStore(QString iniPath)
    : iniPath_(std::move(iniPath)) {}

QString QSettingsPreferencesStore::defaultLocation() {
    return openSettings({})->fileName();
}

std::optional<QString> QSettingsPreferencesStore::readString(const QString& key) {
    auto settings = openSettings(iniPath_);
    if (settings->status() == QSettings::FormatError)
        throw AppError(QStringLiteral("No se pudo leer la configuración: el archivo está dañado."));
    const QVariant value = settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void QSettingsPreferencesStore::writeString(const QString& key, const QString& value) {
    auto settings = openSettings(iniPath_);
    settings->setValue(key, value);
    // sync() writes to storage now, so the status read next reflects the outcome of this write.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw AppError(QStringLiteral("No se pudo guardar la configuración."));
}

} // namespace zorbel
