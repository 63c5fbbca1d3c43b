// zorbel-bench pdf-split | pdf-extract | pdf-merge | pdf-images: the PDF tools run by the same
// engine functions the PDF screen runs, writing into --out-dir with the program's own names.

#include "bench/harness/commands.h"

#include "models/app_error.h"
#include "modules/pdf/pdf_engine.h"
#include "modules/pdf/pdf_naming.h"
#include "platform/files.h"

#include <QElapsedTimer>

#include <cstring>

namespace zorbel::bench {

namespace {

// Thrown when an extraction names no page of the document: a failure with its own text.
struct NoPages {};

// hasPages is kept apart from pages so that an explicit empty --pages "" counts as given;
// runPdfExtractCommand then refuses the blank text with its own message.
struct PdfArgs {
    QString outDir;
    QString pages;
    bool hasPages = false;
    QStringList files;
};

// The synopsis fits the command: only pdf-extract shows --pages, pdf-images and pdf-merge take
// several inputs, and the rest take one.
int usage(const QString& command, const QString& problem) {
    printError(problem);
    const QString extra =
        command == QLatin1String("pdf-extract") ? QStringLiteral(" --pages TEXTO") : QString();
    const QString inputs = command == QLatin1String("pdf-images")  ? QStringLiteral("IMAGEN...")
                           : command == QLatin1String("pdf-merge") ? QStringLiteral("ARCHIVO...")
                                                                   : QStringLiteral("ARCHIVO");
    printError(
        QStringLiteral("Uso: zorbel-bench %1%2 --out-dir CARPETA %3").arg(command, extra, inputs));
    return 2;
}

// Parses the common options; returns a non-negative exit code when the arguments are wrong.
int parse(const QString& command, const QStringList& args, PdfArgs& parsed) {
    // --pages matches only for pdf-extract; for any other command it falls through to the
    // unknown-option branch.
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--out-dir") && hasValue) {
            parsed.outDir = args[++i];
        } else if (arg == QLatin1String("--pages") && hasValue &&
                   command == QLatin1String("pdf-extract")) {
            parsed.pages = args[++i];
            parsed.hasPages = true;
        } else if (arg == QLatin1String("--")) {
            parsed.files << args.mid(i + 1);
            break;
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usage(command, QStringLiteral("Opción desconocida o sin valor: %1").arg(arg));
        } else {
            parsed.files << arg;
        }
    }
    if (parsed.outDir.trimmed().isEmpty())
        return usage(command, QStringLiteral("Falta --out-dir."));
    if (command == QLatin1String("pdf-extract") && !parsed.hasPages)
        return usage(command, QStringLiteral("Falta --pages."));
    if (parsed.files.isEmpty())
        return usage(command, QStringLiteral("Faltan archivos."));
    // Splitting and extracting work on exactly one PDF; merging and image conversion accept
    // several here, and merging checks for at least two later.
    const bool single =
        command == QLatin1String("pdf-split") || command == QLatin1String("pdf-extract");
    if (single && parsed.files.size() != 1)
        return usage(command, QStringLiteral("Se espera un solo PDF."));
    // -1 means the arguments are valid; callers treat any code of 0 or more as the exit code to
    // return, and usage always gives 2.
    return -1;
}

// Runs `work` (which returns the paths written), prints them and the closing line, or the
// status text of the failure.
template <typename Work> int run(Work work) {
    // Only the work is timed, not the parsing; the written paths are printed after the clock is
    // read.
    QElapsedTimer clock;
    clock.start();
    QStringList written;
    try {
        written = work();
    } catch (const NoPages&) {
        printError(QStringLiteral("No hay páginas válidas para extraer."));
        return 1;
    } catch (...) {
        printError(QStringLiteral("Error: ") +
                   describeFailure(std::current_exception(), pdfFailureWording));
        return 1;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    for (const QString& path : written)
        printLine(path);
    printLine(totalLine(written.size(), QStringLiteral("files"), seconds));
    return 0;
}

} // namespace

// Matches on the "pdf-" prefix alone, so any name starting that way counts; a null name does not.
bool isPdfCommand(const char* name) {
    return name && std::strncmp(name, "pdf-", 4) == 0;
}

int runPdfSplitCommand(const QStringList& args) {
    PdfArgs parsed;
    if (const int code = parse(QStringLiteral("pdf-split"), args, parsed); code >= 0)
        return code;
    return run([&] {
        // The output folder is prepared before the split writes its pages into it.
        prepareOutputFolder(parsed.outDir);
        return splitPdfFile(parsed.files.first(), parsed.outDir);
    });
}

int runPdfExtractCommand(const QStringList& args) {
    PdfArgs parsed;
    if (const int code = parse(QStringLiteral("pdf-extract"), args, parsed); code >= 0)
        return code;
    // Whitespace-only page text is refused with exit code 1 rather than the usage code 2.
    if (parsed.pages.trimmed().isEmpty()) {
        printError(QStringLiteral("Escribe páginas o rangos. Ejemplo: 1,3,5-8"));
        return 1;
    }
    return run([&] {
        const QString target = createOutputFile(parsed.outDir, defaultOutputName(extractPrefix));
        // A zero count from extractPdfPages is turned into NoPages, so run prints the no-pages
        // message.
        if (extractPdfPages(parsed.files.first(), parsed.pages, target) == 0)
            throw NoPages();
        return QStringList{target};
    });
}

int runPdfMergeCommand(const QStringList& args) {
    PdfArgs parsed;
    if (const int code = parse(QStringLiteral("pdf-merge"), args, parsed); code >= 0)
        return code;
    // Fewer than two inputs is refused with exit code 1, not with the usage text.
    if (parsed.files.size() < 2) {
        printError(QStringLiteral("Selecciona al menos 2 PDFs para unir."));
        return 1;
    }
    return run([&] {
        const QString target = createOutputFile(parsed.outDir, defaultOutputName(mergePrefix));
        mergePdfFiles(parsed.files, target);
        return QStringList{target};
    });
}

int runPdfImagesCommand(const QStringList& args) {
    PdfArgs parsed;
    if (const int code = parse(QStringLiteral("pdf-images"), args, parsed); code >= 0)
        return code;
    return run([&] {
        // All the images go into a single output file, whose path is the one line printed before
        // the total.
        const QString target = createOutputFile(parsed.outDir, defaultOutputName(imagesPrefix));
        createPdfFromImageFiles(parsed.files, target);
        return QStringList{target};
    });
}

} // namespace zorbel::bench
