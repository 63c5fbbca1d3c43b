#include "services/zorbel_api_service.h"

#include "platform/preferences_store.h"
#include "services/network_zorbel_api.h"
#include "services/zorbel_api_protocol.h"

#include <QJsonValue>
#include <QUrl>

namespace zorbel {

namespace {

ZorbelApiConfig& currentConfig() {
    static ZorbelApiConfig config;
    return config;
}

// The text form of `key`, or `fallback` when the key is missing or null.
QString textOr(const QJsonObject& object, const QString& key, const QString& fallback) {
    const QJsonValue value = object.value(key);
    return value.isNull() || value.isUndefined() ? fallback : api::textForm(value);
}

std::shared_ptr<ZorbelApiBackend>& currentBackend() {
    static std::shared_ptr<ZorbelApiBackend> backend = std::make_shared<NetworkZorbelApi>();
    return backend;
}

} // namespace

ZorbelDashboardItem ZorbelDashboardItem::fromJson(const QJsonObject& object) {
    ZorbelDashboardItem item;
    item.id = api::integerForm(object.value(QStringLiteral("id")));
    item.title = textOr(object, QStringLiteral("title"), item.title);
    item.description = textOr(object, QStringLiteral("description"), item.description);
    item.imageUrl = textOr(object, QStringLiteral("image_url"), item.imageUrl);
    item.buttonText = textOr(object, QStringLiteral("button_text"), item.buttonText);
    item.buttonUrl = textOr(object, QStringLiteral("button_url"), item.buttonUrl);
    item.type = textOr(object, QStringLiteral("type"), item.type);
    return item;
}

ZorbelVersionInfo ZorbelVersionInfo::fromJson(const QJsonObject& object) {
    ZorbelVersionInfo info;
    info.version = textOr(object, QStringLiteral("version"), info.version);
    info.build = api::integerForm(object.value(QStringLiteral("build")));
    const QJsonValue mandatory = object.value(QStringLiteral("mandatory"));
    info.mandatory = mandatory.isBool() && mandatory.toBool();
    info.downloadUrl = textOr(object, QStringLiteral("download_url"), info.downloadUrl);
    return info;
}

bool ZorbelApiConfig::isConfigured() const {
    return !secret.isEmpty() && api::isValidHost(host);
}

ZorbelApiConfig ZorbelApiConfig::fromPreferences(PreferencesStore& store) {
    ZorbelApiConfig config;
    config.host = store.readString(QStringLiteral("api/host")).value_or(QString()).trimmed();
    config.secret = store.readString(QStringLiteral("api/secret")).value_or(QString()).toUtf8();
    return config;
}

void ZorbelApiService::fetchDashboardContent(QObject* context, DashboardCallback onSuccess,
                                             ApiFailureCallback onFailure) {
    auto backend = currentBackend();
    backend->fetchDashboardContent(context, std::move(onSuccess), std::move(onFailure));
}

void ZorbelApiService::fetchLatestVersion(QObject* context, VersionCallback onSuccess,
                                          ApiFailureCallback onFailure) {
    auto backend = currentBackend();
    backend->fetchLatestVersion(context, std::move(onSuccess), std::move(onFailure));
}

void ZorbelApiService::fetchPicture(QObject* context, const QString& address,
                                    PictureCallback onSuccess, ApiFailureCallback onFailure) {
    auto backend = currentBackend();
    backend->fetchPicture(context, address, std::move(onSuccess), std::move(onFailure));
}

bool ZorbelApiService::isPictureAddress(const QString& address) {
    const QUrl url(address.trimmed());
    return url.isValid() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

QString ZorbelApiService::hostDisplayName() {
    const ZorbelApiConfig& config = currentConfig();
    return config.isConfigured() ? config.host : QStringLiteral("el servidor de Zorbel");
}

void ZorbelApiService::setConfig(const ZorbelApiConfig& config) {
    currentConfig() = config;
    // Pooled connections were verified under the old trust settings; do not reuse them.
    NetworkZorbelApi::dropPooledConnections();
}

const ZorbelApiConfig& ZorbelApiService::config() {
    return currentConfig();
}

void ZorbelApiService::setBackend(std::shared_ptr<ZorbelApiBackend> backend) {
    currentBackend() = backend ? std::move(backend) : std::make_shared<NetworkZorbelApi>();
}

} // namespace zorbel
