/*
 * Drives DesktopCaptureOverlay, a layer drawn over a frozen desktop image, through its drag calls,
 * real mouse and key events, and its painting. Each overlay reports through two callbacks: one for
 * cancel and one for a selection paired with the overlay size it was made on. Results records them
 * so tests can check that at most one result arrives. Selections are whole pixels that include the
 * pixel under the pointer at both ends, and captureCropRect scales them to capture pixels.
 * Painting is checked by grabbing frames and reading greys under the veil and the dimming.
 */
#include "components/keyboard_focus.h"
#include "modules/snip/desktop_capture_overlay.h"
#include "modules/snip/snip_session.h"
#include "support/fakes.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

class CaptureOverlayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTestTheme(); }
    void selectionFromEitherDirection_data();
    void selectionFromEitherDirection();
    void dragToTheLastPixelCropsIt_data();
    void dragToTheLastPixelCropsIt();
    void deliversAtMostOneResult();
    void plainClickAndOtherKeysDoNothing();
    void keyboardSelection_data();
    void keyboardSelection();
    void keyboardSelectionIsConfirmedOnceAndKeepsTheFocus();
    void layersAsPainted_data();
    void layersAsPainted();
    void frozenDesktopFillsAnOverlayOfAnotherSize();
};

namespace {

// Records every callback the overlay makes. Each test declares it before the overlay, so it
// outlives the lambdas that hold it by reference.
struct Results {
    int cancels = 0;
    QList<std::pair<QRectF, QSizeF>> selections;
};

// The caller owns the returned overlay, directly or through a parent. It is sized to the image so
// overlay and capture pixels coincide unless a test resizes it.
DesktopCaptureOverlay* makeOverlay(const QImage& image, Results& results) {
    auto* overlay = new DesktopCaptureOverlay(
        image, [&results] { ++results.cancels; },
        [&results](const QRectF& rect, const QSizeF& size) {
            // Stores the rectangle in overlay coordinates with the overlay size, which
            // captureCropRect needs for scaling.
            results.selections.append({rect, size});
        });
    overlay->resize(image.size());
    return overlay;
}

QImage uniform(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(colour);
    return image;
}

// A grey of 200 under the 18 % veil, and under the veil and the 36 % dimming.
constexpr int veiled = 164;
// Both values agree with darkening toward black: 200 × 0.82 = 164, then 164 × 0.64 ≈ 105.
constexpr int dimmed = 105;

// A tolerance of 2 per channel absorbs rounding in the blending.
void expectGrey(const QImage& frame, int x, int y, int value) {
    const QColor c = frame.pixelColor(x, y);
    QVERIFY2(qAbs(c.red() - value) <= 2 && qAbs(c.green() - value) <= 2 &&
                 qAbs(c.blue() - value) <= 2,
             qPrintable(QStringLiteral("pixel %1,%2 is %3, expected grey %4")
                            .arg(x)
                            .arg(y)
                            .arg(c.name())
                            .arg(value)));
}

} // namespace

void CaptureOverlayTest::selectionFromEitherDirection_data() {
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRectF>("rect");
    // Whole pixels, the pixel under the pointer included at both ends, whatever the direction.
    QTest::newRow("down right") << QPointF(10, 20) << QPointF(110.5, 70) << QRectF(10, 20, 101, 51);
    QTest::newRow("up left") << QPointF(110.5, 70) << QPointF(10, 20) << QRectF(10, 20, 101, 51);
    QTest::newRow("up right") << QPointF(10, 70) << QPointF(110.5, 20) << QRectF(10, 20, 101, 51);
    // Fractions are dropped at both ends: 20.7 becomes pixel 20 and 10.2 becomes 10, which gives
    // the same 101 × 51.
    QTest::newRow("down left") << QPointF(110, 20.7) << QPointF(10.2, 70)
                               << QRectF(10, 20, 101, 51);
    // A drag that returns to its start still covers one pixel.
    QTest::newRow("back to the start")
        << QPointF(30, 30) << QPointF(30, 30) << QRectF(30, 30, 1, 1);
    // The overlay is 200 × 100: its last pixel is (199, 99).
    QTest::newRow("to the last pixel")
        << QPointF(150, 60) << QPointF(199, 99) << QRectF(150, 60, 50, 40);
    QTest::newRow("from the last pixel up left")
        << QPointF(199, 99) << QPointF(0, 0) << QRectF(0, 0, 200, 100);
    // The end is clamped to the overlay, 260 to 199 and -8 to 0. So 150..199 is 50 wide and 0..60
    // is 61 tall.
    QTest::newRow("out of the overlay")
        << QPointF(150, 60) << QPointF(260, -8) << QRectF(150, 0, 50, 61);
}

void CaptureOverlayTest::selectionFromEitherDirection() {
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRectF, rect);
    Results results;
    std::unique_ptr<DesktopCaptureOverlay> overlay(
        makeOverlay(uniform({200, 100}, Qt::gray), results));
    QVERIFY(!overlay->selectionRect());
    overlay->dragStarted(from);
    overlay->dragUpdated(to);
    QCOMPARE(*overlay->selectionRect(), rect);
    // Ending the drag delivers exactly once, together with the overlay size.
    overlay->dragEnded();
    QCOMPARE(results.selections.size(), 1);
    QCOMPARE(results.selections[0].first, rect); // rejecting a tiny one is the caller's job
    QCOMPARE(results.selections[0].second, QSizeF(200, 100));
}

// The pointer stops on the screen's last pixel (1919, 1079): the crop holds that column and row,
// and the border drawn during the drag covers the same pixels, whichever way the drag goes.
void CaptureOverlayTest::dragToTheLastPixelCropsIt_data() {
    QTest::addColumn<QSize>("overlay");
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QRect>("crop");
    const QSize full(1920, 1080);
    // 1700..1919 and 900..1079 inclusive are 220 × 180.
    const QRect corner(1700, 900, 220, 180);
    QTest::newRow("down right") << full << QPointF(1700, 900) << QPointF(1919, 1079) << corner;
    QTest::newRow("up left") << full << QPointF(1919, 1079) << QPointF(1700, 900) << corner;
    QTest::newRow("down left") << full << QPointF(1919, 900) << QPointF(1700, 1079) << corner;
    QTest::newRow("up right") << full << QPointF(1700, 1079) << QPointF(1919, 900) << corner;
    QTest::newRow("top-left corner")
        << full << QPointF(219, 179) << QPointF(0, 0) << QRect(0, 0, 220, 180);
    // At 960 × 540 each overlay pixel is two capture pixels: 850..959 is 110 wide, doubled to 220
    // at 1700.
    QTest::newRow("overlay at half the capture's pixels")
        << QSize(960, 540) << QPointF(850, 450) << QPointF(959, 539) << corner;
}

void CaptureOverlayTest::dragToTheLastPixelCropsIt() {
    QFETCH(QSize, overlay);
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QRect, crop);
    Results results;
    // With a 4 × 4 image, the crop can only follow the overlay size delivered with the selection
    // and the capture size given to captureCropRect.
    std::unique_ptr<DesktopCaptureOverlay> layer(makeOverlay(uniform({4, 4}, Qt::gray), results));
    layer->resize(overlay);
    layer->dragStarted(from);
    layer->dragUpdated(to);
    // The rectangle the drag displays, read before the drag ends.
    const QRect drawn = layer->selectionRect()->toRect();
    layer->dragEnded();
    QCOMPARE(results.selections.size(), 1);
    const auto& [selection, size] = results.selections[0];
    QCOMPARE(captureCropRect(selection, size, QSize(1920, 1080)), crop);
    // What the drag shows, scaled to capture pixels, is what is saved.
    const double scale = 1920.0 / overlay.width();
    QCOMPARE(
        QRectF(drawn.x() * scale, drawn.y() * scale, drawn.width() * scale, drawn.height() * scale)
            .toRect(),
        crop);
}

void CaptureOverlayTest::deliversAtMostOneResult() {
    Results results;
    std::unique_ptr<DesktopCaptureOverlay> overlay(
        makeOverlay(uniform({300, 200}, Qt::gray), results));
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay.get()));
    QTRY_VERIFY(overlay->hasFocus()); // Escape works without a click

    QTest::mousePress(overlay.get(), Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(overlay.get(), QPoint(60, 50));
    QTest::mouseMove(overlay.get(), QPoint(120, 90));
    QTest::mouseRelease(overlay.get(), Qt::LeftButton, {}, QPoint(120, 90));
    QCOMPARE(results.selections.size(), 1);
    // Press at 20, 30 and release at 120, 90 give 101 × 61, with the release pixel included.
    QCOMPARE(results.selections[0].first, QRectF(20, 30, 101, 61));
    QVERIFY(overlay->finished);

    // Finished: further drags and Escape deliver nothing.
    QTest::mousePress(overlay.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(overlay.get(), QPoint(150, 150));
    QTest::mouseRelease(overlay.get(), Qt::LeftButton, {}, QPoint(150, 150));
    QTest::keyClick(overlay.get(), Qt::Key_Escape);
    QCOMPARE(results.selections.size(), 1);
    QCOMPARE(results.cancels, 0);

    // Escape's press and release, twice, cancel once.
    Results second;
    std::unique_ptr<DesktopCaptureOverlay> other(makeOverlay(uniform({50, 50}, Qt::gray), second));
    QTest::keyClick(other.get(), Qt::Key_Escape);
    QTest::keyClick(other.get(), Qt::Key_Escape);
    QCOMPARE(second.cancels, 1);
    // After the cancel, a full drag delivers no selection either.
    other->dragStarted({1, 1});
    other->dragUpdated({40, 40});
    other->dragEnded();
    QVERIFY(second.selections.isEmpty());
}

void CaptureOverlayTest::plainClickAndOtherKeysDoNothing() {
    Results results;
    std::unique_ptr<DesktopCaptureOverlay> overlay(
        makeOverlay(uniform({100, 100}, Qt::gray), results));
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay.get()));
    // A press and release with no movement between them leaves no selection.
    QTest::mouseClick(overlay.get(), Qt::LeftButton, {}, QPoint(40, 40));
    // With no selection, Return and Space neither deliver nor cancel.
    QTest::keyClick(overlay.get(), Qt::Key_Return);
    QTest::keyClick(overlay.get(), Qt::Key_Space);
    QVERIFY(!overlay->selectionRect());
    QVERIFY(results.selections.isEmpty());
    QCOMPARE(results.cancels, 0);
    QVERIFY(!overlay->finished);
}

// Keys on a 400 × 300 overlay: the first arrow shows a 100 × 75 selection in the middle, at
// (150, 112); then each arrow moves it, or with Shift moves its right or bottom edge, by 10
// pixels (1 with Ctrl), inside the overlay and never under 10 × 10.
void CaptureOverlayTest::keyboardSelection_data() {
    QTest::addColumn<QString>("keys"); // R L U D, s = Shift, c = Ctrl, a number repeats
    QTest::addColumn<QRectF>("expected");
    // The middle of 400 × 300 for 100 × 75 is (400 − 100) / 2 = 150 and (300 − 75) / 2 = 112.5,
    // shown at 112. The first arrow only shows the selection and does not move it.
    QTest::newRow("first arrow only") << "R" << QRectF(150, 112, 100, 75);
    // After the first R, R2 adds 20 to x and D adds 10 to y, giving 170, 122.
    QTest::newRow("moved right and down") << "R R2 D" << QRectF(170, 122, 100, 75);
    // cL3 moves 3 × 1 left and cU moves 1 up from 150, 112.
    QTest::newRow("moved by single pixels") << "L cL3 cU" << QRectF(147, 111, 100, 75);
    // Shift+Right three times widens to 130; Shift+Up twice raises the bottom edge, so the height
    // is 75 − 20 = 55.
    QTest::newRow("resized") << "R sR3 sU2" << QRectF(150, 112, 130, 55);
    // Ctrl with Shift moves the bottom edge by one pixel.
    QTest::newRow("fine resize") << "R csD" << QRectF(150, 112, 100, 76);
    QTest::newRow("stops at the left and top edges") << "R L20 U20" << QRectF(0, 0, 100, 75);
    // The selection stops at 400 − 100 = 300 and 300 − 75 = 225.
    QTest::newRow("stops at the right and bottom edges")
        << "R R40 D40" << QRectF(300, 225, 100, 75);
    // It grows until its right and bottom edges meet the overlay: 400 − 150 = 250 and 300 − 112 =
    // 188.
    QTest::newRow("grows up to the edge") << "R sR40 sD40" << QRectF(150, 112, 250, 188);
    // Twenty shrinking steps would pass zero; the size stops at 10 × 10.
    QTest::newRow("never under 10 x 10") << "R sL20 sU20" << QRectF(150, 112, 10, 10);
}

void CaptureOverlayTest::keyboardSelection() {
    QFETCH(QString, keys);
    QFETCH(QRectF, expected);
    Results results;
    std::unique_ptr<DesktopCaptureOverlay> overlay(
        makeOverlay(uniform({400, 300}, QColor(200, 200, 200)), results));
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(overlay.get()));
    // Each word is modifiers, one key letter, then an optional count: csD is Ctrl+Shift+Down once,
    // and R40 is Right forty times. s and c are lowercase, so removing them never touches a key
    // letter.
    for (const QString& word : keys.split(QLatin1Char(' '))) {
        Qt::KeyboardModifiers modifiers;
        if (word.contains(QLatin1Char('s')))
            modifiers |= Qt::ShiftModifier;
        if (word.contains(QLatin1Char('c')))
            modifiers |= Qt::ControlModifier;
        const QString rest = QString(word).remove(QLatin1Char('s')).remove(QLatin1Char('c'));
        const int times = rest.size() > 1 ? rest.mid(1).toInt() : 1;
        const Qt::Key key = rest[0] == QLatin1Char('R')   ? Qt::Key_Right
                            : rest[0] == QLatin1Char('L') ? Qt::Key_Left
                            : rest[0] == QLatin1Char('U') ? Qt::Key_Up
                                                          : Qt::Key_Down;
        for (int i = 0; i < times; ++i)
            QTest::keyClick(overlay.get(), key, modifiers);
    }
    QCOMPARE(overlay->selectionRect(), std::optional<QRectF>(expected));
    QVERIFY(results.selections.isEmpty()); // only Enter delivers

    // The pixels shown as selected: undimmed inside the 2-pixel white border, dimmed outside.
    const QImage frame = overlay->grab().toImage();
    // right() and bottom() are the last pixels inside the selection, left + width − 1.
    const QRect shown = expected.toRect();
    expectGrey(frame, shown.left(), shown.center().y(), 255);
    expectGrey(frame, shown.right(), shown.center().y(), 255);
    expectGrey(frame, shown.center().x(), shown.bottom(), 255);
    // Outside neighbours are checked only where the selection does not touch the overlay edge; 299
    // is the last row of the 300-pixel overlay.
    if (shown.left() > 0)
        expectGrey(frame, shown.left() - 1, shown.center().y(), dimmed);
    if (shown.bottom() < 299)
        expectGrey(frame, shown.center().x(), shown.bottom() + 1, dimmed);

    // Enter delivers the selection once, with the overlay size, and marks the ending as the
    // keyboard's.
    QTest::keyClick(overlay.get(), Qt::Key_Return);
    QCOMPARE(results.selections.size(), 1);
    QCOMPARE(results.selections[0].first, expected);
    QCOMPARE(results.selections[0].second, QSizeF(400, 300));
    QVERIFY(overlay->endedByKeyboard());
}

void CaptureOverlayTest::keyboardSelectionIsConfirmedOnceAndKeepsTheFocus() {
    installKeyboardFocus(*qApp);
    Results results;
    std::unique_ptr<QWidget> window(new QWidget);
    window->resize(300, 200);
    // A focusable control under the overlay, owned by the window, that Tab must not reach.
    auto* behind = new QPushButton(QStringLiteral("Nueva captura"), window.get());
    DesktopCaptureOverlay* overlay = makeOverlay(uniform({300, 200}, Qt::gray), results);
    // The window now owns the overlay and deletes it with itself.
    overlay->setParent(window.get());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(overlay->hasFocus());

    // Tab leaves the focus on the overlay: the controls under it would take Escape away.
    QTest::keyClick(overlay, Qt::Key_Tab);
    QTest::keyClick(overlay, Qt::Key_Backtab);
    QVERIFY(overlay->hasFocus());
    QVERIFY(!behind->hasFocus());

    // A mouse drag ended is not the keyboard's; Enter afterwards delivers nothing more.
    overlay->dragStarted({10, 10});
    overlay->dragUpdated({60, 60});
    // This delivers 10..60 inclusive, 51 × 51. The overlay is then finished, so the Down and
    // Return that follow add nothing.
    overlay->dragEnded();
    QVERIFY(!overlay->endedByKeyboard());
    QTest::keyClick(overlay, Qt::Key_Down);
    QTest::keyClick(overlay, Qt::Key_Return);
    QCOMPARE(results.selections.size(), 1);
    QCOMPARE(results.selections[0].first, QRectF(10, 10, 51, 51));
    QCOMPARE(results.cancels, 0);
}

void CaptureOverlayTest::layersAsPainted_data() {
    // Both rows expect the same frame; the second builds the composed pictures first.
    QTest::addColumn<bool>("composed");
    QTest::newRow("painted layer by layer") << false;
    QTest::newRow("from the composed pictures") << true;
}

void CaptureOverlayTest::layersAsPainted() {
    QFETCH(bool, composed);
    Results results;
    const QImage desktop = uniform({400, 300}, QColor(200, 200, 200));
    std::unique_ptr<DesktopCaptureOverlay> overlay(makeOverlay(desktop, results));
    QVERIFY(!overlay->hasPictures());
    if (composed) {
        overlay->composePictures();
        // Composing may complete later, so the test waits until the pictures exist.
        QTRY_VERIFY(overlay->hasPictures());
    }

    // Before a drag: the veil everywhere, the hint box at 26, 26, no dimming, no border.
    QImage frame = overlay->grab().toImage();
    // The points 300, 200 and 100, 200 lie away from the hint box. 20, 20 lies before its corner
    // at 26, 26, and 40, 38 lies inside it.
    expectGrey(frame, 300, 200, veiled);
    expectGrey(frame, 100, 200, veiled);
    expectGrey(frame, 40, 38, 21); // black at 87 % over the veiled grey
    expectGrey(frame, 20, 20, veiled);

    // A drag from 150, 120 to 250, 220 selects 150..250 by 120..220 inclusive.
    overlay->dragStarted({150, 120});
    overlay->dragUpdated({250, 220});
    frame = overlay->grab().toImage();
    expectGrey(frame, 200, 170, veiled); // inside the selection: not dimmed
    expectGrey(frame, 300, 250, dimmed); // outside: dimmed further
    expectGrey(frame, 100, 170, dimmed);
    // Columns 150 and 151 form the left border, 152 is plain inside and 149 is outside.
    expectGrey(frame, 150, 170, 255); // the 2-pixel white border, inside the selection
    expectGrey(frame, 151, 170, 255);
    expectGrey(frame, 152, 170, veiled);
    expectGrey(frame, 149, 170, dimmed);
    // Row 220 holds the pixel under the pointer, so it is border. 218 is plain inside and 221 is
    // outside.
    expectGrey(frame, 200, 220, 255); // the pixel under the pointer is inside
    expectGrey(frame, 200, 218, veiled);
    expectGrey(frame, 200, 221, dimmed);
    expectGrey(frame, 250, 170, 255);
    expectGrey(frame, 251, 170, dimmed);
}

void CaptureOverlayTest::frozenDesktopFillsAnOverlayOfAnotherSize() {
    // The left half is grey 200 and the right half black.
    QImage image(200, 100, QImage::Format_RGBA8888);
    image.fill(QColor(200, 200, 200));
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 0));
    Results results;
    std::unique_ptr<DesktopCaptureOverlay> overlay(makeOverlay(image, results));
    overlay->resize(100, 50); // half the capture: the picture is shrunk to fit
    QImage frame = overlay->grab().toImage();
    // At half size, overlay column 50 is the boundary. 49 and 51 sit one column to either side,
    // and black under the veil stays 0.
    expectGrey(frame, 10, 10, veiled);
    expectGrey(frame, 49, 20, veiled);
    expectGrey(frame, 51, 10, 0);
    expectGrey(frame, 99, 20, 0);
}

QTEST_MAIN(CaptureOverlayTest)
#include "tst_capture_overlay.moc"
