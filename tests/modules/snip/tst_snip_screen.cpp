#include "app/main_window.h"
#include "components/elided_label.h"
#include "components/overlay_layer.h"
#include "modules/snip/snip_editor_view.h"
#include "modules/snip/snip_screen.h"
#include "services/app_settings_service.h"
#include "support/fake_win32_api.h"
#include "support/fakes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

class SnipScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTestTheme(); }
    void init();
    void cleanup();
    void opensReadyWithTheStoredFolder();
    void cropMapping_data();
    void cropMapping();
    void captureSavesCopiesAndRestores_data();
    void captureSavesCopiesAndRestores();
    void selectionUnderTenPixelsOrEscapeCancels_data();
    void selectionUnderTenPixelsOrEscapeCancels();
    void failures_data();
    void failures();
    void secondStartWhileCapturingDoesNothing();
    void discardedScreenGivesTheWindowBack();
    void folderChoiceAndOpening();

private:
    // Runs "Nueva captura" until the overlay is shown.
    void startAndWaitForOverlay();
    // Drags over the overlay in its own coordinates.
    void select(const QRectF& rect);

    std::unique_ptr<FakePlatform> platform_;
    std::unique_ptr<FakeWin32Api> api_;
    std::unique_ptr<QTemporaryDir> folder_;
    std::unique_ptr<MainWindow> window_;
    QPointer<SnipScreen> screen_;
};

namespace {

const QString ready = QStringLiteral("Listo para capturar.");
const QString saved =
    QStringLiteral("Captura guardada. Puedes marcar, escribir, resaltar o difuminar.");
const QString cancelled = QStringLiteral("Captura cancelada.");

QStringList coverCalls() {
    return {"setOpacity", "setAlwaysOnTop", "setTitleBarHidden", "setBounds", "show", "focus"};
}

QStringList restoreCalls(bool wasMaximized) {
    QStringList calls{"setOpacity", "setAlwaysOnTop", "setTitleBarHidden", "show"};
    calls << (wasMaximized ? "maximize" : "setBounds") << "focus";
    return calls;
}

} // namespace

void SnipScreenTest::init() {
    platform_ = std::make_unique<FakePlatform>();
    api_ = std::make_unique<FakeWin32Api>();
    api_->desktop = {-100, 20, 800, 600};
    folder_ = std::make_unique<QTemporaryDir>();
    platform_->preferences->values.insert(AppSettingsService::snipKey, folder_->path());
    platform_->windowManager->setBounds({50, 60, 700, 500});
    platform_->windowManager->calls.clear();
    window_ = std::make_unique<MainWindow>();
    window_->resize(800, 600); // the overlay covers the window: as large as the capture
    screen_ = new SnipScreen(window_.get());
    screen_->setGeometry(window_->rect());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void SnipScreenTest::cleanup() {
    window_.reset();
    api_.reset();
    platform_.reset();
    folder_.reset();
}

void SnipScreenTest::startAndWaitForOverlay() {
    screen_->startAreaCapture();
    QTRY_VERIFY_WITH_TIMEOUT(screen_->overlay() && !screen_->preparing(), 5000);
}

void SnipScreenTest::select(const QRectF& rect) {
    DesktopCaptureOverlay* overlay = screen_->overlay();
    QVERIFY(overlay);
    overlay->dragStarted(rect.topLeft());
    overlay->dragUpdated(rect.bottomRight());
    overlay->dragEnded();
    QTRY_VERIFY_WITH_TIMEOUT(!screen_->finishing(), 5000); // the crop is written off this thread
}

void SnipScreenTest::opensReadyWithTheStoredFolder() {
    QCOMPARE(screen_->state.status, ready);
    QCOMPARE(screen_->state.outputFolder, folder_->path());
    QCOMPARE(screen_->statusLabel()->text(), ready);
    QCOMPARE(screen_->folderLine()->text(), QStringLiteral("Carpeta: ") + folder_->path());
    QVERIFY(screen_->newCaptureButton()->isEnabled());
    QVERIFY(screen_->folderButton()->isEnabled());
    for (QPushButton* button : {screen_->copyButton(), screen_->saveButton(),
                                screen_->openCaptureButton(), screen_->openFolderButton()})
        QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    QCOMPARE(screen_->editor()->toolBar()->parentWidget(), screen_.data());
    QCOMPARE(screen_->editor()->preview()->parentWidget(), screen_.data());

    // An empty stored folder hides the folder line.
    platform_->preferences->values.clear();
    platform_->userFolders->profile.clear();
    SnipScreen other;
    QCOMPARE(other.state.outputFolder, AppSettingsService::defaultSnipFolder());
}

void SnipScreenTest::cropMapping_data() {
    QTest::addColumn<QRectF>("selection");
    QTest::addColumn<QSizeF>("overlay");
    QTest::addColumn<QSize>("capture");
    QTest::addColumn<QRect>("crop");
    const QSize capture(800, 600);
    QTest::newRow("same size") << QRectF(10, 20, 10, 10) << QSizeF(800, 600) << capture
                               << QRect(10, 20, 10, 10);
    QTest::newRow("overlay half the capture")
        << QRectF(10, 20, 30, 40) << QSizeF(400, 300) << capture << QRect(20, 40, 60, 80);
    QTest::newRow("overlay larger than the capture")
        << QRectF(100, 100, 200, 100) << QSizeF(1600, 1200) << capture << QRect(50, 50, 100, 50);
    QTest::newRow("halves round away from zero")
        << QRectF(0.5, 1.5, 10, 10) << QSizeF(800, 600) << capture << QRect(1, 2, 10, 10);
    QTest::newRow("right and bottom edges reach the last pixel")
        << QRectF(700, 500, 100, 100) << QSizeF(800, 600) << capture << QRect(700, 500, 100, 100);
    QTest::newRow("beyond the edges is limited")
        << QRectF(-30, -5, 900, 700) << QSizeF(800, 600) << capture << QRect(0, 0, 800, 600);
    QTest::newRow("starting at the last column keeps one")
        << QRectF(805, 10, 20, 20) << QSizeF(800, 600) << capture << QRect(799, 10, 1, 20);
}

void SnipScreenTest::cropMapping() {
    QFETCH(QRectF, selection);
    QFETCH(QSizeF, overlay);
    QFETCH(QSize, capture);
    QFETCH(QRect, crop);
    QCOMPARE(captureCropRect(selection, overlay, capture), crop);
}

void SnipScreenTest::captureSavesCopiesAndRestores_data() {
    QTest::addColumn<bool>("maximized");
    QTest::newRow("window at its bounds") << false;
    QTest::newRow("maximised window") << true;
}

void SnipScreenTest::captureSavesCopiesAndRestores() {
    QFETCH(bool, maximized);
    FakeWindowManager& wm = *platform_->windowManager;
    if (maximized) {
        wm.maximize();
        wm.calls.clear();
    }
    QElapsedTimer clock;
    clock.start();
    startAndWaitForOverlay();
    // The waits: 260 ms hidden, 80 ms after leaving maximised, 80 ms after the move.
    QVERIFY(clock.elapsed() >= 340 + (maximized ? 80 : 0));
    QStringList expected{"hide"};
    if (maximized)
        expected << "unmaximize";
    expected << coverCalls();
    QCOMPARE(wm.calls, expected);
    QCOMPARE(wm.bounds(), QRect(-100, 20, 800, 600));
    QCOMPARE(screen_->state.status, QStringLiteral("Arrastra para seleccionar el área."));
    QCOMPARE(screen_->state.fullCapture->size(), QSize(800, 600));
    QCOMPARE(screen_->overlay()->size(), QSize(800, 600));
    QCOMPARE(screen_->overlay()->parentWidget(), window_->overlayLayer());

    wm.calls.clear();
    select(QRectF(30, 40, 12, 10));
    QCOMPARE(wm.calls, restoreCalls(maximized));
    QCOMPARE(wm.isMaximized(), maximized);
    if (!maximized)
        QCOMPARE(wm.bounds(), QRect(50, 60, 700, 500));
    QVERIFY(!screen_->overlay());
    QVERIFY(!screen_->state.fullCapture);
    QVERIFY(!screen_->state.previousBounds && !screen_->state.wasMaximized);
    QCOMPARE(screen_->state.status, saved);
    QCOMPARE(screen_->statusLabel()->text(), saved);

    // The file holds exactly the desktop pixels under the selection, opaque.
    const QString path = *screen_->state.lastSavedPath;
    QCOMPARE(QFileInfo(path).absolutePath(), folder_->path());
    const QImage file(path);
    QCOMPARE(file.size(), QSize(12, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const std::uint32_t p = FakeWin32Api::desktopPixel(-100 + 30 + x, 20 + 40 + y);
            QCOMPARE(file.pixel(x, y), qRgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    QCOMPARE(*screen_->state.editImage, file.convertToFormat(QImage::Format_RGBA8888));
    QCOMPARE(QImage::fromData(*screen_->state.previewBytes), file);
    QVERIFY(screen_->state.undoStack.isEmpty());
    QCOMPARE(screen_->state.nextNumber, 1);

    // The clipboard got the same pixels after its 40-byte header.
    QCOMPARE(api_->clipboardBlock.size(), 40 + 12 * 10 * 4);
    const auto* pixels = reinterpret_cast<const uchar*>(api_->clipboardBlock.constData()) + 40;
    QCOMPARE(qRgba(pixels[2], pixels[1], pixels[0], pixels[3]), file.pixel(0, 0));
    QCOMPARE(api_->leaks(), QStringList());

    for (QPushButton* button : {screen_->copyButton(), screen_->saveButton(),
                                screen_->openCaptureButton(), screen_->openFolderButton()})
        QVERIFY2(button->isEnabled(), qPrintable(button->text()));
}

void SnipScreenTest::selectionUnderTenPixelsOrEscapeCancels_data() {
    QTest::addColumn<QRectF>("selection"); // empty: Escape
    QTest::newRow("9.9 wide") << QRectF(100, 100, 9.9, 10);
    QTest::newRow("9.9 high") << QRectF(100, 100, 10, 9.9);
    QTest::newRow("Escape") << QRectF();
}

void SnipScreenTest::selectionUnderTenPixelsOrEscapeCancels() {
    QFETCH(QRectF, selection);
    // A first capture, exactly 10 × 10, is accepted and is what the cancelled one must keep.
    startAndWaitForOverlay();
    select(QRectF(100, 100, 10, 10));
    QCOMPARE(screen_->state.status, saved);
    const QImage before = *screen_->state.editImage;
    const QString path = *screen_->state.lastSavedPath;
    QCOMPARE(before.size(), QSize(10, 10));

    platform_->windowManager->calls.clear();
    startAndWaitForOverlay();
    platform_->windowManager->calls.clear();
    if (selection.isNull())
        QTest::keyClick(screen_->overlay(), Qt::Key_Escape);
    else
        select(selection);
    QCOMPARE(screen_->state.status, cancelled);
    QCOMPARE(platform_->windowManager->calls, restoreCalls(false));
    QVERIFY(!screen_->overlay());
    QVERIFY(!screen_->state.fullCapture);
    QCOMPARE(*screen_->state.editImage, before);
    QCOMPARE(*screen_->state.lastSavedPath, path);
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files).size(), 1);
}

void SnipScreenTest::failures_data() {
    QTest::addColumn<QString>("failing"); // function of the layer, or "folder"
    QTest::addColumn<bool>("afterSelection");
    QTest::addColumn<QString>("status");
    QTest::newRow("GetDC") << "GetDC" << false
                           << "Error al iniciar captura: Exception: GetDC falló.";
    QTest::newRow("BitBlt") << "BitBlt" << false
                            << "Error al iniciar captura: Exception: BitBlt falló.";
    QTest::newRow("empty desktop") << "GetSystemMetrics" << false
                                   << "Error al iniciar captura: Exception: El área de captura "
                                      "está vacía.";
    QTest::newRow("clipboard") << "OpenClipboard" << true
                               << "Error al capturar: Exception: OpenClipboard falló.";
    QTest::newRow("folder") << "folder" << true << "Error al capturar: Exception: No se pudo crear";
}

void SnipScreenTest::failures() {
    QFETCH(QString, failing);
    QFETCH(bool, afterSelection);
    QFETCH(QString, status);
    if (failing == "GetSystemMetrics")
        api_->failOn(failing, 3); // the width
    else if (failing == "folder")
        screen_->state.outputFolder = QStringLiteral("/dev/null/captures");
    else
        api_->failOn(failing);
    FakeWindowManager& wm = *platform_->windowManager;

    screen_->startAreaCapture();
    if (afterSelection) {
        QTRY_VERIFY_WITH_TIMEOUT(screen_->overlay() && !screen_->preparing(), 5000);
        wm.calls.clear();
        select(QRectF(10, 10, 50, 50));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!screen_->preparing(), 5000);
    }
    QVERIFY2(screen_->state.status.startsWith(status), qPrintable(screen_->state.status));
    QVERIFY(!screen_->overlay());
    QVERIFY(!screen_->state.fullCapture);
    QCOMPARE(wm.calls.mid(wm.calls.size() - 6), restoreCalls(false));
    QCOMPARE(wm.bounds(), QRect(50, 60, 700, 500));
    QVERIFY(!screen_->state.editImage && !screen_->state.lastSavedPath);
    QCOMPARE(api_->leaks(), QStringList());
    QVERIFY(!screen_->copyButton()->isEnabled());
    // With the clipboard failing the file stays on disk but is not recorded.
    if (failing == "OpenClipboard")
        QCOMPARE(QDir(folder_->path()).entryList(QDir::Files).size(), 1);
}

void SnipScreenTest::secondStartWhileCapturingDoesNothing() {
    screen_->startAreaCapture();
    screen_->startAreaCapture();
    QTRY_VERIFY_WITH_TIMEOUT(screen_->overlay() && !screen_->preparing(), 5000);
    QPointer<DesktopCaptureOverlay> first = screen_->overlay();
    screen_->startAreaCapture();
    QTest::qWait(450);
    QCOMPARE(screen_->overlay(), first.data());
    QCOMPARE(platform_->windowManager->calls.count("hide"), 1);
    QCOMPARE(api_->calls.count("GetDC(NULL)"), 1);
}

void SnipScreenTest::discardedScreenGivesTheWindowBack() {
    FakeWindowManager& wm = *platform_->windowManager;
    screen_->startAreaCapture();
    QCOMPARE(wm.calls, QStringList{"hide"});
    delete screen_.data();
    QCOMPARE(wm.calls.mid(1), restoreCalls(false));
    QTest::qWait(500); // the cancelled waits do nothing more
    QCOMPARE(wm.calls.size(), 7);
    QVERIFY(wm.isVisible());
    QCOMPARE(api_->calls, QStringList({"GetSystemMetrics(76)", "GetSystemMetrics(77)",
                                       "GetSystemMetrics(78)", "GetSystemMetrics(79)"}));

    // Discarded while the overlay is up: the overlay goes with it.
    screen_ = new SnipScreen(window_.get());
    startAndWaitForOverlay();
    QPointer<DesktopCaptureOverlay> overlay = screen_->overlay();
    delete screen_.data();
    QTRY_VERIFY(overlay.isNull());
    QCOMPARE(wm.bounds(), QRect(50, 60, 700, 500));
}

void SnipScreenTest::folderChoiceAndOpening() {
    FakeFileDialogs& dialogs = *platform_->dialogs;
    dialogs.nextFolder = QStringLiteral("   ");
    screen_->chooseOutputFolder();
    QCOMPARE(dialogs.lastConfirmText, QStringLiteral("Usar esta carpeta"));
    QCOMPARE(dialogs.lastInitialFolder, folder_->path());
    QCOMPARE(screen_->state.status, ready);

    dialogs.nextFolder = QStringLiteral(" /tmp/otra carpeta ");
    screen_->chooseOutputFolder();
    QCOMPARE(platform_->preferences->values.value(AppSettingsService::snipKey),
             QStringLiteral(" /tmp/otra carpeta "));
    QCOMPARE(screen_->state.outputFolder, QStringLiteral(" /tmp/otra carpeta "));
    QCOMPARE(screen_->state.status, QStringLiteral("Carpeta de capturas actualizada."));

    platform_->preferences->failWrites = true;
    dialogs.nextFolder = QStringLiteral("/tmp/tercera");
    screen_->chooseOutputFolder();
    QCOMPARE(screen_->state.outputFolder, QStringLiteral(" /tmp/otra carpeta "));

    screen_->openFolder();
    screen_->openCapture();
    QVERIFY(platform_->fileManager->calls.isEmpty());
    screen_->state.lastSavedPath = QStringLiteral("/tmp/captura_x.png");
    screen_->openFolder();
    screen_->openCapture();
    QCOMPARE(platform_->fileManager->calls,
             QStringList({"show:/tmp/captura_x.png", "file:/tmp/captura_x.png"}));
}

QTEST_MAIN(SnipScreenTest)
#include "tst_snip_screen.moc"
