/*
 * Checks that the snip-ops command of the bench binary applies the same edits as the editor
 * session, and that it refuses bad input without writing anything. initTestCase builds a 160×120
 * gradient image and saves it as a PNG in a temporary folder that both tests share.
 * editsLikeTheEditor runs the binary once with every operation, replays the same gestures through
 * SnipEditSession, and compares the decoded output with the session's image pixel for pixel. It
 * also reads one pixel and the size back through ImageMagick. The bad-input rows use placeholder
 * tokens that are swapped for real paths at run time, then check the exit code, the error text,
 * the empty stdout and the absence of an output folder.
 */
#include "imaging/codec.h"
#include "modules/snip/annotation_tools.h"
#include "modules/snip/snip_edit_session.h"
#include "platform/files.h"
#include "support/fakes.h"
#include "support/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace zorbel;
using namespace zorbel::testing;

// The `zorbel-bench snip-ops` command as a script sees it: the same edits as the editor.
class SnipOpsHarnessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void editsLikeTheEditor();
    void badInputWritesNothing_data();
    void badInputWritesNothing();

private:
    // Absolute path of the bench binary; initTestCase fails early if it has not been built.
    QString harness_;
    // Lives for the whole test object, so the input PNG written here stays available to every test
    // function.
    QTemporaryDir dir_;
    QString input_;
    QImage image_;
};

void SnipOpsHarnessTest::initTestCase() {
    harness_ = QStringLiteral(ZORBEL_BINARY_DIR "/bench/zorbel-bench");
    QVERIFY2(QFile::exists(harness_), "build the zorbel-bench target first");
    // Every channel depends on position (red = x, green = 2y, blue = 200 − x), so a misplaced or
    // shifted edit changes pixel values and the comparison catches it.
    image_ = QImage(160, 120, QImage::Format_RGBA8888);
    for (int y = 0; y < image_.height(); ++y)
        for (int x = 0; x < image_.width(); ++x)
            image_.setPixel(x, y, qRgba(x, 2 * y, 200 - x, 255));
    input_ = joinPath(dir_.path(), QStringLiteral("entrada.png"));
    QVERIFY(writeBytes(input_, imaging::encodePng(image_)));
}

void SnipOpsHarnessTest::editsLikeTheEditor() {
    // Each operation and the editor's gesture it stands for, in image pixels.
    struct Operation {
        // The command-line form passed to the binary, "tool:values".
        QString written;
        EditTool tool;
        QPointF a, b;
        QString text; // what the editor's text dialog is answered
    };
    // The rectangle is given with its start below and to the right of its end, and the blur runs
    // past the 160-pixel width to x = 170. The first text keeps its leading and trailing spaces
    // and a comma after the two coordinates. The second text is spaces only.
    const QList<Operation> operations{
        {QStringLiteral("arrow:10.5,10,80.5,60"), EditTool::arrow, {10.5, 10}, {80.5, 60}, {}},
        {QStringLiteral("rectangle:150.6,100.4,90.2,70.5"),
         EditTool::rectangle,
         {150.6, 100.4},
         {90.2, 70.5},
         {}},
        {QStringLiteral("highlight:5,80,60,118"), EditTool::highlight, {5, 80}, {60, 118}, {}},
        {QStringLiteral("blur:100,5,170,40"), EditTool::blur, {100, 5}, {170, 40}, {}},
        {QStringLiteral("number:30,30"), EditTool::number, {30, 30}, {30, 30}, {}},
        {QStringLiteral("number:120,90"), EditTool::number, {120, 90}, {120, 90}, {}},
        {QStringLiteral("text:20,60,  Hola, mundo "),
         EditTool::text,
         {20, 60},
         {20, 60},
         QStringLiteral("  Hola, mundo ")},
        {QStringLiteral("text:1,1,   "), EditTool::text, {1, 1}, {1, 1}, QStringLiteral("   ")},
    };
    // Every tool is an operation under its own name.
    for (const snipedit::AnnotationTool& tool : snipedit::annotationTools())
        QVERIFY2(std::any_of(operations.begin(), operations.end(),
                             [&](const Operation& op) {
                                 // A tool passes only if some operation has the same enum id and a
                                 // written form that starts with that tool's name followed by a
                                 // colon.
                                 return op.tool == tool.id &&
                                        op.written.startsWith(QLatin1String(tool.name) +
                                                              QLatin1Char(':'));
                             }),
                 tool.name);

    const QString out = joinPath(dir_.path(), QStringLiteral("salida"));
    QStringList args{QStringLiteral("snip-ops"), QStringLiteral("--in"), input_,
                     QStringLiteral("--out-dir"), out};
    for (const Operation& op : operations)
        args << op.written;
    // One run applies all eight operations in order to the same image.
    const ToolRun run = runTool(harness_, args);
    QCOMPARE(run.exitCode, 0);
    const QStringList lines =
        QString::fromUtf8(run.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly two non-empty lines are expected: the path of the written file, then the timing
    // summary.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(
        QRegularExpression(QStringLiteral("/captura_[-0-9T]+\\.png$")).match(lines[0]).hasMatch(),
        qPrintable(lines[0]));
    // The file must land inside the folder passed with --out-dir.
    QVERIFY(lines[0].startsWith(out));
    // The summary must count one file and show seconds with exactly three decimals.
    QVERIFY2(QRegularExpression(QStringLiteral("^total: 1 files, \\d+\\.\\d{3} seconds$"))
                 .match(lines[1])
                 .hasMatch(),
             qPrintable(lines[1]));

    // The editor's session, given the same gestures in image pixels and the texts through its
    // prompt.
    FakePlatform platform;
    // The session starts from the in-memory image instead of the PNG on disk, so both sides edit
    // the same pixels.
    SnipSessionState state;
    SnipEditSession editor(state);
    editor.startEditing(image_, QByteArray("png"));
    for (const Operation& op : operations) {
        // The answer is queued before each edit so a text edit finds it waiting. Non-text
        // operations queue an empty string that is never read.
        platform.textPrompt->answers = {op.text};
        editor.selectTool(op.tool);
        editor.applyEdit(op.a, op.b);
    }
    QFile file(lines[0]);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto written = imaging::decodeImage(file.readAll());
    QVERIFY(written);
    // The first decoded frame must equal the session's final edit image exactly, so any difference
    // between the command and the editor fails here.
    QCOMPARE(written->frames.first(), *editor.editImage);

    // Read back by ImageMagick: the second marker's disc below its digits is the marker blue.
    const ToolRun pixel = runTool(QStringLiteral("convert"),
                                  {lines[0], QStringLiteral("-format"),
                                   QStringLiteral("%[pixel:p{120,111}]"), QStringLiteral("info:")});
    QCOMPARE(pixel.exitCode, 0);
    QCOMPARE(QString::fromUtf8(pixel.out).trimmed(), QStringLiteral("srgba(30,144,255,1)"));
    // Checks that the saved image keeps the input's 160×120 size, even though the blur extends
    // past the right edge.
    QCOMPARE(identifySize(lines[0]), QStringLiteral("160x120"));
    // Lets the session finish its background work before the locals holding it go out of scope.
    while (editor.backgroundWorkPending())
        QTest::qWait(10);
}

// Exit code 2 marks an argument error and 1 marks an input-file error. IN, TEXT and MISSING are
// placeholders because the real paths exist only inside the test function.
void SnipOpsHarnessTest::badInputWritesNothing_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString in = QStringLiteral("--in");
    QTest::newRow("unknown operation")
        << QStringList{in, QStringLiteral("IN"), QStringLiteral("circle:1,2,3,4")} << 2
        << QStringLiteral("Operación desconocida: circle:1,2,3,4");
    QTest::newRow("too few values")
        << QStringList{in, QStringLiteral("IN"), QStringLiteral("arrow:1,2,3")} << 2
        << QStringLiteral("La operación arrow espera 4 valores separados por comas: arrow:1,2,3");
    QTest::newRow("not a number") << QStringList{in, QStringLiteral("IN"),
                                                 QStringLiteral("number:x,1")}
                                  << 2 << QStringLiteral("Coordenada no válida en number:x,1: x");
    // A non-finite value is rejected, like a non-numeric one.
    QTest::newRow("infinite") << QStringList{in, QStringLiteral("IN"),
                                             QStringLiteral("blur:0,0,inf,1")}
                              << 2 << QStringLiteral("Coordenada no válida en blur:0,0,inf,1");
    // A finite value that is far beyond the image is also rejected as an invalid coordinate.
    QTest::newRow("far outside") << QStringList{in, QStringLiteral("IN"),
                                                QStringLiteral("arrow:0,0,2e9,0")}
                                 << 2 << QStringLiteral("Coordenada no válida en arrow:0,0,2e9,0");
    // Without --in, only an operation is passed.
    QTest::newRow("missing input")
        << QStringList{QStringLiteral("number:1,1")} << 2 << QStringLiteral("Falta --in.");
    QTest::newRow("input is not an image")
        << QStringList{in, QStringLiteral("TEXT"), QStringLiteral("number:1,1")} << 1
        << QStringLiteral("Error: El archivo TEXT no es una imagen reconocida.");
    QTest::newRow("input missing")
        << QStringList{in, QStringLiteral("MISSING"), QStringLiteral("number:1,1")} << 1
        << QStringLiteral("Error: No se pudo leer el archivo MISSING");
}

void SnipOpsHarnessTest::badInputWritesNothing() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString text = joinPath(dir.path(), QStringLiteral("nota.png"));
    // A file with a .png name but text content, used for the "not an image" row.
    QVERIFY(writeBytes(text, "no soy una imagen"));
    // Never created, so reading it fails.
    const QString missing = joinPath(dir.path(), QStringLiteral("no-existe.png"));
    // Each placeholder argument becomes its temporary path; every other argument passes through
    // unchanged.
    for (QString& arg : args)
        arg = arg == QLatin1String("IN")        ? input_
              : arg == QLatin1String("TEXT")    ? text
              : arg == QLatin1String("MISSING") ? missing
                                                : arg;
    // The expected messages quote the same paths, so the placeholders in them are replaced too.
    message.replace(QStringLiteral("TEXT"), text).replace(QStringLiteral("MISSING"), missing);
    const QString out = joinPath(dir.path(), QStringLiteral("salida"));
    const ToolRun run = runTool(
        harness_, QStringList{QStringLiteral("snip-ops"), QStringLiteral("--out-dir"), out} + args);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    // Every failure reports only on stderr and prints nothing to stdout.
    QVERIFY(run.out.isEmpty());
    // The output folder is never even created on a failing run.
    QVERIFY(!QDir(out).exists());
    // 17 is the length of the text written above, so the input file is neither truncated nor
    // overwritten.
    QCOMPARE(QFile(text).size(), qint64(17)); // the input is left as it was
}

QTEST_MAIN(SnipOpsHarnessTest)
#include "tst_snip_editor_harness.moc"
