#include "modules/qr/qr_export.h"

#include "imaging/codec.h"
#include "models/app_error.h"
#include "modules/qr/qr_svg.h"
#include "platform/files.h"

#include <QDateTime>
#include <QFileInfo>

#include <new>

namespace zorbel {

QString qrExportPath(const QString& folder, qint64 milliseconds, QrFileFormat format) {
    const QString extension =
        format == QrFileFormat::svg ? QStringLiteral("svg") : QStringLiteral("png");
    for (;; ++milliseconds) {
        const QString path =
            joinPath(folder, QStringLiteral("zorbel_qr_%1.%2").arg(milliseconds).arg(extension));
        if (!QFileInfo::exists(path))
            return path;
    }
}

QrExportOutcome exportQrPng(const QString& folder, const QString& payload, const QrStyle& style,
                            const QrLogo& logo) {
    return exportQrFile(folder, payload, style, logo, QrFileFormat::png);
}

QrExportOutcome exportQrSvg(const QString& folder, const QString& payload, const QrStyle& style,
                            const QrLogo& logo) {
    return exportQrFile(folder, payload, style, logo, QrFileFormat::svg);
}

QrExportOutcome exportQrFile(const QString& folder, const QString& payload, const QrStyle& style,
                             const QrLogo& logo, QrFileFormat format) {
    const auto failed = [](const QString& status) { return QrExportOutcome{{}, status}; };
    if (payload.isEmpty())
        return failed(QStringLiteral("No hay contenido para exportar."));
    if (const QString problem = qrPayloadProblem(payload); !problem.isEmpty())
        return failed(qrNotExportedPrefix + problem);
    try {
        prepareOutputFolder(folder);
        const QString path = qrExportPath(folder, QDateTime::currentMSecsSinceEpoch(), format);
        const QrSymbol symbol = encodeQrSymbol(payload);
        QByteArray bytes;
        if (format == QrFileFormat::svg) {
            bytes = qrSvgDocument(symbol, style, logo);
        } else {
            const QImage image = renderQrExportImage(symbol, style, logo);
            if (image.isNull())
                return failed(QStringLiteral("No se pudo leer el QR."));
            bytes = imaging::encodePng(image);
        }
        if (bytes.isEmpty())
            return failed(QStringLiteral("No se pudo exportar el QR."));
        writeFileAtomically(path, bytes);
        return {path, qrExportedPrefix + path};
    } catch (...) {
        return failed(QStringLiteral("Error al exportar: ") +
                      describeFailure(std::current_exception(), qrFailureWording));
    }
}

} // namespace zorbel
