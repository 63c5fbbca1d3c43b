#include "platform/files.h"

#include "models/app_error.h"

#include <QDir>
#include <QSaveFile>

namespace zorbel {

QString pathSeparator() {
#ifdef Q_OS_WIN
    return QStringLiteral("\\");
#else
    return QStringLiteral("/");
#endif
}

QString joinPath(const QString& folder, const QString& name) {
    return folder + pathSeparator() + name;
}

void ensureFolder(const QString& folder) {
    if (QDir(folder).exists())
        return;
    if (!QDir().mkpath(folder))
        throw AppError(QStringLiteral("No se pudo crear la carpeta %1").arg(folder));
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(
            QStringLiteral("No se pudo crear el archivo %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(
            QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, file.errorString()));
}

} // namespace zorbel
