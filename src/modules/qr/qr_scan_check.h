#pragma once

#include "modules/qr/qr_render.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace zorbel {

// The start of every warning; the reason, when one is known, follows after a colon.
inline const QString qrScanWarning = QStringLiteral("Es posible que este QR no se pueda escanear");
inline const QString qrScannable = QStringLiteral("QR escaneable.");

// Why a code that did not read back may fail on a phone, as far as the style tells.
enum class QrScanIssue {
    none,         // it read back exactly
    unknown,      // it did not, and no style choice explains it
    lightOnDark,  // the code is lighter than its background
    lowContrast,  // code and background are too alike
    logoTooLarge, // the same code reads back without the logo plate
};

struct QrScanVerdict {
    QrScanIssue issue = QrScanIssue::none;

    bool scannable() const { return issue == QrScanIssue::none; }
    // "QR escaneable." or the warning with its reason, as the user reads it.
    QString text() const;
};

// Contrast ratio of two opaque colours from their relative luminance: 1 for equal colours,
// 21 for black on white. Below qrMinimumContrast a camera often cannot tell modules apart.
double qrContrastRatio(QrArgb a, QrArgb b);
inline constexpr double qrMinimumContrast = 3.0;

// The export image as a phone camera would see it from a typical distance: grey, scaled so that
// one module is about two and a half pixels, lightly blurred, with the range and noise of a
// camera (`seed` picks one of the fixed noise patterns). The scan check decodes qrPhoneViews
// of these, and tests hand the same images to other decoders.
QImage qrPhoneView(const QImage& exportImage, int modules, int seed);
inline constexpr int qrPhoneViews = 3;

// The bytes of the first QR code a real decoder finds in `image`, or none when it finds none.
std::optional<QByteArray> decodeQrImage(const QImage& image);

// Whether the export of `payload` in `style` with `logo` still reads back exactly when seen as
// a phone would see it, and if not, the likely reason. An empty or over-long payload has no
// code and counts as scannable: there is nothing to warn about. Pure; runs off the UI thread.
QrScanVerdict checkQrScan(const QString& payload, const QrStyle& style, const QrLogo& logo);

} // namespace zorbel
