#include "modules/compress/compress_screen.h"

#include "components/buttons.h"
#include "components/card.h"
#include "components/drop_zone.h"
#include "components/elided_label.h"
#include "components/file_list.h"
#include "components/labels.h"
#include "components/status_line.h"
#include "components/toggle_chip.h"
#include "components/tool_header.h"
#include "components/tool_page.h"
#include "models/app_error.h"
#include "modules/compress/compare_dialog.h"
#include "modules/compress/compress_batch.h"
#include "platform/platform.h"
#include "services/app_settings_service.h"
#include "theme/theme.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zorbel {

namespace {

const char* const modeLabels[3] = {"Alta calidad", "Equilibrado", "Máxima compresión"};

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

} // namespace

CompressScreen::CompressScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("compressScreen"));
    QVBoxLayout* layout = makeToolPage(this, programHeaderIcon(), QStringLiteral("Zorbel Compress"),
                                       QStringLiteral("Compresión de imágenes offline"));

    // Controls card.
    auto* controls = new Card(this);
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(12);
    column->addWidget(
        makeLabel(QStringLiteral("Comprimir imágenes"), theme::white, 18, QFont::Bold, controls));
    column->addWidget(
        makeLabel(QStringLiteral("Reduce el peso de imágenes manteniendo los originales intactos."),
                  theme::mutedText, 14, QFont::Normal, controls));

    dropZone_ =
        new DropZone(QStringLiteral("image_search"), QStringLiteral("Arrastra imágenes aquí"),
                     QStringLiteral("o haz clic para seleccionarlas"), controls);
    dropZone_->onEnter = [this] { dragEntered(); };
    dropZone_->onLeave = [this] { dragExited(); };
    dropZone_->onDrop = [this](const QStringList& paths) { filesDropped(paths); };
    dropZone_->onClick = [this] { selectImages(); };
    column->addWidget(dropZone_);

    auto* modes = new QHBoxLayout;
    modes->setSpacing(10);
    for (int i = 0; i < 3; ++i) {
        const auto value = CompressMode(i);
        modeButtons_[i] = makeOutlinedButton(QString::fromUtf8(modeLabels[i]), {}, controls);
        connect(modeButtons_[i], &QPushButton::clicked, this, [this, value] { setMode(value); });
        modes->addWidget(modeButtons_[i]);
    }
    smartChip_ =
        new ToggleChip(QStringLiteral("Inteligente"), QStringLiteral("auto_awesome"), controls);
    smartChip_->setToolTip(QStringLiteral("Ajusta automáticamente la compresión según el tipo de "
                                          "imagen: foto, captura, documento o logo."));
    connect(smartChip_, &ToggleChip::clicked, this, [this](bool on) { setSmart(on); });
    modes->addWidget(smartChip_);
    modes->addStretch(1);
    column->addLayout(modes);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    addImagesButton_ = makeFilledButton(QStringLiteral("Agregar imágenes"),
                                        QStringLiteral("add_photo_alternate"), controls);
    addFolderButton_ =
        makeOutlinedButton(QStringLiteral("Agregar carpeta"), QStringLiteral("folder"), controls);
    outputFolderButton_ = makeOutlinedButton(QStringLiteral("Carpeta de salida"),
                                             QStringLiteral("folder_copy"), controls);
    compressButton_ =
        makeOutlinedButton(QStringLiteral("Comprimir"), QStringLiteral("compress"), controls);
    clearButton_ = makeOutlinedButton(QStringLiteral("Limpiar"),
                                      QStringLiteral("cleaning_services"), controls);
    connect(addImagesButton_, &QPushButton::clicked, this, &CompressScreen::selectImages);
    connect(addFolderButton_, &QPushButton::clicked, this, &CompressScreen::selectFolderImages);
    connect(outputFolderButton_, &QPushButton::clicked, this, &CompressScreen::chooseOutputFolder);
    connect(compressButton_, &QPushButton::clicked, this, &CompressScreen::compressImages);
    connect(clearButton_, &QPushButton::clicked, this, &CompressScreen::clear);
    for (QPushButton* button :
         {addImagesButton_, addFolderButton_, outputFolderButton_, compressButton_, clearButton_})
        actions->addWidget(button);
    actions->addStretch(1);
    column->addLayout(actions);

    outputLine_ = new ElidedLabel({}, 1, theme::sectionLabelText, 12, QFont::Normal, controls);
    column->addWidget(outputLine_);
    layout->addWidget(controls);

    // File list card.
    list_ = new FileListCard(QStringLiteral("No hay imágenes seleccionadas"), theme::mutedText,
                             true, 0, this);
    layout->addWidget(list_, 1);

    // Status bar.
    statusLine_ = new StatusLine(QStringLiteral("Abrir salida"), this);
    connect(statusLine_, &StatusLine::openRequested, this, &CompressScreen::openOutputFolder);
    layout->addWidget(statusLine_);

    loadOutputFolder();
    refresh();
}

CompressScreen::~CompressScreen() = default;

QPushButton* CompressScreen::openOutputButton() const {
    return statusLine_->openButton();
}

ProgressRing* CompressScreen::progressRing() const {
    return statusLine_->progressRing();
}

ElidedLabel* CompressScreen::statusLabel() const {
    return statusLine_->label();
}

void CompressScreen::loadOutputFolder() {
    try {
        outputFolder = AppSettingsService::getCompressOutputFolder();
    } catch (const AppError&) {
        // No store: the folder is asked for when a batch starts.
    }
    refresh();
}

void CompressScreen::selectImages() {
    if (busy)
        return;
    QStringList chosen;
    try {
        chosen = Platform::dialogs().pickFiles(this, QStringLiteral("Seleccionar imágenes"),
                                               {{QStringLiteral("Imágenes"), acceptedExtensions()}},
                                               true);
    } catch (const AppError& error) {
        status = QStringLiteral("Error: ") + error.text();
        refresh();
        return;
    }
    addImageFiles(chosen);
}

void CompressScreen::addImageFiles(const QStringList& paths) {
    if (busy || paths.isEmpty())
        return;
    const int count = mergeImageFiles(files, paths);
    status =
        count > 0
            ? QStringLiteral("%1 imagen(es) agregada(s). Total: %2.").arg(count).arg(files.size())
            : QStringLiteral("No se agregaron imágenes nuevas.");
    refresh();
}

void CompressScreen::selectFolderImages() {
    if (busy)
        return;
    QString folder;
    try {
        folder = Platform::dialogs().pickFolder(this, QStringLiteral("Seleccionar carpeta"), {},
                                                QStringLiteral("Leer carpeta"));
    } catch (const AppError& error) {
        status = QStringLiteral("Error: ") + error.text();
        refresh();
        return;
    }
    if (isBlank(folder) || !QDir(folder).exists())
        return;
    const QStringList images = listFolderImages(folder);
    if (images.isEmpty()) {
        status = QStringLiteral("No se encontraron imágenes en esa carpeta.");
    } else {
        mergeImageFiles(files, images);
        status = QStringLiteral("%1 imagen(es) seleccionada(s).").arg(files.size());
    }
    refresh();
}

void CompressScreen::removeImage(int index) {
    if (busy || index < 0 || index >= files.size())
        return;
    files.removeAt(index);
    status = QStringLiteral("%1 imagen(es) seleccionada(s).").arg(files.size());
    refresh();
}

void CompressScreen::clear() {
    if (busy)
        return;
    files.clear();
    results.clear();
    processed = 0;
    total = 0;
    status = QStringLiteral("Selección limpiada.");
    refresh();
}

void CompressScreen::chooseOutputFolder() {
    if (busy)
        return;
    try {
        const QString chosen =
            Platform::dialogs().pickFolder(this, QStringLiteral("Carpeta de salida"), outputFolder,
                                           QStringLiteral("Guardar aquí"));
        if (isBlank(chosen))
            return;
        AppSettingsService::setCompressOutputFolder(chosen);
        outputFolder = chosen;
        status = QStringLiteral("Carpeta de salida configurada.");
    } catch (const AppError& error) {
        status = QStringLiteral("Error: ") + error.text();
    }
    refresh();
}

void CompressScreen::openOutputFolder() {
    if (isBlank(outputFolder))
        return;
    try {
        Platform::fileManager().openFolder(outputFolder);
    } catch (const AppError&) {
        // A file manager that cannot be started is not reported.
    }
}

void CompressScreen::showCompareDialog(int index) {
    if (index < 0 || index >= results.size() || index >= files.size() || !results[index].ok)
        return;
    if (compareDialog_)
        compareDialog_->close();
    compareDialog_ = new CompareDialog(files[index], results[index], this);
    compareDialog_->setAttribute(Qt::WA_DeleteOnClose);
    compareDialog_->open();
}

void CompressScreen::setMode(CompressMode value) {
    if (busy || value == mode)
        return;
    mode = value;
    refresh();
}

void CompressScreen::setSmart(bool value) {
    if (busy)
        return;
    smart = value;
    refresh();
}

void CompressScreen::dragEntered() {
    dragging = true;
    refresh();
}

void CompressScreen::dragExited() {
    dragging = false;
    refresh();
}

void CompressScreen::filesDropped(const QStringList& paths) {
    dragging = false;
    if (!busy)
        addImageFiles(paths);
    refresh();
}

void CompressScreen::compressImages() {
    if (busy)
        return;
    if (files.isEmpty()) {
        status = QStringLiteral("Primero selecciona imágenes.");
        refresh();
        return;
    }
    QString folder = outputFolder;
    if (isBlank(folder)) {
        try {
            folder = Platform::dialogs().pickFolder(this, QStringLiteral("Carpeta de salida"), {},
                                                    QStringLiteral("Guardar aquí"));
        } catch (const AppError& error) {
            status = QStringLiteral("Error al comprimir: ") + error.text();
            refresh();
            return;
        }
        if (isBlank(folder))
            return;
        outputFolder = folder;
    }

    busy = true;
    processed = 0;
    total = int(files.size());
    results.clear();
    status = QStringLiteral("Comprimiendo imágenes...");
    refresh();

    // The batch outlives the screen if need be; connections made with `this` as receiver are
    // cut when the screen goes, so a late result changes nothing.
    auto* batch = new CompressBatch(files, mode, smart, folder);
    connect(batch, &CompressBatch::progressed, this, [this](int done, int count) {
        processed = done;
        status = QStringLiteral("Comprimiendo %1 de %2 imagen(es)...").arg(done).arg(count);
        refresh();
    });
    connect(batch, &CompressBatch::completed, this, [this](const QList<CompressResult>& done) {
        results = done;
        const auto written =
            std::count_if(done.begin(), done.end(), [](const CompressResult& r) { return r.ok; });
        status = QStringLiteral("Compresión finalizada. %1 archivo(s) procesado(s).").arg(written);
        busy = false;
        refresh();
    });
    connect(batch, &CompressBatch::failed, this, [this](const QString& errorText) {
        status = QStringLiteral("Error al comprimir: ") + errorText;
        busy = false;
        refresh();
    });
    batch->start();
}

void CompressScreen::refresh() {
    dropZone_->setHighlighted(dragging);
    dropZone_->setClickable(!busy);
    for (int i = 0; i < 3; ++i) {
        setButtonFilled(modeButtons_[i], CompressMode(i) == mode);
        modeButtons_[i]->setEnabled(!busy);
    }
    smartChip_->setChecked(smart);
    smartChip_->setEnabled(!busy);
    addImagesButton_->setEnabled(!busy);
    addFolderButton_->setEnabled(!busy);
    outputFolderButton_->setEnabled(!busy);
    compressButton_->setEnabled(!busy && !files.isEmpty());
    clearButton_->setEnabled(!busy && !files.isEmpty());
    outputLine_->setVisible(!outputFolder.isEmpty());
    outputLine_->setText(QStringLiteral("Salida: ") + outputFolder);

    statusLine_->setBusy(
        busy, total > 0 ? std::optional<double>(double(processed) / total) : std::nullopt,
        QStringLiteral("%1/%2").arg(processed).arg(total));
    statusLine_->setText(status);
    statusLine_->setOpenPath(outputFolder);

    if (!listBuilt_ || files != shownFiles_ || results != shownResults_)
        rebuildList();
    for (const Row& row : rows_) {
        if (row.remove)
            row.remove->setEnabled(!busy);
    }
    Q_EMIT changed();
}

void CompressScreen::rebuildList() {
    listBuilt_ = true;
    shownFiles_ = files;
    shownResults_ = results;
    rows_.clear();
    list_->clearRows();
    for (int i = 0; i < files.size(); ++i)
        list_->addRow(makeRow(i, list_->content()));
    list_->endRows();
}

QWidget* CompressScreen::makeRow(int index, QWidget* parent) {
    Row row;
    auto* fileRow = new FileRow(QStringLiteral("image"), fileNameOf(files[index]), {}, parent);
    row.widget = fileRow;
    row.subtitle = fileRow->subtitle();

    if (index < results.size()) {
        const CompressResult& result = results[index];
        row.subtitle->setText(result.kind + QStringLiteral(" • ") +
                              formatBytes(result.originalBytes) + QStringLiteral(" → ") +
                              formatBytes(result.compressedBytes) + QStringLiteral(" • ") +
                              reductionText(result));
        row.subtitle->setColor(result.ok ? theme::mutedText : theme::errorRed);
        row.compare =
            makeIconButton(QStringLiteral("compare"), QStringLiteral("Comparar"), row.widget);
        row.compare->setEnabled(result.ok);
        connect(row.compare, &QToolButton::clicked, this,
                [this, index] { showCompareDialog(index); });
        fileRow->addTrailing(row.compare);
        row.statusIcon =
            result.ok
                ? makeIconLabel(QStringLiteral("check_circle"), theme::successGreen, 22, row.widget)
                : makeIconLabel(QStringLiteral("error"), theme::errorRed, 22, row.widget);
        fileRow->addTrailing(row.statusIcon);
    } else {
        row.subtitle->setText(files[index]);
        row.remove = makeIconButton(QStringLiteral("close"), QStringLiteral("Quitar"), row.widget);
        connect(row.remove, &QToolButton::clicked, this, [this, index] { removeImage(index); });
        fileRow->addTrailing(row.remove);
    }
    rows_.push_back(row);
    return row.widget;
}

} // namespace zorbel
