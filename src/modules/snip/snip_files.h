#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace zorbel {

// "captura_" + local time as yyyy-MM-ddTHH-mm-ss-zzz, then the three microsecond digits within
// the millisecond when they are not 0, then ".png".
QString snipFileName(const QDateTime& localTime, int microsecondsWithinMillisecond);

// Writes PNG bytes as a new time-stamped file in the folder (trimmed; blank means the default
// Snip folder), creating missing parents, and returns the file's full path. File-system
// failures raise AppError with the system's description.
QString writePng(const QByteArray& pngBytes, const QString& folder);

} // namespace zorbel
