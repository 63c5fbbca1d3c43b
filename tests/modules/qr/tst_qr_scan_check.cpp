/*
 * Checks checkQrScan's verdict on colour and logo choices and tests the project's QR decoder
 * against the external zbarimg tool. For each row the payload is encoded and rendered as the
 * export image, and qrPhoneViews phone views are made from that image. zbarimg and decodeQrImage
 * must agree on every view, and the verdict must report scannable exactly when more than half of
 * the views decode back to the payload. initTestCase runs first: it requires zbarimg on the host
 * and loads the embedded fonts, which also registers the built-in logo the logo rows use. Contrast
 * ratios and images with nothing to decode are checked separately.
 */
#include "modules/qr/qr_scan_check.h"
#include "platform/files.h"
#include "platform/fonts.h"
#include "support/host_tools.h"
#include "support/image_fixtures.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

// The scan check's verdict for styles users pick, and its decoder against `zbarimg` on the very
// images the check looks at.
class QrScanCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void verdictAgreesWithAnOutsideDecoder_data();
    void verdictAgreesWithAnOutsideDecoder();
    void contrastRatio_data();
    void contrastRatio();
    void noCodeIsNothingToWarnAbout();
};

// Declaring the enum as a metatype lets it serve as a QTest column and be read with QFETCH.
Q_DECLARE_METATYPE(zorbel::QrScanIssue)

void QrScanCheckTest::initTestCase() {
    QVERIFY2(zorbel::testing::hostToolExists(QStringLiteral("zbarimg")), "zbar-tools is needed");
    loadEmbeddedFonts(); // also registers the built-in logo
    // std::nullopt asks for the built-in logo; the run stops here if it was not registered.
    QVERIFY(!loadQrLogo(std::nullopt).isNull());
}

void QrScanCheckTest::verdictAgreesWithAnOutsideDecoder_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QrArgb>("color");
    QTest::addColumn<QrArgb>("background");
    QTest::addColumn<bool>("logo");
    QTest::addColumn<QrScanIssue>("issue");
    QTest::addColumn<QString>("text");
    const QString url = QStringLiteral("https://zorbel.example/qr");
    const QString hundred = QString(100, QLatin1Char('x')); // version 7
    // 600 two-byte characters make 1200 UTF-8 bytes, a long payload and so a large symbol.
    const QString v40ish = QString(600, u'ñ');
    const QString ok = QStringLiteral("QR escaneable.");
    const QString lowContrast = QStringLiteral(
        "Es posible que este QR no se pueda escanear: hay poco contraste entre el código y el "
        "fondo.");
    // Dark codes on light backgrounds, including coloured pairs, must pass.
    QTest::newRow("negro") << url << 0xFF000000u << 0xFFFFFFFFu << false << QrScanIssue::none << ok;
    QTest::newRow("negro, version 1")
        << QStringLiteral("hola") << 0xFF000000u << 0xFFFFFFFFu << false << QrScanIssue::none << ok;
    QTest::newRow("azul") << url << 0xFF0B4EA2u << 0xFFFFFFFFu << false << QrScanIssue::none << ok;
    QTest::newRow("verde on azul claro")
        << url << 0xFF008C5Au << 0xFFEAF6FFu << false << QrScanIssue::none << ok;
    QTest::newRow("rojo on verde claro")
        << url << 0xFFB3261Eu << 0xFFEAFBF3u << false << QrScanIssue::none << ok;
    QTest::newRow("morado on crema, long")
        << v40ish << 0xFF6A35B1u << 0xFFFFF8E8u << false << QrScanIssue::none << ok;
    // Light on dark is reported as lightOnDark even though black and white have the highest
    // contrast ratio, 21.
    QTest::newRow("white on black")
        << url << 0xFFFFFFFFu << 0xFF000000u << false << QrScanIssue::lightOnDark
        << QStringLiteral("Es posible que este QR no se pueda escanear: el código es más claro "
                          "que el fondo. Usa un color oscuro sobre un fondo claro.");
    QTest::newRow("crema on morado")
        << url << 0xFFFFF8E8u << 0xFF6A35B1u << false << QrScanIssue::lightOnDark
        << QStringLiteral("Es posible que este QR no se pueda escanear: el código es más claro "
                          "que el fondo. Usa un color oscuro sobre un fondo claro.");
    // #BBBBBB and #999999 on white are flagged; #999999 has a ratio of 2.85 and #777777 one of
    // 4.48 (see contrastRatio_data), so the cut-off lies between those two values.
    QTest::newRow("pale grey") << url << 0xFFBBBBBBu << 0xFFFFFFFFu << false
                               << QrScanIssue::lowContrast << lowContrast;
    QTest::newRow("mid grey") << url << 0xFF999999u << 0xFFFFFFFFu << false
                              << QrScanIssue::lowContrast << lowContrast;
    QTest::newRow("dark grey") << url << 0xFF777777u << 0xFFFFFFFFu << false << QrScanIssue::none
                               << ok;
    // The same built-in logo passes on the short payload but is reported as logoTooLarge on the
    // 100-character one.
    QTest::newRow("logo, version 1")
        << QStringLiteral("hola") << 0xFF000000u << 0xFFFFFFFFu << true << QrScanIssue::none << ok;
    QTest::newRow("logo, version 7")
        << hundred << 0xFF000000u << 0xFFFFFFFFu << true << QrScanIssue::logoTooLarge
        << QStringLiteral("Es posible que este QR no se pueda escanear: el logo tapa demasiado "
                          "del código.");
}

void QrScanCheckTest::verdictAgreesWithAnOutsideDecoder() {
    QFETCH(QString, payload);
    QFETCH(QrArgb, color);
    QFETCH(QrArgb, background);
    QFETCH(bool, logo);
    QFETCH(QrScanIssue, issue);
    QFETCH(QString, text);
    const QrStyle style{color, background, logo};
    // An empty QrLogo stands for no picture when the style has no logo.
    const QrLogo picture = logo ? loadQrLogo(std::nullopt) : QrLogo{};
    const QrScanVerdict verdict = checkQrScan(payload, style, picture);
    QCOMPARE(verdict.issue, issue);
    QCOMPARE(verdict.text(), text);

    // The views of the styled code: each decodes the same with zbarimg as in the check, and
    // most read back exactly when the verdict says scannable.
    const QrSymbol symbol = encodeQrSymbol(payload);
    // The views come from the export image itself, so the decoders see the pixels a user would
    // export.
    const QImage image = renderQrExportImage(symbol, style, picture);
    QTemporaryDir dir;
    int read = 0;
    for (int seed = 0; seed < qrPhoneViews; ++seed) {
        const QImage view = qrPhoneView(image, symbol.size, seed);
        const QString path = joinPath(dir.path(), QStringLiteral("vista%1.png").arg(seed));
        // Each view is saved as PNG so that zbarimg reads the same pixels decodeQrImage gets in
        // memory.
        QVERIFY(view.save(path));
        // -q and --raw make zbarimg print only the decoded data, and -Sbinary keeps it as raw
        // bytes, so its output can be compared with the QByteArray from decodeQrImage.
        const ToolRun outside =
            runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                QStringLiteral("-Sbinary"), path});
        const std::optional<QByteArray> ours = decodeQrImage(view);
        // zbarimg exits with 0 exactly when decodeQrImage finds a code, and then both must return
        // the same bytes.
        QCOMPARE(outside.exitCode == 0, ours.has_value());
        if (ours)
            QCOMPARE(outside.out, *ours);
        // A view counts only when it decodes to the payload's exact UTF-8 bytes; nullopt never
        // matches.
        read += ours == payload.toUtf8() ? 1 : 0;
    }
    // A strict majority is needed: exactly half of the views decoding counts as not scannable.
    QCOMPARE(2 * read > qrPhoneViews, verdict.scannable());
}

void QrScanCheckTest::contrastRatio_data() {
    QTest::addColumn<QrArgb>("a");
    QTest::addColumn<QrArgb>("b");
    QTest::addColumn<double>("ratio");
    // The ratio is symmetric, 1 for equal colours and 21 at the black–white extreme; the 0.01
    // tolerance allows for the two-decimal expected values.
    QTest::newRow("black on white") << 0xFF000000u << 0xFFFFFFFFu << 21.0;
    QTest::newRow("either order") << 0xFFFFFFFFu << 0xFF000000u << 21.0;
    QTest::newRow("equal") << 0xFF0B4EA2u << 0xFF0B4EA2u << 1.0;
    QTest::newRow("grey 77 on white") << 0xFF777777u << 0xFFFFFFFFu << 4.48;
    QTest::newRow("grey 99 on white") << 0xFF999999u << 0xFFFFFFFFu << 2.85;
}

void QrScanCheckTest::contrastRatio() {
    QFETCH(QrArgb, a);
    QFETCH(QrArgb, b);
    QFETCH(double, ratio);
    QVERIFY2(std::abs(qrContrastRatio(a, b) - ratio) < 0.01,
             qPrintable(QString::number(qrContrastRatio(a, b))));
}

void QrScanCheckTest::noCodeIsNothingToWarnAbout() {
    const QrStyle lightOnDark{0xFFFFFFFFu, 0xFF000000u, false};
    // Neither an empty payload nor 1274 characters draws a warning, even in the light-on-dark
    // colours that the scan rows report as lightOnDark.
    QVERIFY(checkQrScan(QString(), lightOnDark, {}).scannable());
    QVERIFY(checkQrScan(QString(1274, QLatin1Char('a')), lightOnDark, {}).scannable());
    // A null image and a plain white image both give nullopt rather than an error.
    QVERIFY(!decodeQrImage(QImage()).has_value());
    QImage blank(64, 64, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QVERIFY(!decodeQrImage(blank).has_value());
}

// QTEST_MAIN creates the application object that font loading and text rendering need.
QTEST_MAIN(QrScanCheckTest)
#include "tst_qr_scan_check.moc"
