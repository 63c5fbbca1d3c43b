#include "models/app_error.h"
#include "modules/pdf/pdf_engine.h"
#include "modules/pdf/pdf_images.h"
#include "support/image_fixtures.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

// Images to PDF: A4 portrait pages with the image fitted inside 2 cm margins, JPEGs embedded
// as they are, other formats losslessly. Checked with poppler's tools and ImageMagick.
class PdfImagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void landscapePhotoIsEmbeddedUnchangedAndCentred();
    void smallIconIsEnlargedLosslessly();
    void orientationShowsTheImageUpright_data();
    void orientationShowsTheImageUpright();
    void coloursOfGrayCmykAndTransparentImages_data();
    void coloursOfGrayCmykAndTransparentImages();
    void unreadableImageFailsAndWritesNothing_data();
    void unreadableImageFailsAndWritesNothing();
    void jpegHeaderReadsOnlyIntactSegments();

private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
};

namespace {

const QString magick = QStringLiteral("/usr/bin/convert");

// Page 1 rendered at 72 dpi, so one pixel is one point.
QImage renderAtPoints(const QString& pdf) {
    QImage image;
    image.loadFromData(renderPdfPage(pdf, 1, 72));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The box of the pixels that are not white.
QRect inkBox(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < 245 || qGreen(p) < 245 || qBlue(p) < 245)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

bool near(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

QString describe(QRgb p) {
    return QStringLiteral("(%1,%2,%3)").arg(qRed(p)).arg(qGreen(p)).arg(qBlue(p));
}

} // namespace

void PdfImagesTest::landscapePhotoIsEmbeddedUnchangedAndCentred() {
    const QString photo = path(QStringLiteral("paisaje.jpg"));
    QVERIFY(writeTestJpeg(photo, 4000, 3000, 80));
    const QString square = path(QStringLiteral("cuadro.png"));
    QVERIFY(writeTestPng(square, 30, 30));
    const QString pdf = path(QStringLiteral("paisaje.pdf"));
    createPdfFromImageFiles({photo, square}, pdf);

    QVERIFY(qpdfCheckClean(pdf));
    QCOMPARE(pdfPageCount(pdf), 2);
    QCOMPARE(pdfPageSize(pdf, 1), QStringLiteral("595.276 x 841.89 pts"));
    QCOMPARE(pdfPageSize(pdf, 2), QStringLiteral("595.276 x 841.89 pts"));
    // The JPEG comes back out byte for byte.
    const ToolRun extract =
        runTool(QStringLiteral("pdfimages"),
                {QStringLiteral("-j"), QStringLiteral("-f"), QStringLiteral("1"),
                 QStringLiteral("-l"), QStringLiteral("1"), pdf, path(QStringLiteral("sacada"))});
    QCOMPARE(extract.exitCode, 0);
    QFile original(photo), embedded(path(QStringLiteral("sacada-000.jpg")));
    QVERIFY(original.open(QIODevice::ReadOnly) && embedded.open(QIODevice::ReadOnly));
    QVERIFY(original.readAll() == embedded.readAll());
    // 170 mm × 127.5 mm, centred: 481.9 × 361.4 points from (56.7, 240.2).
    const QRect box = inkBox(renderAtPoints(pdf));
    QVERIFY2(qAbs(box.left() - 56.7) <= 1.5 && qAbs(box.right() + 1 - 538.6) <= 1.5,
             qPrintable(QStringLiteral("%1..%2").arg(box.left()).arg(box.right())));
    QVERIFY2(qAbs(box.top() - 240.2) <= 1.5 && qAbs(box.bottom() + 1 - 601.7) <= 1.5,
             qPrintable(QStringLiteral("%1..%2").arg(box.top()).arg(box.bottom())));
}

void PdfImagesTest::smallIconIsEnlargedLosslessly() {
    const QString icon = path(QStringLiteral("icono.png"));
    QVERIFY(writeTestPng(icon, 100, 100));
    const QString pdf = path(QStringLiteral("icono.pdf"));
    createPdfFromImageFiles({icon}, pdf);
    QVERIFY(qpdfCheckClean(pdf));
    const QRect box = inkBox(renderAtPoints(pdf));
    QVERIFY(qAbs(box.width() - 481.9) <= 2 && qAbs(box.height() - 481.9) <= 2);
    QVERIFY(qAbs(box.left() - 56.7) <= 1.5 && qAbs(box.top() - 180.0) <= 1.5);
    // The samples come back out exactly.
    QCOMPARE(runTool(QStringLiteral("pdfimages"),
                     {QStringLiteral("-png"), pdf, path(QStringLiteral("icono-sacado"))})
                 .exitCode,
             0);
    const ToolRun diff =
        runTool(QStringLiteral("compare"),
                {QStringLiteral("-metric"), QStringLiteral("AE"), icon,
                 path(QStringLiteral("icono-sacado-000.png")), QStringLiteral("null:")});
    QCOMPARE(diff.err.trimmed(), QByteArray("0"));
}

void PdfImagesTest::orientationShowsTheImageUpright_data() {
    QTest::addColumn<int>("orientation");
    for (int o = 1; o <= 8; ++o)
        QTest::addRow("orientation %d", o) << o;
}

void PdfImagesTest::orientationShowsTheImageUpright() {
    // A 240 × 120 picture with four coloured quarters; ImageMagick's -auto-orient is the oracle.
    QFETCH(int, orientation);
    QImage picture(240, 120, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 120, 60, QColor(220, 30, 30));
    painter.fillRect(120, 0, 120, 60, QColor(30, 200, 30));
    painter.fillRect(0, 60, 120, 60, QColor(30, 30, 220));
    painter.fillRect(120, 60, 120, 60, QColor(230, 200, 20));
    painter.end();
    const QString jpeg = path(QStringLiteral("giro%1.jpg").arg(orientation));
    QVERIFY(picture.save(jpeg, "JPEG", 95));
    QCOMPARE(runTool(QStringLiteral("exiftool"),
                     {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                      QStringLiteral("-Orientation#=%1").arg(orientation), jpeg})
                 .exitCode,
             0);
    const QString upright = path(QStringLiteral("derecho%1.png").arg(orientation));
    QCOMPARE(runTool(magick, {jpeg, QStringLiteral("-auto-orient"), upright}).exitCode, 0);
    QImage expected(upright);
    QVERIFY(!expected.isNull());

    const QString pdf = path(QStringLiteral("giro%1.pdf").arg(orientation));
    createPdfFromImageFiles({jpeg}, pdf);
    const QImage page = renderAtPoints(pdf);
    const QRect box = inkBox(page);
    // The fitted box has the upright shape.
    const double shownRatio = double(expected.width()) / expected.height();
    QVERIFY2(qAbs(double(box.width()) / box.height() - shownRatio) < 0.02,
             qPrintable(QStringLiteral("%1x%2").arg(box.width()).arg(box.height())));
    for (double fx : {0.25, 0.75}) {
        for (double fy : {0.25, 0.75}) {
            const QRgb want =
                expected.pixel(int(fx * expected.width()), int(fy * expected.height()));
            const QRgb got =
                page.pixel(box.left() + int(fx * box.width()), box.top() + int(fy * box.height()));
            QVERIFY2(near(want, got, 40),
                     qPrintable(describe(want) + QStringLiteral(" vs ") + describe(got)));
        }
    }
}

void PdfImagesTest::coloursOfGrayCmykAndTransparentImages_data() {
    QTest::addColumn<QStringList>("magickArgs");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("listed"); // pdfimages -list colour column
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QRgb>("colour"); // rendered at the centre, over white
    QTest::newRow("gray jpeg") << QStringList{"-size", "64x48", "xc:gray40", "-colorspace", "Gray"}
                               << "gris.jpg"
                               << "gray"
                               << "jpeg" << qRgb(102, 102, 102);
    QTest::newRow("cmyk jpeg") << QStringList{"-size", "64x48", "xc:red", "-colorspace", "CMYK"}
                               << "cmyk.jpg"
                               << "cmyk"
                               << "jpeg" << qRgb(237, 28, 36);
    QTest::newRow("rgb jpeg") << QStringList{"-size", "64x48", "xc:#2050C0"} << "rgb.jpg"
                              << "rgb"
                              << "jpeg" << qRgb(0x20, 0x50, 0xC0);
    QTest::newRow("png with alpha") << QStringList{"-size", "64x48", "xc:#FF000080"} << "alfa.png"
                                    << "rgb"
                                    << "image" << qRgb(255, 127, 127);
    QTest::newRow("gray bmp") << QStringList{"-size", "64x48", "xc:gray60", "-type", "Grayscale"}
                              << "gris.bmp"
                              << "gray"
                              << "image" << qRgb(153, 153, 153);
    QTest::newRow("webp") << QStringList{"-size", "64x48", "xc:#30A060", "-define",
                                         "webp:lossless=true"}
                          << "verde.webp"
                          << "rgb"
                          << "image" << qRgb(0x30, 0xA0, 0x60);
}

void PdfImagesTest::coloursOfGrayCmykAndTransparentImages() {
    QFETCH(QStringList, magickArgs);
    QFETCH(QString, name);
    QFETCH(QString, listed);
    QFETCH(QString, encoding);
    QFETCH(QRgb, colour);
    const QString image = path(name);
    QCOMPARE(runTool(magick, QStringList(magickArgs) << image).exitCode, 0);
    const QString pdf = path(name + QStringLiteral(".pdf"));
    createPdfFromImageFiles({image}, pdf);
    QVERIFY(qpdfCheckClean(pdf));
    const QString list =
        QString::fromUtf8(runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).out);
    const QStringList rows = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    const bool transparent = name.startsWith(QLatin1String("alfa"));
    QCOMPARE(rows.size(), transparent ? 2 : 1);
    const QStringList columns = rows[0].simplified().split(QLatin1Char(' '));
    QCOMPARE(columns[2], QStringLiteral("image"));
    QCOMPARE(columns[5], listed);
    QCOMPARE(columns[8], encoding);
    if (transparent)
        QCOMPARE(rows[1].simplified().split(QLatin1Char(' '))[2], QStringLiteral("smask"));
    // Soft masks need PDF 1.4; without one the document stays at 1.3.
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}).out);
    QVERIFY2(
        info.contains(QRegularExpression(QStringLiteral("PDF version:\\s+%1\\n")
                                             .arg(QLatin1String(transparent ? "1.4" : "1.3")))),
        qPrintable(info));
    const QImage page = renderAtPoints(pdf);
    const QRgb got = page.pixel(page.width() / 2, page.height() / 2);
    QVERIFY2(near(got, colour, 12), qPrintable(describe(got)));
}

void PdfImagesTest::unreadableImageFailsAndWritesNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("text named .png") << QByteArray("esto es texto, no una imagen\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("jpeg cut in its header") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10);
}

void PdfImagesTest::unreadableImageFailsAndWritesNothing() {
    QFETCH(QByteArray, bytes);
    const QString good = path(QStringLiteral("buena.png"));
    QVERIFY(writeTestPng(good, 20, 20));
    const QString bad = path(QStringLiteral("mala.png"));
    QVERIFY(writeBytes(bad, bytes));
    const QString pdf = path(QStringLiteral("nunca.pdf"));
    try {
        createPdfFromImageFiles({good, bad}, pdf);
        QFAIL("no error");
    } catch (const AppError& error) {
        QVERIFY2(error.message().contains(QStringLiteral("mala.png")), qPrintable(error.message()));
    }
    QVERIFY(!QFile::exists(pdf));
    // The good image's page was already written, under a temporary name that is gone too.
    QVERIFY(QDir(dir_.path())
                .entryList({QStringLiteral(".zorbel-*")}, QDir::Files | QDir::Hidden)
                .isEmpty());
}

void PdfImagesTest::jpegHeaderReadsOnlyIntactSegments() {
    QImage picture(33, 17, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    {
        const QString file = path(QStringLiteral("h.jpg"));
        QVERIFY(picture.save(file, "JPEG"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        jpeg = f.readAll();
    }
    const auto header = pdf::readJpegHeader(jpeg);
    QVERIFY(header);
    QCOMPARE(header->width, 33);
    QCOMPARE(header->height, 17);
    QCOMPARE(header->components, 3);
    QCOMPARE(header->precision, 8);
    QCOMPARE(header->orientation, 1);
    // Every cut before the first scan is refused; none reads outside the bytes.
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    QVERIFY(scan > 0);
    for (qsizetype cut = 0; cut <= scan + 3; ++cut)
        QVERIFY2(!pdf::readJpegHeader(jpeg.left(cut)), qPrintable(QString::number(cut)));
}

QTEST_MAIN(PdfImagesTest)
#include "tst_pdf_images.moc"
