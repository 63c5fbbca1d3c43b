#pragma once

#include <QStringList>

namespace zorbel::bench {

// One harness subcommand: takes the arguments after its name, prints one line per produced
// file (or record) and then the closing "total:" line; returns the process exit code.
using Command = int (*)(const QStringList& args);

int runCompressCommand(const QStringList& args);
int runApiCommand(const QStringList& args);
int runQrCommand(const QStringList& args);
int runSnipOpsCommand(const QStringList& args);
int runPdfSplitCommand(const QStringList& args);
int runPdfExtractCommand(const QStringList& args);
int runPdfMergeCommand(const QStringList& args);
int runPdfImagesCommand(const QStringList& args);

// Whether `name` is one of the PDF subcommands, which need no GUI application object.
bool isPdfCommand(const char* name);

// Prints `text` and a line feed on standard output / standard error, in UTF-8.
void printLine(const QString& text);
void printError(const QString& text);

// The closing line every subcommand prints: "total: N files, S seconds" (S with 3 decimals).
QString totalLine(qint64 count, const QString& unit, double seconds);

} // namespace zorbel::bench
