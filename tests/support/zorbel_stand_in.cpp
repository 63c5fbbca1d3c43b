#include "support/zorbel_stand_in.h"
#include "support/time_scale.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>

namespace zorbel::testing {

ZorbelStandIn::ZorbelStandIn(const QString& scriptPath) : secret_(makeSecret()) {
    if (!dir_.isValid()) {
        startError_ = QStringLiteral("no temporary folder");
        return;
    }
    QFile secretOut(secretFile());
    // The file must exist before the process starts, since its path is one of the script's
    // arguments.
    if (!secretOut.open(QIODevice::WriteOnly) || secretOut.write(secret_) != secret_.size()) {
        startError_ = QStringLiteral("cannot write the secret file");
        return;
    }
    secretOut.close();

    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("python3"), {scriptPath, QStringLiteral("--dir"), dir_.path(),
                                               QStringLiteral("--secret-file"), secretFile()});
    if (!process_.waitForStarted()) {
        startError_ = QStringLiteral("python3 did not start: ") + process_.errorString();
        return;
    }
    QByteArray output;
    // Reads until a full line arrives, the process exits, or 30 s pass without output; "port
    // 43127\n" gives port_ 43127.
    while (!output.contains('\n') && process_.state() == QProcess::Running &&
           process_.waitForReadyRead(30000))
        output += process_.readAllStandardOutput();
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (line.startsWith("port "))
        port_ = line.mid(5).toInt();
    // Any other first line, or a port that does not parse (toInt gives 0), leaves port_ at 0 and
    // keeps stdout plus stderr as the error.
    if (port_ <= 0)
        startError_ = QStringLiteral("the stand-in did not start: ") +
                      QString::fromUtf8(output + process_.readAllStandardError());
}

ZorbelStandIn::~ZorbelStandIn() {
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel(); // the stand-in ends when its input closes
        // The 5 s wait is scaled by ZORBEL_TIME_SCALE before falling back to kill.
        if (!process_.waitForFinished(zorbel::testing::scaledMs(5000))) {
            process_.kill();
            process_.waitForFinished();
        }
    }
}

QString ZorbelStandIn::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString ZorbelStandIn::secretFile() const {
    return dir_.filePath(QStringLiteral("secret.txt"));
}

QString ZorbelStandIn::caFile() const {
    return dir_.filePath(QStringLiteral("ca.pem"));
}

QList<QSslCertificate> ZorbelStandIn::caCertificates() const {
    return QSslCertificate::fromPath(caFile(), QSsl::Pem);
}

ZorbelApiConfig ZorbelStandIn::config() const {
    ZorbelApiConfig config;
    config.host = host();
    config.secret = secret_;
    config.extraCaCertificates = caCertificates();
    return config;
}

void ZorbelStandIn::setScenario(const QJsonObject& scenario) {
    // QSaveFile renames into place on commit, so the script never sees a half-written scenario; a
    // failed open is ignored.
    QSaveFile file(dir_.filePath(QStringLiteral("scenario.json")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(scenario).toJson());
        file.commit();
    }
}

QList<QJsonObject> ZorbelStandIn::requests() const {
    QList<QJsonObject> entries;
    QFile log(dir_.filePath(QStringLiteral("requests.jsonl")));
    if (!log.open(QIODevice::ReadOnly))
        return entries;
    // One JSON object per line; blank lines are skipped, and a line that is not a JSON object
    // yields an empty object.
    for (const QByteArray& line : log.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            entries << QJsonDocument::fromJson(line).object();
    return entries;
}

QByteArray ZorbelStandIn::makeSecret() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                   "0123456789!#$%&()*+-./:;<=>?@[]^_{|}~";
    QByteArray secret;
    for (int i = 0; i < 41; ++i)
        secret += alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return secret;
}

} // namespace zorbel::testing
