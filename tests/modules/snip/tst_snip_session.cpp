#include "modules/snip/snip_session.h"
#include "services/app_settings_service.h"
#include "support/snip_fixtures.h"
#include "support/time_scale.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

namespace {

// Stands in for the screen's overlay: remembers what it was asked to show.
struct FakeOverlayHost final : SelectionOverlayHost {
    void showSelectionOverlay(const QImage& frozen) override {
        shown = frozen;
        ++shows;
    }
    void removeSelectionOverlay() override { shown.reset(); }
    std::optional<QImage> shown;
    int shows = 0;
};

const QString ready = QStringLiteral("Listo para capturar.");
const QString saved =
    QStringLiteral("Captura guardada. Puedes marcar, escribir, resaltar o difuminar.");
const QString cancelled = QStringLiteral("Captura cancelada.");

QStringList coverCalls() {
    return {"setOpacity", "setAlwaysOnTop", "setTitleBarHidden", "setBounds", "show", "focus"};
}

QStringList restoreCalls(bool wasMaximized) {
    QStringList calls{"setOpacity", "setAlwaysOnTop", "setTitleBarHidden", "show"};
    // A maximised window keeps its former normal bounds for when it leaves that state.
    if (wasMaximized)
        calls << "maximize"
              << "setNormalBounds";
    else
        calls << "setBounds";
    calls << "focus";
    return calls;
}

} // namespace

// The capture workflow without widgets: the fake window manager, the fake Windows API layer
// and a fake overlay host.
class SnipSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void loadsTheStoredFolder();
    void cropMapping_data();
    void cropMapping();
    void captureSavesCopiesAndRestores_data();
    void captureSavesCopiesAndRestores();
    void selectionUnderTenPixelsOrEscapeCancels_data();
    void selectionUnderTenPixelsOrEscapeCancels();
    void failures_data();
    void failures();
    void secondStartWhileCapturingDoesNothing();
    void discardedSessionGivesTheWindowBack();
    void folderChoiceAndOpening();

private:
    // Runs "Nueva captura" until the overlay is shown.
    void startAndWaitForOverlay();
    // A finished drag over an overlay as large as the capture.
    void select(const QRectF& rect);

    std::unique_ptr<SnipCaptureFixture> fixture_;
    FakePlatform* platform_ = nullptr;
    FakeWin32Api* api_ = nullptr;
    QTemporaryDir* folder_ = nullptr;
    FakeOverlayHost overlays_;
    QPointer<SnipSession> session_;
};

void SnipSessionTest::init() {
    fixture_ = std::make_unique<SnipCaptureFixture>();
    platform_ = &fixture_->platform;
    api_ = &fixture_->api;
    folder_ = &fixture_->folder;
    overlays_ = {};
    session_ = new SnipSession(overlays_, platform_->windowManager);
    session_->loadOutputFolder();
}

void SnipSessionTest::cleanup() {
    delete session_.data();
    fixture_.reset();
}

void SnipSessionTest::startAndWaitForOverlay() {
    session_->startAreaCapture();
    QTRY_VERIFY_WITH_TIMEOUT(session_->overlayShown() && !session_->preparing(),
                             zorbel::testing::scaledMs(5000));
}

void SnipSessionTest::select(const QRectF& rect) {
    QVERIFY(session_->overlayShown());
    session_->finishSelection(rect, QSizeF(800, 600));
    QTRY_VERIFY_WITH_TIMEOUT(
        !session_->finishing(),
        zorbel::testing::scaledMs(5000)); // the crop is written off this thread
}

void SnipSessionTest::loadsTheStoredFolder() {
    QCOMPARE(session_->state.status, ready);
    QCOMPARE(session_->state.outputFolder, folder_->path());

    // Nothing stored: the default Snip folder.
    platform_->preferences->values.clear();
    platform_->userFolders->profile.clear();
    SnipSession other(overlays_, platform_->windowManager);
    other.loadOutputFolder();
    QCOMPARE(other.state.outputFolder, AppSettingsService::defaultSnipFolder());
}

void SnipSessionTest::cropMapping_data() {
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

void SnipSessionTest::cropMapping() {
    QFETCH(QRectF, selection);
    QFETCH(QSizeF, overlay);
    QFETCH(QSize, capture);
    QFETCH(QRect, crop);
    QCOMPARE(captureCropRect(selection, overlay, capture), crop);
}

void SnipSessionTest::captureSavesCopiesAndRestores_data() {
    QTest::addColumn<bool>("maximized");
    QTest::newRow("window at its bounds") << false;
    QTest::newRow("maximised window") << true;
}

void SnipSessionTest::captureSavesCopiesAndRestores() {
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
    QCOMPARE(session_->state.status, QStringLiteral("Arrastra para seleccionar el área."));
    QCOMPARE(session_->state.fullCapture->size(), QSize(800, 600));
    QCOMPARE(overlays_.shown, session_->state.fullCapture);

    wm.calls.clear();
    QSignalSpy replaced(&session_->edit(), &SnipEditSession::imageReplaced);
    select(QRectF(30, 40, 12, 10));
    QCOMPARE(replaced.size(), 1);
    QCOMPARE(wm.calls, restoreCalls(maximized));
    QCOMPARE(wm.isMaximized(), maximized);
    // The stretch over the desktop did not become the window's normal bounds: leaving the
    // maximised state (or entering and leaving it) gives the bounds from before the capture.
    if (!maximized)
        QCOMPARE(wm.bounds(), QRect(50, 60, 700, 500));
    else
        wm.unmaximize();
    QCOMPARE(wm.bounds(), QRect(50, 60, 700, 500));
    wm.maximize();
    wm.unmaximize();
    QCOMPARE(wm.bounds(), QRect(50, 60, 700, 500));
    wm.calls.clear();
    if (maximized)
        wm.maximize();
    QVERIFY(!session_->overlayShown() && !overlays_.shown);
    QVERIFY(!session_->state.fullCapture);
    QVERIFY(!session_->state.previousBounds && !session_->state.wasMaximized);
    QCOMPARE(session_->state.status, saved);

    // The file holds exactly the desktop pixels under the selection, opaque.
    const QString path = *session_->lastOutputPath();
    QCOMPARE(QFileInfo(path).absolutePath(), folder_->path());
    const QImage file(path);
    QCOMPARE(file.size(), QSize(12, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const std::uint32_t p = FakeWin32Api::desktopPixel(-100 + 30 + x, 20 + 40 + y);
            QCOMPARE(file.pixel(x, y), qRgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    QCOMPARE(*session_->edit().editImage, file.convertToFormat(QImage::Format_RGBA8888));
    QCOMPARE(QImage::fromData(*session_->edit().previewBytes), file);
    QVERIFY(session_->edit().undoStack.isEmpty());
    QCOMPARE(session_->edit().nextNumber, 1);

    // The clipboard got the same pixels after its 40-byte header.
    QCOMPARE(api_->clipboardBlock.size(), 40 + 12 * 10 * 4);
    const auto* pixels = reinterpret_cast<const uchar*>(api_->clipboardBlock.constData()) + 40;
    QCOMPARE(qRgba(pixels[2], pixels[1], pixels[0], pixels[3]), file.pixel(0, 0));
    QCOMPARE(api_->leaks(), QStringList());
}

void SnipSessionTest::selectionUnderTenPixelsOrEscapeCancels_data() {
    QTest::addColumn<QRectF>("selection"); // empty: Escape
    QTest::newRow("9.9 wide") << QRectF(100, 100, 9.9, 10);
    QTest::newRow("9.9 high") << QRectF(100, 100, 10, 9.9);
    QTest::newRow("Escape") << QRectF();
}

void SnipSessionTest::selectionUnderTenPixelsOrEscapeCancels() {
    QFETCH(QRectF, selection);
    // A first capture, exactly 10 × 10, is accepted and is what the cancelled one must keep.
    startAndWaitForOverlay();
    select(QRectF(100, 100, 10, 10));
    QCOMPARE(session_->state.status, saved);
    const QImage before = *session_->edit().editImage;
    const QString path = *session_->lastOutputPath();
    QCOMPARE(before.size(), QSize(10, 10));

    platform_->windowManager->calls.clear();
    startAndWaitForOverlay();
    platform_->windowManager->calls.clear();
    if (selection.isNull())
        session_->cancelSelection();
    else
        select(selection);
    QCOMPARE(session_->state.status, cancelled);
    QCOMPARE(platform_->windowManager->calls, restoreCalls(false));
    QVERIFY(!session_->overlayShown() && !overlays_.shown);
    QVERIFY(!session_->state.fullCapture);
    QCOMPARE(*session_->edit().editImage, before);
    QCOMPARE(*session_->lastOutputPath(), path);
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files).size(), 1);
}

void SnipSessionTest::failures_data() {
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

void SnipSessionTest::failures() {
    QFETCH(QString, failing);
    QFETCH(bool, afterSelection);
    QFETCH(QString, status);
    if (failing == "GetSystemMetrics")
        api_->failOn(failing, 3); // the width
    else if (failing == "folder")
        session_->state.outputFolder = QStringLiteral("/dev/null/captures");
    else
        api_->failOn(failing);
    FakeWindowManager& wm = *platform_->windowManager;

    session_->startAreaCapture();
    if (afterSelection) {
        QTRY_VERIFY_WITH_TIMEOUT(session_->overlayShown() && !session_->preparing(),
                                 zorbel::testing::scaledMs(5000));
        wm.calls.clear();
        select(QRectF(10, 10, 50, 50));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!session_->preparing(), zorbel::testing::scaledMs(5000));
    }
    QVERIFY2(session_->state.status.startsWith(status), qPrintable(session_->state.status));
    QVERIFY(!session_->overlayShown() && !overlays_.shown);
    QVERIFY(!session_->state.fullCapture);
    QCOMPARE(wm.calls.mid(wm.calls.size() - restoreCalls(false).size()), restoreCalls(false));
    QCOMPARE(wm.bounds(), QRect(50, 60, 700, 500));
    QVERIFY(!session_->edit().editImage && !session_->lastOutputPath());
    QCOMPARE(api_->leaks(), QStringList());
    // With the clipboard failing the file stays on disk but is not recorded.
    if (failing == "OpenClipboard")
        QCOMPARE(QDir(folder_->path()).entryList(QDir::Files).size(), 1);
}

void SnipSessionTest::secondStartWhileCapturingDoesNothing() {
    session_->startAreaCapture();
    session_->startAreaCapture();
    QTRY_VERIFY_WITH_TIMEOUT(session_->overlayShown() && !session_->preparing(),
                             zorbel::testing::scaledMs(5000));
    session_->startAreaCapture();
    QTest::qWait(450);
    QCOMPARE(overlays_.shows, 1);
    QCOMPARE(platform_->windowManager->calls.count("hide"), 1);
    QCOMPARE(api_->calls.count("GetDC(NULL)"), 1);
}

void SnipSessionTest::discardedSessionGivesTheWindowBack() {
    FakeWindowManager& wm = *platform_->windowManager;
    session_->startAreaCapture();
    QCOMPARE(wm.calls, QStringList{"hide"});
    delete session_.data();
    QCOMPARE(wm.calls.mid(1), restoreCalls(false));
    QTest::qWait(500); // the cancelled waits do nothing more
    QCOMPARE(wm.calls.size(), 1 + restoreCalls(false).size());
    QVERIFY(wm.isVisible());
    QCOMPARE(api_->calls, QStringList({"GetSystemMetrics(76)", "GetSystemMetrics(77)",
                                       "GetSystemMetrics(78)", "GetSystemMetrics(79)"}));

    // Discarded while the overlay is up: the overlay goes with it.
    session_ = new SnipSession(overlays_, &wm);
    startAndWaitForOverlay();
    delete session_.data();
    QVERIFY(!overlays_.shown);
    QCOMPARE(wm.bounds(), QRect(50, 60, 700, 500));
}

void SnipSessionTest::folderChoiceAndOpening() {
    FakeFileDialogs& dialogs = *platform_->dialogs;
    dialogs.nextFolder = QStringLiteral("   ");
    session_->chooseOutputFolder();
    QCOMPARE(dialogs.lastConfirmText, QStringLiteral("Usar esta carpeta"));
    QCOMPARE(dialogs.lastInitialFolder, folder_->path());
    QCOMPARE(session_->state.status, ready);

    dialogs.nextFolder = QStringLiteral(" /tmp/otra carpeta ");
    session_->chooseOutputFolder();
    QCOMPARE(platform_->preferences->values.value(AppSettingsService::snipKey),
             QStringLiteral(" /tmp/otra carpeta "));
    QCOMPARE(session_->state.outputFolder, QStringLiteral(" /tmp/otra carpeta "));
    QCOMPARE(session_->state.status, QStringLiteral("Carpeta de capturas actualizada."));

    platform_->preferences->failWrites = true;
    dialogs.nextFolder = QStringLiteral("/tmp/tercera");
    session_->chooseOutputFolder();
    QCOMPARE(session_->state.outputFolder, QStringLiteral(" /tmp/otra carpeta "));

    session_->openFolder();
    session_->openCapture();
    QVERIFY(platform_->fileManager->calls.isEmpty());
    session_->state.lastSavedPath = QStringLiteral("/tmp/captura_x.png");
    session_->openFolder();
    session_->openCapture();
    QCOMPARE(platform_->fileManager->calls,
             QStringList({"show:/tmp/captura_x.png", "file:/tmp/captura_x.png"}));
}

QTEST_GUILESS_MAIN(SnipSessionTest)
#include "tst_snip_session.moc"
