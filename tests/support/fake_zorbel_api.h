#pragma once

#include "services/zorbel_api_service.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

namespace zorbel::testing {

// A web service that answers only when the test says so. Requests wait in order; each
// complete/fail call answers the oldest waiting one. Like the real client it calls back only
// while the request's context lives, unless `ignoreContext` is set, which proves that the
// caller guards itself.
class FakeZorbelApi final : public ZorbelApiBackend {
public:
    void fetchDashboardContent(QObject* context, DashboardCallback onSuccess,
                               ApiFailureCallback onFailure) override;
    void fetchLatestVersion(QObject* context, VersionCallback onSuccess,
                            ApiFailureCallback onFailure) override;
    void fetchPicture(QObject* context, const QString& address, PictureCallback onSuccess,
                      ApiFailureCallback onFailure) override;

    // Each returns false when no request was waiting.
    bool completeDashboard(const QList<ZorbelDashboardItem>& items);
    bool failDashboard(const QString& errorText);
    bool completeVersion(const ZorbelVersionInfo& info);
    bool failVersion(const QString& errorText);
    bool completePicture(const QImage& picture);
    bool failPicture(const QString& errorText);

    int pendingDashboard() const { return int(dashboard_.size()); }
    int pendingVersion() const { return int(version_.size()); }
    // The addresses of the waiting picture requests, oldest first.
    QStringList pendingPictures() const;
    int dashboardRequests = 0;
    int versionRequests = 0;
    bool ignoreContext = false;

private:
    template <typename Success> struct Pending {
        QPointer<QObject> context;
        bool hadContext;
        Success onSuccess;
        ApiFailureCallback onFailure;
    };
    template <typename Success> bool deliverable(const Pending<Success>& pending) const {
        return ignoreContext || !pending.hadContext || pending.context;
    }

    QList<Pending<DashboardCallback>> dashboard_;
    QList<Pending<VersionCallback>> version_;
    QList<Pending<PictureCallback>> picture_;
    QStringList pictureAddresses_;
};

// Installs a FakeZorbelApi as the web client for its lifetime, then puts the default back.
class FakeZorbelApiScope {
public:
    FakeZorbelApiScope();
    ~FakeZorbelApiScope();
    FakeZorbelApiScope(const FakeZorbelApiScope&) = delete;
    FakeZorbelApiScope& operator=(const FakeZorbelApiScope&) = delete;

    FakeZorbelApi* operator->() const { return api_.get(); }
    FakeZorbelApi& api() const { return *api_; }

private:
    std::shared_ptr<FakeZorbelApi> api_;
};

} // namespace zorbel::testing
