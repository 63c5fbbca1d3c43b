#pragma once

#include "services/zorbel_api_service.h"

namespace zorbel {

// The real client: signed HTTPS GETs through QNetworkAccessManager, with the configuration
// of ZorbelApiService::config() read at each request.
class NetworkZorbelApi final : public ZorbelApiBackend {
public:
    void fetchDashboardContent(QObject* context, DashboardCallback onSuccess,
                               ApiFailureCallback onFailure) override;
    void fetchLatestVersion(QObject* context, VersionCallback onSuccess,
                            ApiFailureCallback onFailure) override;
};

} // namespace zorbel
