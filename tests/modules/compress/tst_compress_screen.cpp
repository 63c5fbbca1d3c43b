#include "components/drop_zone.h"
#include "components/elided_label.h"
#include "components/progress_ring.h"
#include "components/toggle_chip.h"
#include "modules/compress/compare_dialog.h"
#include "modules/compress/compress_screen.h"
#include "modules/compress/compress_session.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "services/app_settings_service.h"
#include "support/fakes.h"
#include "support/image_fixtures.h"
#include "theme/theme.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>

using namespace zorbel;
using namespace zorbel::testing;

class CompressScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTestTheme(); }
    void opensWithStoredFolderAndInitialState();
    void dropsAddOnlyAcceptedNewFiles();
    void folderDialogsAndSimpleActions();
    void runWithUnreadableFileInTheMiddle();
    void busyClosesEveryIntakeAndButton();
    void emptySelectionAndMissingFolder();
    void compareDialogShowsBothImages();
    void closingTheScreenLetsTheBatchFinish();
    void iconNamesHaveGlyphs_data();
    void iconNamesHaveGlyphs();
};

namespace {

void drop(QWidget* target, const QStringList& paths) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

void dragEnter(QWidget* target, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(target->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
}

} // namespace

void CompressScreenTest::opensWithStoredFolderAndInitialState() {
    FakePlatform platform;
    platform.preferences->values.insert(AppSettingsService::compressKey, QStringLiteral("/x/sal"));
    CompressScreen screen;
    QCOMPARE(screen.session()->outputFolder, QStringLiteral("/x/sal"));
    QCOMPARE(screen.session()->mode, CompressMode::balanced);
    QVERIFY(screen.session()->smart);
    QCOMPARE(screen.session()->status, QStringLiteral("Selecciona imágenes para comprimir."));
    QCOMPARE(screen.outputLine()->text(), QStringLiteral("Salida: /x/sal"));
    QCOMPARE(screen.modeButton(CompressMode::balanced)->property("variant").toString(),
             QStringLiteral("filled"));
    QCOMPARE(screen.modeButton(CompressMode::highQuality)->property("variant").toString(),
             QStringLiteral("outlined"));
    QVERIFY(screen.smartChip()->isChecked());
    QVERIFY(screen.smartChip()->toolTip().startsWith(QStringLiteral("Ajusta automáticamente")));
    QVERIFY(!screen.compressButton()->isEnabled());
    QVERIFY(!screen.clearButton()->isEnabled());
    QVERIFY(screen.openOutputButton()->isEnabled());

    QTest::mouseClick(screen.modeButton(CompressMode::maxCompression), Qt::LeftButton);
    QCOMPARE(screen.session()->mode, CompressMode::maxCompression);
    QCOMPARE(screen.modeButton(CompressMode::maxCompression)->property("variant").toString(),
             QStringLiteral("filled"));
    QCOMPARE(screen.modeButton(CompressMode::balanced)->property("variant").toString(),
             QStringLiteral("outlined"));
    QTest::mouseClick(screen.smartChip(), Qt::LeftButton);
    QVERIFY(!screen.session()->smart);

    screen.session()->openOutputFolder();
    QCOMPARE(platform.fileManager->calls, QStringList{QStringLiteral("folder:/x/sal")});
}

void CompressScreenTest::dropsAddOnlyAcceptedNewFiles() {
    FakePlatform platform;
    CompressScreen screen;
    dragEnter(screen.dropZone(), QStringLiteral("/f/a.JPG"));
    QVERIFY(screen.dragging);
    QVERIFY(screen.dropZone()->isHighlighted());

    drop(screen.dropZone(), {QStringLiteral("/f/a.JPG"), QStringLiteral("/f/b.txt")});
    QVERIFY(!screen.dragging);
    QCOMPARE(screen.session()->files, QStringList{QStringLiteral("/f/a.JPG")});
    QCOMPARE(screen.session()->status, QStringLiteral("1 imagen(es) agregada(s). Total: 1."));
    QCOMPARE(screen.rowCount(), 1);
    QCOMPARE(screen.rowSubtitle(0)->text(), QStringLiteral("/f/a.JPG"));

    drop(screen.dropZone(), {QStringLiteral("/f/a.JPG")});
    QCOMPARE(screen.session()->status, QStringLiteral("No se agregaron imágenes nuevas."));
    drop(screen.dropZone(), {QStringLiteral("/f/A.jpg")}); // another path, by case
    QCOMPARE(screen.session()->files.size(), 2);

    // An empty drop changes nothing, status included.
    drop(screen.dropZone(), {});
    QCOMPARE(screen.session()->status, QStringLiteral("1 imagen(es) agregada(s). Total: 2."));

    QTest::mouseClick(screen.rowRemoveButton(0), Qt::LeftButton);
    QCOMPARE(screen.session()->files, QStringList{QStringLiteral("/f/A.jpg")});
    QCOMPARE(screen.session()->status, QStringLiteral("1 imagen(es) seleccionada(s)."));
    QTest::mouseClick(screen.clearButton(), Qt::LeftButton);
    QVERIFY(screen.session()->files.isEmpty());
    QCOMPARE(screen.session()->status, QStringLiteral("Selección limpiada."));
}

void CompressScreenTest::folderDialogsAndSimpleActions() {
    FakePlatform platform;
    QTemporaryDir dir;
    const QString images = joinPath(dir.path(), QStringLiteral("fotos"));
    const QString empty = joinPath(dir.path(), QStringLiteral("vacia"));
    QVERIFY(QDir().mkpath(joinPath(images, QStringLiteral("sub"))) && QDir().mkpath(empty));
    for (const char* name : {"1.png", "2.png", "3.png", "sub/4.png"})
        QVERIFY(writeBytes(joinPath(images, QString::fromLatin1(name)), "x"));
    QVERIFY(writeBytes(joinPath(empty, QStringLiteral("a.txt")), "x"));

    CompressScreen screen;
    screen.session()->addImageFiles({QStringLiteral("/otra/x.png")});
    platform.dialogs->nextFolder = images;
    QTest::mouseClick(screen.addFolderButton(), Qt::LeftButton);
    QCOMPARE(platform.dialogs->lastConfirmText, QStringLiteral("Leer carpeta"));
    QCOMPARE(screen.session()->files.size(), 4);
    QCOMPARE(screen.session()->status, QStringLiteral("4 imagen(es) seleccionada(s)."));
    screen.session()->selectFolderImages(); // the same again: nothing new, the total is repeated
    QCOMPARE(screen.session()->files.size(), 4);

    platform.dialogs->nextFolder = empty;
    screen.session()->selectFolderImages();
    QCOMPARE(screen.session()->status,
             QStringLiteral("No se encontraron imágenes en esa carpeta."));
    QCOMPARE(screen.session()->files.size(), 4);

    platform.dialogs->nextFolder = QStringLiteral("  ");
    screen.session()->status = QStringLiteral("antes");
    screen.session()->selectFolderImages();
    screen.session()->chooseOutputFolder();
    QCOMPARE(screen.session()->status, QStringLiteral("antes")); // cancelled dialogs say nothing

    platform.dialogs->nextFolder = QStringLiteral("/elegida");
    QTest::mouseClick(screen.outputFolderButton(), Qt::LeftButton);
    QCOMPARE(platform.dialogs->lastConfirmText, QStringLiteral("Guardar aquí"));
    QCOMPARE(screen.session()->outputFolder, QStringLiteral("/elegida"));
    QCOMPARE(platform.preferences->values.value(AppSettingsService::compressKey),
             QStringLiteral("/elegida"));
    QCOMPARE(screen.session()->status, QStringLiteral("Carpeta de salida configurada."));

    platform.dialogs->nextFiles = {QStringLiteral("/n/a.webp"), QStringLiteral("/n/b.gif")};
    QTest::mouseClick(screen.addImagesButton(), Qt::LeftButton);
    QCOMPARE(screen.session()->status, QStringLiteral("1 imagen(es) agregada(s). Total: 5."));
}

void CompressScreenTest::runWithUnreadableFileInTheMiddle() {
    FakePlatform platform;
    QTemporaryDir dir;
    const QStringList inputs{joinPath(dir.path(), QStringLiteral("uno.png")),
                             joinPath(dir.path(), QStringLiteral("dos.png")),
                             joinPath(dir.path(), QStringLiteral("tres.jpg"))};
    QVERIFY(writeTestPng(inputs[0], 64, 48));
    QVERIFY(writeBytes(inputs[1], QByteArray(2048, 'x')));
    QVERIFY(writeTestJpeg(inputs[2], 3000, 500));
    const QString out = joinPath(dir.path(), QStringLiteral("salida"));
    platform.preferences->values.insert(AppSettingsService::compressKey, out);

    CompressScreen screen;
    screen.session()->addImageFiles(inputs);
    QStringList statuses;
    connect(screen.session(), &CompressSession::changed, &screen, [&] {
        if (statuses.isEmpty() || statuses.last() != screen.session()->status)
            statuses << screen.session()->status;
    });
    QTest::mouseClick(screen.compressButton(), Qt::LeftButton);
    QVERIFY(screen.session()->busy);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.session()->busy, 60000);
    QCOMPARE(statuses, (QStringList{QStringLiteral("Comprimiendo imágenes..."),
                                    QStringLiteral("Comprimiendo 1 de 3 imagen(es)..."),
                                    QStringLiteral("Comprimiendo 2 de 3 imagen(es)..."),
                                    QStringLiteral("Comprimiendo 3 de 3 imagen(es)..."),
                                    QStringLiteral("Compresión finalizada. 2 archivo(s) "
                                                   "procesado(s).")}));
    QCOMPARE(screen.session()->processed, 3);
    QCOMPARE(screen.session()->total, 3);
    QCOMPARE(screen.session()->results.size(), 3);
    QVERIFY(platform.dialogs->lastConfirmText.isEmpty()); // the stored folder was used

    QCOMPARE(screen.rowCount(), 3);
    QCOMPARE(screen.rowSubtitle(1)->text(), QStringLiteral("Foto • 2.0 KB → - • -"));
    QCOMPARE(screen.rowSubtitle(1)->color(), theme::errorRed);
    QVERIFY(!screen.rowCompareButton(1)->isEnabled());
    QVERIFY(screen.rowCompareButton(0)->isEnabled());
    QVERIFY(screen.rowCompareButton(2)->isEnabled());
    QVERIFY(!screen.rowRemoveButton(0));
    QVERIFY(screen.rowStatusIcon(1));
    const CompressResult& wide = screen.session()->results[2];
    QCOMPARE(screen.rowSubtitle(2)->text(),
             QStringLiteral("Foto • %1 → %2 • %3")
                 .arg(formatBytes(wide.originalBytes), formatBytes(wide.compressedBytes),
                      reductionText(wide)));
    QCOMPARE(identifySize(wide.outputPath), QStringLiteral("1920x320"));

    // Adding after a run keeps the results and appends plain rows.
    screen.session()->addImageFiles({QStringLiteral("/n/x.png"), QStringLiteral("/n/y.png")});
    QCOMPARE(screen.session()->results.size(), 3);
    QCOMPARE(screen.rowCount(), 5);
    QVERIFY(screen.rowRemoveButton(4));
    QCOMPARE(screen.rowSubtitle(4)->text(), QStringLiteral("/n/y.png"));
}

void CompressScreenTest::busyClosesEveryIntakeAndButton() {
    FakePlatform platform;
    QTemporaryDir dir;
    QStringList inputs;
    for (int i = 0; i < 3; ++i) {
        inputs << joinPath(dir.path(), QStringLiteral("p%1.jpg").arg(i));
        QVERIFY(writeTestJpeg(inputs.last(), 2600, 1800));
    }
    platform.preferences->values.insert(AppSettingsService::compressKey,
                                        joinPath(dir.path(), QStringLiteral("out")));
    CompressScreen screen;
    screen.session()->addImageFiles(inputs);
    screen.session()->compressImages();
    QVERIFY(screen.session()->busy);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             screen.addImagesButton(), screen.addFolderButton(), screen.outputFolderButton(),
             screen.compressButton(), screen.clearButton(), screen.smartChip(),
             screen.modeButton(CompressMode::highQuality),
             screen.modeButton(CompressMode::balanced),
             screen.modeButton(CompressMode::maxCompression)})
        QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
    QVERIFY(screen.openOutputButton()->isEnabled());
    QVERIFY(!screen.dropZone()->isClickable());
    QVERIFY(!screen.progressRing()->isHidden());

    dragEnter(screen.dropZone(), QStringLiteral("/n/z.png"));
    QVERIFY(screen.dragging);
    drop(screen.dropZone(), {QStringLiteral("/n/z.png")});
    QVERIFY(!screen.dragging);
    QCOMPARE(screen.session()->files, inputs);
    screen.session()->removeImage(0);
    screen.session()->clear();
    screen.session()->setMode(CompressMode::highQuality);
    QCOMPARE(screen.session()->files, inputs);
    QCOMPARE(screen.session()->mode, CompressMode::balanced);

    QTRY_VERIFY_WITH_TIMEOUT(!screen.session()->busy, 60000);
    QVERIFY(screen.progressRing()->isHidden());
    QVERIFY(screen.compressButton()->isEnabled());
    QCOMPARE(screen.session()->status,
             QStringLiteral("Compresión finalizada. 3 archivo(s) procesado(s)."));
}

void CompressScreenTest::emptySelectionAndMissingFolder() {
    FakePlatform platform;
    QTemporaryDir dir;
    CompressScreen screen;
    screen.session()->outputFolder.clear();
    screen.session()->compressImages();
    QCOMPARE(screen.session()->status, QStringLiteral("Primero selecciona imágenes."));
    QVERIFY(platform.dialogs->lastConfirmText.isEmpty());
    QVERIFY(!screen.session()->busy);

    const QString input = joinPath(dir.path(), QStringLiteral("a.jpg"));
    QVERIFY(writeTestJpeg(input, 40, 30));
    screen.session()->addImageFiles({input});
    const QString before = screen.session()->status;
    screen.session()->compressImages(); // no folder: the dialog is cancelled
    QCOMPARE(platform.dialogs->lastConfirmText, QStringLiteral("Guardar aquí"));
    QVERIFY(!screen.session()->busy);
    QCOMPARE(screen.session()->status, before);

    const QString chosen = joinPath(dir.path(), QStringLiteral("elegida"));
    platform.dialogs->nextFolder = chosen;
    screen.session()->compressImages();
    QCOMPARE(screen.session()->outputFolder, chosen);
    QVERIFY(!platform.preferences->values.contains(AppSettingsService::compressKey));
    QTRY_VERIFY_WITH_TIMEOUT(!screen.session()->busy, 60000);
    QVERIFY(QFile::exists(joinPath(chosen, QStringLiteral("a_compressed.jpg"))));

    // A damaged file ends the run with the error and no results.
    QFile file(input);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(file.size() / 2));
    file.close();
    screen.session()->compressImages();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.session()->busy, 60000);
    QVERIFY(screen.session()->status.startsWith(QStringLiteral("Error al comprimir: Exception: ")));
    QVERIFY(screen.session()->results.isEmpty());
}

void CompressScreenTest::compareDialogShowsBothImages() {
    FakePlatform platform;
    QTemporaryDir dir;
    const QString photo = joinPath(dir.path(), QStringLiteral("vista.png"));
    const QString text = joinPath(dir.path(), QStringLiteral("nota.png"));
    QVERIFY(writeTestPng(photo, 2400, 300));
    QVERIFY(writeBytes(text, "texto"));
    platform.preferences->values.insert(AppSettingsService::compressKey,
                                        joinPath(dir.path(), QStringLiteral("out")));
    CompressScreen screen;
    screen.resize(1100, 760);
    screen.show();
    screen.session()->addImageFiles({photo, text});
    screen.session()->compressImages();
    QTRY_VERIFY_WITH_TIMEOUT(!screen.session()->busy, 60000);

    screen.showCompareDialog(1); // failed row
    screen.showCompareDialog(7);
    QVERIFY(!screen.compareDialog());

    QTest::mouseClick(screen.rowCompareButton(0), Qt::LeftButton);
    QPointer<CompareDialog> dialog = screen.compareDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->size(), QSize(1000, 650));
    QCOMPARE(dialog->title(), QStringLiteral("Comparar • vista.png"));
    const CompressResult& result = screen.session()->results[0];
    QCOMPARE(dialog->originalSubtitle()->text(), formatBytes(result.originalBytes));
    QCOMPARE(dialog->compressedSubtitle()->text(),
             formatBytes(result.compressedBytes) + QStringLiteral(" • ") + reductionText(result));
    ZoomPanView* original = dialog->originalView();
    ZoomPanView* compressed = dialog->compressedView();
    QTRY_VERIFY(original->hasImage() && compressed->hasImage());
    QCOMPARE(original->imageSize(), QSize(2400, 300));
    QCOMPARE(compressed->imageSize(), QSize(1920, 240));

    // Each pane zooms on its own.
    const qreal originalBefore = original->zoom();
    const qreal compressedBefore = compressed->zoom();
    QWheelEvent wheel(QPointF(50, 50), compressed->viewport()->mapToGlobal(QPointF(50, 50)),
                      QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(original->viewport(), &wheel);
    QVERIFY(original->zoom() > originalBefore);
    QCOMPARE(compressed->zoom(), compressedBefore);

    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());
}

void CompressScreenTest::closingTheScreenLetsTheBatchFinish() {
    FakePlatform platform;
    QTemporaryDir dir;
    QStringList inputs;
    for (int i = 0; i < 4; ++i) {
        inputs << joinPath(dir.path(), QStringLiteral("g%1.jpg").arg(i));
        QVERIFY(writeTestJpeg(inputs.last(), 2000, 1500));
    }
    const QString out = joinPath(dir.path(), QStringLiteral("out"));
    platform.preferences->values.insert(AppSettingsService::compressKey, out);
    auto* screen = new CompressScreen;
    screen->session()->addImageFiles(inputs);
    screen->session()->compressImages();
    delete screen;
    for (int i = 0; i < 4; ++i)
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(joinPath(out, QStringLiteral("g%1_compressed.jpg").arg(i))), 60000);
}

void CompressScreenTest::iconNamesHaveGlyphs_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"add_photo_alternate", "folder", "folder_copy", "compress", "cleaning_services", "image",
          "close", "compare", "check_circle", "error", "folder_open", "auto_awesome",
          "image_search", "toggle_on", "toggle_off"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void CompressScreenTest::iconNamesHaveGlyphs() {
    QFETCH(QString, name);
    QCOMPARE(Icons::glyph(name), name);
}

QTEST_MAIN(CompressScreenTest)
#include "tst_compress_screen.moc"
