#include "modules/compress/compress_engine.h"
#include "platform/files.h"
#include "support/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

// The `zorbel-bench compress` command as a user of the benchmark scripts sees it.
class CompressHarnessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void printsOneLinePerInputThenTotal();
    void keepOriginalIfLargerLeavesGrowingFilesUnwritten();
    void failedBatchExitsWithTheSpanishError();

private:
    QString harness_;
};

void CompressHarnessTest::initTestCase() {
    harness_ = QStringLiteral(ZORBEL_BINARY_DIR "/bench/zorbel-bench");
    QVERIFY2(QFile::exists(harness_), "build the zorbel-bench target first");
}

void CompressHarnessTest::printsOneLinePerInputThenTotal() {
    QTemporaryDir dir;
    const QString photo = joinPath(dir.path(), QStringLiteral("logo.png"));
    const QString text = joinPath(dir.path(), QStringLiteral("nota.jpg"));
    QVERIFY(writeTestPng(photo, 2000, 100));
    QVERIFY(writeBytes(text, "hola"));
    const QString out = joinPath(dir.path(), QStringLiteral("out"));
    const ToolRun run =
        runTool(harness_, {QStringLiteral("compress"), QStringLiteral("--mode"),
                           QStringLiteral("maxCompression"), QStringLiteral("--smart"),
                           QStringLiteral("on"), QStringLiteral("--out-dir"), out, photo, text});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines =
        QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    const QString output = joinPath(out, QStringLiteral("logo_compressed.jpg"));
    QCOMPARE(lines[0], QStringLiteral("logo.png\tLogo/Gráfico\ttrue\t%1\t%2\t%3")
                           .arg(QFile(photo).size())
                           .arg(QFile(output).size())
                           .arg(output));
    QCOMPARE(lines[1], QStringLiteral("nota.jpg\tFoto\tfalse\t4\t0\tNo se pudo leer la imagen"));
    QCOMPARE(lines[2], totalsText(BatchTotals{1, QFile(photo).size(), QFile(output).size()}));
    QVERIFY2(QRegularExpression(QStringLiteral("^total: 2 files, \\d+\\.\\d{3} seconds$"))
                 .match(lines[3])
                 .hasMatch(),
             qPrintable(lines[3]));
    QCOMPARE(identifySize(output), QStringLiteral("1600x80"));
}

void CompressHarnessTest::keepOriginalIfLargerLeavesGrowingFilesUnwritten() {
    QTemporaryDir dir;
    const QString tiny = joinPath(dir.path(), QStringLiteral("punto.png")); // grows as a JPEG
    QVERIFY(writeTestPng(tiny, 4, 4));
    const QString out = joinPath(dir.path(), QStringLiteral("out"));
    const ToolRun run =
        runTool(harness_, {QStringLiteral("compress"), QStringLiteral("--keep-original-if-larger"),
                           QStringLiteral("--out-dir"), out, tiny});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines =
        QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    const QStringList fields = lines[0].split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields[2], QStringLiteral("false"));
    QVERIFY(fields[4].toLongLong() > fields[3].toLongLong());
    QCOMPARE(fields[5], QStringLiteral("Original conservado: el resultado era mayor"));
    QCOMPARE(lines[1], QStringLiteral("Ahorro total: ningún archivo escrito"));
    QVERIFY(lines[2].startsWith(QStringLiteral("total: 1 files, ")));
    QVERIFY(!QFile::exists(joinPath(out, QStringLiteral("punto_compressed.jpg"))));
}

// A damaged input is a row; a write that fails ends the run with the Spanish error after the
// rows and the totals of what was written.
void CompressHarnessTest::failedBatchExitsWithTheSpanishError() {
    QTemporaryDir dir;
    const QString damaged = joinPath(dir.path(), QStringLiteral("rota.jpg"));
    const QString blocked = joinPath(dir.path(), QStringLiteral("tapada.jpg"));
    QVERIFY(writeTestJpeg(damaged, 400, 300));
    QVERIFY(writeTestJpeg(blocked, 400, 300));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(file.size() / 3));
    file.close();
    const QString out = joinPath(dir.path(), QStringLiteral("out"));
    QVERIFY(QDir().mkpath(joinPath(out, QStringLiteral("tapada_compressed.jpg"))));
    const ToolRun run = runTool(
        harness_, {QStringLiteral("compress"), QStringLiteral("--out-dir"), out, damaged, blocked});
    QCOMPARE(run.exitCode, 1);
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].startsWith(QStringLiteral("rota.jpg\tFoto\tfalse\t")), qPrintable(lines[0]));
    QVERIFY(lines[1].startsWith(QStringLiteral("tapada.jpg\tFoto\tfalse\t")));
    QVERIFY(lines[1].endsWith(QStringLiteral("Es una carpeta, no un archivo")));
    QCOMPARE(lines[2], QStringLiteral("Ahorro total: ningún archivo escrito"));
    QVERIFY2(QString::fromUtf8(run.err).contains(QStringLiteral("Error al comprimir: ")),
             run.err.constData());

    const ToolRun usage = runTool(harness_, {QStringLiteral("compress"), damaged});
    QCOMPARE(usage.exitCode, 2);
}

QTEST_MAIN(CompressHarnessTest)
#include "tst_compress_harness.moc"
