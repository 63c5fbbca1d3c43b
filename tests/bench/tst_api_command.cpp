#include "services/zorbel_api_service.h"
#include "support/time_scale.h"
#include "support/zorbel_stand_in.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using testing::ZorbelStandIn;

// zorbel-bench api, run as a separate program against the web service stand-in.
class ApiCommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void run_data();
    void run();

private:
    std::unique_ptr<ZorbelStandIn> standIn_;
    QTemporaryDir scratch_;
};

void ApiCommandTest::initTestCase() {
    QVERIFY2(QFile::exists(QStringLiteral(ZORBEL_BINARY_DIR "/bench/zorbel-bench")),
             "build the zorbel-bench target first");
    standIn_ = std::make_unique<ZorbelStandIn>(
        QStringLiteral(ZORBEL_SOURCE_DIR "/tests/support/zorbel_stand_in.py"));
    QVERIFY2(standIn_->startError().isEmpty(), qPrintable(standIn_->startError()));
    QVERIFY(scratch_.isValid());
    QFile notPem(scratch_.filePath(QStringLiteral("not-a-certificate.pem")));
    QVERIFY(notPem.open(QIODevice::WriteOnly));
    notPem.write("hola\n");
}

void ApiCommandTest::run_data() {
    QTest::addColumn<QStringList>("args"); // {host} {secret} {ca} {scratch} are filled in
    QTest::addColumn<QString>("dashboardBody");
    QTest::addColumn<QString>("versionBody");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("stdoutLines"); // before the "total:" line
    QTest::addColumn<QString>("stderrText");

    const QStringList common{"--host", "{host}", "--secret-file", "{secret}", "--ca-file", "{ca}"};
    const QString items = QStringLiteral(R"({"status": "ok", "items": [
        {"id": 3, "title": "Nueva versión", "description": "Línea 1\nLínea 2\tcon tab",
         "image_url": "https://i/3.png", "button_url": "https://z/3", "type": "aviso"},
        {"id": 4, "title": "B\\C", "description": "d", "button_text": ""}]})");
    const QString version = QStringLiteral(
        R"({"status": "ok", "version": "1.0.7", "build": 12, "mandatory": true,
            "download_url": "https://z/d"})");

    QTest::newRow("dashboard") << QStringList{"dashboard"} + common << items << version << 0
                               << QStringList{"3\tNueva versión\tLínea 1\\nLínea 2\\tcon "
                                              "tab\thttps://i/3.png\tVer más\thttps://z/3\taviso",
                                              "4\tB\\\\C\td\t\t\t\tanuncio"}
                               << QString();
    QTest::newRow("version") << QStringList{"version"} + common << items << version << 0
                             << QStringList{"1.0.7\t12\ttrue\thttps://z/d"} << QString();
    QTest::newRow("empty dashboard") << QStringList{"dashboard"} + common << R"({"status": "ok"})"
                                     << version << 0 << QStringList{} << QString();
    QTest::newRow("server message") << QStringList{"version"} + common << items
                                    << R"({"status": "error", "message": "Versión retirada"})" << 1
                                    << QStringList{} << "Exception: Versión retirada";
    QTest::newRow("system trust only")
        << QStringList{"version", "--host", "{host}", "--secret-file", "{secret}"} << items
        << version << 1 << QStringList{} << "*"; // the platform's TLS error
    QTest::newRow("bad host") << QStringList{"version", "--host", "https://{host}", "--secret-file",
                                             "{secret}"}
                              << items << version << 1 << QStringList{}
                              << "Exception: El servicio web de Zorbel no está configurado.";
    QTest::newRow("no arguments") << QStringList{} << items << version << 2 << QStringList{}
                                  << "Uso: zorbel-bench api dashboard|version --host "
                                     "HOST[:PUERTO] --secret-file ARCHIVO [--ca-file ARCHIVO] "
                                     "[--timeout-ms N]";
    QTest::newRow("missing secret file")
        << QStringList{"version", "--host", "{host}", "--secret-file", "{scratch}/nada.txt"}
        << items << version << 2 << QStringList{}
        << "No se pudo leer el archivo del secreto: {scratch}/nada.txt";
    QTest::newRow("CA file without certificates")
        << QStringList{"version",
                       "--host",
                       "{host}",
                       "--secret-file",
                       "{secret}",
                       "--ca-file",
                       "{scratch}/not-a-certificate.pem"}
        << items << version << 2 << QStringList{}
        << "El archivo no contiene certificados PEM: {scratch}/not-a-certificate.pem";
    QTest::newRow("bad time limit")
        << QStringList{"version", "--timeout-ms",  "0",       "--host",
                       "{host}",  "--secret-file", "{secret}"}
        << items << version << 2 << QStringList{} << "--timeout-ms debe ser un entero positivo: 0";
}

void ApiCommandTest::run() {
    QFETCH(QStringList, args);
    QFETCH(QString, dashboardBody);
    QFETCH(QString, versionBody);
    QFETCH(int, exitCode);
    QFETCH(QStringList, stdoutLines);
    QFETCH(QString, stderrText);

    const auto fill = [this](QString text) {
        return text.replace(QStringLiteral("{host}"), standIn_->host())
            .replace(QStringLiteral("{secret}"), standIn_->secretFile())
            .replace(QStringLiteral("{ca}"), standIn_->caFile())
            .replace(QStringLiteral("{scratch}"), scratch_.path());
    };
    const auto json = [](const QString& body) {
        return QJsonObject{{"status", 200}, {"content_type", "application/json"}, {"body", body}};
    };
    standIn_->setScenario({{ZorbelApiService::dashboardPath, json(dashboardBody)},
                           {ZorbelApiService::versionPath, json(versionBody)}});

    QStringList arguments{QStringLiteral("api")};
    for (const QString& arg : args)
        arguments << fill(arg);
    QProcess bench;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch_.path()); // keeps Qt quiet
    bench.setProcessEnvironment(environment);
    bench.start(QStringLiteral(ZORBEL_BINARY_DIR "/bench/zorbel-bench"), arguments);
    QVERIFY(bench.waitForFinished(zorbel::testing::scaledMs(120000)));
    const QString out = QString::fromUtf8(bench.readAllStandardOutput());
    const QString err = QString::fromUtf8(bench.readAllStandardError()).trimmed();
    QCOMPARE(bench.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bench.exitCode(), exitCode);

    if (exitCode == 0) {
        QStringList lines = out.split(QLatin1Char('\n'));
        QCOMPARE(lines.takeLast(), QString()); // ends with a line feed
        const QString total = lines.takeLast();
        QVERIFY2(QRegularExpression(QStringLiteral("^total: %1 records, [0-9]+\\.[0-9]{3} seconds$")
                                        .arg(stdoutLines.size()))
                     .match(total)
                     .hasMatch(),
                 qPrintable(total));
        QCOMPARE(lines, stdoutLines);
        QCOMPARE(err, QString());
    } else {
        QCOMPARE(out, QString());
        if (stderrText == QStringLiteral("*"))
            QVERIFY2(!err.isEmpty() && !err.startsWith(QStringLiteral("Exception:")),
                     qPrintable(err));
        else if (exitCode == 2 && args.isEmpty())
            QCOMPARE(err, stderrText);
        else
            QCOMPARE(err, fill(stderrText));
    }
    QVERIFY(!out.contains(QString::fromLatin1(standIn_->secret())));
    QVERIFY(!err.contains(QString::fromLatin1(standIn_->secret())));
}

QTEST_MAIN(ApiCommandTest)
#include "tst_api_command.moc"
