#include "modules/compress/compress_screen.h"

#include "components/buttons.h"
#include "components/card.h"
#include "components/drop_zone.h"
#include "components/elided_label.h"
#include "components/labels.h"
#include "components/progress_ring.h"
#include "components/toggle_chip.h"
#include "components/tool_header.h"
#include "models/app_error.h"
#include "modules/compress/compare_dialog.h"
#include "modules/compress/compress_batch.h"
#include "platform/icons.h"
#include "platform/platform.h"
#include "services/app_settings_service.h"
#include "theme/theme.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zorbel {

namespace {

const char* const modeLabels[3] = {"Alta calidad", "Equilibrado", "Máxima compresión"};

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

QToolButton* makeIconButton(const QString& iconName, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(iconName, theme::color(theme::outlinedButtonText), 20));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(34, 34);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    return button;
}

QLabel* makeIconLabel(const QString& iconName, QRgb color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(iconName, theme::color(color), size));
    label->setFixedSize(size + 6, size + 6);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void setVariant(QPushButton* button, const char* variant) {
    if (button->property("variant").toString() == QLatin1String(variant))
        return;
    button->setProperty("variant", QString::fromLatin1(variant));
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

} // namespace

CompressScreen::CompressScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("compressScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 20, 28, 8);
    layout->setSpacing(14);

    // Header.
    layout->addLayout(makeToolHeader(programHeaderIcon(), QStringLiteral("Zorbel Compress"),
                                     QStringLiteral("Compresión de imágenes offline"), this));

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
    auto* listCard = new Card(this);
    auto* listColumn = new QVBoxLayout(listCard);
    listColumn->setContentsMargins(8, 8, 8, 8);
    auto* scroll = new QScrollArea(listCard);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    listContent_ = new QWidget(scroll);
    listContent_->setAutoFillBackground(false);
    listLayout_ = new QVBoxLayout(listContent_);
    listLayout_->setContentsMargins(8, 4, 8, 4);
    listLayout_->setSpacing(0);
    scroll->setWidget(listContent_);
    listColumn->addWidget(scroll);
    layout->addWidget(listCard, 1);

    // Status bar.
    auto* statusBar = new QHBoxLayout;
    statusBar->setSpacing(10);
    progressRing_ = new ProgressRing(theme::progressRingSize, this);
    progressCount_ = makeLabel({}, theme::sectionLabelText, 13, QFont::Normal, this);
    statusLabel_ = new ElidedLabel({}, 2, theme::mutedText, 13, QFont::Normal, this);
    openOutputButton_ =
        makeOutlinedButton(QStringLiteral("Abrir salida"), QStringLiteral("folder_open"), this);
    connect(openOutputButton_, &QPushButton::clicked, this, &CompressScreen::openOutputFolder);
    statusBar->addWidget(progressRing_);
    statusBar->addWidget(progressCount_);
    statusBar->addWidget(statusLabel_, 1);
    statusBar->addWidget(openOutputButton_);
    layout->addLayout(statusBar);

    loadOutputFolder();
    refresh();
}

CompressScreen::~CompressScreen() = default;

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
        setVariant(modeButtons_[i], CompressMode(i) == mode ? "filled" : "outlined");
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

    progressRing_->setVisible(busy);
    progressCount_->setVisible(busy);
    progressRing_->setValue(total > 0 ? std::optional<double>(double(processed) / total)
                                      : std::nullopt);
    progressCount_->setText(QStringLiteral("%1/%2").arg(processed).arg(total));
    statusLabel_->setText(status);
    openOutputButton_->setEnabled(!outputFolder.isEmpty());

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
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (files.isEmpty()) {
        auto* empty = makeLabel(QStringLiteral("No hay imágenes seleccionadas"), theme::mutedText,
                                14, QFont::Normal, listContent_);
        empty->setAlignment(Qt::AlignCenter);
        listLayout_->addWidget(empty, 1);
        return;
    }
    for (int i = 0; i < files.size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(listContent_);
            divider->setFixedHeight(1);
            divider->setStyleSheet(
                QStringLiteral("background: %1;").arg(theme::css(theme::hairline)));
            listLayout_->addWidget(divider);
        }
        listLayout_->addWidget(makeRow(i, listContent_));
    }
    listLayout_->addStretch(1);
}

QWidget* CompressScreen::makeRow(int index, QWidget* parent) {
    Row row;
    row.widget = new QWidget(parent);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(4, 8, 4, 8);
    line->setSpacing(12);
    line->addWidget(makeIconLabel(QStringLiteral("image"), theme::iconAccent, 24, row.widget));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title =
        new ElidedLabel(fileNameOf(files[index]), 1, theme::white, 14, QFont::DemiBold, row.widget);
    row.subtitle = new ElidedLabel({}, 1, theme::sectionLabelText, 12, QFont::Normal, row.widget);
    texts->addWidget(title);
    texts->addWidget(row.subtitle);
    line->addLayout(texts, 1);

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
        line->addWidget(row.compare);
        row.statusIcon =
            result.ok
                ? makeIconLabel(QStringLiteral("check_circle"), theme::successGreen, 22, row.widget)
                : makeIconLabel(QStringLiteral("error"), theme::errorRed, 22, row.widget);
        line->addWidget(row.statusIcon);
    } else {
        row.subtitle->setText(files[index]);
        row.remove = makeIconButton(QStringLiteral("close"), QStringLiteral("Quitar"), row.widget);
        connect(row.remove, &QToolButton::clicked, this, [this, index] { removeImage(index); });
        line->addWidget(row.remove);
    }
    rows_.push_back(row);
    return row.widget;
}

} // namespace zorbel
