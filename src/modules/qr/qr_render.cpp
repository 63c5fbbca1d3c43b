#include "modules/qr/qr_render.h"

#include "imaging/codec.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <qrcodegen.hpp>

#include <algorithm>
#include <cmath>

namespace zorbel {

QrSymbol encodeQrSymbol(const QString& payload) {
    const QByteArray utf8 = payload.toUtf8();
    if (utf8.isEmpty() || utf8.size() > qrMaxPayloadBytes)
        return {};
    try {
        const std::vector<std::uint8_t> bytes(utf8.begin(), utf8.end());
        const auto code = qrcodegen::QrCode::encodeBinary(bytes, qrcodegen::QrCode::Ecc::HIGH);
        QrSymbol symbol;
        symbol.size = code.getSize();
        symbol.modules.resize(size_t(symbol.size) * size_t(symbol.size));
        for (int y = 0; y < symbol.size; ++y) {
            for (int x = 0; x < symbol.size; ++x)
                symbol.modules[size_t(y) * size_t(symbol.size) + size_t(x)] = code.getModule(x, y);
        }
        return symbol;
    } catch (const qrcodegen::data_too_long&) {
        return {};
    }
}

QString qrPayloadProblem(const QString& payload) {
    const qsizetype bytes = payload.toUtf8().size();
    if (bytes <= qrMaxPayloadBytes)
        return {};
    return QStringLiteral("El contenido es demasiado largo para un código QR: ocupa %1 bytes y "
                          "el máximo es %2.")
        .arg(bytes)
        .arg(qrMaxPayloadBytes);
}

double qrModuleSide(int modules) {
    if (modules <= 0)
        return 0;
    return std::round(qrArea::codeArea / modules * 2.0) / 2.0;
}

QrLogo prepareQrLogo(const QImage& source) {
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return {};
    const double fit =
        std::min({1.0, qrArea::logoBox / source.width(), qrArea::logoBox / source.height()});
    QrLogo logo;
    logo.size = QSizeF(source.width() * fit, source.height() * fit);
    // Resample once, with filtering, to the export's pixel size; drawing a large picture
    // straight into 48 × 48 would alias.
    const QSize pixels(std::max(1, int(std::ceil(logo.size.width() * qrArea::exportScale))),
                       std::max(1, int(std::ceil(logo.size.height() * qrArea::exportScale))));
    logo.image = pixels.width() < source.width() || pixels.height() < source.height()
                     ? source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     : source;
    return logo;
}

QrLogo loadQrLogo(const std::optional<QString>& customPath) {
    if (!customPath)
        return prepareQrLogo(QImage(QStringLiteral(":/assets/images/zorbel_tools_icono.png")));
    QFile file(*customPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    try {
        const auto decoded = imaging::decodeImage(file.readAll());
        if (!decoded || decoded->frames.isEmpty())
            return {};
        return prepareQrLogo(
            imaging::applyOrientation(decoded->frames.first(), decoded->metadata.orientation));
    } catch (const std::exception&) {
        // Damaged, truncated or too large for memory: shown as no logo.
        return {};
    }
}

void paintQrExportArea(QPainter& painter, const QrSymbol& symbol, const QrStyle& style,
                       const QrLogo& logo) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, 0, qrArea::size, qrArea::size),
                     QColor::fromRgba(style.backgroundColor));

    if (!symbol.isEmpty()) {
        const double side = qrModuleSide(symbol.size);
        const double origin =
            qrArea::margin + qrArea::codeInset + (qrArea::codeArea - side * symbol.size) / 2.0;
        const QColor dark = QColor::fromRgba(style.qrColor);
        // One rectangle per horizontal run of dark modules: fewer, larger fills, same pixels.
        for (int y = 0; y < symbol.size; ++y) {
            int x = 0;
            while (x < symbol.size) {
                if (!symbol.dark(x, y)) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < symbol.size && symbol.dark(x, y))
                    ++x;
                painter.fillRect(
                    QRectF(origin + start * side, origin + y * side, (x - start) * side, side),
                    dark);
            }
        }
    }

    if (style.includeLogo) {
        const double centre = qrArea::margin + qrArea::codeView / 2.0;
        const QRectF plate(centre - qrArea::plateSize / 2.0, centre - qrArea::plateSize / 2.0,
                           qrArea::plateSize, qrArea::plateSize);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(plate, qrArea::plateRadius, qrArea::plateRadius);
        if (!logo.isNull()) {
            const QRectF target(centre - logo.size.width() / 2.0, centre - logo.size.height() / 2.0,
                                logo.size.width(), logo.size.height());
            painter.drawImage(target, logo.image);
        }
    }
    painter.restore();
}

QImage renderQrExportImage(const QrSymbol& symbol, const QrStyle& style, const QrLogo& logo) {
    QImage image(qrArea::exportPixels, qrArea::exportPixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(QColor::fromRgba(style.backgroundColor));
    QPainter painter(&image);
    painter.scale(qrArea::exportScale, qrArea::exportScale);
    paintQrExportArea(painter, symbol, style, logo);
    painter.end();
    return image;
}

} // namespace zorbel
