#pragma once

#include "services/zorbel_api_types.h"

#include <QObject>
#include <QString>

#include <memory>

namespace zorbel {

// The program's only network client: two signed HTTPS GETs to the maker's web service, and the
// unsigned HTTPS GETs of the announcements' pictures.
class ZorbelApiService {
public:
    static inline const QString dashboardPath =
        QStringLiteral("/api/v1/products/zorbel-tools/dashboard-content.php");
    static inline const QString versionPath =
        QStringLiteral("/api/v1/products/zorbel-tools/version.php");

    static void fetchDashboardContent(QObject* context, DashboardCallback onSuccess,
                                      ApiFailureCallback onFailure);
    static void fetchLatestVersion(QObject* context, VersionCallback onSuccess,
                                   ApiFailureCallback onFailure);
    static void fetchPicture(QObject* context, const QString& address, PictureCallback onSuccess,
                             ApiFailureCallback onFailure);

    // True for an https address with a host: the only picture addresses ever requested.
    static bool isPictureAddress(const QString& address);

    // The configured host as shown in texts, or "el servidor de Zorbel" when the service is not
    // configured (see ZorbelApiConfig::isConfigured).
    static QString hostDisplayName();

    static void setConfig(const ZorbelApiConfig& config);
    static const ZorbelApiConfig& config();

    // Replaces the network client (tests); nullptr puts the network client back.
    static void setBackend(std::shared_ptr<ZorbelApiBackend> backend);
};

} // namespace zorbel
