/*
 * Runs the built zorbel-bench binary's qr command as a separate process and checks what its
 * callers see. On success, stdout holds the written file's path and then a "total:" line, with a
 * verdict line first when --check is given. On refusal, stdout is empty, stderr carries the
 * Spanish message, the exit code is 1 or 2, and the output folder stays empty. initTestCase stores
 * the binary path that every other slot runs.
 */
#include "platform/files.h"
#include "support/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

// The `zorbel-bench qr` command as a user of the benchmark scripts sees it.
class QrHarnessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void printsThePathThenTotal();
    void checkAndSvgFormat_data();
    void checkAndSvgFormat();
    void refusalsExitWithTheSpanishText_data();
    void refusalsExitWithTheSpanishText();

private:
    // Absolute path of zorbel-bench, built from ZORBEL_BINARY_DIR in initTestCase.
    QString harness_;
};

void QrHarnessTest::initTestCase() {
    harness_ = QStringLiteral(ZORBEL_BINARY_DIR "/bench/zorbel-bench");
    // Fails early with a hint when the binary has not been built.
    QVERIFY2(QFile::exists(harness_), "build the zorbel-bench target first");
}

void QrHarnessTest::printsThePathThenTotal() {
    QTemporaryDir dir;
    const QString out = joinPath(dir.path(), QStringLiteral("salida"));
    // --color is given with '#' and --background without it, so both spellings must be accepted;
    // the salida folder does not exist before the run.
    const ToolRun run = runTool(
        harness_,
        {QStringLiteral("qr"), QStringLiteral("--type"), QStringLiteral("Ubicación"),
         QStringLiteral("--set"), QStringLiteral("latitudeInput=9.9910"), QStringLiteral("--set"),
         QStringLiteral("longitudeInput=-83.0330"), QStringLiteral("--set"),
         QStringLiteral("placeNameInput=San José"), QStringLiteral("--color"),
         QStringLiteral("#6a35b1"), QStringLiteral("--background"), QStringLiteral("FFF8E8"),
         QStringLiteral("--logo"), QStringLiteral("builtin"), QStringLiteral("--out-dir"), out});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines =
        QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // SkipEmptyParts drops the trailing newline, so exactly two lines means the path and the total
    // with nothing else.
    QCOMPARE(lines.size(), 2);
    // The path must be the given folder plus zorbel_qr_, digits and .png; the folder is
    // regex-escaped because a temporary path may hold characters a regex would read.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^%1/zorbel_qr_\\d+\\.png$").arg(QRegularExpression::escape(out)))
                 .match(lines[0])
                 .hasMatch(),
             qPrintable(lines[0]));
    // The timing must have exactly three decimals.
    QVERIFY2(QRegularExpression(QStringLiteral("^total: 1 files, \\d+\\.\\d{3} seconds$"))
                 .match(lines[1])
                 .hasMatch(),
             qPrintable(lines[1]));
    QCOMPARE(identifySize(lines[0]), QStringLiteral("1472x1472"));
    const ToolRun scan =
        runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                            QStringLiteral("-Sbinary"), lines[0]});
    // The expected bytes show the place name inside the geo URI, UTF-8 percent-encoded: é becomes
    // %C3%A9 and a space becomes %20.
    QCOMPARE(scan.out, QByteArray("geo:9.9910,-83.0330?q=9.9910,-83.0330(San%20Jos%C3%A9)"));
}

void QrHarnessTest::checkAndSvgFormat_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("verdict"); // empty: no verdict line
    QTest::addColumn<QString>("extension");
    QTest::newRow("svg") << QStringList{"--format", "svg"} << QString() << QStringLiteral("svg");
    QTest::newRow("png, checked") << QStringList{"--format", "png", "--check"}
                                  << QStringLiteral("QR escaneable.") << QStringLiteral("png");
    QTest::newRow("light on dark, checked, svg")
        << QStringList{"--check", "--color",  "#FFFFFF", "--background",
                       "#000000", "--format", "svg"}
        << QStringLiteral("Es posible que este QR no se pueda escanear: el código es más claro "
                          "que el fondo. Usa un color oscuro sobre un fondo claro.")
        << QStringLiteral("svg");
}

void QrHarnessTest::checkAndSvgFormat() {
    QFETCH(QStringList, args);
    QFETCH(QString, verdict);
    QFETCH(QString, extension);
    QTemporaryDir dir;
    const ToolRun run =
        runTool(harness_,
                QStringList{QStringLiteral("qr"), QStringLiteral("--type"), QStringLiteral("Texto"),
                            QStringLiteral("--set"), QStringLiteral("contentInput=hola")} +
                    args + QStringList{QStringLiteral("--out-dir"), dir.path()});
    QCOMPARE(run.exitCode, 0);
    QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // An expected verdict must be the first line and is removed, so the same two-line check
    // follows in every row.
    if (!verdict.isEmpty())
        QCOMPARE(lines.takeFirst(), verdict);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].endsWith(QLatin1Char('.') + extension), qPrintable(lines[0]));
    QVERIFY(QFile::exists(lines[0]));
    QVERIFY(lines[1].startsWith(QStringLiteral("total: 1 files, ")));
}

void QrHarnessTest::refusalsExitWithTheSpanishText_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Rows expect exit code 1 for content refusals (no content, over 1273 bytes) and 2 for bad
    // arguments; a WiFi entry with only a password yields no content.
    QTest::newRow("empty payload") << QStringList{"--type", "WiFi", "--set", "wifiPasswordInput=x"}
                                   << 1 << QStringLiteral("No hay contenido para exportar.");
    QTest::newRow("too long for a code")
        << QStringList{"--type", "Texto", "--set",
                       "contentInput=" + QString(1425, QLatin1Char('x'))}
        << 1
        << QStringLiteral("No se exportó el QR. El contenido es demasiado largo para un código "
                          "QR: ocupa 1425 bytes y el máximo es 1273.");
    QTest::newRow("bad colour") << QStringList{"--type", "Texto", "--color", "#12345"} << 2
                                << QStringLiteral("Color inválido. Usa formato #RRGGBB.");
    QTest::newRow("unknown type") << QStringList{"--type", "Foto"} << 2
                                  << QStringLiteral("Tipo desconocido: Foto");
    QTest::newRow("unknown format") << QStringList{"--type", "Texto", "--format", "pdf"} << 2
                                    << QStringLiteral("Formato desconocido: pdf");
    QTest::newRow("unknown field") << QStringList{"--type", "Texto", "--set", "texto=x"} << 2
                                   << QStringLiteral("Campo desconocido");
}

void QrHarnessTest::refusalsExitWithTheSpanishText() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const ToolRun run = runTool(harness_, QStringList{QStringLiteral("qr")} + args +
                                              QStringList{QStringLiteral("--out-dir"), dir.path()});
    QCOMPARE(run.exitCode, exitCode);
    // On refusal nothing may reach stdout, the message is looked for in stderr, and the folder
    // must stay empty so no partial file is left.
    QVERIFY(run.out.isEmpty());
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY(QDir(dir.path()).isEmpty());
}

QTEST_GUILESS_MAIN(QrHarnessTest)
#include "tst_qr_harness.moc"
