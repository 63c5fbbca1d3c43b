#include "models/file_text.h"

#include <algorithm>

namespace zorbel {

QString fileNameOf(const QString& path) {
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString formatBytes(qint64 bytes) {
    if (bytes < 1)
        return QStringLiteral("-");
    if (bytes >= qint64(1024) * 1024) {
        const qint64 hundredths = roundHalfUp(bytes * 100, qint64(1024) * 1024);
        return QStringLiteral("%1.%2 MB")
            .arg(hundredths / 100)
            .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    }
    const qint64 tenths = roundHalfUp(bytes * 10, 1024);
    return QStringLiteral("%1.%2 KB").arg(tenths / 10).arg(tenths % 10);
}

qint64 roundHalfUp(qint64 numerator, qint64 denominator) {
    return (2 * numerator + denominator) / (2 * denominator);
}

} // namespace zorbel
