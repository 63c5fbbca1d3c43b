/*
 * Tests the Snip screen's widgets wired to its capture session inside a MainWindow: the initial
 * state, capture by dragging or by keyboard on the overlay, cancelling, and where keyboard focus
 * lands afterwards. Each test gets a fresh SnipCaptureFixture, then an 800×600 window with the
 * screen filling it. startAndWaitForOverlay clicks the new-capture button and waits until the
 * overlay is up and the session has stopped preparing, and most tests begin there. Waits are
 * scaled through scaledMs so slow machines do not fail on timing alone.
 */
#include "app/main_window.h"
#include "components/elided_label.h"
#include "components/keyboard_focus.h"
#include "components/overlay_layer.h"
#include "modules/snip/snip_editor_view.h"
#include "modules/snip/snip_editor_widgets.h"
#include "modules/snip/snip_screen.h"
#include "support/snip_fixtures.h"
#include "support/time_scale.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

// The Snip screen's widgets over its session; the capture workflow itself is tested on the
// session (tst_snip_session).
class SnipScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once for the whole run: the theme and the app-wide keyboard focus handling that the
    // focus-ring checks rely on.
    void initTestCase() {
        applyTestTheme();
        installKeyboardFocus(*qApp);
    }
    void init();
    void cleanup();
    void opensReadyWithTheStoredFolder();
    void captureThroughTheOverlay();
    void discardedScreenTakesItsOverlayAway();
    void keyboardCaptureSavesThePixelsShownAndKeepsTheFocus();
    void focusComesBackAfterEveryCapture_data();
    void focusComesBackAfterEveryCapture();

private:
    // Runs "Nueva captura" until the overlay is shown.
    void startAndWaitForOverlay();
    // The four buttons that need a capture or a saved file, so they are disabled until the first
    // capture is saved.
    QList<QPushButton*> imageAndFileButtons() const {
        return {screen_->copyButton(), screen_->saveButton(), screen_->openCaptureButton(),
                screen_->openFolderButton()};
    }

    // Created before the window and destroyed after it, as cleanup resets in that order.
    std::unique_ptr<SnipCaptureFixture> fixture_;
    std::unique_ptr<MainWindow> window_;
    // A QPointer because the window owns the screen and one test deletes it directly; it then
    // reads as null.
    QPointer<SnipScreen> screen_;
};

void SnipScreenTest::init() {
    fixture_ = std::make_unique<SnipCaptureFixture>();
    window_ = std::make_unique<MainWindow>();
    window_->resize(800, 600); // the overlay covers the window: as large as the capture
    screen_ = new SnipScreen(window_.get());
    screen_->setGeometry(window_->rect());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void SnipScreenTest::cleanup() {
    window_.reset();
    fixture_.reset();
}

void SnipScreenTest::startAndWaitForOverlay() {
    QTest::mouseClick(screen_->newCaptureButton(), Qt::LeftButton);
    // Both conditions are needed: the overlay can exist before the session has finished preparing.
    QTRY_VERIFY_WITH_TIMEOUT(screen_->overlay() && !screen_->session()->preparing(),
                             zorbel::testing::scaledMs(5000));
}

void SnipScreenTest::opensReadyWithTheStoredFolder() {
    QCOMPARE(screen_->statusLabel()->text(), QStringLiteral("Listo para capturar."));
    // The folder label shows the folder the fixture stored in the settings.
    QCOMPARE(screen_->folderLine()->text(), QStringLiteral("Carpeta: ") + fixture_->folder.path());
    QVERIFY(screen_->folderLine()->isVisible());
    QVERIFY(screen_->newCaptureButton()->isEnabled());
    QVERIFY(screen_->folderButton()->isEnabled());
    for (QPushButton* button : imageAndFileButtons())
        QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    // Laid out inside the screen (its page body), so they go with it.
    QVERIFY(screen_->isAncestorOf(screen_->editor()->toolBar()));
    QVERIFY(screen_->isAncestorOf(screen_->editor()->preview()));
}

void SnipScreenTest::captureThroughTheOverlay() {
    startAndWaitForOverlay();
    DesktopCaptureOverlay* overlay = screen_->overlay();
    // The overlay is a child of the window's overlay layer and covers the whole 800×600 window.
    QCOMPARE(overlay->parentWidget(), window_->overlayLayer());
    QCOMPARE(overlay->size(), QSize(800, 600));
    QCOMPARE(screen_->statusLabel()->text(), QStringLiteral("Arrastra para seleccionar el área."));

    // A drag on the overlay saves the crop: the buttons that need an image or a file wake up.
    overlay->dragStarted({30, 40});
    // Inclusive ends: 41 − 30 + 1 = 12 wide and 49 − 40 + 1 = 10 high, which gives the 12×10 image
    // checked below.
    overlay->dragUpdated({41, 49}); // both end pixels included
    overlay->dragEnded();
    QTRY_VERIFY_WITH_TIMEOUT(!screen_->session()->finishing(), zorbel::testing::scaledMs(5000));
    QVERIFY(!screen_->overlay());
    QCOMPARE(screen_->session()->edit().editImage->size(), QSize(12, 10));
    QCOMPARE(screen_->statusLabel()->text(),
             QStringLiteral("Captura guardada. Puedes marcar, escribir, resaltar o difuminar."));
    for (QPushButton* button : imageAndFileButtons())
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));

    // The session's dialogs open over the screen: the text prompt of a label, the folder picker.
    QTest::mouseClick(screen_->editor()->toolButton(EditTool::text), Qt::LeftButton);
    // A click in the preview with the text tool must open exactly one text prompt, parented to the
    // screen.
    QTest::mouseClick(screen_->editor()->preview(), Qt::LeftButton, {},
                      screen_->editor()->preview()->rect().center());
    QCOMPARE(fixture_->platform.textPrompt->asked.size(), 1);
    QCOMPARE(fixture_->platform.textPrompt->lastParent.data(), static_cast<QWidget*>(screen_));
    QTest::mouseClick(screen_->folderButton(), Qt::LeftButton);
    QCOMPARE(fixture_->platform.dialogs->lastParent.data(), static_cast<QWidget*>(screen_));

    // Escape on the overlay cancels and keeps what was there.
    startAndWaitForOverlay();
    QTest::keyClick(screen_->overlay(), Qt::Key_Escape);
    QVERIFY(!screen_->overlay());
    QCOMPARE(screen_->statusLabel()->text(), QStringLiteral("Captura cancelada."));
    for (QPushButton* button : imageAndFileButtons())
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
}

void SnipScreenTest::discardedScreenTakesItsOverlayAway() {
    startAndWaitForOverlay();
    QPointer<DesktopCaptureOverlay> overlay = screen_->overlay();
    // Deleting the screen must remove its overlay and put the window back at the fixture's bounds.
    delete screen_.data();
    QTRY_VERIFY(overlay.isNull());
    QCOMPARE(fixture_->platform.windowManager->bounds(), SnipCaptureFixture::windowBounds);
}

void SnipScreenTest::keyboardCaptureSavesThePixelsShownAndKeepsTheFocus() {
    startAndWaitForOverlay();
    DesktopCaptureOverlay* overlay = screen_->overlay();
    QTRY_VERIFY(overlay->hasFocus());
    for (const auto& [key, modifiers] :
         {std::pair(Qt::Key_Right, Qt::NoModifier), std::pair(Qt::Key_Right, Qt::NoModifier),
          std::pair(Qt::Key_Up, Qt::ControlModifier), std::pair(Qt::Key_Down, Qt::ShiftModifier),
          std::pair(Qt::Key_Left, Qt::ShiftModifier)})
        QTest::keyClick(overlay, key, modifiers);
    const QRect shown = overlay->selectionRect()->toRect();
    // The centred 200×150 selection sits at (300, 225). The keys leave it 10 to the right, 1
    // higher, 10 narrower and 10 taller.
    QCOMPARE(shown, QRect(310, 224, 190, 160)); // 200 × 150 in the middle, moved and resized
    // The full capture is copied before Return, so the crop is compared with the pixels the
    // overlay showed.
    const QImage frozen = *screen_->session()->state.fullCapture;
    QTest::keyClick(overlay, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!screen_->session()->finishing(), zorbel::testing::scaledMs(5000));
    // The saved edit is exactly the shown rectangle of the frozen capture, in RGBA8888.
    QCOMPARE(*screen_->session()->edit().editImage,
             frozen.copy(shown).convertToFormat(QImage::Format_RGBA8888));
    // Back in the editor, by keyboard: its focus ring shows.
    QCOMPARE(QApplication::focusWidget(), screen_->editor()->preview());
    QVERIFY(focusRingOf(screen_->editor()->preview()));

    // Ctrl+S saves the edited image as a new file.
    QCOMPARE(screen_->saveButton()->toolTip(), QStringLiteral("Guardar editada (Ctrl+S)"));
    const QString first = *screen_->session()->lastOutputPath();
    // The shortcut is sent to the window, not the button, so it works wherever the focus is.
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(screen_->statusLabel()->text(), QStringLiteral("Imagen editada guardada."));
    // A second save writes a new file instead of overwriting the first output.
    QVERIFY(*screen_->session()->lastOutputPath() != first);
}

void SnipScreenTest::focusComesBackAfterEveryCapture_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("toEditor");
    QTest::newRow("saved by a drag") << "drag" << true;
    // From (30, 40) to (33, 42) is only 4×3 pixels, which is too small to save. Focus then goes
    // back to the new-capture button, as it does after Escape.
    QTest::newRow("too small a drag") << "small" << false;
    QTest::newRow("Escape") << "escape" << false;
}

void SnipScreenTest::focusComesBackAfterEveryCapture() {
    QFETCH(QString, ending);
    QFETCH(bool, toEditor);
    startAndWaitForOverlay();
    DesktopCaptureOverlay* overlay = screen_->overlay();
    QTRY_VERIFY(overlay->hasFocus());
    if (ending == QLatin1String("escape")) {
        QTest::keyClick(overlay, Qt::Key_Escape);
    } else {
        overlay->dragStarted({30, 40});
        overlay->dragUpdated(ending == QLatin1String("drag") ? QPointF(90, 80) : QPointF(33, 42));
        overlay->dragEnded();
    }
    // Waits for the overlay to close and for any save to finish before the focus is checked.
    QTRY_VERIFY_WITH_TIMEOUT(!screen_->overlay() && !screen_->session()->finishing(),
                             zorbel::testing::scaledMs(5000));
    QWidget* expected = toEditor ? static_cast<QWidget*>(screen_->editor()->preview())
                                 : screen_->newCaptureButton();
    QCOMPARE(QApplication::focusWidget(), expected);
    // The ring only after a keyboard ending.
    QCOMPARE(focusRingOf(expected) != nullptr, ending == QLatin1String("escape"));
    // Tab goes on from there, inside the window.
    QTest::keyClick(expected, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget());
    QVERIFY(window_->isAncestorOf(QApplication::focusWidget()));
}

QTEST_MAIN(SnipScreenTest)
#include "tst_snip_screen.moc"
