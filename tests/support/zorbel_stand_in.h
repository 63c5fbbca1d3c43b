#pragma once

#include "services/zorbel_api_service.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

namespace zorbel::testing {

// The web service stand-in (zorbel_stand_in.py) in a process of its own, with a fresh
// certificate authority and a fresh 41-character secret in a temporary folder. It serves
// on 127.0.0.1 until this object goes.
class ZorbelStandIn {
public:
    explicit ZorbelStandIn(const QString& scriptPath);
    ~ZorbelStandIn();
    ZorbelStandIn(const ZorbelStandIn&) = delete;
    ZorbelStandIn& operator=(const ZorbelStandIn&) = delete;

    // Empty when the stand-in is serving, else why it is not.
    const QString& startError() const { return startError_; }

    QString host() const; // "127.0.0.1:PORT"
    int port() const { return port_; }
    const QByteArray& secret() const { return secret_; }
    QString secretFile() const;
    QString caFile() const;
    QList<QSslCertificate> caCertificates() const;
    // Host, secret and the stand-in's authority as extra trust: a working configuration.
    ZorbelApiConfig config() const;

    // Replaces the scripted answers: path -> {"status", "content_type", "body", ...}.
    void setScenario(const QJsonObject& scenario);
    // Every request received so far, oldest first, as the stand-in recorded it.
    QList<QJsonObject> requests() const;

    // 41 random printable ASCII characters without white space.
    static QByteArray makeSecret();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QByteArray secret_;
    int port_ = 0;
    QString startError_;
};

} // namespace zorbel::testing
