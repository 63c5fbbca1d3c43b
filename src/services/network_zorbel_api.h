#pragma once

#include "services/zorbel_api_types.h"

namespace zorbel {

// The real client: signed HTTPS GETs through one QNetworkAccessManager per thread, with the
// configuration of ZorbelApiService::config() read at each request. Peers are verified
// against the system's trust store plus the configured extra authorities; redirects are
// followed only to the same scheme, host and port; cookies are neither sent nor kept.
// Pictures are fetched under the same rules, unsigned, and decoded on a worker thread.
class NetworkZorbelApi final : public ZorbelApiBackend {
public:
    void fetchDashboardContent(QObject* context, DashboardCallback onSuccess,
                               ApiFailureCallback onFailure) override;
    void fetchLatestVersion(QObject* context, VersionCallback onSuccess,
                            ApiFailureCallback onFailure) override;
    void fetchPicture(QObject* context, const QString& address, PictureCallback onSuccess,
                      ApiFailureCallback onFailure) override;

    // Closes the calling thread's idle pooled connections, so the next request makes a new
    // connection checked under the current trust settings.
    static void dropPooledConnections();
};

} // namespace zorbel
