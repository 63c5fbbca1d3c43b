#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>

// The records of the web service's answers, its configuration, and the interface of what answers
// the requests: shared by the service, its network client, its fakes and the protocol helpers.
namespace zorbel {

class PreferencesStore;

// One announcement of the home screen, as the web service sends it.
struct ZorbelDashboardItem {
    qint64 id = 0;
    QString title;
    QString description;
    QString imageUrl;
    QString buttonText = QStringLiteral("Ver más");
    QString buttonUrl;
    QString type = QStringLiteral("anuncio");

    // Never fails: missing or null keys take the defaults above.
    static ZorbelDashboardItem fromJson(const QJsonObject& object);
};

// The latest published version.
struct ZorbelVersionInfo {
    QString version;
    qint64 build = 0;
    bool mandatory = false;
    QString downloadUrl;

    static ZorbelVersionInfo fromJson(const QJsonObject& object);
};

// Where the web service is and how requests are signed. The host and the secret come from the
// user's configuration file ("api/host", "api/secret"); they are never part of the program.
struct ZorbelApiConfig {
    QString host;                               // "name" or "name:port"
    QByteArray secret;                          // HMAC key; never logged or shown
    QList<QSslCertificate> extraCaCertificates; // trusted in addition to the system's
    int dashboardTimeoutMs = 12000;
    int versionTimeoutMs = 15000;
    int pictureTimeoutMs = 15000;

    // True when requests can be sent: a secret and a valid host (a name or IP address with an
    // optional port, nothing else). Otherwise every request fails at once and sends nothing.
    bool isConfigured() const;
    static ZorbelApiConfig fromPreferences(PreferencesStore& store);
};

// Completion callbacks run on the user-interface thread, and only while `context` lives.
// A failure gives the error's text form (for the client's own errors "Exception: " + message).
using DashboardCallback = std::function<void(const QList<ZorbelDashboardItem>&)>;
using VersionCallback = std::function<void(const ZorbelVersionInfo&)>;
using PictureCallback = std::function<void(const QImage&)>;
using ApiFailureCallback = std::function<void(const QString& errorText)>;

// What actually answers the requests: the network client, or a fake in tests.
class ZorbelApiBackend {
public:
    virtual ~ZorbelApiBackend() = default;
    virtual void fetchDashboardContent(QObject* context, DashboardCallback onSuccess,
                                       ApiFailureCallback onFailure) = 0;
    virtual void fetchLatestVersion(QObject* context, VersionCallback onSuccess,
                                    ApiFailureCallback onFailure) = 0;
    // An announcement's picture from `address` (one that isPictureAddress accepts), decoded.
    virtual void fetchPicture(QObject* context, const QString& address, PictureCallback onSuccess,
                              ApiFailureCallback onFailure) = 0;
};

} // namespace zorbel
