#include "support/fake_zorbel_api.h"

namespace zorbel::testing {

void FakeZorbelApi::fetchDashboardContent(QObject* context, DashboardCallback onSuccess,
                                          ApiFailureCallback onFailure) {
    ++dashboardRequests;
    dashboard_.append({context, context != nullptr, std::move(onSuccess), std::move(onFailure)});
}

void FakeZorbelApi::fetchLatestVersion(QObject* context, VersionCallback onSuccess,
                                       ApiFailureCallback onFailure) {
    ++versionRequests;
    version_.append({context, context != nullptr, std::move(onSuccess), std::move(onFailure)});
}

bool FakeZorbelApi::completeDashboard(const QList<ZorbelDashboardItem>& items) {
    if (dashboard_.isEmpty())
        return false;
    const auto pending = dashboard_.takeFirst();
    if (deliverable(pending) && pending.onSuccess)
        pending.onSuccess(items);
    return true;
}

bool FakeZorbelApi::failDashboard(const QString& errorText) {
    if (dashboard_.isEmpty())
        return false;
    const auto pending = dashboard_.takeFirst();
    if (deliverable(pending) && pending.onFailure)
        pending.onFailure(errorText);
    return true;
}

bool FakeZorbelApi::completeVersion(const ZorbelVersionInfo& info) {
    if (version_.isEmpty())
        return false;
    const auto pending = version_.takeFirst();
    if (deliverable(pending) && pending.onSuccess)
        pending.onSuccess(info);
    return true;
}

bool FakeZorbelApi::failVersion(const QString& errorText) {
    if (version_.isEmpty())
        return false;
    const auto pending = version_.takeFirst();
    if (deliverable(pending) && pending.onFailure)
        pending.onFailure(errorText);
    return true;
}

FakeZorbelApiScope::FakeZorbelApiScope() : api_(std::make_shared<FakeZorbelApi>()) {
    ZorbelApiService::setBackend(api_);
}

FakeZorbelApiScope::~FakeZorbelApiScope() {
    ZorbelApiService::setBackend(nullptr);
}

} // namespace zorbel::testing
