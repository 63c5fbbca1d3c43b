/*
 * Tests PNG and SVG export of QR codes by checking the written files with outside tools rather
 * than the exporter's own code. zbarimg must decode each file back to the exact UTF-8 payload,
 * ImageMagick's identify checks the 1472-pixel square size, opacity and corner colours, and
 * rsvg-convert renders the SVG for a pixel comparison with the PNG. Other slots pin the module
 * size, the 1273-byte capacity limit, logo fitting and the Spanish status strings returned on
 * failure. initTestCase runs first and stops everything when zbarimg is missing.
 */
#include "modules/qr/qr_export.h"
#include "modules/qr/qr_payload.h"
#include "platform/files.h"
#include "support/host_tools.h"
#include "support/image_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

// The exported PNG as other programs see it: a decoder no one here wrote reads the payload
// back, and ImageMagick reports its size, opacity and pixels.
class QrExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void scansBackToThePayload_data();
    void scansBackToThePayload();
    void moduleSideFollowsTheHalfPixelRule_data();
    void moduleSideFollowsTheHalfPixelRule();
    void payloadOverCapacityIsRefused();
    void logoIsFittedNeverEnlarged_data();
    void logoIsFittedNeverEnlarged();
    void unreadableLogoLeavesThePlateEmpty();
    void exportsInQuickSuccessionKeepEveryFile();
    void failuresComeBackAsStatus();
    void svgMatchesThePng_data();
    void svgMatchesThePng();
};

namespace {

// Colours are 0xAARRGGBB and both are fully opaque; later checks mask with 0xFFFFFF so only the
// RGB part is compared.
const QrArgb black = 0xFF000000u;
const QrArgb white = 0xFFFFFFFFu;

// ran is true only when zbarimg exited with 0, meaning it found a code; payload then holds its raw
// stdout.
struct Decoded {
    bool ran = false;
    QByteArray payload;
};

// With --raw and -Sbinary, zbarimg prints the decoded bytes with no symbology prefix, so the
// result can be compared to payload.toUtf8() byte for byte.
Decoded zbar(const QString& path) {
    const ToolRun run =
        runTool(QStringLiteral("zbarimg"),
                {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), path});
    return {run.exitCode == 0, run.out};
}

// ImageMagick's view of the file: "WxH opaque" and the colours of the four corners.
QString magickSummary(const QString& path) {
    // The corner coordinates 0 and 1471 are the first and last pixel of a 1472-wide image, so the
    // summary only fits exports of that size; the trailing newline is trimmed before comparing.
    return QString::fromUtf8(
               runTool(QStringLiteral("identify"),
                       {QStringLiteral("-format"),
                        QStringLiteral("%wx%h %[opaque] %[hex:p{0,0}] %[hex:p{1471,0}] "
                                       "%[hex:p{0,1471}] %[hex:p{1471,1471}]"),
                        path})
                   .out)
        .trimmed();
}

// Lets tests without a logo omit it; the default QrLogo is passed on unchanged.
QrExportOutcome exportTo(const QString& folder, const QString& payload, const QrStyle& style,
                         const QrLogo& logo = {}) {
    return exportQrPng(folder, payload, style, logo);
}

// The smallest rectangle holding every pixel of `rgb` (alpha ignored).
QRect boundsOf(const QImage& image, QRgb rgb) {
    // Starts as a null QRect and grows with each matching pixel; it stays null when no pixel
    // matches, which callers use to prove a colour is absent.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

} // namespace

// Decoding with zbarimg is how most slots check their output, so the whole case stops here when it
// is missing.
void QrExportTest::initTestCase() {
    QVERIFY2(zorbel::testing::hostToolExists(QStringLiteral("zbarimg")), "zbar-tools is needed");
}

void QrExportTest::scansBackToThePayload_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QrArgb>("color");
    QTest::addColumn<QrArgb>("background");
    QTest::addColumn<bool>("logo");
    // Colour, background and logo default to black on white with no logo, so most rows give only a
    // name, a type and the inputs.
    const auto row = [](const char* name, const char* type, QStringList values,
                        QrArgb color = black, QrArgb background = white, bool logo = false) {
        QTest::newRow(name) << QString::fromUtf8(type) << values << color << background << logo;
    };
    row("texto", "Texto", {"contentInput=Año nuevo, señor: ¡qué día! ñandú\nsegunda línea"});
    row("url", "URL", {"contentInput=https://ejemplo.com/búsqueda?q=ñ&x=1"});
    row("wifi", "WiFi", {"wifiSsidInput=Casa;Wifi ñ", "wifiPasswordInput=cla:ve,1\\"});
    row("whatsapp", "WhatsApp",
        {"whatsappNumberInput=+506 8888-8888", "whatsappMessageInput=Hola, ¿cómo está?"});
    row("correo", "Correo", {"contentInput=peña@ejemplo.com"});
    row("contacto", "Contacto",
        {"contactNameInput=José Muñoz", "contactPhoneInput=8888", "contactEmailInput=j@m.cr",
         "contactCompanyInput=Zorbel"});
    row("ubicacion", "Ubicación",
        {"latitudeInput=9.9910", "longitudeInput=-83.0330", "placeNameInput=San José"});
    row("evento", "Evento",
        {"eventTitleInput=Reunión", "eventStartInput=2026-06-18 09:00",
         "eventEndInput=2026-06-18 10:00", "eventPlaceInput=Sala Ñ",
         "eventDescriptionInput=Traer café\ny pan"});
    row("contraseña", "Contraseña", {"passwordInput=Ab3!@#%*+-_xyz"});
    // Near the capacity: 1271 bytes, with two-byte characters at both ends.
    row("near capacity", "Texto",
        {QStringLiteral("contentInput=ñ") + QString(1267, QLatin1Char('x')) + QStringLiteral("ñ")});
    row("azul", "Texto", {"contentInput=color"}, 0xFF0B4EA2);
    row("verde on azul claro", "Texto", {"contentInput=color"}, 0xFF008C5A, 0xFFEAF6FF);
    row("rojo on verde claro", "Texto", {"contentInput=color"}, 0xFFB3261E, 0xFFEAFBF3);
    row("morado on crema", "Texto", {"contentInput=color"}, 0xFF6A35B1, 0xFFFFF8E8);
    // Logo rows load the built-in logo through loadQrLogo(std::nullopt); the second uses 300
    // two-byte characters, 600 bytes, so the logo sits on a larger symbol.
    row("logo small code", "URL", {"contentInput=https://zorbel.example"}, black, white, true);
    row("logo larger code", "Texto", {QStringLiteral("contentInput=") + QString(300, u'ñ')},
        0xFF0B4EA2, 0xFFFFF8E8, true);
}

void QrExportTest::scansBackToThePayload() {
    QFETCH(QString, type);
    QFETCH(QStringList, values);
    QFETCH(QrArgb, color);
    QFETCH(QrArgb, background);
    QFETCH(bool, logo);
    QrInputs inputs;
    // Each value is split at its first '=', so later '=' signs stay in the value (the url row
    // keeps q=ñ&x=1); the name is matched against qrInputNames() and the value is written through
    // that entry's pointer to member.
    for (const QString& assignment : values) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        for (const QrInputName& entry : qrInputNames()) {
            if (assignment.left(equals) == QLatin1String(entry.name))
                inputs.*entry.field = assignment.mid(equals + 1);
        }
    }
    // The payload is checked to be non-empty and within qrMaxPayloadBytes before exporting, so a
    // failure further down points at the exporter rather than at the data.
    const QString payload = qrData(type, inputs);
    QVERIFY(!payload.isEmpty());
    QVERIFY(payload.toUtf8().size() <= qrMaxPayloadBytes);

    QTemporaryDir dir;
    // The style's logo flag and the logo passed go together; without the flag an empty QrLogo is
    // passed.
    const QrExportOutcome outcome = exportTo(dir.path(), payload, {color, background, logo},
                                             logo ? loadQrLogo(std::nullopt) : QrLogo{});
    QVERIFY2(outcome.ok(), qPrintable(outcome.status));
    QCOMPARE(outcome.status, QStringLiteral("QR exportado correctamente: ") + outcome.path);
    // The file must land directly in the given folder, named zorbel_qr_ followed by 13 or more
    // digits and .png.
    QCOMPARE(QFileInfo(outcome.path).dir().absolutePath(), QDir(dir.path()).absolutePath());
    QVERIFY(QFileInfo(outcome.path)
                .fileName()
                .contains(QRegularExpression(QStringLiteral("^zorbel_qr_\\d{13,}\\.png$"))));

    const Decoded decoded = zbar(outcome.path);
    QVERIFY2(decoded.ran, "zbarimg found no code");
    QCOMPARE(decoded.payload, payload.toUtf8());
    // identify prints colours as RRGGBBAA, so the first character of colorToHex's text is dropped
    // and FF appended; all four corners must then equal the opaque background, e.g. FFFFFFFF for
    // white.
    const QString corner = colorToHex(background).mid(1) + QStringLiteral("FF"); // RRGGBBAA
    // "1472x1472 true" asks for a square image with no transparent pixel.
    QCOMPARE(magickSummary(outcome.path), QStringLiteral("1472x1472 true %1 %1 %1 %1").arg(corner));
}

void QrExportTest::moduleSideFollowsTheHalfPixelRule_data() {
    // Byte-mode capacities at level H: version 1 holds 7 bytes, 2 holds 14, 3 holds 24,
    // 4 holds 34, 40 holds 1273. The side of the symbol is 17 + 4 × version.
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("modules");
    QTest::addColumn<double>("side"); // logical pixels
    // Each expected side is 300 divided by the module count, taken to the nearest half: 300/21 =
    // 14.29 gives 14.5 and 300/33 = 9.09 gives 9. The v5 row shows one byte past version 4's 34
    // moves the symbol to 37 modules.
    QTest::newRow("v1: 14.29 up to 14.5") << 7 << 21 << 14.5;
    QTest::newRow("v2: exactly 12") << 14 << 25 << 12.0;
    QTest::newRow("v3: 10.34 up to 10.5") << 24 << 29 << 10.5;
    QTest::newRow("v4: 9.09 down to 9") << 34 << 33 << 9.0;
    QTest::newRow("v5: 8.11 down to 8") << 35 << 37 << 8.0;
    QTest::newRow("v40: 1.69 down to 1.5") << 1273 << 177 << 1.5;
}

void QrExportTest::moduleSideFollowsTheHalfPixelRule() {
    QFETCH(int, bytes);
    QFETCH(int, modules);
    QFETCH(double, side);
    // The rule and the version choice are checked directly first, then the same values are checked
    // in the exported image.
    QCOMPARE(qrModuleSide(modules), side);
    QCOMPARE(encodeQrSymbol(QString(bytes, QLatin1Char('7'))).size, modules);

    QTemporaryDir dir;
    const QrExportOutcome outcome =
        exportTo(dir.path(), QString(bytes, QLatin1Char('7')), {black, white, false});
    QVERIFY2(outcome.ok(), qPrintable(outcome.status));
    const QImage image(outcome.path);
    // The top-left finder starts where the centred symbol starts; its top edge is a run of
    // seven dark modules. Both in export pixels (four per logical pixel).
    const int start = int(4 * (24 + 10 + (300 - modules * side) / 2));
    // The pixels just left of and above start must be white, which places start on the finder's
    // top-left corner rather than inside it.
    QCOMPARE(image.pixel(start - 1, start) & 0xFFFFFF, 0xFFFFFFu);
    QCOMPARE(image.pixel(start, start - 1) & 0xFFFFFF, 0xFFFFFFu);
    // Counts dark pixels rightward along the finder's top edge; for v2 the run must be 7 × 12 × 4
    // = 336. Half-pixel sides stay whole in export pixels, e.g. 7 × 1.5 × 4 = 42 at v40.
    int run = 0;
    while ((image.pixel(start + run, start) & 0xFFFFFF) == 0)
        ++run;
    QCOMPARE(run, int(7 * side * 4));
    // The finder's seventh module is dark in the whole column below its top edge.
    for (int y = start; y < start + run; ++y)
        QCOMPARE(image.pixel(start + run - 1, y) & 0xFFFFFF, 0u);
}

void QrExportTest::payloadOverCapacityIsRefused() {
    // 1274 bytes, once in one-byte and once in two-byte characters; 1273 still fits.
    QVERIFY(qrPayloadProblem(QString(1273, QLatin1Char('a'))).isEmpty());
    QVERIFY(!encodeQrSymbol(QString(1273, QLatin1Char('a'))).isEmpty());
    // 1274 'a' and 637 'ñ' are both 1274 UTF-8 bytes, and the message must count bytes, not
    // characters.
    for (const QString& payload : {QString(1274, QLatin1Char('a')), QString(637, u'ñ')}) {
        QVERIFY(encodeQrSymbol(payload).isEmpty());
        const QString problem = qrPayloadProblem(payload);
        QCOMPARE(problem, QStringLiteral("El contenido es demasiado largo para un código QR: "
                                         "ocupa 1274 bytes y el máximo es 1273."));
        QTemporaryDir dir;
        // PNG and SVG export, with and without a logo, must refuse with the same status; the
        // empty-folder check after the loop covers all four attempts.
        for (const bool withLogo : {false, true}) {
            const QrExportOutcome outcome =
                exportTo(dir.path(), payload, {black, 0xFFEAF6FF, withLogo},
                         withLogo ? loadQrLogo(std::nullopt) : QrLogo{});
            QVERIFY(!outcome.ok());
            QCOMPARE(outcome.status, QStringLiteral("No se exportó el QR. ") + problem);
            const QrExportOutcome svg =
                exportQrSvg(dir.path(), payload, {black, 0xFFEAF6FF, withLogo},
                            withLogo ? loadQrLogo(std::nullopt) : QrLogo{});
            QCOMPARE(svg.status, outcome.status);
        }
        QVERIFY(QDir(dir.path()).isEmpty());

        // Drawn anyway (the renderer never throws): the background and the plate only.
        const QImage image = renderQrExportImage(encodeQrSymbol(payload), {black, 0xFFEAF6FF, true},
                                                 loadQrLogo(std::nullopt));
        // Black is the module colour here, so null bounds prove that no module was drawn from the
        // empty symbol.
        QCOMPARE(boundsOf(image, 0).isNull(), true);
        // The plate is a 62-logical-pixel square centred on 184, which is 1472 / 4 / 2. Every
        // seventh pixel outside it must be the background 0xEAF6FF, and a point 20 pixels inside
        // its left edge must be white.
        const QRect plate(4 * (184 - 31), 4 * (184 - 31), 4 * 62, 4 * 62);
        for (int y = 0; y < 1472; y += 7) {
            for (int x = 0; x < 1472; x += 7) {
                if (!plate.contains(x, y))
                    QCOMPARE(image.pixel(x, y) & 0xFFFFFF, 0xEAF6FFu);
            }
        }
        QCOMPARE(image.pixel(plate.left() + 20, plate.center().y()) & 0xFFFFFF, 0xFFFFFFu);
    }
}

void QrExportTest::logoIsFittedNeverEnlarged_data() {
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("drawn"); // export pixels: four per logical pixel
    // 200x100 and 60x240 shrink to a longest side of 48 logical pixels (192 exported) with their
    // aspect kept, e.g. 200x100 becomes 48x24, drawn as 192x96. 20x10 is already smaller and stays
    // 20x10 logical, 80x40 exported, instead of growing.
    QTest::newRow("wide, scaled down") << QSize(200, 100) << QSize(192, 96);
    QTest::newRow("tall, scaled down") << QSize(60, 240) << QSize(48, 192);
    QTest::newRow("small, kept") << QSize(20, 10) << QSize(80, 40);
}

void QrExportTest::logoIsFittedNeverEnlarged() {
    QFETCH(QSize, picture);
    QFETCH(QSize, drawn);
    QTemporaryDir dir;
    const QString logoPath = joinPath(dir.path(), QStringLiteral("logo.png"));
    // Pure red appears nowhere else in a black-on-white export, so its bounds are exactly the
    // drawn logo.
    QImage red(picture, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QVERIFY(red.save(logoPath));
    const QrExportOutcome outcome =
        exportTo(joinPath(dir.path(), QStringLiteral("out")), QStringLiteral("logo"),
                 {black, white, true}, loadQrLogo(logoPath));
    QVERIFY2(outcome.ok(), qPrintable(outcome.status));
    const QRect bounds = boundsOf(QImage(outcome.path), 0xFF0000);
    QCOMPARE(bounds.size(), drawn);
    // The even-sized bounds sit around 736, and QRect::center rounds down, giving 735.
    QCOMPARE(bounds.center(), QPoint(735, 735)); // centre of 1472, rounded down
    // The logo must not stop the code from scanning.
    QCOMPARE(zbar(outcome.path).payload, QByteArray("logo"));
}

void QrExportTest::unreadableLogoLeavesThePlateEmpty() {
    QTemporaryDir dir;
    const QString notAnImage = joinPath(dir.path(), QStringLiteral("logo.png"));
    // Three sources must all fail to load: plain text bytes, a PNG cut to half its size, and a
    // path that does not exist.
    QVERIFY(writeBytes(notAnImage, "esto no es una imagen"));
    const QString truncated = joinPath(dir.path(), QStringLiteral("cortado.png"));
    QVERIFY(writeTestPng(truncated, 300, 300));
    QFile file(truncated);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(file.size() / 2));
    file.close();
    for (const QString& path :
         {notAnImage, truncated, joinPath(dir.path(), QStringLiteral("no-existe.png"))}) {
        // Each null logo is still exported with the logo flag on; the export must succeed, and the
        // central 48-logical-pixel square, sampled every third pixel, must be all white.
        const QrLogo logo = loadQrLogo(path);
        QVERIFY(logo.isNull());
        const QrExportOutcome outcome =
            exportTo(dir.path(), QStringLiteral("sin logo"), {black, white, true}, logo);
        QVERIFY2(outcome.ok(), qPrintable(outcome.status));
        const QImage image(outcome.path);
        const QRect inside(4 * (184 - 24), 4 * (184 - 24), 4 * 48, 4 * 48);
        for (int y = inside.top(); y <= inside.bottom(); y += 3) {
            for (int x = inside.left(); x <= inside.right(); x += 3)
                QCOMPARE(image.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
        }
        QCOMPARE(zbar(outcome.path).payload, QByteArray("sin logo"));
    }
    // "esto no es una imagen" is 21 bytes, so this shows that loading and exporting left the bad
    // logo file untouched.
    QCOMPARE(QFileInfo(notAnImage).size(), qint64(21));
}

void QrExportTest::exportsInQuickSuccessionKeepEveryFile() {
    QTemporaryDir dir;
    QStringList paths;
    // Three exports in a row into one folder must leave three separate files, each decoding to its
    // own payload, with none overwriting another.
    for (int i = 0; i < 3; ++i) {
        const QrExportOutcome outcome =
            exportTo(dir.path(), QStringLiteral("n%1").arg(i), {black, white, false});
        QVERIFY2(outcome.ok(), qPrintable(outcome.status));
        paths << outcome.path;
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(zbar(paths[i]).payload, QStringLiteral("n%1").arg(i).toUtf8());

    // A name already taken moves on to the next free millisecond.
    const QString folder = dir.path();
    // Names for 1000 and 1001 are taken, so qrExportPath(folder, 1000) must step on to 1002, while
    // 999 is free and is used as it is.
    QVERIFY(writeBytes(joinPath(folder, QStringLiteral("zorbel_qr_1000.png")), "a"));
    QVERIFY(writeBytes(joinPath(folder, QStringLiteral("zorbel_qr_1001.png")), "b"));
    QCOMPARE(qrExportPath(folder, 1000), joinPath(folder, QStringLiteral("zorbel_qr_1002.png")));
    QCOMPARE(qrExportPath(folder, 999), joinPath(folder, QStringLiteral("zorbel_qr_999.png")));
}

void QrExportTest::failuresComeBackAsStatus() {
    QTemporaryDir dir;
    // An empty payload is refused with its own message.
    const QrExportOutcome empty = exportTo(dir.path(), QString(), {black, white, false});
    QVERIFY(!empty.ok());
    QCOMPARE(empty.status, QStringLiteral("No hay contenido para exportar."));

    // A file where the folder should be: the folder cannot be created.
    const QString blocker = joinPath(dir.path(), QStringLiteral("ocupado"));
    // The file ocupado stands where a parent folder is needed, so the target folder cannot be
    // made. The status must start with "Error al exportar: Exception: ", and afterwards the
    // temporary folder must still hold only that file.
    QVERIFY(writeBytes(blocker, "x"));
    const QrExportOutcome blocked = exportTo(joinPath(blocker, QStringLiteral("qr")),
                                             QStringLiteral("a"), {black, white, false});
    QVERIFY(!blocked.ok());
    QVERIFY2(blocked.status.startsWith(QStringLiteral("Error al exportar: Exception: ")),
             qPrintable(blocked.status));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("ocupado")});

    // A missing folder is created with its parents.
    const QString nested = joinPath(dir.path(), QStringLiteral("a/b/c"));
    // a/b/c needs three new levels, so this checks that missing parents are created too.
    const QrExportOutcome created = exportTo(nested, QStringLiteral("a"), {black, white, false});
    QVERIFY2(created.ok(), qPrintable(created.status));
    QVERIFY(QFileInfo(created.path).isFile());
}

void QrExportTest::svgMatchesThePng_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QrArgb>("color");
    QTest::addColumn<QrArgb>("background");
    QTest::addColumn<QString>("logo"); // "", "builtin" or a picture's size as WxH
    QTest::newRow("version 1") << QStringLiteral("hola") << black << white << QString();
    QTest::newRow("morado on crema, built-in logo")
        << QStringLiteral("https://zorbel.example/ñ") << 0xFF6A35B1u << 0xFFFFF8E8u
        << QStringLiteral("builtin");
    // 700 digits give a large symbol and the 90x40 picture gives a wide logo.
    QTest::newRow("large code, wide logo")
        << QString(700, QLatin1Char('7')) << 0xFF0B4EA2u << 0xFFEAF6FFu << QStringLiteral("90x40");
}

void QrExportTest::svgMatchesThePng() {
    QFETCH(QString, payload);
    QFETCH(QrArgb, color);
    QFETCH(QrArgb, background);
    QFETCH(QString, logo);
    QTemporaryDir dir;
    QrLogo picture;
    // "builtin" loads the packaged logo; a WxH string builds a transparent picture of that size
    // with red columns every sixth pixel and passes it through prepareQrLogo.
    if (logo == QLatin1String("builtin")) {
        picture = loadQrLogo(std::nullopt);
    } else if (!logo.isEmpty()) {
        const QStringList size = logo.split(QLatin1Char('x'));
        QImage striped(size[0].toInt(), size[1].toInt(), QImage::Format_ARGB32);
        striped.fill(Qt::transparent);
        for (int x = 0; x < striped.width(); x += 6)
            for (int y = 0; y < striped.height(); ++y)
                striped.setPixel(x, y, 0xFFE0301E);
        picture = prepareQrLogo(striped);
    }
    // The style's logo flag is on exactly when the row gives a logo.
    const QrStyle style{color, background, !logo.isEmpty()};
    const QrExportOutcome png = exportQrPng(dir.path(), payload, style, picture);
    const QrExportOutcome svg = exportQrSvg(dir.path(), payload, style, picture);
    QVERIFY2(png.ok() && svg.ok(), qPrintable(png.status + svg.status));
    QCOMPARE(svg.status, QStringLiteral("QR exportado correctamente: ") + svg.path);
    QVERIFY(QFileInfo(svg.path).fileName().contains(
        QRegularExpression(QStringLiteral("^zorbel_qr_\\d{13,}\\.svg$"))));
    QFile file(svg.path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray document = file.readAll();
    // The SVG must hold all modules in one <path>, and one <image> only when there is a logo.
    QCOMPARE(document.count("<path"), 1);
    QCOMPARE(document.count("<image"), picture.isNull() ? 0 : 1);

    const QString rendered = joinPath(dir.path(), QStringLiteral("render.png"));
    // The SVG is rendered at 1472 × 1472 so it can be compared pixel by pixel with the PNG.
    const ToolRun render =
        runTool(QStringLiteral("rsvg-convert"),
                {QStringLiteral("-w"), QStringLiteral("1472"), QStringLiteral("-h"),
                 QStringLiteral("1472"), QStringLiteral("-o"), rendered, svg.path});
    QVERIFY2(render.exitCode == 0, render.err.constData());
    // Both images are converted to RGB32 so their scan lines can be read as QRgb arrays of the
    // same layout.
    const QImage a = QImage(png.path).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(rendered).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(b.size(), a.size());
    // Modules land on whole pixels in both; only the antialiased edges of the plate's corners
    // and of the logo may differ.
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // A pixel counts as differing when any channel is off by more than 24; at most 800
            // such pixels are allowed, and the rendered SVG must still decode to the payload.
            const int d = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])),
                                    std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            differing += d > 24 ? 1 : 0;
        }
    }
    QVERIFY2(differing <= 800, qPrintable(QString::number(differing)));
    QCOMPARE(zbar(rendered).payload, payload.toUtf8());
}

QTEST_GUILESS_MAIN(QrExportTest)
#include "tst_qr_export.moc"
