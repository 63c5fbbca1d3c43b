#include "components/drop_zone.h"
#include "components/elided_label.h"
#include "components/progress_ring.h"
#include "modules/compress/compress_engine.h"
#include "modules/pdf/pdf_screen.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "services/app_settings_service.h"
#include "support/fakes.h"
#include "support/image_fixtures.h"
#include "support/pdf_fixtures.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace zorbel;
using namespace zorbel::testing;

class PdfScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { applyTestTheme(); }
    void newScreenShowsTheImagesTool();
    void modesKeepTheirContentAndClearEmptiesAll();
    void enabledStatesFollowContentAndBusy();
    void mergeListAddsOnlyNewPdfs();
    void mergeListMovesKeepTheSelection_data();
    void mergeListMovesKeepTheSelection();
    void mergeListRemovals();
    void dropZoneAndRowDragging();
    void toolsWriteTheirFilesAndOpenLocationFollowsTheStatus();
    void messagesBeforeAnyWork();
    void failuresShowTheErrorAndWriteNothing();
    void mergeUsesTheListAsItWasWhenStarted();
    void closingTheScreenLetsTheWorkFinish();
    void iconNamesHaveGlyphs_data();
    void iconNamesHaveGlyphs();

private:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        return writeBytes(path, bytes) ? path : QString();
    }
    QTemporaryDir dir_;
};

namespace {

bool waitIdle(PdfScreen& screen) {
    return QTest::qWaitFor([&] { return !screen.busy; }, 30000);
}

QString outFolder(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("salida"));
}

void sendDrop(QWidget* target, QMimeData& mime) {
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

} // namespace

void PdfScreenTest::newScreenShowsTheImagesTool() {
    FakePlatform platform;
    platform.preferences->values.insert(AppSettingsService::pdfKey, QStringLiteral("/x/pdf"));
    PdfScreen screen;
    QCOMPARE(screen.outputFolder, QStringLiteral("/x/pdf"));
    QCOMPARE(screen.mode, PdfToolMode::imagesToPdf);
    QCOMPARE(screen.status, QStringLiteral("Zorbel PDF listo."));
    QCOMPARE(screen.statusLabel()->text(), screen.status);
    QCOMPARE(screen.panels()->currentIndex(), 0);
    QVERIFY(!screen.openLocationButton()->isEnabled());
    QVERIFY(screen.progressRing()->isHidden());
    const QStringList labels = {"Imágenes a PDF", "Unir PDFs", "Extraer páginas", "Separar PDF"};
    const QStringList empties = {"Imágenes seleccionadas", "PDFs seleccionados", "PDF seleccionado",
                                 "PDF seleccionado"};
    for (int i = 0; i < 4; ++i) {
        const auto tool = PdfToolMode(i);
        QCOMPARE(screen.modeButton(tool)->text(), labels[i]);
        QCOMPARE(screen.modeButton(tool)->property("variant").toString(),
                 i == 0 ? QStringLiteral("filled") : QStringLiteral("outlined"));
        QCOMPARE(screen.listRowCount(tool), 0);
        QCOMPARE(screen.emptyListLabel(tool)->text(), empties[i]);
        QVERIFY(!screen.emptyListLabel(tool)->isHidden());
    }
    QCOMPARE(screen.actionButton(PdfToolMode::mergePdf, 1)->text(), QStringLiteral("Unir PDFs"));
    QCOMPARE(screen.pagesInput()->placeholderText(), QStringLiteral("Ejemplo: 1,3,5-8"));
    QVERIFY(screen.overviewRow()->isHidden());
}

void PdfScreenTest::modesKeepTheirContentAndClearEmptiesAll() {
    FakePlatform platform;
    PdfScreen screen;
    platform.dialogs->nextFiles = {QStringLiteral("/f/a.jpg"), QStringLiteral("/f/b.png")};
    screen.selectImages();
    QCOMPARE(screen.status, QStringLiteral("2 imagen(es) seleccionada(s)."));
    QCOMPARE(screen.listRowCount(PdfToolMode::imagesToPdf), 2);
    platform.dialogs->nextFiles = {QStringLiteral("/f/c.webp")};
    screen.selectImages();
    QCOMPARE(screen.images, QStringList{QStringLiteral("/f/c.webp")});
    QCOMPARE(screen.status, QStringLiteral("1 imagen(es) seleccionada(s)."));
    platform.dialogs->nextFiles = {};
    screen.selectImages(); // cancelled
    QCOMPARE(screen.status, QStringLiteral("1 imagen(es) seleccionada(s)."));

    screen.modeButton(PdfToolMode::mergePdf)->click();
    QCOMPARE(screen.mode, PdfToolMode::mergePdf);
    QCOMPARE(screen.status, QStringLiteral("Selecciona varios PDFs para unirlos."));
    QCOMPARE(screen.panels()->currentIndex(), 1);
    screen.setMode(PdfToolMode::imagesToPdf);
    QCOMPARE(screen.status, QStringLiteral("Selecciona imágenes para crear un PDF."));
    QCOMPARE(screen.listRowCount(PdfToolMode::imagesToPdf), 1);

    // A PDF picked for extraction is the split tool's PDF too.
    const QString doce = write(QStringLiteral("doce.pdf"), makeTestPdf(12));
    screen.setMode(PdfToolMode::extractPages);
    platform.dialogs->nextFiles = {doce};
    screen.actionButton(PdfToolMode::extractPages, 0)->click();
    QVERIFY(waitIdle(screen));
    QCOMPARE(screen.selectedPdf, doce);
    QCOMPARE(screen.status, QStringLiteral("PDF seleccionado: doce.pdf • 12 página(s)."));
    QCOMPARE(screen.fileInfos.value(doce).pages, 12);
    QTest::keyClicks(screen.pagesInput(), QStringLiteral("1-3"));
    QCOMPARE(screen.pageSelection, QStringLiteral("1-3"));
    screen.setMode(PdfToolMode::splitPdf);
    QCOMPARE(screen.listRowCount(PdfToolMode::splitPdf), 1);
    platform.dialogs->nextFiles = {};
    screen.selectPdfs(false); // cancelled: nothing changes
    QCOMPARE(screen.selectedPdf, doce);
    QCOMPARE(screen.status, QStringLiteral("Selecciona un PDF para separarlo página por página."));
    screen.setMode(PdfToolMode::extractPages);
    QCOMPARE(screen.pagesInput()->text(), QStringLiteral("1-3"));

    screen.addPdfFiles({doce});
    QVERIFY(waitIdle(screen));
    screen.setMode(PdfToolMode::splitPdf);
    screen.actionButton(PdfToolMode::splitPdf, 2)->click(); // "Limpiar"
    QVERIFY(screen.images.isEmpty() && screen.mergeFiles.isEmpty() && screen.fileInfos.isEmpty());
    QVERIFY(screen.selectedPdf.isEmpty() && !screen.selectedMergeIndex);
    QVERIFY(screen.pageSelection.isEmpty() && screen.pagesInput()->text().isEmpty());
    QCOMPARE(screen.status, QStringLiteral("Selecciona un PDF para separarlo página por página."));
    for (int i = 0; i < 4; ++i)
        QCOMPARE(screen.listRowCount(PdfToolMode(i)), 0);
}

void PdfScreenTest::enabledStatesFollowContentAndBusy() {
    FakePlatform platform;
    PdfScreen screen;
    const auto states = [&](PdfToolMode tool) {
        QString text;
        for (int b = 0; b < 3; ++b)
            text += screen.actionButton(tool, b)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return text;
    };
    QCOMPARE(states(PdfToolMode::imagesToPdf), QStringLiteral("100"));
    QCOMPARE(states(PdfToolMode::mergePdf), QStringLiteral("100"));
    QCOMPARE(states(PdfToolMode::extractPages), QStringLiteral("100"));
    QCOMPARE(states(PdfToolMode::splitPdf), QStringLiteral("100"));
    screen.images = {QStringLiteral("/a.png")};
    screen.mergeFiles = {QStringLiteral("/a.pdf")};
    screen.selectedPdf = QStringLiteral("/b.pdf");
    screen.refresh();
    QCOMPARE(states(PdfToolMode::imagesToPdf), QStringLiteral("111"));
    QCOMPARE(states(PdfToolMode::mergePdf), QStringLiteral("101"));
    QCOMPARE(states(PdfToolMode::extractPages), QStringLiteral("111"));
    QCOMPARE(states(PdfToolMode::splitPdf), QStringLiteral("111"));
    screen.mergeFiles << QStringLiteral("/c.pdf");
    screen.status = QStringLiteral("PDF unido correctamente: /x/pdf_unido_1.pdf");
    screen.busy = true;
    screen.refresh();
    QCOMPARE(states(PdfToolMode::mergePdf), QStringLiteral("000"));
    for (int i = 0; i < 4; ++i) {
        QVERIFY(!screen.modeButton(PdfToolMode(i))->isEnabled());
        QCOMPARE(states(PdfToolMode(i)), QStringLiteral("000"));
    }
    QVERIFY(!screen.pagesInput()->isEnabled());
    QVERIFY(screen.dropZone()->isEnabled() && screen.dropZone()->isClickable());
    QVERIFY(screen.mergeRow(0)->removeButton()->isEnabled());
    QVERIFY(screen.openLocationButton()->isEnabled());
    QVERIFY(!screen.progressRing()->isHidden());
    screen.busy = false;
    screen.refresh();
    QCOMPARE(states(PdfToolMode::mergePdf), QStringLiteral("111"));
}

void PdfScreenTest::mergeListAddsOnlyNewPdfs() {
    FakePlatform platform;
    PdfScreen screen;
    const QString a = write(QStringLiteral("a.pdf"), makeTestPdf(3));
    const QString upper = write(QStringLiteral("B.PDF"), makeTestPdf(2));
    const QString notes = write(QStringLiteral("notes.txt"), "hola");
    const QString damaged = write(QStringLiteral("rota.pdf"), "%PDF-1.4\nroto");

    screen.addPdfFiles({a, upper, notes, a});
    QVERIFY(screen.busy);
    QVERIFY(waitIdle(screen));
    QCOMPARE(screen.mergeFiles, (QStringList{a, upper}));
    QCOMPARE(screen.selectedMergeIndex, std::optional<int>(0));
    QCOMPARE(screen.status, QStringLiteral("2 PDF(s) agregado(s). Total: 2."));

    screen.addPdfFiles({a});
    QVERIFY(waitIdle(screen));
    QCOMPARE(screen.status, QStringLiteral("No se agregaron PDFs nuevos."));
    screen.addPdfFiles({});
    QVERIFY(!screen.busy);
    QCOMPARE(screen.status, QStringLiteral("No se agregaron PDFs nuevos."));

    // The same file under another letter case is another entry; a damaged one shows 0 and "-".
    const QString aUpper = dir_.filePath(QStringLiteral("A.pdf"));
    screen.addPdfFiles({aUpper, damaged});
    QVERIFY(waitIdle(screen));
    QCOMPARE(screen.mergeFiles.size(), 4);
    QCOMPARE(screen.mergeRow(3)->subtitle()->text(), QStringLiteral("0 página(s) • -"));
    QCOMPARE(screen.mergeRow(0)->subtitle()->text(),
             QStringLiteral("3 página(s) • ") + formatBytes(QFile(a).size()));
    QCOMPARE(screen.mergeRow(0)->title()->text(), QStringLiteral("a.pdf"));

    const PdfMergeOverview overview = screen.mergeOverview();
    QCOMPARE(overview.fileCount, 4);
    QCOMPARE(overview.totalPages, 5);
    QCOMPARE(overview.totalSize, formatBytes(QFile(a).size() + QFile(upper).size()));
    QCOMPARE(overview.selectedName, QStringLiteral("a.pdf"));
    QCOMPARE(overview.selectedDetails, screen.mergeRow(0)->subtitle()->text());
    QVERIFY(!screen.overviewRow()->isHidden());
    QCOMPARE(screen.overviewCounts()->text(), QStringLiteral("4 archivo(s)"));
    QCOMPARE(screen.overviewSelection()->text(),
             QStringLiteral("a.pdf • ") + overview.selectedDetails);
    QVERIFY(screen.mergeRow(0)->isSelected() && !screen.mergeRow(1)->isSelected());

    QTest::mouseClick(screen.mergeRow(2), Qt::LeftButton);
    QCOMPARE(screen.selectedMergeIndex, std::optional<int>(2));
    QVERIFY(screen.mergeRow(2)->isSelected());
}

void PdfScreenTest::mergeListMovesKeepTheSelection_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("selected");
    // Start: A B C D with C selected.
    QTest::newRow("A to the end") << 0 << 3 << "BCDA" << 1;
    QTest::newRow("D to the start") << 3 << 0 << "DABC" << 3;
    QTest::newRow("A after B") << 0 << 1 << "BACD" << 2;
    QTest::newRow("selected moves") << 2 << 0 << "CABD" << 0;
    QTest::newRow("D onto C") << 3 << 2 << "ABDC" << 3;
    QTest::newRow("out of range") << 4 << 0 << "ABCD" << 2;
    QTest::newRow("negative") << 0 << -1 << "ABCD" << 2;
}

void PdfScreenTest::mergeListMovesKeepTheSelection() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, order);
    QFETCH(int, selected);
    FakePlatform platform;
    PdfScreen screen;
    screen.mergeFiles = {"/A.pdf", "/B.pdf", "/C.pdf", "/D.pdf"};
    screen.selectedMergeIndex = 2;
    screen.status = QStringLiteral("antes");
    screen.moveMergePdf(from, to);
    QString shown;
    for (const QString& file : screen.mergeFiles)
        shown += file.mid(1, 1);
    QCOMPARE(shown, order);
    QCOMPARE(screen.selectedMergeIndex, std::optional<int>(selected));
    QCOMPARE(screen.status, order == QLatin1String("ABCD") ? QStringLiteral("antes")
                                                           : QStringLiteral("Orden actualizado."));
    QCOMPARE(screen.selectedMergePdfName(), QStringLiteral("C.pdf"));
}

void PdfScreenTest::mergeListRemovals() {
    FakePlatform platform;
    PdfScreen screen;
    screen.mergeFiles = {"/A.pdf", "/B.pdf", "/C.pdf"};
    screen.fileInfos.insert("/C.pdf", {4, 4096});
    screen.selectedMergeIndex = 2;
    screen.refresh();
    screen.mergeRow(2)->removeButton()->setEnabled(true);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(screen.mergeRow(2)->removeButton()),
                      Qt::LeftButton);
    QCOMPARE(screen.mergeFiles, (QStringList{"/A.pdf", "/B.pdf"}));
    QVERIFY(!screen.fileInfos.contains("/C.pdf"));
    QCOMPARE(screen.selectedMergeIndex, std::optional<int>(1));
    QCOMPARE(screen.status, QStringLiteral("2 PDF(s) seleccionado(s)."));
    screen.removeMergePdf(0); // before the selection
    QCOMPARE(screen.selectedMergeIndex, std::optional<int>(0));
    screen.removeMergePdf(5);
    QCOMPARE(screen.mergeFiles.size(), 1);
    screen.removeMergePdf(0);
    QVERIFY(!screen.selectedMergeIndex);
    QCOMPARE(screen.status, QStringLiteral("0 PDF(s) seleccionado(s)."));
    QCOMPARE(screen.selectedMergePdfName(), QStringLiteral("Sin selección"));
    QCOMPARE(screen.selectedMergePdfDetails(),
             QStringLiteral("Selecciona un PDF de la lista para ver sus detalles."));
    QVERIFY(screen.overviewRow()->isHidden());
}

void PdfScreenTest::dropZoneAndRowDragging() {
    FakePlatform platform;
    PdfScreen screen;
    screen.setMode(PdfToolMode::mergePdf);
    const QString a = write(QStringLiteral("uno.pdf"), makeTestPdf(1));
    const QString b = write(QStringLiteral("dos.pdf"), makeTestPdf(2));
    const QString text = write(QStringLiteral("nota.txt"), "x");

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(text)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(screen.dropZone(), &enter);
    QVERIFY(screen.dragging && screen.dropZone()->isHighlighted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(screen.dropZone(), &leave);
    QVERIFY(!screen.dragging && !screen.dropZone()->isHighlighted());
    sendDrop(screen.dropZone(), files);
    QVERIFY(!screen.dragging);
    QVERIFY(waitIdle(screen));
    QCOMPARE(screen.mergeFiles, (QStringList{a, b}));

    // A row's position dropped on another row moves it there; on itself nothing happens.
    QMimeData row;
    row.setData(MergeRow::mimeType, "0");
    sendDrop(screen.mergeRow(0), row);
    QCOMPARE(screen.mergeFiles, (QStringList{a, b}));
    sendDrop(screen.mergeRow(1), row);
    QCOMPARE(screen.mergeFiles, (QStringList{b, a}));
    QCOMPARE(screen.status, QStringLiteral("Orden actualizado."));
    QCOMPARE(screen.selectedMergeIndex, std::optional<int>(1));

    // Dragging a handle starts a drag carrying the row (this platform ends it at once) and
    // leaves the list as it was.
    screen.resize(900, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    MergeRow* first = screen.mergeRow(0);
    const QPoint grip = first->handle()->geometry().center();
    QTest::mousePress(first, Qt::LeftButton, {}, grip);
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, 30)),
                     first->mapToGlobal(QPointF(grip + QPoint(0, 30))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(first, &move);
    QVERIFY(!screen.draggedRow);
    QCOMPARE(screen.mergeFiles, (QStringList{b, a}));
    QTest::qWait(20); // the old rows go
    QVERIFY(screen.mergeRow(0) && !screen.mergeRow(0)->isHandleDimmed());

    screen.draggedRow = 1;
    screen.refresh();
    QVERIFY(screen.mergeRow(1)->isHandleDimmed() && !screen.mergeRow(0)->isHandleDimmed());
    QVERIFY(!MergeRow::floatingLabel(QStringLiteral("uno.pdf")).isNull());
}

void PdfScreenTest::toolsWriteTheirFilesAndOpenLocationFollowsTheStatus() {
    FakePlatform platform;
    const QString folder = outFolder(dir_) + QStringLiteral("-ok");
    platform.preferences->values.insert(AppSettingsService::pdfKey, folder);
    PdfScreen screen;
    const QString three = write(QStringLiteral("Informe final.PDF"), makeTestPdf(3));
    const QString two = write(QStringLiteral("dos.pdf"), makeTestPdf(2));

    screen.addPdfFiles({three, two});
    QVERIFY(waitIdle(screen));
    screen.actionButton(PdfToolMode::mergePdf, 1)->click();
    QVERIFY(screen.busy);
    QVERIFY(waitIdle(screen));
    const auto merged = screen.lastCreatedPathFromStatus();
    QVERIFY2(merged && screen.status.startsWith(QStringLiteral("PDF unido correctamente: ")),
             qPrintable(screen.status));
    QVERIFY(merged->startsWith(joinPath(folder, QStringLiteral("pdf_unido_"))));
    QCOMPARE(pdfPageCount(*merged), 5);
    QVERIFY(screen.openLocationButton()->isEnabled());
    screen.openLocationButton()->click();
    QCOMPARE(platform.fileManager->calls, QStringList{QStringLiteral("show:") + *merged});
    screen.moveMergePdf(0, 1);
    QVERIFY(!screen.openLocationButton()->isEnabled());

    screen.selectedPdf = three;
    screen.setPageSelection(QStringLiteral("3,1"));
    screen.extractPages();
    QVERIFY(waitIdle(screen));
    QVERIFY2(screen.status.startsWith(QStringLiteral("Páginas extraídas correctamente: ")),
             qPrintable(screen.status));
    const QString extracted = *screen.lastCreatedPathFromStatus();
    QCOMPARE(pdfPageCount(extracted), 2);
    QCOMPARE(renderPdfPage(extracted, 2), renderPdfPage(three, 3));

    screen.splitPdf();
    QVERIFY(waitIdle(screen));
    QCOMPARE(screen.status, QStringLiteral("PDF separado correctamente. Archivos creados: 3"));
    QVERIFY(!screen.openLocationButton()->isEnabled());
    for (int page = 1; page <= 3; ++page)
        QVERIFY(QFile::exists(
            joinPath(folder, QStringLiteral("Informe final_pagina_%1.pdf").arg(page))));

    const QString photo = write(QStringLiteral("foto.jpg"), {});
    QVERIFY(writeTestJpeg(photo, 64, 48));
    screen.images = {photo, photo};
    screen.createPdfFromImages();
    QVERIFY(waitIdle(screen));
    QVERIFY2(screen.status.startsWith(QStringLiteral("PDF creado correctamente: ")),
             qPrintable(screen.status));
    QCOMPARE(pdfPageCount(*screen.lastCreatedPathFromStatus()), 2);
    QVERIFY(qpdfCheckClean(*screen.lastCreatedPathFromStatus()));
}

void PdfScreenTest::messagesBeforeAnyWork() {
    FakePlatform platform;
    PdfScreen screen;
    screen.extractPages();
    QCOMPARE(screen.status, QStringLiteral("Primero selecciona un PDF."));
    screen.status.clear();
    screen.splitPdf();
    QCOMPARE(screen.status, QStringLiteral("Primero selecciona un PDF."));
    screen.selectedPdf = QStringLiteral("/no/importa.pdf");
    screen.setPageSelection(QStringLiteral("  \t "));
    screen.extractPages();
    QCOMPARE(screen.status, QStringLiteral("Escribe páginas o rangos. Ejemplo: 1,3,5-8"));
    screen.mergeFiles = {QStringLiteral("/solo.pdf")};
    screen.mergePdfs();
    QCOMPARE(screen.status, QStringLiteral("Selecciona al menos 2 PDFs para unir."));
    screen.createPdfFromImages();
    QCOMPARE(screen.status, QStringLiteral("Primero selecciona imágenes."));
    QVERIFY(!screen.busy);
}

void PdfScreenTest::failuresShowTheErrorAndWriteNothing() {
    FakePlatform platform;
    const QString folder = outFolder(dir_) + QStringLiteral("-errores");
    platform.preferences->values.insert(AppSettingsService::pdfKey, folder);
    PdfScreen screen;
    const QString good = write(QStringLiteral("bien.pdf"), makeTestPdf(10));
    const QString damaged = write(QStringLiteral("dañado.pdf"), "%PDF-1.7\nnada");

    screen.mergeFiles = {good, damaged};
    screen.mergePdfs();
    QVERIFY(waitIdle(screen));
    QCOMPARE(screen.status, QStringLiteral("Exception: No se pudo abrir dañado.pdf: no es un PDF "
                                           "válido o está dañado.")
                                .prepend(QStringLiteral("Error: ")));
    QVERIFY(!screen.openLocationButton()->isEnabled());

    screen.selectedPdf = good;
    screen.setPageSelection(QStringLiteral("0,99"));
    screen.extractPages();
    QVERIFY(waitIdle(screen));
    QCOMPARE(screen.status, QStringLiteral("No hay páginas válidas para extraer."));

    const QString text = write(QStringLiteral("texto.png"), "no soy una imagen");
    screen.images = {text};
    screen.createPdfFromImages();
    QVERIFY(waitIdle(screen));
    QVERIFY2(screen.status.startsWith(QStringLiteral("Error: Exception: No se pudo leer la imagen "
                                                     "texto.png")),
             qPrintable(screen.status));
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());

    // An output folder that cannot be made: a message, no task.
    const QString blocker = write(QStringLiteral("bloqueo"), "x");
    screen.outputFolder = blocker + QStringLiteral("/dentro");
    screen.mergeFiles = {good, good + QStringLiteral("x.pdf")};
    screen.mergePdfs();
    QVERIFY(!screen.busy);
    QVERIFY2(screen.status.startsWith(QStringLiteral("Error: Exception: No se pudo crear la "
                                                     "carpeta")),
             qPrintable(screen.status));
}

void PdfScreenTest::mergeUsesTheListAsItWasWhenStarted() {
    FakePlatform platform;
    platform.preferences->values.insert(AppSettingsService::pdfKey,
                                        outFolder(dir_) + QStringLiteral("-copia"));
    PdfScreen screen;
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files << write(QStringLiteral("parte%1.pdf").arg(i), makeTestPdf(i + 1));
    screen.addPdfFiles(files);
    QVERIFY(waitIdle(screen));
    screen.mergePdfs();
    QVERIFY(screen.busy);
    // The user keeps working on the list meanwhile.
    screen.moveMergePdf(3, 0);
    screen.removeMergePdf(1);
    screen.addPdfFiles({write(QStringLiteral("extra.pdf"), makeTestPdf(7))});
    // Both the add and the merge are over once nothing is busy; either may end last, so the
    // merged file is found in the folder rather than in the status.
    QVERIFY(waitIdle(screen));
    const QDir folder(outFolder(dir_) + QStringLiteral("-copia"));
    const QStringList outputs = folder.entryList({QStringLiteral("pdf_unido_*.pdf")}, QDir::Files);
    QCOMPARE(outputs.size(), 1);
    const QString merged = folder.filePath(outputs.first());
    QCOMPARE(pdfPageCount(merged), 1 + 2 + 3 + 4);
    QCOMPARE(renderPdfPage(merged, 1), renderPdfPage(files[0], 1));
    QCOMPARE(renderPdfPage(merged, 10), renderPdfPage(files[3], 4));
}

void PdfScreenTest::closingTheScreenLetsTheWorkFinish() {
    FakePlatform platform;
    const QString folder = outFolder(dir_) + QStringLiteral("-cerrada");
    platform.preferences->values.insert(AppSettingsService::pdfKey, folder);
    auto* screen = new PdfScreen;
    QPointer<PdfScreen> guard(screen);
    screen->selectedPdf = write(QStringLiteral("cerrar.pdf"), makeTestPdf(30));
    screen->splitPdf();
    delete screen;
    QVERIFY(guard.isNull());
    QVERIFY(QTest::qWaitFor(
        [&] { return QFile::exists(joinPath(folder, QStringLiteral("cerrar_pagina_30.pdf"))); },
        30000));
    QTest::qWait(50); // the dropped status update runs without a screen
}

void PdfScreenTest::iconNamesHaveGlyphs_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"add_photo_alternate", "merge", "content_cut", "call_split",
                             "picture_as_pdf", "cleaning_services", "upload_file", "analytics",
                             "drag_indicator", "close", "image", "folder_open"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void PdfScreenTest::iconNamesHaveGlyphs() {
    QFETCH(QString, name);
    QCOMPARE(Icons::glyph(name), name);
}

QTEST_MAIN(PdfScreenTest)
#include "tst_pdf_screen.moc"
