#pragma once

#include "models/app_error.h"
#include "modules/qr/qr_render.h"

#include <QString>

namespace zorbel {

inline const QString qrExportedPrefix = QStringLiteral("QR exportado correctamente: ");
// Put before the reason when a payload has no code to export.
inline const QString qrNotExportedPrefix = QStringLiteral("No se exportó el QR. ");
// How an export's failures other than AppError are worded (see describeFailure).
inline const FailureWording qrFailureWording{.outOfMemory =
                                                 QStringLiteral("No hay memoria suficiente.")};

// What one export did: `path` is the written file (empty when nothing was written) and
// `status` the message for the status line.
struct QrExportOutcome {
    QString path;
    QString status;

    bool ok() const { return !path.isEmpty(); }
};

// The two kinds of file an export writes: a 1472 × 1472 picture, or the same area as vectors
// for print.
enum class QrFileFormat { png, svg };

// "zorbel_qr_" + `milliseconds` + ".png" (or ".svg") in `folder`, or, when a file of that name
// is already there, the next millisecond count that is free: two exports within one millisecond
// give two files instead of the second replacing the first.
QString qrExportPath(const QString& folder, qint64 milliseconds,
                     QrFileFormat format = QrFileFormat::png);

// Refuses an empty payload and one too long for a code (see qrPayloadProblem) without writing.
// Otherwise paints `payload` with `style` and `logo` into a 1472 × 1472 image, encodes it as PNG
// and writes it atomically into `folder` (created with its parents when missing), named after the
// current time. Never throws: every failure comes back as the Spanish status, and the folder
// or an existing file is never left half-written.
QrExportOutcome exportQrPng(const QString& folder, const QString& payload, const QrStyle& style,
                            const QrLogo& logo);

// The same as exportQrPng with the same refusals, writing the SVG document of qrSvgDocument:
// 368 × 368 units, the modules as one path and the logo embedded.
QrExportOutcome exportQrSvg(const QString& folder, const QString& payload, const QrStyle& style,
                            const QrLogo& logo);

// exportQrPng or exportQrSvg, by `format`.
QrExportOutcome exportQrFile(const QString& folder, const QString& payload, const QrStyle& style,
                             const QrLogo& logo, QrFileFormat format);

} // namespace zorbel
