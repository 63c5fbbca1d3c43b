#include "modules/qr/qr_export.h"

#include "imaging/codec.h"
#include "models/app_error.h"
#include "platform/files.h"

#include <QDateTime>
#include <QFileInfo>

#include <new>

namespace zorbel {

QString qrExportPath(const QString& folder, qint64 milliseconds) {
    for (;; ++milliseconds) {
        const QString path = joinPath(folder, QStringLiteral("zorbel_qr_%1.png").arg(milliseconds));
        if (!QFileInfo::exists(path))
            return path;
    }
}

QrExportOutcome exportQrPng(const QString& folder, const QString& payload, const QrStyle& style,
                            const QrLogo& logo) {
    const auto failed = [](const QString& status) { return QrExportOutcome{{}, status}; };
    if (payload.isEmpty())
        return failed(QStringLiteral("No hay contenido para exportar."));
    if (const QString problem = qrPayloadProblem(payload); !problem.isEmpty())
        return failed(qrNotExportedPrefix + problem);
    try {
        prepareOutputFolder(folder);
        const QString path = qrExportPath(folder, QDateTime::currentMSecsSinceEpoch());
        const QImage image = renderQrExportImage(encodeQrSymbol(payload), style, logo);
        if (image.isNull())
            return failed(QStringLiteral("No se pudo leer el QR."));
        const QByteArray png = imaging::encodePng(image);
        if (png.isEmpty())
            return failed(QStringLiteral("No se pudo exportar el QR."));
        writeFileAtomically(path, png);
        return {path, qrExportedPrefix + path};
    } catch (...) {
        return failed(QStringLiteral("Error al exportar: ") +
                      describeFailure(std::current_exception(), qrFailureWording));
    }
}

} // namespace zorbel
