// zorbel-bench: runs the program's engines headless on files given on the command line.

#include "bench/harness/commands.h"
#include "platform/memory.h"
#include "services/jobs.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace zorbel::bench {

void printLine(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void printError(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

QString totalLine(qint64 count, const QString& unit, double seconds) {
    return QStringLiteral("total: %1 %2, %3 seconds").arg(count).arg(unit).arg(seconds, 0, 'f', 3);
}

// `memory-set-up`: prints the memory set-up the executables are built with.
int runMemorySetUpCommand(const QStringList&) {
    printLine(QString::fromLatin1(zorbel::memorySetUpName()));
    return 0;
}

} // namespace zorbel::bench

int main(int argc, char** argv) {
    zorbel::setUpProcess(); // the program's own set-up, before anything else allocates much
    using namespace zorbel::bench;
    const bool pdfCommand = argc > 1 && isPdfCommand(argv[1]);
    const std::map<QString, Command> commands = {
        {QStringLiteral("compress"), runCompressCommand},
        {QStringLiteral("api"), runApiCommand},
        {QStringLiteral("qr"), runQrCommand},
        {QStringLiteral("snip-ops"), runSnipOpsCommand},
        {QStringLiteral("pdf-split"), runPdfSplitCommand},
        {QStringLiteral("pdf-extract"), runPdfExtractCommand},
        {QStringLiteral("pdf-merge"), runPdfMergeCommand},
        {QStringLiteral("pdf-images"), runPdfImagesCommand},
        {QStringLiteral("memory-set-up"), runMemorySetUpCommand},
    };
    // Painting (text, QR) needs a GUI application; no window is ever shown. The PDF commands
    // paint nothing and decode images without one, and start faster without it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    if (pdfCommand)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList args = QCoreApplication::arguments().mid(1);
    const auto found = args.isEmpty() ? commands.end() : commands.find(args.first());
    if (found == commands.end()) {
        QStringList names;
        for (const auto& entry : commands)
            names << entry.first;
        printError(QStringLiteral("Uso: zorbel-bench <%1> ...").arg(names.join(QLatin1Char('|'))));
        return 2;
    }
    args.removeFirst();
    const int code = found->second(args);
    if (pdfCommand) {
        // Every output is written and flushed by now; what the PDF commands still take apart in
        // the background is memory only, which the system reclaims at once.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(code);
    }
    // Jobs still running (a write the command did not wait for) end before the libraries do.
    zorbel::JobRunner::shutdown();
    zorbel::endProcess(code);
    return code;
}
