#pragma once

#include <QByteArray>
#include <QString>

namespace zorbel {

// Joins a folder and a file name with the platform's separator ("\" on Windows, "/" elsewhere).
QString joinPath(const QString& folder, const QString& name);

// The platform's path separator as text.
QString pathSeparator();

// Creates `folder` with its parents when missing. Throws AppError when it cannot.
void ensureFolder(const QString& folder);

// Writes `bytes` to `path` whole: a temporary file in the same folder, flushed, then renamed
// over the target, so a crash or a full disk never leaves a truncated file. Throws AppError.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace zorbel
