#include "models/file_text.h"

#include <algorithm>

namespace zorbel {

QString fileNameOf(const QString& path) {
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString shownFileName(const QString& nameOrPath) {
    constexpr qsizetype kMax = 80;
    constexpr qsizetype kHead = 36;
    if (nameOrPath.size() <= kMax)
        return nameOrPath;
    qsizetype head = kHead;
    qsizetype tail = kMax - kHead - 1;
    // Never split a character made of two UTF-16 units.
    if (nameOrPath.at(head - 1).isHighSurrogate())
        --head;
    if (nameOrPath.at(nameOrPath.size() - tail).isLowSurrogate())
        --tail;
    return nameOrPath.left(head) + QChar(0x2026) + nameOrPath.right(tail);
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
