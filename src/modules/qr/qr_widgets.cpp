#include "modules/qr/qr_widgets.h"

#include "components/buttons.h"
#include "components/card.h"
#include "components/labels.h"
#include "modules/qr/qr_colors.h"
#include "platform/icons.h"
#include "theme/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace zorbel {

namespace {
constexpr int labelLift = 9;      // room above the border for the upper half of the label
constexpr int editorPadding = 12; // the theme's vertical padding of inputs
constexpr int chipPadding = 14;
constexpr int chipGap = 8;
} // namespace

QrTextField::QrTextField(const QString& label, const QString& hint, int lines, QWidget* parent)
    : QWidget(parent), lines_(std::max(1, lines)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, labelLift, 0, 0);
    layout->setSpacing(0);
    if (lines_ == 1) {
        line_ = new QLineEdit(this);
        line_->setPlaceholderText(hint);
        connect(line_, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!setting_)
                Q_EMIT edited(text);
        });
        layout->addWidget(line_);
    } else {
        block_ = new QPlainTextEdit(this);
        block_->setPlaceholderText(hint);
        block_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        block_->setTabChangesFocus(true);
        const int lineHeight = QFontMetrics(block_->font()).lineSpacing();
        const int frame = 2 * editorPadding + 2 * block_->frameWidth() +
                          2 * int(block_->document()->documentMargin());
        block_->setFixedHeight(lineHeight * lines_ + frame);
        connect(block_, &QPlainTextEdit::textChanged, this, [this] {
            if (!setting_)
                Q_EMIT edited(block_->toPlainText());
        });
        layout->addWidget(block_);
    }

    label_ = makeLabel(label, theme::mutedText, theme::qrFieldLabelSize, QFont::Medium, this);
    label_->setAutoFillBackground(true);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::Window, theme::color(theme::cardSurface));
    label_->setPalette(palette);
    label_->setContentsMargins(4, 0, 4, 0);
    label_->adjustSize();
    label_->raise();
    // The floating label is drawn over the border, not beside the input: name the input by it.
    editor()->setAccessibleName(label);
    editor()->setAccessibleDescription(hint);
}

QString QrTextField::text() const {
    return line_ ? line_->text() : block_->toPlainText();
}

void QrTextField::setText(const QString& text) {
    if (text == this->text())
        return;
    setting_ = true;
    if (line_)
        line_->setText(text);
    else
        block_->setPlainText(text);
    setting_ = false;
}

QString QrTextField::label() const {
    return label_->text();
}

QString QrTextField::hint() const {
    return line_ ? line_->placeholderText() : block_->placeholderText();
}

QWidget* QrTextField::editor() const {
    return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(block_);
}

void QrTextField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    label_->adjustSize();
    label_->move(12, labelLift - label_->height() / 2);
    label_->raise();
}

QrTypeSelector::QrTypeSelector(QWidget* parent) : QComboBox(parent) {
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QComboBox { background: %1; color: white; border: 1px solid %2; "
                                 "border-radius: 12px; padding: 8px 14px; }"
                                 "QComboBox:focus { border: 1px solid %3; }"
                                 "QComboBox::drop-down { border: none; width: 34px; }"
                                 "QComboBox::down-arrow { image: none; }"
                                 "QComboBox QAbstractItemView { background: %4; color: white; "
                                 "selection-background-color: %5; border: 1px solid %2; }")
                      .arg(theme::css(theme::inputFill), theme::css(theme::hairline),
                           theme::css(theme::lightBlueAccent), theme::css(theme::cardSurface),
                           theme::css(theme::primaryBlue)));
}

void QrTypeSelector::paintEvent(QPaintEvent* event) {
    QComboBox::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF arrow(width() - 34, 0, 24, height());
    Icons::paint(painter, arrow, QStringLiteral("expand_more"), theme::color(theme::mutedText), 22);
}

QrColorChip::QrColorChip(const QString& label, QrArgb color, QWidget* parent)
    : HoverButton(parent), color_(color) {
    setText(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize QrColorChip::sizeHint() const {
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    return {chipPadding + theme::qrColorDotSize + chipGap + textWidth + chipPadding,
            theme::qrChipHeight};
}

void QrColorChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isChecked();
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = area.height() / 2;
    QColor fill = theme::color(on ? theme::glowInner : theme::inputFill);
    if (hovered() && isEnabled())
        fill = fill.lighter(130);
    painter.setPen(QPen(theme::color(on ? theme::secondaryBlue : theme::outlinedButtonBorder), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(area, radius, radius);

    const QRectF dot(area.left() + chipPadding, area.center().y() - theme::qrColorDotSize / 2.0,
                     theme::qrColorDotSize, theme::qrColorDotSize);
    painter.setPen(QPen(theme::color(theme::hairline), 1));
    painter.setBrush(QColor::fromRgba(color_));
    painter.drawEllipse(dot);

    painter.setPen(theme::color(on ? theme::white : theme::mutedText));
    painter.drawText(QRectF(dot.right() + chipGap, area.top(),
                            area.right() - chipPadding - dot.right() - chipGap, area.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

QrPreview::QrPreview(QWidget* parent) : QWidget(parent) {
    setMinimumSize(theme::qrPreviewMinimum, theme::qrPreviewMinimum);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Vista previa del QR"));
}

void QrPreview::setContent(const QrSymbol* symbol, const QrStyle& style, const QrLogo* logo) {
    symbol_ = symbol;
    style_ = style;
    logo_ = logo;
    update();
}

QRectF QrPreview::areaRect() const {
    const double side = std::min({qrArea::size, double(width()), double(height())});
    return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

QSize QrPreview::sizeHint() const {
    return {int(qrArea::size), int(qrArea::size)};
}

void QrPreview::paintEvent(QPaintEvent*) {
    if (!symbol_)
        return;
    QPainter painter(this);
    const QRectF area = areaRect();
    painter.translate(area.topLeft());
    painter.scale(area.width() / qrArea::size, area.height() / qrArea::size);
    static const QrLogo noLogo;
    paintQrExportArea(painter, *symbol_, style_, logo_ ? *logo_ : noLogo);
}

QrColorDialog::QrColorDialog(const QString& title, const QString& current, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(theme::qrColorDialogWidth);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme::color(theme::cardSurface));
    setPalette(palette);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 18);
    layout->setSpacing(14);
    layout->addWidget(makeLabel(title, theme::white, 18, QFont::Bold, this));
    auto* caption =
        makeLabel(QStringLiteral("Color hexadecimal"), theme::mutedText, 12, QFont::Medium, this);
    layout->addWidget(caption);
    field_ = new QLineEdit(current, this);
    field_->setPlaceholderText(QStringLiteral("#0B4EA2"));
    field_->setAccessibleName(QStringLiteral("Color hexadecimal"));
    layout->addWidget(field_);
    // Why the typed colour is refused, in the error colour, until it reads.
    problem_ = makeLabel({}, theme::errorRed, 12, QFont::Normal, this);
    problem_->setWordWrap(true);
    problem_->hide();
    layout->addWidget(problem_);
    connect(field_, &QLineEdit::textEdited, problem_, &QLabel::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = makeOutlinedButton(QStringLiteral("Cancelar"), {}, this);
    apply_ = makeFilledButton(QStringLiteral("Aplicar"), {}, this);
    // No default button: Enter in the field applies through tryApply(), which checks first.
    for (QPushButton* button : {cancel_, apply_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &QrColorDialog::tryApply);
    connect(field_, &QLineEdit::returnPressed, this, &QrColorDialog::tryApply);
    field_->setFocus();
}

void QrColorDialog::tryApply() {
    const QString text = field_->text().trimmed();
    const QString problem = colorHexProblem(text);
    if (!problem.isEmpty()) {
        problem_->setText(problem);
        problem_->show();
        field_->setFocus(Qt::OtherFocusReason);
        return;
    }
    answer_ = text;
    accept();
}

std::optional<QString> QrColorDialog::ask(QWidget* parent, const QString& title,
                                          const QString& current) {
    QrColorDialog dialog(title, current, parent);
    dialog.exec();
    return dialog.answer();
}

} // namespace zorbel
