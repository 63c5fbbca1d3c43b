#include "screens/settings_views.h"

#include "components/accessibility.h"
#include "components/buttons.h"
#include "components/card.h"
#include "components/elided_label.h"
#include "components/flow_layout.h"
#include "components/icon_card.h"
#include "components/labels.h"
#include "components/painting.h"
#include "platform/fonts.h"
#include "platform/icons.h"
#include "services/zorbel_api_service.h"
#include "theme/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace zorbel {

namespace {

constexpr int chipPadding = 12;

QFont chipFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

// One frame of the small progress ring shown in the check button.
QIcon spinnerFrame(double turn) {
    const int side = theme::spinnerSize;
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintRingArc(painter, QRectF(2, 2, side - 4, side - 4), 2.2, QColor(255, 255, 255, 40),
                 theme::color(theme::white), int(-turn * 360.0 * 16), 100 * 16);
    painter.end();
    return QIcon(pixmap);
}

} // namespace

MiniStatus::MiniStatus(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent), label_(label), value_(value) {
    setFont(chipFont(font()));
    setToolTip(value);
    setAccessibleName(label + QStringLiteral(": ") + value);
    setFixedHeight(32);
}

void MiniStatus::setValue(const QString& value) {
    if (value == value_)
        return;
    value_ = value;
    setToolTip(value); // the whole value, for when the chip has to cut it
    setAccessibleName(label_ + QStringLiteral(": ") + value);
    updateGeometry();
    update();
}

QSize MiniStatus::sizeHint() const {
    const QFontMetrics metrics(font());
    return {chipPadding * 2 + metrics.horizontalAdvance(label_ + QStringLiteral(": ") + value_) + 2,
            32};
}

QSize MiniStatus::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {chipPadding * 2 + metrics.horizontalAdvance(label_ + QStringLiteral(": …")), 32};
}

void MiniStatus::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme::color(theme::cardBorder), 1));
    painter.setBrush(theme::color(theme::statusChipFill));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const QFontMetrics metrics(font());
    const QString prefix = label_ + QStringLiteral(": ");
    const int prefixWidth = metrics.horizontalAdvance(prefix);
    const QRect text = rect().adjusted(chipPadding, 0, -chipPadding, 0);
    painter.setFont(font());
    painter.setPen(theme::color(theme::chipLabelText));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, prefix);
    painter.setPen(theme::color(theme::white));
    const int room = std::max(0, text.width() - prefixWidth);
    painter.drawText(text.adjusted(prefixWidth, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(value_, Qt::ElideRight, room));
}

FolderSettingCard::FolderSettingCard(const QString& icon, const QString& title,
                                     const QString& description, const QString& folder,
                                     std::function<void()> onChange, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("folderCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(this);
    outer->addWidget(card);
    const auto [row, column] = layOutIconCard(card, icon, 6);
    column->addWidget(makeLabel(title, theme::white, 17, QFont::Bold, card));
    auto* about = makeLabel(description, theme::mutedText, 14, QFont::Normal, card);
    about->setWordWrap(true);
    column->addWidget(about);
    folderLine_ = new ElidedLabel(QString(), 1, theme::outlinedButtonText, 13, QFont::Medium, card);
    folderLine_->setObjectName(QStringLiteral("folderLine"));
    folderLine_->setFont(literalFont(folderLine_->font()));
    folderLine_->setMinimumWidth(80);
    column->addWidget(folderLine_);

    changeButton_ =
        makeFilledButton(QStringLiteral("Cambiar"), QStringLiteral("folder_open_rounded"), card);
    connect(changeButton_, &QPushButton::clicked, this, [onChange] {
        if (onChange)
            onChange();
    });
    changeButton_->setAccessibleDescription(title); // four "Cambiar": say which folder
    row->addWidget(changeButton_, 0, Qt::AlignVCenter);
    setFolder(folder);
}

void FolderSettingCard::setFolder(const QString& folder) {
    folderLine_->setText(folder.isEmpty() ? QStringLiteral("Cargando...") : folder);
    folderLine_->setToolTip(folder);
}

QString FolderSettingCard::folderText() const {
    return folderLine_->text();
}

UpdatesSettingCard::UpdatesSettingCard(const QString& installedVersion,
                                       std::function<void()> onCheck,
                                       std::function<void()> onDownload, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("updatesCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(this);
    outer->addWidget(card);
    const auto [row, column] = layOutIconCard(card, QStringLiteral("system_update_alt_rounded"), 8);
    column->addWidget(
        makeLabel(QStringLiteral("Actualizaciones"), theme::white, 17, QFont::Bold, card));
    description_ = makeLabel(QStringLiteral("Consulta ") + ZorbelApiService::hostDisplayName() +
                                 QStringLiteral(" para verificar si existe una versión nueva."),
                             theme::mutedText, 14, QFont::Normal, card);
    description_->setWordWrap(true);
    column->addWidget(description_);

    auto* chipArea = new QWidget(card);
    auto* chips = new FlowLayout(chipArea, 8, 8);
    installed_ = new MiniStatus(QStringLiteral("Instalada"), installedVersion, chipArea);
    server_ = new MiniStatus(QStringLiteral("Servidor"), QString(), chipArea);
    status_ = new MiniStatus(QStringLiteral("Estado"), QString(), chipArea);
    markStatus(status_); // the check's outcome, an error included
    for (MiniStatus* chip : {installed_, server_, status_})
        chips->addWidget(chip);
    column->addSpacing(2);
    column->addWidget(chipArea);

    downloadButton_ = makeFilledButton(QStringLiteral("Descargar actualización"),
                                       QStringLiteral("download_rounded"), card);
    connect(downloadButton_, &QPushButton::clicked, this, [onDownload] {
        if (onDownload)
            onDownload();
    });
    column->addSpacing(4);
    column->addWidget(downloadButton_, 0, Qt::AlignLeft);

    checkButton_ =
        makeFilledButton(QStringLiteral("Buscar"), QStringLiteral("refresh_rounded"), card);
    checkButton_->setIconSize(QSize(theme::spinnerSize, theme::spinnerSize));
    connect(checkButton_, &QPushButton::clicked, this, [onCheck] {
        if (onCheck)
            onCheck();
    });
    row->addWidget(checkButton_, 0, Qt::AlignVCenter);

    spinner_.setDuration(theme::spinnerTurnMs);
    spinner_.setStartValue(0.0);
    spinner_.setEndValue(1.0);
    spinner_.setLoopCount(-1);
    connect(&spinner_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { checkButton_->setIcon(spinnerFrame(v.toDouble())); });
}

void UpdatesSettingCard::setState(const QString& serverText, const QString& statusText,
                                  bool checking, bool offerDownload) {
    server_->setValue(serverText);
    status_->setValue(statusText);
    downloadButton_->setVisible(offerDownload);

    if (checking == isSpinning())
        return;
    checkButton_->setEnabled(!checking);
    if (checking) {
        checkButton_->setText(QStringLiteral("Buscando..."));
        checkButton_->setIcon(spinnerFrame(0.0));
        spinner_.start();
    } else {
        spinner_.stop();
        checkButton_->setText(QStringLiteral("Buscar"));
        checkButton_->setIcon(Icons::icon(QStringLiteral("refresh_rounded"),
                                          theme::color(theme::white), theme::spinnerSize));
    }
}

QString UpdatesSettingCard::description() const {
    return description_->text();
}

HotkeySettingCard::HotkeySettingCard(std::function<void(const QKeyCombination&)> onChange,
                                     std::function<void()> onReset, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("hotkeyCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(this);
    outer->addWidget(card);
    const auto [row, column] = layOutIconCard(card, QStringLiteral("keyboard"), 6);
    column->addWidget(
        makeLabel(QStringLiteral("Tecla de captura"), theme::white, 17, QFont::Bold, card));
    auto* about = makeLabel(QStringLiteral("Inicia «Nueva captura» desde cualquier programa, "
                                           "también con Zorbel Tools minimizado. Pulsa aquí la "
                                           "combinación nueva, con Ctrl, Alt o Meta."),
                            theme::mutedText, 14, QFont::Normal, card);
    about->setWordWrap(true);
    column->addWidget(about);
    editor_ = new QKeySequenceEdit(card);
    editor_->setObjectName(QStringLiteral("hotkeyEditor"));
    editor_->setMaximumWidth(260);
    editor_->setAccessibleName(QStringLiteral("Tecla de captura"));
    column->addWidget(editor_, 0, Qt::AlignLeft); // aligned: its width does not cap the column
    status_ = makeLabel(QString(), theme::outlinedButtonText, 13, QFont::Medium, card);
    status_->setObjectName(QStringLiteral("hotkeyStatus"));
    markStatus(status_); // says whether the key was taken
    status_->setWordWrap(true);
    column->addWidget(status_);

    resetButton_ =
        makeOutlinedButton(QStringLiteral("Restablecer"), QStringLiteral("restore_rounded"), card);
    resetButton_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(resetButton_, &QPushButton::clicked, this, [onReset] {
        if (onReset)
            onReset();
    });
    row->addWidget(resetButton_, 0, Qt::AlignVCenter);
    row_ = row;
    column_ = column;

    // Each combination typed is handled at once, instead of the recorder's own multi-key
    // recording (which waits a second for more keys); see eventFilter.
    onChange_ = std::move(onChange);
    editor_->installEventFilter(this);
    if (auto* line = editor_->findChild<QLineEdit*>()) {
        line->installEventFilter(this);
        line->setAccessibleName(editor_->accessibleName());
        // The recorder rewrites its text in the toolkit's translated form when it loses the
        // focus ("Control+Mayúsculas+X"): the row keeps one wording, that of its messages.
        connect(line, &QLineEdit::textChanged, this, [this, line](const QString& text) {
            if (text != shown_) {
                const QSignalBlocker quiet(line);
                line->setText(shown_);
                line->setCursorPosition(0);
            }
        });
    }
}

// "Restablecer" beside the texts while they keep a readable width, under them otherwise,
// so that the card never needs more than the page's width.
void HotkeySettingCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QMargins margins = row_->contentsMargins();
    const int iconWidth = row_->itemAt(0)->sizeHint().width();
    constexpr int readableTextWidth = 280; // the description wraps into too many lines below it
    const int textWidth = std::max(editor_->minimumWidth(), readableTextWidth);
    const bool beside = width() >= margins.left() + iconWidth + row_->spacing() + textWidth +
                                       row_->spacing() + resetButton_->sizeHint().width() +
                                       margins.right();
    const bool isBeside = row_->indexOf(resetButton_) >= 0;
    if (beside == isBeside)
        return;
    if (beside) {
        column_->removeWidget(resetButton_);
        row_->addWidget(resetButton_, 0, Qt::AlignVCenter);
    } else {
        row_->removeWidget(resetButton_);
        column_->addWidget(resetButton_, 0, Qt::AlignLeft);
    }
}

bool HotkeySettingCard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* press = static_cast<const QKeyEvent*>(event);
    const int key = press->key();
    const Qt::KeyboardModifiers modifiers = press->modifiers();
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_unknown:
        return true; // a combination is complete with its key
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab alone moves on, so the row does not trap the keyboard.
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            QWidget* next = key == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier)
                                ? editor_->nextInFocusChain()
                                : editor_->previousInFocusChain();
            if (next)
                next->setFocus(Qt::TabFocusReason);
            return true;
        }
        break;
    default:
        break;
    }
    const QKeyCombination typed(modifiers, Qt::Key(key == Qt::Key_Backtab ? Qt::Key_Tab : key));
    // From the event loop: the screen puts the effective combination back into the recorder,
    // which must not happen inside its own key handling.
    QTimer::singleShot(0, this, [this, typed] {
        if (onChange_)
            onChange_(typed);
    });
    return true;
}

void HotkeySettingCard::setState(const QString& shown, const QString& statusText, bool enabled) {
    const QKeySequence sequence = QKeySequence::fromString(shown, QKeySequence::PortableText);
    if (editor_->keySequence() != sequence)
        editor_->setKeySequence(sequence);
    // The recorder writes combinations in the toolkit's translated form ("Control+Mayúsculas+X");
    // the row shows the form of its messages and of the store ("Ctrl+Shift+X"), whole.
    shown_ = shown;
    if (auto* line = editor_->findChild<QLineEdit*>()) {
        line->setText(shown);
        line->setCursorPosition(0);
        constexpr int frameAndPadding = 40;
        editor_->setMinimumWidth(
            std::min(editor_->maximumWidth(),
                     line->fontMetrics().horizontalAdvance(shown) + frameAndPadding));
    }
    editor_->setEnabled(enabled);
    resetButton_->setEnabled(enabled);
    status_->setText(statusText);
    editor_->setAccessibleDescription(statusText);
    if (auto* line = editor_->findChild<QLineEdit*>())
        line->setAccessibleDescription(statusText);
}

QString HotkeySettingCard::statusText() const {
    return status_->text();
}

} // namespace zorbel
