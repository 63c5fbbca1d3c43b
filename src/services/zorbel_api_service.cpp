#include "services/zorbel_api_service.h"

#include "platform/preferences_store.h"
#include "services/network_zorbel_api.h"

namespace zorbel {

namespace {

ZorbelApiConfig& currentConfig() {
    static ZorbelApiConfig config;
    return config;
}

std::shared_ptr<ZorbelApiBackend>& currentBackend() {
    static std::shared_ptr<ZorbelApiBackend> backend = std::make_shared<NetworkZorbelApi>();
    return backend;
}

} // namespace

ZorbelDashboardItem ZorbelDashboardItem::fromJson(const QJsonObject&) {
    return {};
}

ZorbelVersionInfo ZorbelVersionInfo::fromJson(const QJsonObject&) {
    return {};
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

QString ZorbelApiService::hostDisplayName() {
    const QString host = currentConfig().host.trimmed();
    return host.isEmpty() ? QStringLiteral("el servidor de Zorbel") : host;
}

void ZorbelApiService::setConfig(const ZorbelApiConfig& config) {
    currentConfig() = config;
}

const ZorbelApiConfig& ZorbelApiService::config() {
    return currentConfig();
}

void ZorbelApiService::setBackend(std::shared_ptr<ZorbelApiBackend> backend) {
    currentBackend() = backend ? std::move(backend) : std::make_shared<NetworkZorbelApi>();
}

} // namespace zorbel
