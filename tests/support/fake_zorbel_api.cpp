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

void FakeZorbelApi::fetchPicture(QObject* context, const QString& address,
                                 PictureCallback onSuccess, ApiFailureCallback onFailure) {
    picture_.append({context, context != nullptr, std::move(onSuccess), std::move(onFailure)});
    pictureAddresses_.append(address);
}

QStringList FakeZorbelApi::pendingPictures() const {
    return pictureAddresses_;
}

bool FakeZorbelApi::completePicture(const QImage& picture) {
    if (picture_.isEmpty())
        return false;
    const auto pending = picture_.takeFirst();
    pictureAddresses_.removeFirst();
    if (deliverable(pending) && pending.onSuccess)
        pending.onSuccess(picture);
    return true;
}

bool FakeZorbelApi::failPicture(const QString& errorText) {
    if (picture_.isEmpty())
        return false;
    const auto pending = picture_.takeFirst();
    pictureAddresses_.removeFirst();
    if (deliverable(pending) && pending.onFailure)
        pending.onFailure(errorText);
    return true;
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
