/*
 * Exercises the Win32 screen capture layer against a fake API that logs each call as text, reports
 * handles left unreleased, and serves a synthetic desktop whose pixels the tests recompute with
 * desktopPixel. The tests compare the exact order of acquire, copy and release calls, including
 * after a failure at each step. They check that bad sizes are rejected before any call. They
 * follow the pixels from the BGRA buffer through the RGBA image to PNG bytes read back by
 * ImageMagick. The last test installs no fake and reads back a window painted with a known
 * pattern.
 */
#include "models/app_error.h"
#include "modules/snip/capture_service.h"
#include "platform/win32_screen_capture.h"
#include "support/fake_win32_api.h"
#include "support/time_scale.h"

#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QWidget>

using namespace zorbel;
using namespace zorbel::testing;

// The capture functions take no API argument: constructing a FakeWin32Api in a test routes their
// Win32 calls to it until it goes out of scope.
class CaptureTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void virtualScreenInfoReadsTheFourMetricsInOrder();
    void captureAcquiresAndReleasesInOrder();
    void failedStepsReleaseWhatWasAcquired_data();
    void failedStepsReleaseWhatWasAcquired();
    void emptyOrHugeAreaAcquiresNothing_data();
    void emptyOrHugeAreaAcquiresNothing();
    void pngBytesAreTheCapturedPixels();
    void rgbaImageFromBgraKeepsTheFourthByte();
    void standInCapturesWhatTheScreenShows();
};

namespace {

// Teardown runs in reverse order of acquisition: the stock object goes back into memDC before the
// bitmap is deleted, then the memory DC is deleted, and only then is the screen DC released.
QStringList releaseSequence() {
    return {"SelectObject(memDC,stock)", "DeleteObject(bitmap)", "DeleteDC(memDC)",
            "ReleaseDC(NULL,screenDC)"};
}

// Only the BitBlt source uses x and y. The bitmap is w × h and the copy lands at 0,0 of the memory
// DC, so a negative x such as -1280 passes through unchanged.
QStringList acquireSequence(int x, int y, int w, int h) {
    return {"GetDC(NULL)", "CreateCompatibleDC(screenDC)",
            QStringLiteral("CreateCompatibleBitmap(screenDC,%1,%2)").arg(w).arg(h),
            "SelectObject(memDC,bitmap)",
            QStringLiteral("BitBlt(memDC,0,0,%1,%2,screenDC,%3,%4,SRCCOPY)")
                .arg(w)
                .arg(h)
                .arg(x)
                .arg(y)};
}

// Little-endian fields of a BITMAPINFOHEADER followed by one zero colour entry.
QByteArray expectedInfo(qint32 width, qint32 height) {
    // 40 header bytes plus 4. Fields not written below, such as compression at offset 16 and the
    // resolution fields, stay zero.
    QByteArray bytes(44, '\0');
    // Writes v low byte first; for v = 40 only byte 0 is nonzero.
    auto put32 = [&](int offset, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(0, 40);
    put32(4, quint32(width));
    // A negative height asks for a top-down DIB, top row first; for h = 3 the field holds FD FF FF
    // FF.
    put32(8, quint32(-height));
    bytes[12] = 1;  // planes
    bytes[14] = 32; // bits per pixel
    // Image size in bytes, with no row padding: 7 × 3 × 4 = 84 in the capture test.
    put32(20, quint32(width * height * 4));
    return bytes;
}

} // namespace

void CaptureTest::virtualScreenInfoReadsTheFourMetricsInOrder() {
    FakeWin32Api fake;
    // A negative origin, as with a monitor to the left of and above the primary one, checks that
    // negative values pass through.
    fake.desktop = {-1280, -200, 3200, 1224};
    const VirtualScreenInfo info = getVirtualScreenInfo();
    QCOMPARE(info, (VirtualScreenInfo{-1280, -200, 3200, 1224}));
    // Each metric must be requested once, in this order, matching the order of the result's
    // fields.
    QCOMPARE(fake.calls, QStringList({"GetSystemMetrics(76)", "GetSystemMetrics(77)",
                                      "GetSystemMetrics(78)", "GetSystemMetrics(79)"}));
}

void CaptureTest::captureAcquiresAndReleasesInOrder() {
    FakeWin32Api fake;
    const int x = -1280, y = 5, w = 7, h = 3;
    // Odd, small sizes and a negative x make a wrong stride or origin show up in the pixel loop
    // below.
    const std::vector<std::uint8_t> bgra = Win32ScreenCapture::captureRegionBgra(x, y, w, h);

    QCOMPARE(fake.calls, acquireSequence(x, y, w, h)
                             << QStringLiteral("GetDIBits(memDC,bitmap,0,3,DIB_RGB_COLORS)")
                             << releaseSequence());
    QVERIFY(fake.leaks().isEmpty());
    QVERIFY(fake.bitmapSelectedAtGetDIBits);
    // Compared as hex so a mismatch prints the differing header bytes.
    QCOMPARE(fake.dibitsInfo.toHex(), expectedInfo(w, h).toHex());

    QCOMPARE(bgra.size(), size_t(w * h * 4));
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const std::uint32_t pixel = FakeWin32Api::desktopPixel(x + column, y + row);
            const std::uint8_t* p = &bgra[size_t((row * w + column) * 4)];
            // Bytes come as B, G, R, fourth, so reassembling them low byte first must give
            // desktopPixel. p[3] is widened before the 24-bit shift so that values of 128 and up
            // do not overflow int.
            QCOMPARE(p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24, pixel);
        }
}

void CaptureTest::failedStepsReleaseWhatWasAcquired_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("calls");
    // Each row lists the call log up to and including the failing call, followed only by the
    // releases for what was acquired before it.
    const QStringList acquire = acquireSequence(10, 20, 4, 2);
    // Nothing was acquired, so nothing is released.
    QTest::newRow("GetDC") << "GetDC"
                           << "GetDC falló." << acquire.mid(0, 1);
    QTest::newRow("CreateCompatibleDC")
        << "CreateCompatibleDC"
        << "CreateCompatibleDC falló." << (acquire.mid(0, 2) << "ReleaseDC(NULL,screenDC)");
    // No bitmap exists, so neither the SelectObject back to the stock object nor DeleteObject is
    // expected.
    QTest::newRow("CreateCompatibleBitmap") << "CreateCompatibleBitmap"
                                            << "CreateCompatibleBitmap falló."
                                            << (acquire.mid(0, 3) << "DeleteDC(memDC)"
                                                                  << "ReleaseDC(NULL,screenDC)");
    // BitBlt fails after all four acquisitions, so the full teardown follows.
    QTest::newRow("BitBlt") << "BitBlt"
                            << "BitBlt falló." << (acquire + releaseSequence());
    QTest::newRow("GetDIBits") << "GetDIBits"
                               << "GetDIBits falló."
                               << (acquire +
                                   QStringList{"GetDIBits(memDC,bitmap,0,2,DIB_RGB_COLORS)"} +
                                   releaseSequence());
}

void CaptureTest::failedStepsReleaseWhatWasAcquired() {
    QFETCH(QString, function);
    QFETCH(QString, message);
    QFETCH(QStringList, calls);
    FakeWin32Api fake;
    // The failing call is still recorded in the log, as the GetDC row shows.
    fake.failOn(function);
    try {
        captureRegionPngBytes(10, 20, 4, 2);
        QFAIL("the capture succeeded");
    } catch (const AppError& error) {
        // text() carries the prefix; the empty-area test compares message() without it.
        QCOMPARE(error.text(), QStringLiteral("Exception: ") + message);
    }
    QCOMPARE(fake.calls, calls);
    QCOMPARE(fake.leaks(), QStringList());
}

void CaptureTest::emptyOrHugeAreaAcquiresNothing_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero width") << 0 << 10 << "El área de captura está vacía.";
    QTest::newRow("negative height") << 10 << -1 << "El área de captura está vacía.";
    // 65536 × 32768 is 2^31 pixels, already past INT_MAX before the four bytes per pixel.
    QTest::newRow("beyond 2 GB") << 65536 << 32768 << "El área de captura es demasiado grande.";
}

void CaptureTest::emptyOrHugeAreaAcquiresNothing() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, message);
    FakeWin32Api fake;
    try {
        captureRegionImage(0, 0, width, height);
        QFAIL("the capture succeeded");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), message);
    }
    // The size check comes before the first Win32 call, so the log stays empty.
    QCOMPARE(fake.calls, QStringList());
}

void CaptureTest::pngBytesAreTheCapturedPixels() {
    FakeWin32Api fake;
    const int x = -3, y = 2, w = 5, h = 4;
    const QByteArray png = captureRegionPngBytes(x, y, w, h);
    QVERIFY(fake.leaks().isEmpty());

    // ImageMagick reads the file: RGBA colour type, 8 bits, and exactly the desktop pixels,
    // opaque whatever the fourth byte of the screen copy held.
    QProcess identify;
    identify.start(QStringLiteral("identify"),
                   {QStringLiteral("-format"),
                    QStringLiteral("%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig] %w %h"),
                    QStringLiteral("png:-")});
    // The PNG goes in on stdin. Closing the write channel gives the tool its end of input.
    identify.write(png);
    identify.closeWriteChannel();
    QVERIFY(identify.waitForFinished(zorbel::testing::scaledMs(30000)));
    // Colour type 6 is RGBA in the PNG header, with bit depth 8 and the 5 × 4 size.
    QCOMPARE(identify.readAllStandardOutput().trimmed(), QByteArray("6 8 5 4"));

    QProcess convert;
    // The PNG is decoded to raw 8-bit RGBA with no header, so the output must be exactly 5 × 4 × 4
    // = 80 bytes.
    convert.start(QStringLiteral("convert"), {QStringLiteral("png:-"), QStringLiteral("-depth"),
                                              QStringLiteral("8"), QStringLiteral("rgba:-")});
    convert.write(png);
    convert.closeWriteChannel();
    QVERIFY(convert.waitForFinished(zorbel::testing::scaledMs(30000)));
    const QByteArray rgba = convert.readAllStandardOutput();
    QCOMPARE(rgba.size(), w * h * 4);
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) {
            const std::uint32_t pixel = FakeWin32Api::desktopPixel(x + column, y + row);
            const char* p = rgba.constData() + (row * w + column) * 4;
            // desktopPixel keeps red in bits 16–23, green in 8–15 and blue in 0–7, the same layout
            // the BGRA check above reassembles.
            const char bytes[4] = {char(pixel >> 16), char(pixel >> 8), char(pixel), char(0xFF)};
            const QByteArray expected(bytes, 4);
            QCOMPARE(QByteArray(p, 4).toHex(), expected.toHex());
        }
}

void CaptureTest::rgbaImageFromBgraKeepsTheFourthByte() {
    // Four pixels whose fourth bytes are 0, 128, 255 and 1.
    const std::vector<std::uint8_t> bgra{1, 2, 3, 0, 10, 20, 30, 128, 40, 50, 60, 255, 7, 8, 9, 1};
    const QImage image = rgbaImageFromBgra(2, 2, bgra);
    QCOMPARE(image.format(), QImage::Format_RGBA8888);
    // Bytes 0 and 2 swap and the fourth stays: 10, 20, 30, 128 becomes 1e 14 0a 80.
    const QByteArray expected = QByteArray::fromHex("03020100"
                                                    "1e140a80"
                                                    "3c3228ff"
                                                    "09080701");
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(image.constBits()), 16).toHex(),
             expected.toHex());

    // 3 × 2 pixels need 24 bytes, but only 16 are given.
    QVERIFY_THROWS_EXCEPTION(AppError, rgbaImageFromBgra(3, 2, bgra));
}

// The stand-in of the layer against the offscreen screen: a window painted with a known
// pattern is read back through GetDC, BitBlt and GetDIBits, top row first.
void CaptureTest::standInCapturesWhatTheScreenShows() {
    // Widget pixel x, y gets red 4x, green 4y and blue 200. At most 59 × 4 = 236 and 39 × 4 = 156,
    // so no channel clips.
    class Pattern : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            for (int y = 0; y < height(); ++y)
                for (int x = 0; x < width(); ++x)
                    painter.fillRect(x, y, 1, 1, QColor(x * 4, y * 4, 200));
        }
    };
    Pattern window;
    // Frameless, so the widget's 0,0 sits at screen 100, 50 with no title bar offset.
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(100, 50, 60, 40);
    window.show();
    // Waits until the window is exposed so it has been painted before the screen is read.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const VirtualScreenInfo desktop = getVirtualScreenInfo();
    // The virtual screen must reach the window's far corner at 160, 90.
    QVERIFY(desktop.width >= 160 && desktop.height >= 90);
    // Region 110, 60 is widget pixel 10, 10, hence the + 10 in the expected colours; image pixel
    // 0, 0 must be qRgb(40, 40, 200).
    const QImage image = captureRegionImage(110, 60, 20, 10);
    QCOMPARE(image.size(), QSize(20, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            QCOMPARE(image.pixel(x, y), qRgb((x + 10) * 4, (y + 10) * 4, 200));
}

QTEST_MAIN(CaptureTest)
#include "tst_capture.moc"
