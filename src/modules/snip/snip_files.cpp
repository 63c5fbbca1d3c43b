#include "modules/snip/snip_files.h"

#include "imaging/codec.h"
#include "platform/files.h"
#include "services/app_settings_service.h"

#include <QFileInfo>

#include <chrono>

namespace zorbel {

QString snipFileName(const QDateTime& localTime, int microsecondsWithinMillisecond) {
    QString name =
        QStringLiteral("captura_") + localTime.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss-zzz"));
    if (microsecondsWithinMillisecond > 0)
        name += QStringLiteral("%1").arg(microsecondsWithinMillisecond, 3, 10, QLatin1Char('0'));
    return name + QStringLiteral(".png");
}

QString writePng(const QByteArray& pngBytes, const QString& folder,
                 const std::function<std::chrono::system_clock::time_point()>& now) {
    QString target = folder.trimmed();
    if (target.isEmpty())
        target = AppSettingsService::defaultSnipFolder();
    prepareOutputFolder(target);
    const auto time = now ? now() : std::chrono::system_clock::now();
    auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    QString path;
    for (;; ++micros) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000);
        path = joinPath(target, snipFileName(local, int(micros % 1000)));
        if (!QFileInfo::exists(path))
            break;
    }
    writeFileAtomically(path, pngBytes);
    return path;
}

WrittenPng writeImagePng(const QImage& image, const QString& folder) {
    WrittenPng written;
    written.bytes = imaging::encodePng(image);
    written.path = writePng(written.bytes, folder);
    return written;
}

} // namespace zorbel
