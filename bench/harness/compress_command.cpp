// zorbel-bench compress: one compression batch over the files given, run by the same batch
// runner the Compress screen uses, with a local event loop in place of the window's.

#include "bench/harness/commands.h"

#include "modules/compress/compress_batch.h"

#include <QElapsedTimer>
#include <QEventLoop>

namespace zorbel::bench {

namespace {

// Returns 2 so that each caller can return its result straight away as the exit code.
int usage(const QString& problem) {
    printError(problem);
    printError(QStringLiteral("Uso: zorbel-bench compress [--mode highQuality|balanced|"
                              "maxCompression] [--smart on|off] [--keep-original-if-larger] "
                              "--out-dir CARPETA ARCHIVO..."));
    return 2;
}

} // namespace

int runCompressCommand(const QStringList& args) {
    CompressMode mode = CompressMode::balanced;
    bool smart = true;
    bool keepOriginalIfLarger = false;
    QString outDir;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A flag that needs a value only matches when another argument follows it; a trailing
        // "--mode", for example, reaches the "--" branch and is reported as unknown or lacking a
        // value.
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--mode") && hasValue) {
            const QString value = args[++i];
            if (value == QLatin1String("highQuality"))
                mode = CompressMode::highQuality;
            else if (value == QLatin1String("balanced"))
                mode = CompressMode::balanced;
            else if (value == QLatin1String("maxCompression"))
                mode = CompressMode::maxCompression;
            else
                return usage(QStringLiteral("Modo desconocido: %1").arg(value));
        } else if (arg == QLatin1String("--smart") && hasValue) {
            const QString value = args[++i];
            if (value != QLatin1String("on") && value != QLatin1String("off"))
                return usage(QStringLiteral("--smart espera on u off, no %1").arg(value));
            smart = value == QLatin1String("on");
        } else if (arg == QLatin1String("--keep-original-if-larger")) {
            keepOriginalIfLarger = true;
        } else if (arg == QLatin1String("--out-dir") && hasValue) {
            outDir = args[++i];
        } else if (arg == QLatin1String("--")) {
            // Everything after "--" is taken as a file, even a name that begins with "--".
            files << args.mid(i + 1);
            break;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usage(QStringLiteral("Opción desconocida o sin valor: %1").arg(arg));
        } else {
            files << arg;
        }
    }
    // An out-dir made only of spaces is refused like a missing one.
    if (outDir.trimmed().isEmpty())
        return usage(QStringLiteral("Falta --out-dir."));
    if (files.isEmpty())
        return usage(QStringLiteral("Faltan archivos."));

    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QList<CompressResult> results;
    QString failure;
    auto* batch = new CompressBatch(files, mode, smart, outDir, keepOriginalIfLarger);
    // Both signals quit the loop; failed also hands over the rows finished so far, so they are
    // printed just as a completed batch's are.
    QObject::connect(batch, &CompressBatch::completed, &loop,
                     [&](const QList<CompressResult>& done) {
                         results = done;
                         loop.quit();
                     });
    QObject::connect(batch, &CompressBatch::failed, &loop,
                     [&](const QString& message, const QList<CompressResult>& rows) {
                         failure = message;
                         results = rows;
                         loop.quit();
                     });
    batch->start();
    loop.exec();
    // Covers the whole batch, from creation to the last signal.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    // A stopped batch still prints every row (what became of each input) and the totals of
    // what it wrote, before its error.
    for (const CompressResult& result : results)
        printLine(QStringList{result.name, result.kind,
                              result.ok ? QStringLiteral("true") : QStringLiteral("false"),
                              QString::number(result.originalBytes),
                              QString::number(result.compressedBytes), result.outputPath}
                      .join(QLatin1Char('\t')));
    // The totals line comes before the error check, so it appears for a failed batch too.
    printLine(totalsText(batchTotals(results)));
    // A failed batch exits with 1 and prints no closing "total:" line.
    if (!failure.isEmpty()) {
        printError(QStringLiteral("Error al comprimir: ") + failure);
        return 1;
    }
    // The count is the number of result rows, one per input file.
    printLine(totalLine(results.size(), QStringLiteral("files"), seconds));
    return 0;
}

} // namespace zorbel::bench
