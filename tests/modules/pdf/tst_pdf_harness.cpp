#include "platform/files.h"
#include "support/image_fixtures.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

// The `zorbel-bench pdf-*` commands as a user of the benchmark scripts sees them.
class PdfHarnessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void commandsPrintEachFileThenTotal_data();
    void commandsPrintEachFileThenTotal();
    void failuresExitWithTheStatusText_data();
    void failuresExitWithTheStatusText();
    void mergeLargerThanTheMemoryLimitSucceeds();

private:
    QString harness_;
    QTemporaryDir dir_;
    QString pdf3_, pdf2_, photo_, png_, webp_, bmp_;
};

void PdfHarnessTest::initTestCase() {
    harness_ = QStringLiteral(ZORBEL_BINARY_DIR "/bench/zorbel-bench");
    QVERIFY2(QFile::exists(harness_), "build the zorbel-bench target first");
    pdf3_ = dir_.filePath(QStringLiteral("Informe final.pdf"));
    pdf2_ = dir_.filePath(QStringLiteral("dos.pdf"));
    photo_ = dir_.filePath(QStringLiteral("foto.jpg"));
    QVERIFY(writeBytes(pdf3_, makeTestPdf(3)) && writeBytes(pdf2_, makeTestPdf(2)));
    QVERIFY(writeTestJpeg(photo_, 300, 200));
    // The formats that are decoded (not embedded as they are), written by ImageMagick.
    png_ = dir_.filePath(QStringLiteral("dibujo.png"));
    webp_ = dir_.filePath(QStringLiteral("dibujo.webp"));
    bmp_ = dir_.filePath(QStringLiteral("dibujo.bmp"));
    QVERIFY(writeTestPng(png_, 120, 80));
    for (const QString& target : {webp_, bmp_})
        QCOMPARE(runTool(QStringLiteral("convert"), {png_, target}).exitCode, 0);
}

void PdfHarnessTest::commandsPrintEachFileThenTotal_data() {
    QTest::addColumn<QStringList>("args");    // before --out-dir
    QTest::addColumn<QString>("inputs");      // which fixtures: "3", "2", "photo", "png"...
    QTest::addColumn<QString>("namePattern"); // of every file written
    QTest::addColumn<QList<int>>("pages");    // page count of each file written
    QTest::newRow("split") << QStringList{"pdf-split"} << "3"
                           << "Informe final_pagina_\\d+\\.pdf" << QList<int>{1, 1, 1};
    QTest::newRow("extract") << QStringList{"pdf-extract", "--pages", "3,1"} << "3"
                             << "paginas_extraidas_\\d+\\.pdf" << QList<int>{2};
    QTest::newRow("merge") << QStringList{"pdf-merge"} << "3 2"
                           << "pdf_unido_\\d+\\.pdf" << QList<int>{5};
    QTest::newRow("images") << QStringList{"pdf-images"} << "photo"
                            << "imagenes_a_pdf_\\d+\\.pdf" << QList<int>{1};
    QTest::newRow("decoded images") << QStringList{"pdf-images"} << "png webp bmp"
                                    << "imagenes_a_pdf_\\d+\\.pdf" << QList<int>{3};
}

void PdfHarnessTest::commandsPrintEachFileThenTotal() {
    QFETCH(QStringList, args);
    QFETCH(QString, inputs);
    QFETCH(QString, namePattern);
    QFETCH(QList<int>, pages);
    const QString out = dir_.filePath(QStringLiteral("salida-") + args.first());
    QStringList files;
    const QMap<QString, QString> fixtures = {{"3", pdf3_},  {"2", pdf2_},    {"photo", photo_},
                                             {"png", png_}, {"webp", webp_}, {"bmp", bmp_}};
    for (const QString& input : inputs.split(QLatin1Char(' ')))
        files << fixtures.value(input);
    const ToolRun run = runTool(harness_, args << QStringLiteral("--out-dir") << out << files);
    QCOMPARE(run.exitCode, 0);
    const QStringList lines =
        QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), pages.size() + 1);
    const QRegularExpression name(QStringLiteral("^") +
                                  QRegularExpression::escape(out + QDir::separator()) +
                                  namePattern + QStringLiteral("$"));
    for (int i = 0; i < pages.size(); ++i) {
        QVERIFY2(name.match(lines[i]).hasMatch(), qPrintable(lines[i]));
        QCOMPARE(pdfPageCount(lines[i]), pages[i]);
    }
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^total: %1 files, \\d+\\.\\d{3} seconds$").arg(pages.size()))
                 .match(lines.last())
                 .hasMatch(),
             qPrintable(lines.last()));
}

void PdfHarnessTest::failuresExitWithTheStatusText_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("no valid page") << QStringList{"pdf-extract", "--pages", "0,99", "PDF3"}
                                   << "No hay páginas válidas para extraer.";
    QTest::newRow("blank pages") << QStringList{"pdf-extract", "--pages", "  ", "PDF3"}
                                 << "Escribe páginas o rangos. Ejemplo: 1,3,5-8";
    QTest::newRow("one file to merge")
        << QStringList{"pdf-merge", "PDF3"} << "Selecciona al menos 2 PDFs para unir.";
    QTest::newRow("damaged") << QStringList{"pdf-split", "ROTO"}
                             << "Error: Exception: No se pudo abrir roto.pdf: no es un PDF "
                                "válido o está dañado.";
    QTest::newRow("text as image") << QStringList{"pdf-images", "TEXTO"}
                                   << "Error: Exception: No se pudo leer la imagen texto.png";
}

void PdfHarnessTest::failuresExitWithTheStatusText() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString damaged = dir_.filePath(QStringLiteral("roto.pdf"));
    const QString text = dir_.filePath(QStringLiteral("texto.png"));
    QVERIFY(writeBytes(damaged, "%PDF-1.4\nroto") && writeBytes(text, "hola"));
    const QString out = dir_.filePath(QStringLiteral("fallos"));
    QStringList full = {args.first(), QStringLiteral("--out-dir"), out};
    for (const QString& arg : args.mid(1))
        full << (arg == QLatin1String("PDF3")    ? pdf3_
                 : arg == QLatin1String("ROTO")  ? damaged
                 : arg == QLatin1String("TEXTO") ? text
                                                 : arg);
    const ToolRun run = runTool(harness_, full);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY(QDir(out).entryList(QDir::Files).isEmpty());
}

// Sources are read from their files as the output is written, never held whole: a merge of
// 345 MB succeeds in a process limited to 256 MB of address space.
void PdfHarnessTest::mergeLargerThanTheMemoryLimitSucceeds() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's shadow memory alone needs more address space than this limit");
#endif
    QTemporaryDir work;
    const QString source = QDir(work.path()).filePath(QStringLiteral("escaneado.pdf"));
    QVERIFY(writeLargePdf(source, 55, 2 << 20));
    const QString out = QDir(work.path()).filePath(QStringLiteral("unido"));
    const ToolRun run = runTool(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("ulimit -v 262144 && exec \"$0\" \"$@\""), harness_,
         QStringLiteral("pdf-merge"), QStringLiteral("--out-dir"), out, source, source, source},
        120000);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString merged = QString::fromUtf8(run.out).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(pdfPageCount(merged), 165);
    QVERIFY(QFileInfo(merged).size() > 3 * QFileInfo(source).size() - 4096);
}

QTEST_GUILESS_MAIN(PdfHarnessTest)
#include "tst_pdf_harness.moc"
