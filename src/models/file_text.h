#pragma once

#include <QString>
#include <QtGlobal>

namespace zorbel {

// How files appear in the program's texts: their bare names and their sizes.

// The last piece of a path, split at both "/" and "\" so Windows and Linux paths both give a
// bare name.
QString fileNameOf(const QString& path);

// A file's name or path as it appears inside a message: whole up to 80 characters, else its
// start and its end around "…" (the end keeps the extension), so that the reason written after
// it is never what a status line cuts off.
QString shownFileName(const QString& nameOrPath);

// Size text: "-" below 1 byte, else KB with one decimal or, from 1024 KB, MB with two; the
// rounding is done in integers so exact ties go up (256 bytes give "0.3 KB").
QString formatBytes(qint64 bytes);

// Rounds numerator ÷ denominator to the nearest integer, exact ties upwards (both positive).
qint64 roundHalfUp(qint64 numerator, qint64 denominator);

} // namespace zorbel
