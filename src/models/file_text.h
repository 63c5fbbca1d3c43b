#pragma once

#include <QString>
#include <QtGlobal>

namespace zorbel {

// How files appear in the program's texts: their bare names and their sizes.

// The last piece of a path, split at both "/" and "\" so Windows and Linux paths both give a
// bare name.
QString fileNameOf(const QString& path);

// Size text: "-" below 1 byte, else KB with one decimal or, from 1024 KB, MB with two; the
// rounding is done in integers so exact ties go up (256 bytes give "0.3 KB").
QString formatBytes(qint64 bytes);

// Rounds numerator ÷ denominator to the nearest integer, exact ties upwards (both positive).
qint64 roundHalfUp(qint64 numerator, qint64 denominator);

} // namespace zorbel
