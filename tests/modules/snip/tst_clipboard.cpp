#include "models/app_error.h"
#include "modules/snip/clipboard_export.h"
#include "support/fake_win32_api.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

class ClipboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void blockIsHeaderThenPixels_data();
    void blockIsHeaderThenPixels();
    void successHandsTheBlockToTheClipboard();
    void failuresFreeTheBlockAndCloseTheClipboard_data();
    void failuresFreeTheBlockAndCloseTheClipboard();
    void bufferNotMatchingTheSizeIsRefused();
    void bgraFromImageReadsStraightRgba_data();
    void bgraFromImageReadsStraightRgba();
    void standInPutsTheImageOnTheSystemClipboard();
};

void ClipboardTest::blockIsHeaderThenPixels_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QByteArray>("block");

    QImage one(1, 1, QImage::Format_RGBA8888);
    one.setPixelColor(0, 0, QColor(10, 20, 30, 40));
    QTest::newRow("1x1") << one
                         << QByteArray::fromHex("28000000"
                                                "01000000"
                                                "ffffffff"
                                                "0100"
                                                "2000"
                                                "00000000"
                                                "04000000"
                                                "00000000"
                                                "00000000"
                                                "00000000"
                                                "00000000"
                                                "1e140a28");

    QImage six(3, 2, QImage::Format_RGBA8888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            six.setPixelColor(x, y, QColor(x + 1, 10 * y + 2, 100 + x, y == 0 ? 255 : 0));
    QTest::newRow("3x2 top row first") << six
                                       << QByteArray::fromHex("28000000"
                                                              "03000000"
                                                              "feffffff"
                                                              "0100"
                                                              "2000"
                                                              "00000000"
                                                              "18000000"
                                                              "00000000"
                                                              "00000000"
                                                              "00000000"
                                                              "00000000"
                                                              "640201ff"
                                                              "650202ff"
                                                              "660203ff"
                                                              "640c0100"
                                                              "650c0200"
                                                              "660c0300");
}

void ClipboardTest::blockIsHeaderThenPixels() {
    QFETCH(QImage, image);
    QFETCH(QByteArray, block);
    FakeWin32Api fake;
    copyImageToClipboard(image);
    QCOMPARE(fake.clipboardBlock.toHex(), block.toHex());
}

void ClipboardTest::successHandsTheBlockToTheClipboard() {
    FakeWin32Api fake;
    QImage image(2, 2, QImage::Format_RGBA8888);
    image.fill(Qt::red);
    copyImageToClipboard(image);
    QCOMPARE(fake.calls,
             QStringList({"GlobalAlloc(GMEM_MOVEABLE,56)", "GlobalLock(block)",
                          "GlobalUnlock(block)", "OpenClipboard(NULL)", "EmptyClipboard()",
                          "SetClipboardData(CF_DIB,block)", "CloseClipboard()"}));
    QCOMPARE(fake.leaks(), QStringList()); // the clipboard owns the block
}

void ClipboardTest::failuresFreeTheBlockAndCloseTheClipboard_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("calls");
    const QStringList head{
        "GlobalAlloc(GMEM_MOVEABLE,44)", "GlobalLock(block)", "GlobalUnlock(block)",
        "OpenClipboard(NULL)",           "EmptyClipboard()",  "SetClipboardData(CF_DIB,block)"};
    QTest::newRow("GlobalAlloc") << "GlobalAlloc"
                                 << "GlobalLock falló." << head.mid(0, 1);
    QTest::newRow("GlobalLock") << "GlobalLock"
                                << "GlobalLock falló." << (head.mid(0, 2) << "GlobalFree(block)");
    QTest::newRow("OpenClipboard")
        << "OpenClipboard"
        << "OpenClipboard falló." << (head.mid(0, 4) << "GlobalFree(block)");
    QTest::newRow("SetClipboardData")
        << "SetClipboardData"
        << "SetClipboardData falló."
        << (head + QStringList{"GlobalFree(block)", "CloseClipboard()"});
    // Its result is not examined: the copy goes on.
    QTest::newRow("EmptyClipboard")
        << "EmptyClipboard" << QString() << (head + QStringList{"CloseClipboard()"});
}

void ClipboardTest::failuresFreeTheBlockAndCloseTheClipboard() {
    QFETCH(QString, function);
    QFETCH(QString, message);
    QFETCH(QStringList, calls);
    FakeWin32Api fake;
    fake.failOn(function);
    QImage image(1, 1, QImage::Format_RGBA8888);
    image.fill(Qt::blue);
    QString failure;
    try {
        copyImageToClipboard(image);
    } catch (const AppError& error) {
        failure = error.text();
    }
    QCOMPARE(failure, message.isEmpty() ? QString() : QStringLiteral("Exception: ") + message);
    QCOMPARE(fake.calls, calls);
    QCOMPARE(fake.leaks(), QStringList());
}

void ClipboardTest::bufferNotMatchingTheSizeIsRefused() {
    FakeWin32Api fake;
    QVERIFY_THROWS_EXCEPTION(AppError, copyBgraToClipboard(std::vector<std::uint8_t>(12), 2, 2));
    QVERIFY_THROWS_EXCEPTION(AppError, copyBgraToClipboard(std::vector<std::uint8_t>(16), -2, -2));
    QCOMPARE(fake.calls, QStringList());
}

void ClipboardTest::bgraFromImageReadsStraightRgba_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QByteArray>("bgra");
    QImage rgba(2, 1, QImage::Format_RGBA8888);
    rgba.setPixelColor(0, 0, QColor(1, 2, 3, 4));
    rgba.setPixelColor(1, 0, QColor(250, 128, 0, 255));
    QTest::newRow("rgba") << rgba
                          << QByteArray::fromHex("03020104"
                                                 "0080faff");
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.setPixel(0, 0, qPremultiply(qRgba(200, 100, 50, 255)));
    QTest::newRow("premultiplied, opaque") << premultiplied << QByteArray::fromHex("3264c8ff");
    QImage gray(2, 1, QImage::Format_Grayscale8);
    gray.bits()[0] = 0;
    gray.bits()[1] = 77;
    QTest::newRow("grayscale") << gray
                               << QByteArray::fromHex("000000ff"
                                                      "4d4d4dff");
    QTest::newRow("null") << QImage() << QByteArray();
}

void ClipboardTest::bgraFromImageReadsStraightRgba() {
    QFETCH(QImage, image);
    QFETCH(QByteArray, bgra);
    const std::vector<std::uint8_t> bytes = bgraFromImage(image);
    QCOMPARE(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex(),
        bgra.toHex());
}

// The stand-in turns the CF_DIB block into an image on the real clipboard, upright; the
// fourth byte of a 32-bit DIB carries no meaning for readers, so the image is opaque.
void ClipboardTest::standInPutsTheImageOnTheSystemClipboard() {
    QImage image(3, 2, QImage::Format_RGBA8888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixelColor(x, y, QColor(40 * x, 100 * y, 7, 255));
    copyImageToClipboard(image);
    const QImage pasted = QGuiApplication::clipboard()->image();
    QCOMPARE(pasted.size(), image.size());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(pasted.pixel(x, y), image.pixel(x, y));

    // A second copy replaces the first; the stand-in holds no block afterwards.
    image.fill(Qt::green);
    copyImageToClipboard(image);
    QCOMPARE(QGuiApplication::clipboard()->image().pixel(1, 1), qRgb(0, 255, 0));
}

QTEST_MAIN(ClipboardTest)
#include "tst_clipboard.moc"
