#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <chrono>
#include <functional>

namespace zorbel {

// "captura_" + local time as yyyy-MM-ddTHH-mm-ss-zzz, then the three microsecond digits within
// the millisecond when they are not 0, then ".png".
QString snipFileName(const QDateTime& localTime, int microsecondsWithinMillisecond);

// Writes PNG bytes as a new time-stamped file in the folder (trimmed; blank means the default
// Snip folder), creating missing parents, and returns the file's full path. A name already
// taken (two saves within one microsecond) moves the stamp on by a microsecond, so an earlier
// capture is never replaced. `now` stands in for the system clock (tests). File-system
// failures raise AppError with the system's description.
QString writePng(const QByteArray& pngBytes, const QString& folder,
                 const std::function<std::chrono::system_clock::time_point()>& now = {});

// An image written by writePng: the PNG bytes it was encoded to and the file's full path.
struct WrittenPng {
    QByteArray bytes;
    QString path;
};
// Encodes the image as PNG and writes it with writePng. Raises what they raise.
WrittenPng writeImagePng(const QImage& image, const QString& folder);

} // namespace zorbel
