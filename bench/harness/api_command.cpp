// zorbel-bench api: the program's web client against a given host, one line per record.

#include "bench/harness/commands.h"
#include "services/zorbel_api_service.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSslCertificate>

namespace zorbel::bench {

namespace {

// Printed alone when the kind is missing or unknown or when --host or --secret-file is absent, and
// appended after the messages for a flag without a value and for an unknown option.
const QString usage = QStringLiteral("Uso: zorbel-bench api dashboard|version --host HOST[:PUERTO] "
                                     "--secret-file ARCHIVO [--ca-file ARCHIVO] [--timeout-ms N]");

// One field of a record line, with backslashes, tabs and line breaks escaped (\\, \t, \n, \r)
// so that every record stays exactly one tab-separated line.
QString field(const QString& text) {
    // Escaping only ever lengthens the text, so the input size is a lower bound for the output;
    // "a<TAB>b" (3 characters) becomes "a\tb" (4).
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Lowercase words, so the mandatory column reads true/false rather than 1/0.
QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Seven tab-separated columns in a fixed order; only the id is a number, so it alone skips
// escaping.
QString itemLine(const ZorbelDashboardItem& item) {
    return QStringList{QString::number(item.id), field(item.title),      field(item.description),
                       field(item.imageUrl),     field(item.buttonText), field(item.buttonUrl),
                       field(item.type)}
        .join(QLatin1Char('\t'));
}

QString versionLine(const ZorbelVersionInfo& info) {
    return QStringList{field(info.version), QString::number(info.build), boolText(info.mandatory),
                       field(info.downloadUrl)}
        .join(QLatin1Char('\t'));
}

// timeoutMs stays 0 when --timeout-ms is not given; parseOptions only ever stores a positive value
// there.
struct Options {
    QString kind;
    QString host;
    QString secretFile;
    QString caFile;
    int timeoutMs = 0;
};

// Reads the command line into `options`; on a mistake returns the Spanish message to print.
QString parseOptions(const QStringList& args, Options& options) {
    if (args.isEmpty() ||
        (args.first() != QStringLiteral("dashboard") && args.first() != QStringLiteral("version")))
        return usage;
    options.kind = args.first();
    // Options are read as name/value pairs after the kind, two at a time; a repeated name keeps
    // its last value. With ["version", "--host", "h", "--secret-file"], i reaches 3, i + 1 = 4 is
    // not below the size, and the missing-value message is returned.
    for (qsizetype i = 1; i < args.size(); i += 2) {
        const QString& name = args.at(i);
        if (i + 1 >= args.size())
            return QStringLiteral("Falta el valor de %1.\n%2").arg(name, usage);
        const QString& value = args.at(i + 1);
        if (name == QStringLiteral("--host")) {
            options.host = value;
        } else if (name == QStringLiteral("--secret-file")) {
            options.secretFile = value;
        } else if (name == QStringLiteral("--ca-file")) {
            options.caFile = value;
        } else if (name == QStringLiteral("--timeout-ms")) {
            bool ok = false;
            options.timeoutMs = value.toInt(&ok);
            // Both text that is not a number and a zero or negative number are refused.
            if (!ok || options.timeoutMs <= 0)
                return QStringLiteral("--timeout-ms debe ser un entero positivo: %1").arg(value);
        } else {
            return QStringLiteral("Opción desconocida: %1\n%2").arg(name, usage);
        }
    }
    // The CA file and the timeout are optional; the host and the secret file are not.
    if (options.host.isEmpty() || options.secretFile.isEmpty())
        return usage;
    // An empty string means the options are complete.
    return {};
}

// The configuration the options describe; on a problem returns the Spanish message to print.
QString buildConfig(const Options& options, ZorbelApiConfig& config) {
    QFile secretFile(options.secretFile);
    if (!secretFile.open(QIODevice::ReadOnly))
        return QStringLiteral("No se pudo leer el archivo del secreto: %1").arg(options.secretFile);
    // Only trailing line breaks are removed, so a secret saved as "abc\r\n" is sent as "abc" while
    // breaks inside it stay.
    QByteArray secret = secretFile.readAll();
    while (secret.endsWith('\n') || secret.endsWith('\r'))
        secret.chop(1);
    // A file holding only line breaks is empty once they are stripped.
    if (secret.isEmpty())
        return QStringLiteral("El archivo del secreto está vacío: %1").arg(options.secretFile);

    config.host = options.host;
    config.secret = secret;
    if (!options.caFile.isEmpty()) {
        // Checking readability first keeps an unreadable file apart from a readable file with no
        // PEM certificates in it.
        if (!QFileInfo(options.caFile).isReadable())
            return QStringLiteral("No se pudo leer el archivo de certificados: %1")
                .arg(options.caFile);
        config.extraCaCertificates = QSslCertificate::fromPath(options.caFile, QSsl::Pem);
        if (config.extraCaCertificates.isEmpty())
            return QStringLiteral("El archivo no contiene certificados PEM: %1")
                .arg(options.caFile);
    }
    // One --timeout-ms sets both request timeouts; without it the configuration keeps its own
    // values for both.
    if (options.timeoutMs > 0) {
        config.dashboardTimeoutMs = options.timeoutMs;
        config.versionTimeoutMs = options.timeoutMs;
    }
    return {};
}

} // namespace

int runApiCommand(const QStringList& args) {
    Options options;
    // The configuration is built only when parsing succeeded; both kinds of problem end with exit
    // code 2.
    QString problem = parseOptions(args, options);
    ZorbelApiConfig config;
    if (problem.isEmpty())
        problem = buildConfig(options, config);
    if (!problem.isEmpty()) {
        printError(problem);
        return 2;
    }
    // The configuration is set before either fetch is started.
    ZorbelApiService::setConfig(config);

    QObject context;
    QEventLoop loop;
    // finished lets a callback that already ran before exec be noticed, because quitting a loop
    // that is not running does not stop a later exec.
    bool finished = false;
    bool failed = false;
    QStringList lines;
    QString failure;
    const auto succeed = [&](QStringList produced) {
        lines = std::move(produced);
        finished = true;
        loop.quit();
    };
    const auto fail = [&](const QString& errorText) {
        failure = errorText;
        failed = true;
        finished = true;
        loop.quit();
    };

    QElapsedTimer clock;
    clock.start();
    if (options.kind == QStringLiteral("dashboard")) {
        ZorbelApiService::fetchDashboardContent(
            &context,
            [&](const QList<ZorbelDashboardItem>& items) {
                QStringList produced;
                for (const ZorbelDashboardItem& item : items)
                    produced << itemLine(item);
                succeed(produced);
            },
            fail);
    } else {
        ZorbelApiService::fetchLatestVersion(
            &context, [&](const ZorbelVersionInfo& info) { succeed({versionLine(info)}); }, fail);
    }
    if (!finished)
        loop.exec();
    // Measured from just before the request, so option parsing and the secret file read are not
    // counted.
    const double seconds = clock.nsecsElapsed() / 1e9;

    // A loop that returned without either callback is a failure too, with failure still empty.
    if (failed || !finished) {
        printError(failure);
        return 1;
    }
    for (const QString& line : lines)
        printLine(line);
    // For version the count is always 1; for dashboard it is the number of items.
    printLine(totalLine(lines.size(), QStringLiteral("records"), seconds));
    return 0;
}

} // namespace zorbel::bench
