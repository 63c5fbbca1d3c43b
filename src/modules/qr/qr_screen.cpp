#include "modules/qr/qr_screen.h"

#include "components/buttons.h"
#include "components/card.h"
#include "components/elided_label.h"
#include "components/flow_layout.h"
#include "components/labels.h"
#include "components/status_line.h"
#include "components/toggle_chip.h"
#include "components/tool_header.h"
#include "components/tool_page.h"
#include "models/app_error.h"
#include "modules/qr/qr_widgets.h"
#include "platform/platform.h"
#include "services/app_settings_service.h"
#include "services/jobs.h"
#include "theme/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zorbel {

namespace {

QLabel* makeHeading(const QString& text, QWidget* parent) {
    return makeLabel(text, theme::white, 15, QFont::DemiBold, parent);
}

} // namespace

QrScreen::QrScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("qrScreen"));
    askColor = [this](const QString& title, const QString& current) {
        return QrColorDialog::ask(this, title, current);
    };

    QVBoxLayout* layout = makeToolPage(this, programHeaderIcon(), QStringLiteral("Zorbel QR"),
                                       QStringLiteral("Generador QR offline"));

    // Two equal columns: the form or the style panel, and the preview.
    auto* columns = new QHBoxLayout;
    columns->setSpacing(theme::qrColumnGap);
    leftPanel_ = new QStackedWidget(this);
    formPanel_ = buildFormPanel();
    settingsPanel_ = buildSettingsPanel();
    leftPanel_->addWidget(formPanel_);
    leftPanel_->addWidget(settingsPanel_);
    columns->addWidget(leftPanel_, 1);

    auto* previewCard = new Card(this);
    auto* previewColumn = new QVBoxLayout(previewCard);
    previewColumn->setContentsMargins(16, 16, 16, 16);
    previewStack_ = new QStackedWidget(previewCard);
    previewPlaceholder_ = makeLabel(QStringLiteral("Vista previa del QR"), theme::mutedText, 15,
                                    QFont::Medium, previewStack_);
    previewPlaceholder_->setAlignment(Qt::AlignCenter);
    preview_ = new QrPreview(previewStack_);
    previewStack_->addWidget(previewPlaceholder_);
    previewStack_->addWidget(preview_);
    previewColumn->addWidget(previewStack_);
    columns->addWidget(previewCard, 1);
    layout->addLayout(columns, 1);

    // Status row.
    statusLine_ = new StatusLine(QStringLiteral("Abrir ubicación"), this);
    connect(statusLine_, &StatusLine::openRequested, this, &QrScreen::openOutputFolder);
    layout->addWidget(statusLine_);

    loadOutputFolder();
    refresh();
}

QrScreen::~QrScreen() = default;

ElidedLabel* QrScreen::statusLabel() const {
    return statusLine_->label();
}

QPushButton* QrScreen::openLocationButton() const {
    return statusLine_->openButton();
}

QWidget* QrScreen::buildFormPanel() {
    auto* card = new Card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);
    column->addWidget(makeLabel(QStringLiteral("Crear QR"), theme::white, 18, QFont::Bold, card));

    auto* selectorRow = new QHBoxLayout;
    selectorRow->setSpacing(12);
    selectorRow->addWidget(
        makeLabel(QStringLiteral("Tipo de QR"), theme::mutedText, 14, QFont::Medium, card));
    typeSelector_ = new QrTypeSelector(card);
    typeSelector_->addItems(qrTypes());
    connect(typeSelector_, &QComboBox::activated, this,
            [this](int index) { setQrType(typeSelector_->itemText(index)); });
    selectorRow->addWidget(typeSelector_, 1);
    column->addLayout(selectorRow);

    fieldsContent_ = new QWidget;
    fieldsLayout_ = new QVBoxLayout(fieldsContent_);
    fieldsLayout_->setContentsMargins(0, 4, 6, 4);
    fieldsLayout_->setSpacing(theme::qrFieldSpacing);
    column->addWidget(makeTransparentScrollArea(fieldsContent_, card), 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    exportButton_ = makeFilledButton(QStringLiteral("Exportar PNG"), QStringLiteral("save"), card);
    settingsButton_ =
        makeOutlinedButton(QStringLiteral("Configuración"), QStringLiteral("tune"), card);
    connect(exportButton_, &QPushButton::clicked, this, &QrScreen::exportPng);
    connect(settingsButton_, &QPushButton::clicked, this, [this] { setShowSettings(true); });
    actions->addWidget(exportButton_, 1);
    actions->addWidget(settingsButton_, 1);
    column->addLayout(actions);
    return card;
}

QWidget* QrScreen::buildSettingsPanel() {
    auto* card = new Card;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 14, 20, 18);
    column->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    backButton_ = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Volver"), card, 22);
    connect(backButton_, &QToolButton::clicked, this, [this] { setShowSettings(false); });
    titleRow->addWidget(backButton_);
    titleRow->addWidget(
        makeLabel(QStringLiteral("Configuración del QR"), theme::white, 18, QFont::Bold, card), 1);
    column->addLayout(titleRow);
    auto* intro =
        makeLabel(QStringLiteral("Personaliza el color, el fondo y el logo antes de exportar."),
                  theme::mutedText, 14, QFont::Normal, card);
    intro->setWordWrap(true);
    column->addWidget(intro);

    column->addWidget(makeTransparentScrollArea(buildStyleControls(nullptr), card), 1);

    applyButton_ =
        makeFilledButton(QStringLiteral("Aplicar y volver"), QStringLiteral("check"), card);
    connect(applyButton_, &QPushButton::clicked, this, [this] { setShowSettings(false); });
    column->addWidget(applyButton_);
    return card;
}

QWidget* QrScreen::buildStyleControls(QWidget* parent) {
    auto* content = new QWidget(parent);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 4, 6, 4);
    column->setSpacing(10);

    const auto addColorGroup = [&](const QString& heading, const QList<ColorOption>& options,
                                   std::vector<QrColorChip*>& chips, bool forCode,
                                   const QString& iconName) -> QPushButton* {
        column->addWidget(makeHeading(heading, content));
        auto* flow = new FlowLayout(nullptr, 8, 8);
        for (const ColorOption& option : options) {
            auto* chip = new QrColorChip(option.label, option.color, content);
            const QrArgb color = option.color;
            connect(chip, &QrColorChip::clicked, this, [this, forCode, color] {
                forCode ? setQrColor(color) : setBackgroundColor(color);
            });
            chips.push_back(chip);
            flow->addWidget(chip);
        }
        column->addLayout(flow);
        auto* custom = makeTextButton({}, iconName, content);
        connect(custom, &QPushButton::clicked, this,
                [this, forCode] { chooseCustomColor(forCode); });
        auto* row = new QHBoxLayout;
        row->addWidget(custom);
        row->addStretch(1);
        column->addLayout(row);
        return custom;
    };
    customQrColorButton_ = addColorGroup(QStringLiteral("Color del QR"), qrColorOptions, qrChips_,
                                         true, QStringLiteral("palette"));
    column->addSpacing(6);
    customBackgroundButton_ =
        addColorGroup(QStringLiteral("Color de fondo"), backgroundOptions, backgroundChips_, false,
                      QStringLiteral("format_color_fill"));
    column->addSpacing(6);

    column->addWidget(makeHeading(QStringLiteral("Logo central"), content));
    auto* logoRow = new FlowLayout(nullptr, 10, 10);
    includeLogoChip_ =
        new ToggleChip(QStringLiteral("Incluir logo"), QStringLiteral("image"), content);
    connect(includeLogoChip_, &ToggleChip::clicked, this, [this](bool on) { setIncludeLogo(on); });
    customLogoButton_ =
        makeOutlinedButton(QStringLiteral("Logo propio"), QStringLiteral("upload"), content);
    connect(customLogoButton_, &QPushButton::clicked, this, &QrScreen::selectCustomLogo);
    removeLogoButton_ =
        makeOutlinedButton(QStringLiteral("Quitar logo"), QStringLiteral("close"), content);
    connect(removeLogoButton_, &QPushButton::clicked, this, &QrScreen::removeLogo);
    logoRow->addWidget(includeLogoChip_);
    logoRow->addWidget(customLogoButton_);
    logoRow->addWidget(removeLogoButton_);
    column->addLayout(logoRow);
    column->addStretch(1);
    return content;
}

QString QrScreen::qrData() const {
    return zorbel::qrData(qrType, inputs);
}

void QrScreen::loadOutputFolder() {
    try {
        outputFolder = AppSettingsService::getQrOutputFolder();
    } catch (const AppError&) {
        // No store: the folder is asked for again at export.
    }
    refresh();
}

void QrScreen::setQrType(const QString& type) {
    qrType = type.isEmpty() ? QStringLiteral("Texto") : type;
    refresh();
}

void QrScreen::setInput(QrInputField field, const QString& text) {
    inputs.*field = text;
    refresh();
}

void QrScreen::generatePassword() {
    inputs.passwordInput = zorbel::generatePassword();
    status = QStringLiteral("Contraseña generada.");
    refresh();
}

void QrScreen::setShowSettings(bool value) {
    showSettings = value;
    refresh();
}

void QrScreen::setQrColor(QrArgb color) {
    qrColor = color;
    refresh();
}

void QrScreen::setBackgroundColor(QrArgb color) {
    backgroundColor = color;
    refresh();
}

void QrScreen::chooseCustomColor(bool forCode) {
    const QString title =
        forCode ? QStringLiteral("Color del QR") : QStringLiteral("Color de fondo");
    const std::optional<QString> answer =
        askColor ? askColor(title, colorToHex(forCode ? qrColor : backgroundColor)) : std::nullopt;
    if (!answer || answer->trimmed().isEmpty())
        return;
    const std::optional<QrArgb> color = colorFromHex(*answer);
    if (!color) {
        status = QStringLiteral("Color inválido. Usa formato #RRGGBB.");
    } else {
        (forCode ? qrColor : backgroundColor) = *color;
        status = QStringLiteral("Color actualizado.");
    }
    refresh();
}

void QrScreen::setIncludeLogo(bool value) {
    includeLogo = value;
    refresh();
}

void QrScreen::selectCustomLogo() {
    QStringList chosen;
    try {
        chosen = Platform::dialogs().pickFiles(this, QStringLiteral("Logo propio"),
                                               {{QStringLiteral("Logo"),
                                                 {QStringLiteral("png"), QStringLiteral("jpg"),
                                                  QStringLiteral("jpeg"), QStringLiteral("webp")}}},
                                               false);
    } catch (const AppError& error) {
        status = QStringLiteral("Error: ") + error.text();
        refresh();
        return;
    }
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return;
    customLogoPath = chosen.first();
    includeLogo = true;
    status = QStringLiteral("Logo personalizado cargado.");
    refresh();
}

void QrScreen::removeLogo() {
    customLogoPath.reset();
    includeLogo = false;
    status = QStringLiteral("Logo retirado.");
    refresh();
}

void QrScreen::exportPng() {
    const QString payload = qrData();
    if (payload.isEmpty()) {
        status = QStringLiteral("No hay contenido para exportar.");
        refresh();
        return;
    }
    QString folder = outputFolder.trimmed();
    if (folder.isEmpty()) {
        try {
            folder = AppSettingsService::getQrOutputFolder().trimmed();
        } catch (const AppError& error) {
            status = QStringLiteral("Error al exportar: ") + error.text();
            refresh();
            return;
        }
    }
    if (folder.isEmpty())
        return;

    // The job takes copies of everything it needs, and its own decode of the logo, so that
    // the file matches the state at the moment of the click.
    const QrStyle exportStyle = style();
    const std::optional<QString> logoPath = customLogoPath;
    ++pendingExports;
    // On the ordered lane: exports finish in the order they were started and never pick the
    // same file name at once, and one still writes its file when the screen is closed.
    JobRunner::run(
        JobPool::ordered, this,
        [folder, payload, exportStyle, logoPath] {
            const QrLogo logo = exportStyle.includeLogo ? loadQrLogo(logoPath) : QrLogo{};
            return exportQrPng(folder, payload, exportStyle, logo);
        },
        [this](const QrExportOutcome& outcome) {
            --pendingExports;
            status = outcome.status;
            refresh();
        },
        [this](const std::exception_ptr& failure) {
            --pendingExports;
            status =
                QStringLiteral("Error al exportar: ") + describeFailure(failure, qrFailureWording);
            refresh();
        });
}

void QrScreen::openOutputFolder() {
    if (!status.startsWith(qrExportedPrefix))
        return;
    const QString path = status.mid(qrExportedPrefix.size());
    try {
        Platform::fileManager().showItem(path);
    } catch (const AppError&) {
        // No message either way.
    }
}

void QrScreen::updateLogo() {
    if (!includeLogo || (logoRequested_ && requestedLogoPath_ == customLogoPath))
        return;
    logoRequested_ = true;
    requestedLogoPath_ = customLogoPath;
    const int request = ++logoRequest_;
    loadingLogo_ = true;
    logo_ = {};
    const auto loaded = [this, request](QrLogo logo) {
        if (request != logoRequest_)
            return; // another logo was chosen meanwhile
        logo_ = std::move(logo);
        loadingLogo_ = false;
        refresh();
    };
    const std::optional<QString> path = customLogoPath;
    JobRunner::run(
        JobPool::cpu, this, [path] { return loadQrLogo(path); }, loaded,
        [loaded](const std::exception_ptr&) { loaded({}); });
}

void QrScreen::rebuildFields() {
    builtType_ = qrType;
    for (QrTextField* field : fields_)
        field->deleteLater();
    fields_.clear();
    fieldValues_.clear();
    if (generateButton_)
        generateButton_->deleteLater();
    generateButton_ = nullptr;
    while (QLayoutItem* item = fieldsLayout_->takeAt(0))
        delete item;

    for (const QrFieldLayout& fieldLayout : fieldsForType(qrType)) {
        auto* field =
            new QrTextField(fieldLayout.label, fieldLayout.hint, fieldLayout.lines, fieldsContent_);
        field->setText(inputs.*fieldLayout.field);
        const QrInputField value = fieldLayout.field;
        connect(field, &QrTextField::edited, this,
                [this, value](const QString& text) { setInput(value, text); });
        fieldsLayout_->addWidget(field);
        fields_.push_back(field);
        fieldValues_.push_back(fieldLayout.field);
        if (fieldLayout.field == &QrInputs::passwordInput) {
            generateButton_ = makeOutlinedButton(QStringLiteral("Generar contraseña"),
                                                 QStringLiteral("key"), fieldsContent_);
            connect(generateButton_, &QPushButton::clicked, this, &QrScreen::generatePassword);
            auto* row = new QHBoxLayout;
            row->addWidget(generateButton_);
            row->addStretch(1);
            fieldsLayout_->addLayout(row);
        }
    }
    fieldsLayout_->addStretch(1);
}

void QrScreen::refresh() {
    if (refreshing_)
        return;
    refreshing_ = true;

    typeSelector_->setCurrentIndex(std::max(0, int(qrTypes().indexOf(qrType))));
    if (builtType_ != qrType || fields_.empty())
        rebuildFields();
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(inputs.*fieldValues_[i]);

    leftPanel_->setCurrentWidget(showSettings ? settingsPanel_ : formPanel_);
    for (QrColorChip* chip : qrChips_)
        chip->setChecked(chip->color() == qrColor);
    for (QrColorChip* chip : backgroundChips_)
        chip->setChecked(chip->color() == backgroundColor);
    customQrColorButton_->setText(QStringLiteral("Color personalizado ") + colorToHex(qrColor));
    customBackgroundButton_->setText(QStringLiteral("Fondo personalizado ") +
                                     colorToHex(backgroundColor));
    includeLogoChip_->setChecked(includeLogo);
    removeLogoButton_->setEnabled(includeLogo || customLogoPath.has_value());

    const QString payload = qrData();
    if (payload != shownPayload_ || (symbol_.isEmpty() && !payload.isEmpty())) {
        shownPayload_ = payload;
        symbol_ = encodeQrSymbol(payload);
    }
    updateLogo();
    previewStack_->setCurrentWidget(payload.isEmpty() ? static_cast<QWidget*>(previewPlaceholder_)
                                                      : static_cast<QWidget*>(preview_));
    preview_->setContent(&symbol_, style(), &logo_);

    statusLine_->setText(status);
    // The exported file's path is still read back from the status text.
    statusLine_->setOpenPath(
        status.startsWith(qrExportedPrefix) ? status.mid(qrExportedPrefix.size()) : QString());
    refreshing_ = false;
    Q_EMIT changed();
}

} // namespace zorbel
