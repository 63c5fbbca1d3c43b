#include "modules/pdf/pdf_screen.h"

#include "components/buttons.h"
#include "components/card.h"
#include "components/drop_zone.h"
#include "components/elided_label.h"
#include "components/file_list.h"
#include "components/flow_layout.h"
#include "components/labels.h"
#include "components/status_line.h"
#include "components/tool_header.h"
#include "components/tool_page.h"
#include "models/app_error.h"
#include "models/file_text.h"
#include "modules/pdf/pdf_naming.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/platform.h"
#include "services/app_settings_service.h"
#include "services/jobs.h"
#include "theme/theme.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorbel {

namespace {

struct ToolTexts {
    const char* label;
    const char* icon;
    const char* title;
    const char* description;
    const char* empty;
    const char* listIcon;
    const char* buttons[3];
    const char* buttonIcons[3];
};

// In PdfToolMode order.
const ToolTexts toolTexts[4] = {
    {"Imágenes a PDF",
     "add_photo_alternate",
     "Crear PDF desde imágenes",
     "Selecciona imágenes JPG, PNG, WEBP o BMP y crea un PDF localmente.",
     "Imágenes seleccionadas",
     "image",
     {"Seleccionar imágenes", "Crear PDF", "Limpiar"},
     {"add_photo_alternate", "picture_as_pdf", "cleaning_services"}},
    {"Unir PDFs",
     "merge",
     "Unir PDFs",
     "Agrega PDFs desde cualquier carpeta, ordena la lista y crea un único documento.",
     "PDFs seleccionados",
     "picture_as_pdf",
     {"Agregar PDFs", "Unir PDFs", "Limpiar"},
     {"picture_as_pdf", "merge", "cleaning_services"}},
    {"Extraer páginas",
     "content_cut",
     "Extraer páginas",
     "Ejemplo: 1,3,5-8. Se creará un nuevo PDF solo con esas páginas.",
     "PDF seleccionado",
     "picture_as_pdf",
     {"Seleccionar PDF", "Extraer", "Limpiar"},
     {"picture_as_pdf", "content_cut", "cleaning_services"}},
    {"Separar PDF",
     "call_split",
     "Separar PDF",
     "Crea un PDF individual por cada página del documento seleccionado.",
     "PDF seleccionado",
     "picture_as_pdf",
     {"Seleccionar PDF", "Separar", "Limpiar"},
     {"picture_as_pdf", "call_split", "cleaning_services"}},
};

const QList<FileFilter> pdfFilter = {{QStringLiteral("PDF"), {QStringLiteral("pdf")}}};

QString u(const char* text) {
    return QString::fromUtf8(text);
}

QString pagesAndSize(const PdfFileInfo& info) {
    return QStringLiteral("%1 página(s) • ").arg(info.pages) + formatBytes(info.bytes);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Screen

PdfScreen::PdfScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pdfScreen"));
    QVBoxLayout* layout = makeToolPage(this, programHeaderIcon(), QStringLiteral("Zorbel PDF"),
                                       QStringLiteral("Herramientas PDF offline"));

    // Tool selector.
    auto* selector = new QWidget(this);
    auto* selectorFlow = new FlowLayout(selector, 10, 10);
    selectorFlow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i) {
        const auto value = PdfToolMode(i);
        modeButtons_[i] = makeOutlinedButton(u(toolTexts[i].label),
                                             QString::fromLatin1(toolTexts[i].icon), selector);
        connect(modeButtons_[i], &QPushButton::clicked, this, [this, value] { setMode(value); });
        selectorFlow->addWidget(modeButtons_[i]);
    }
    layout->addWidget(selector);

    // Tool panels.
    panels_ = new QStackedWidget(this);
    for (int i = 0; i < 4; ++i)
        panels_->addWidget(makePanel(PdfToolMode(i)));
    layout->addWidget(panels_, 1);

    // Status bar.
    statusLine_ = new StatusLine(QStringLiteral("Abrir ubicación"), this);
    connect(statusLine_, &StatusLine::openRequested, this, &PdfScreen::openOutputFolder);
    layout->addWidget(statusLine_);

    loadOutputFolder();
    refresh();
}

PdfScreen::~PdfScreen() = default;

QWidget* PdfScreen::makePanel(PdfToolMode tool) {
    const ToolTexts& texts = toolTexts[int(tool)];
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* upper = new Card(panel);
    auto* upperColumn = new QVBoxLayout(upper);
    upperColumn->setContentsMargins(20, 18, 20, 18);
    upperColumn->setSpacing(12);
    upperColumn->addWidget(makeLabel(u(texts.title), theme::white, 18, QFont::Bold, upper));
    auto* description = makeLabel(u(texts.description), theme::mutedText, 14, QFont::Normal, upper);
    description->setWordWrap(true);
    upperColumn->addWidget(description);

    if (tool == PdfToolMode::mergePdf) {
        dropZone_ =
            new DropZone(QStringLiteral("upload_file"), QStringLiteral("Arrastra PDFs aquí"),
                         QStringLiteral("o haz clic para seleccionarlos"), upper);
        dropZone_->onEnter = [this] { dragEntered(); };
        dropZone_->onLeave = [this] { dragExited(); };
        dropZone_->onDrop = [this](const QStringList& paths) { filesDropped(paths); };
        dropZone_->onClick = [this] { selectPdfs(true); };
        upperColumn->addWidget(dropZone_);

        overview_ = new QWidget(upper);
        auto* line = new QHBoxLayout(overview_);
        line->setContentsMargins(2, 0, 2, 0);
        line->setSpacing(10);
        line->addWidget(
            makeIconLabel(QStringLiteral("analytics"), theme::iconAccent, 20, overview_));
        overviewCounts_ = makeLabel({}, theme::white, 13, QFont::DemiBold, overview_);
        line->addWidget(overviewCounts_);
        overviewPages_ = makeLabel({}, theme::white, 13, QFont::Normal, overview_);
        line->addWidget(overviewPages_);
        overviewSize_ = makeLabel({}, theme::white, 13, QFont::Normal, overview_);
        line->addWidget(overviewSize_);
        overviewSelection_ = new ElidedLabel({}, 1, theme::mutedText, 13, QFont::Normal, overview_);
        line->addWidget(overviewSelection_, 1);
        upperColumn->addWidget(overview_);
    } else if (tool == PdfToolMode::extractPages) {
        upperColumn->addWidget(
            makeLabel(QStringLiteral("Páginas"), theme::mutedText, 12, QFont::Medium, upper));
        pagesInput_ = new QLineEdit(upper);
        pagesInput_->setPlaceholderText(QStringLiteral("Ejemplo: 1,3,5-8"));
        pagesInput_->setAccessibleName(QStringLiteral("Páginas"));
        connect(pagesInput_, &QLineEdit::textEdited, this, &PdfScreen::setPageSelection);
        upperColumn->addWidget(pagesInput_);
    }

    auto* buttons = new QWidget(upper);
    auto* buttonFlow = new FlowLayout(buttons, 10, 10);
    buttonFlow->setContentsMargins(0, 0, 0, 0);
    for (int b = 0; b < 3; ++b) {
        QPushButton* button =
            b == 0 ? makeFilledButton(u(texts.buttons[b]),
                                      QString::fromLatin1(texts.buttonIcons[b]), buttons)
                   : makeOutlinedButton(u(texts.buttons[b]),
                                        QString::fromLatin1(texts.buttonIcons[b]), buttons);
        actions_[int(tool)][b] = button;
        buttonFlow->addWidget(button);
    }
    upperColumn->addWidget(buttons);
    column->addWidget(upper);

    QPushButton* const* act = actions_[int(tool)];
    switch (tool) {
    case PdfToolMode::imagesToPdf:
        connect(act[0], &QPushButton::clicked, this, &PdfScreen::selectImages);
        connect(act[1], &QPushButton::clicked, this, &PdfScreen::createPdfFromImages);
        break;
    case PdfToolMode::mergePdf:
        connect(act[0], &QPushButton::clicked, this, [this] { selectPdfs(true); });
        connect(act[1], &QPushButton::clicked, this, &PdfScreen::mergePdfs);
        break;
    case PdfToolMode::extractPages:
        connect(act[0], &QPushButton::clicked, this, [this] { selectPdfs(false); });
        connect(act[1], &QPushButton::clicked, this, &PdfScreen::extractPages);
        break;
    case PdfToolMode::splitPdf:
        connect(act[0], &QPushButton::clicked, this, [this] { selectPdfs(false); });
        connect(act[1], &QPushButton::clicked, this, &PdfScreen::splitPdf);
        break;
    }
    connect(act[2], &QPushButton::clicked, this, &PdfScreen::clear);

    // The list card: merge rows are cards of their own, the other rows share dividers.
    const bool merge = tool == PdfToolMode::mergePdf;
    lists_[int(tool)].card = new FileListCard(u(texts.empty), theme::sectionLabelText, !merge,
                                              merge ? theme::mergeRowGap : 0, panel);
    column->addWidget(lists_[int(tool)].card, 1);
    return panel;
}

QString PdfScreen::prompt(PdfToolMode value) {
    switch (value) {
    case PdfToolMode::imagesToPdf:
        return QStringLiteral("Selecciona imágenes para crear un PDF.");
    case PdfToolMode::mergePdf:
        return QStringLiteral("Selecciona varios PDFs para unirlos.");
    case PdfToolMode::extractPages:
        return QStringLiteral("Selecciona un PDF y escribe las páginas a extraer.");
    case PdfToolMode::splitPdf:
        return QStringLiteral("Selecciona un PDF para separarlo página por página.");
    }
    return {};
}

void PdfScreen::loadOutputFolder() {
    try {
        outputFolder = AppSettingsService::getPdfOutputFolder();
    } catch (const AppError&) {
        // No store now: the folder is asked for again when an output is written.
    }
    refresh();
}

void PdfScreen::setStatus(const QString& text) {
    status = text;
    refresh();
}

void PdfScreen::setMode(PdfToolMode value) {
    if (busy)
        return;
    mode = value;
    setStatus(prompt(value));
}

void PdfScreen::clear() {
    images.clear();
    mergeFiles.clear();
    fileInfos.clear();
    selectedMergeIndex.reset();
    selectedPdf.clear();
    pageSelection.clear();
    setStatus(prompt(mode));
}

void PdfScreen::beginBusy() {
    ++busyCount_;
    busy = true;
}

void PdfScreen::endBusy() {
    busyCount_ = std::max(0, busyCount_ - 1);
    busy = busyCount_ > 0;
}

void PdfScreen::runTask(std::function<QString()> work) {
    beginBusy();
    refresh();
    // The work holds copies of everything it needs, never the screen, so it can outlive it.
    JobRunner::run(
        JobPool::cpu, this, std::move(work),
        [this](const QString& outcome) {
            endBusy();
            setStatus(outcome);
        },
        [this](const std::exception_ptr& failure) {
            endBusy();
            setStatus(QStringLiteral("Error: ") + describeFailure(failure, pdfFailureWording));
        });
}

std::optional<QString> PdfScreen::prepareOutput(const QString& prefix) {
    try {
        return createOutputFile(outputFolder, defaultOutputName(prefix));
    } catch (const AppError& error) {
        setStatus(QStringLiteral("Error: ") + error.text());
        return std::nullopt;
    }
}

void PdfScreen::selectImages() {
    QStringList chosen;
    try {
        chosen = Platform::dialogs().pickFiles(
            this, QStringLiteral("Seleccionar imágenes"),
            {{QStringLiteral("Imágenes"),
              {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
               QStringLiteral("webp"), QStringLiteral("bmp")}}},
            true);
    } catch (const AppError& error) {
        setStatus(QStringLiteral("Error: ") + error.text());
        return;
    }
    if (chosen.isEmpty())
        return;
    images = chosen;
    setStatus(QStringLiteral("%1 imagen(es) seleccionada(s).").arg(images.size()));
}

void PdfScreen::createPdfFromImages() {
    if (images.isEmpty()) {
        setStatus(QStringLiteral("Primero selecciona imágenes."));
        return;
    }
    const auto target = prepareOutput(imagesPrefix);
    if (!target)
        return;
    runTask([files = images, target = *target] {
        createPdfFromImageFiles(files, target);
        return QStringLiteral("PDF creado correctamente: ") + target;
    });
}

void PdfScreen::selectPdfs(bool multiple) {
    QStringList chosen;
    try {
        chosen = Platform::dialogs().pickFiles(
            this, multiple ? QStringLiteral("Agregar PDFs") : QStringLiteral("Seleccionar PDF"),
            pdfFilter, multiple);
    } catch (const AppError& error) {
        setStatus(QStringLiteral("Error: ") + error.text());
        return;
    }
    if (multiple) {
        addPdfFiles(chosen);
        return;
    }
    if (chosen.isEmpty())
        return;
    const QString file = chosen.first();
    beginBusy();
    refresh();
    JobRunner::run(
        JobPool::cpu, this, [file] { return readPdfInfo(file); },
        [this, file](const PdfFileInfo& info) {
            selectedPdf = file;
            fileInfos.insert(file, info);
            endBusy();
            setStatus(QStringLiteral("PDF seleccionado: ") + fileNameOf(file) +
                      QStringLiteral(" • %1 página(s).").arg(info.pages));
        },
        [this](const std::exception_ptr& failure) {
            endBusy();
            setStatus(QStringLiteral("Error: ") + describeFailure(failure, pdfFailureWording));
        });
}

void PdfScreen::addPdfFiles(const QStringList& files) {
    if (files.isEmpty())
        return;
    QStringList fresh;
    for (const QString& file : files) {
        if (file.toLower().endsWith(QLatin1String(".pdf")) && !mergeFiles.contains(file) &&
            !fresh.contains(file))
            fresh << file;
    }
    beginBusy();
    refresh();
    JobRunner::run(
        JobPool::cpu, this,
        [fresh] {
            QList<PdfFileInfo> infos;
            for (const QString& file : fresh)
                infos << readPdfInfo(file);
            return infos;
        },
        [this, fresh](const QList<PdfFileInfo>& infos) {
            // Checked again: another batch may have added the same path meanwhile.
            int added = 0;
            for (int i = 0; i < fresh.size(); ++i) {
                if (mergeFiles.contains(fresh[i]))
                    continue;
                mergeFiles << fresh[i];
                fileInfos.insert(fresh[i], infos[i]);
                ++added;
            }
            if (!selectedMergeIndex && !mergeFiles.isEmpty())
                selectedMergeIndex = 0;
            endBusy();
            setStatus(added > 0 ? QStringLiteral("%1 PDF(s) agregado(s). Total: %2.")
                                      .arg(added)
                                      .arg(mergeFiles.size())
                                : QStringLiteral("No se agregaron PDFs nuevos."));
        },
        [this](const std::exception_ptr& failure) {
            endBusy();
            setStatus(QStringLiteral("Error: ") + describeFailure(failure, pdfFailureWording));
        });
}

void PdfScreen::moveMergePdf(int from, int to) {
    const int count = int(mergeFiles.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    mergeFiles.move(from, to);
    if (selectedMergeIndex) {
        int& selected = *selectedMergeIndex;
        if (selected == from)
            selected = to;
        else if (from < selected && to >= selected)
            --selected;
        else if (from > selected && to <= selected)
            ++selected;
    }
    setStatus(QStringLiteral("Orden actualizado."));
}

void PdfScreen::removeMergePdf(int index) {
    if (index < 0 || index >= mergeFiles.size())
        return;
    fileInfos.remove(mergeFiles.takeAt(index));
    if (mergeFiles.isEmpty()) {
        selectedMergeIndex.reset();
    } else if (selectedMergeIndex) {
        int& selected = *selectedMergeIndex;
        if (selected == index)
            selected = std::clamp(index, 0, int(mergeFiles.size()) - 1);
        else if (index < selected)
            --selected;
    }
    setStatus(QStringLiteral("%1 PDF(s) seleccionado(s).").arg(mergeFiles.size()));
}

void PdfScreen::selectMergePdf(int index) {
    if (index < 0 || index >= mergeFiles.size())
        return;
    selectedMergeIndex = index;
    refresh();
}

void PdfScreen::mergePdfs() {
    if (mergeFiles.size() < 2) {
        setStatus(QStringLiteral("Selecciona al menos 2 PDFs para unir."));
        return;
    }
    const auto target = prepareOutput(mergePrefix);
    if (!target)
        return;
    // The list as it is now: later changes to it do not reach a running merge.
    runTask([files = mergeFiles, target = *target] {
        mergePdfFiles(files, target);
        return QStringLiteral("PDF unido correctamente: ") + target;
    });
}

void PdfScreen::extractPages() {
    if (selectedPdf.isEmpty()) {
        setStatus(QStringLiteral("Primero selecciona un PDF."));
        return;
    }
    const QString selection = pageSelection.trimmed();
    if (selection.isEmpty()) {
        setStatus(QStringLiteral("Escribe páginas o rangos. Ejemplo: 1,3,5-8"));
        return;
    }
    const auto target = prepareOutput(extractPrefix);
    if (!target)
        return;
    runTask([source = selectedPdf, selection, target = *target] {
        if (extractPdfPages(source, selection, target) == 0)
            return QStringLiteral("No hay páginas válidas para extraer.");
        return QStringLiteral("Páginas extraídas correctamente: ") + target;
    });
}

void PdfScreen::splitPdf() {
    if (selectedPdf.isEmpty()) {
        setStatus(QStringLiteral("Primero selecciona un PDF."));
        return;
    }
    QString folder;
    try {
        folder = resolvePdfOutputFolder(outputFolder);
        ensureFolder(folder);
    } catch (const AppError& error) {
        setStatus(QStringLiteral("Error: ") + error.text());
        return;
    }
    runTask([source = selectedPdf, folder] {
        const QStringList written = splitPdfFile(source, folder);
        return QStringLiteral("PDF separado correctamente. Archivos creados: %1")
            .arg(written.size());
    });
}

void PdfScreen::setPageSelection(const QString& text) {
    pageSelection = text;
    refresh();
}

std::optional<QString> PdfScreen::lastCreatedPathFromStatus() const {
    for (const QString& prefix :
         {QStringLiteral("PDF creado correctamente: "), QStringLiteral("PDF unido correctamente: "),
          QStringLiteral("Páginas extraídas correctamente: ")}) {
        if (status.startsWith(prefix))
            return status.mid(prefix.size());
    }
    return std::nullopt;
}

void PdfScreen::openOutputFolder() {
    const auto path = lastCreatedPathFromStatus();
    if (!path)
        return;
    try {
        Platform::fileManager().showItem(*path);
    } catch (const AppError&) {
        // A file manager that cannot be started is not reported.
    }
}

void PdfScreen::dragEntered() {
    dragging = true;
    refresh();
}

void PdfScreen::dragExited() {
    dragging = false;
    refresh();
}

void PdfScreen::filesDropped(const QStringList& paths) {
    dragging = false;
    refresh();
    addPdfFiles(paths);
}

qint64 PdfScreen::totalMergePages() const {
    qint64 total = 0;
    for (const QString& file : mergeFiles)
        total += fileInfos.value(file).pages;
    return total;
}

qint64 PdfScreen::totalMergeBytes() const {
    qint64 total = 0;
    for (const QString& file : mergeFiles)
        total += fileInfos.value(file).bytes;
    return total;
}

QString PdfScreen::selectedMergePdfName() const {
    if (!selectedMergeIndex || *selectedMergeIndex < 0 || *selectedMergeIndex >= mergeFiles.size())
        return QStringLiteral("Sin selección");
    return fileNameOf(mergeFiles[*selectedMergeIndex]);
}

QString PdfScreen::selectedMergePdfDetails() const {
    if (!selectedMergeIndex || *selectedMergeIndex < 0 || *selectedMergeIndex >= mergeFiles.size())
        return QStringLiteral("Selecciona un PDF de la lista para ver sus detalles.");
    return pagesAndSize(fileInfos.value(mergeFiles[*selectedMergeIndex]));
}

PdfMergeOverview PdfScreen::mergeOverview() const {
    return {int(mergeFiles.size()), totalMergePages(), formatBytes(totalMergeBytes()),
            selectedMergePdfName(), selectedMergePdfDetails()};
}

int PdfScreen::listRowCount(PdfToolMode tool) const {
    return lists_[int(tool)].card->rowCount();
}

QLabel* PdfScreen::emptyListLabel(PdfToolMode tool) const {
    return lists_[int(tool)].card->emptyLabel();
}

ProgressRing* PdfScreen::progressRing() const {
    return statusLine_->progressRing();
}

ElidedLabel* PdfScreen::statusLabel() const {
    return statusLine_->label();
}

QPushButton* PdfScreen::openLocationButton() const {
    return statusLine_->openButton();
}

MergeRow* PdfScreen::mergeRow(int index) const {
    return index >= 0 && index < int(mergeRows_.size()) ? mergeRows_[size_t(index)] : nullptr;
}

void PdfScreen::refresh() {
    panels_->setCurrentIndex(int(mode));
    for (int i = 0; i < 4; ++i) {
        setButtonFilled(modeButtons_[i], PdfToolMode(i) == mode);
        modeButtons_[i]->setEnabled(!busy);
    }
    const bool hasImages = !images.isEmpty();
    const bool hasPdf = !selectedPdf.isEmpty();
    const bool enabled[4][3] = {
        {true, hasImages, hasImages},
        {true, mergeFiles.size() >= 2, !mergeFiles.isEmpty()},
        {true, hasPdf, hasPdf},
        {true, hasPdf, hasPdf},
    };
    for (int t = 0; t < 4; ++t)
        for (int b = 0; b < 3; ++b)
            actions_[t][b]->setEnabled(!busy && enabled[t][b]);

    dropZone_->setHighlighted(dragging);
    if (pagesInput_->text() != pageSelection)
        pagesInput_->setText(pageSelection);
    pagesInput_->setEnabled(!busy);

    overview_->setVisible(!mergeFiles.isEmpty());
    const PdfMergeOverview summary = mergeOverview();
    overviewCounts_->setText(QStringLiteral("%1 archivo(s)").arg(summary.fileCount));
    overviewPages_->setText(QStringLiteral("%1 página(s)").arg(summary.totalPages));
    overviewSize_->setText(summary.totalSize);
    overviewSelection_->setText(summary.selectedName + QStringLiteral(" • ") +
                                summary.selectedDetails);

    const QStringList single = hasPdf ? QStringList{selectedPdf} : QStringList();
    rebuildList(PdfToolMode::imagesToPdf, images);
    // While a row is dragged its widget stays: the drag runs inside that row's own handler.
    // The rows are rebuilt once the drag is over.
    if (!draggedRow)
        rebuildList(PdfToolMode::mergePdf, mergeFiles);
    rebuildList(PdfToolMode::extractPages, single);
    rebuildList(PdfToolMode::splitPdf, single);
    for (int i = 0; i < int(std::min(mergeRows_.size(), size_t(mergeFiles.size()))); ++i) {
        MergeRow* row = mergeRows_[size_t(i)];
        row->setSelected(selectedMergeIndex && *selectedMergeIndex == i);
        row->setHandleDimmed(draggedRow && *draggedRow == i);
        const auto info = fileInfos.find(mergeFiles[i]);
        row->setDetails(info == fileInfos.end() ? QStringLiteral("0 página(s) • -")
                                                : pagesAndSize(*info));
    }

    statusLine_->setBusy(busy);
    statusLine_->setText(status);
    // The finished operation's path is still read back from its status text.
    statusLine_->setOpenPath(lastCreatedPathFromStatus().value_or(QString()));
    Q_EMIT changed();
}

void PdfScreen::rebuildList(PdfToolMode tool, const QStringList& entries) {
    ToolList& list = lists_[int(tool)];
    if (list.built && list.shown == entries)
        return;
    list.built = true;
    list.shown = entries;
    if (tool == PdfToolMode::mergePdf)
        mergeRows_.clear();
    list.card->clearRows();
    for (int i = 0; i < entries.size(); ++i) {
        if (tool == PdfToolMode::mergePdf) {
            auto* row = new MergeRow(this, i, list.card->content());
            row->title()->setText(fileNameOf(entries[i]));
            mergeRows_.push_back(row);
            list.card->addRow(row);
            continue;
        }
        list.card->addRow(new FileRow(QString::fromLatin1(toolTexts[int(tool)].listIcon),
                                      fileNameOf(entries[i]), entries[i], list.card->content()));
    }
    list.card->endRows();
}

// ---------------------------------------------------------------------------------------------
// Merge rows

const QString MergeRow::mimeType = QStringLiteral("application/x-zorbel-merge-row");

MergeRow::MergeRow(PdfScreen* screen, int index, QWidget* parent)
    : QWidget(parent), screen_(screen), index_(index) {
    setAcceptDrops(true);
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(10, 8, 8, 8);
    line->setSpacing(10);
    handle_ = new QLabel(this);
    handle_->setFixedSize(28, 28);
    handle_->setAlignment(Qt::AlignCenter);
    handle_->setCursor(Qt::OpenHandCursor);
    handle_->setToolTip(QStringLiteral("Arrastra para ordenar"));
    line->addWidget(handle_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = new ElidedLabel({}, 1, theme::white, 14, QFont::DemiBold, this);
    subtitle_ = new ElidedLabel({}, 1, theme::mutedText, 12, QFont::Normal, this);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    line->addLayout(texts, 1);
    QToolButton* remove = makeIconButton(QStringLiteral("close"), QStringLiteral("Quitar"), this);
    connect(remove, &QToolButton::clicked, this, [this] {
        if (screen_)
            screen_->removeMergePdf(index_);
    });
    remove_ = remove;
    line->addWidget(remove);
    setHandleDimmed(false);
}

void MergeRow::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void MergeRow::setHandleDimmed(bool dimmed) {
    if (dimmed_ == dimmed && !handle_->pixmap().isNull())
        return;
    dimmed_ = dimmed;
    handle_->setPixmap(
        Icons::pixmap(QStringLiteral("drag_indicator"),
                      theme::color(dimmed ? theme::dragHandleDragging : theme::dragHandle), 22));
}

void MergeRow::setDetails(const QString& text) {
    if (subtitle_->text() != text)
        subtitle_->setText(text);
}

QPixmap MergeRow::floatingLabel(const QString& text) {
    QFont font = QApplication::font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideMiddle, 360);
    const QSize size(metrics.horizontalAdvance(shown) + 28, metrics.height() + 16);
    const qreal ratio = 2.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::color(theme::mergeRowSelectedBorder), 1));
    painter.setBrush(theme::color(theme::floatingLabelFill));
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 10, 10);
    painter.setPen(theme::color(theme::white));
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, shown);
    return pixmap;
}

void MergeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(theme::color(selected_ ? theme::mergeRowSelectedBorder : theme::mergeRowBorder), 1));
    // The tinted selection is drawn over the dark fill, so the row stays opaque.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(theme::color(theme::mergeRowFill));
    painter.drawRoundedRect(box, theme::mergeRowRadius, theme::mergeRowRadius);
    if (selected_) {
        painter.setBrush(theme::color(theme::mergeRowSelectedFill));
        painter.drawRoundedRect(box, theme::mergeRowRadius, theme::mergeRowRadius);
    }
}

void MergeRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressAt_ = event->position().toPoint();
    pressedOnHandle_ = handle_->geometry().contains(pressAt_);
    event->accept();
}

void MergeRow::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_ || !pressedOnHandle_ || !(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    if ((event->position().toPoint() - pressAt_).manhattanLength() <
        QApplication::startDragDistance())
        return;
    pressed_ = false;
    startDrag();
}

void MergeRow::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()) && screen_)
        screen_->selectMergePdf(index_);
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
}

void MergeRow::startDrag() {
    if (!screen_)
        return;
    // Owned by the screen: the drop may rebuild the rows.
    auto* drag = new QDrag(screen_.data());
    auto* mime = new QMimeData;
    mime->setData(mimeType, QByteArray::number(index_));
    drag->setMimeData(mime);
    const QPixmap label = floatingLabel(title_->text());
    drag->setPixmap(label);
    drag->setHotSpot(QPoint(-12, int(label.deviceIndependentSize().height() / 2)));
    QPointer<PdfScreen> screen = screen_;
    screen->draggedRow = index_;
    screen->refresh();
    const QPointer<QDrag> dragGuard(drag);
    drag->exec(Qt::MoveAction);
    if (dragGuard)
        dragGuard->deleteLater();
    // Only the screen is touched from here on: refreshing it rebuilds the rows, this one too.
    if (screen) {
        screen->draggedRow.reset();
        screen->refresh();
    }
}

void MergeRow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(mimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MergeRow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(mimeType))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MergeRow::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(mimeType) || !screen_) {
        event->ignore();
        return;
    }
    bool ok = false;
    const int from = event->mimeData()->data(mimeType).toInt(&ok);
    event->acceptProposedAction();
    if (ok && from != index_)
        screen_->moveMergePdf(from, index_);
}

} // namespace zorbel
