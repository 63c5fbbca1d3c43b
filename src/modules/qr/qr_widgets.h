#pragma once

#include "components/hover_button.h"
#include "modules/qr/qr_render.h"

#include <QComboBox>
#include <QDialog>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zorbel {

// An input with an outlined border and its label floating on the top border. One line is a
// QLineEdit; more lines are a QPlainTextEdit exactly that many lines tall, where Enter inserts
// a line feed and long lines wrap. `edited` reports each change the user makes.
class QrTextField final : public QWidget {
    Q_OBJECT
public:
    QrTextField(const QString& label, const QString& hint, int lines, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text only when it differs, so the cursor stays put while the user types.
    void setText(const QString& text);
    QString label() const;
    QString hint() const;
    int lines() const { return lines_; }
    // The QLineEdit or QPlainTextEdit that takes the typing.
    QWidget* editor() const;

Q_SIGNALS:
    void edited(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int lines_;
    QLabel* label_ = nullptr;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* block_ = nullptr;
    bool setting_ = false;
};

// The drop-down of the QR types in the theme's input look, with an arrow drawn from the icon
// font (a style sheet that rounds the box drops the style's own arrow).
class QrTypeSelector final : public QComboBox {
    Q_OBJECT
public:
    explicit QrTypeSelector(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A choice chip of a colour preset: a dot of the colour and its label, drawn as a pill that is
// tinted with a bright border while selected.
class QrColorChip final : public HoverButton {
    Q_OBJECT
public:
    QrColorChip(const QString& label, QrArgb color, QWidget* parent = nullptr);

    QrArgb color() const { return color_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QrArgb color_;
};

// The export area on screen: the same painting routine as the export, at full size when there
// is room and scaled down evenly when there is not, centred in the widget.
class QrPreview final : public QWidget {
    Q_OBJECT
public:
    explicit QrPreview(QWidget* parent = nullptr);

    void setContent(const QrSymbol* symbol, const QrStyle& style, const QrLogo* logo);
    // The square the export area takes in the widget.
    QRectF areaRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QrSymbol* symbol_ = nullptr;
    const QrLogo* logo_ = nullptr;
    QrStyle style_;
};

// The custom-colour dialog: one focused field "Color hexadecimal" pre-filled with the current
// colour, "Cancelar" and "Aplicar". Enter in the field applies as "Aplicar" does; a text that is
// no colour keeps the dialog open and says why under the field.
class QrColorDialog final : public QDialog {
    Q_OBJECT
public:
    QrColorDialog(const QString& title, const QString& current, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }
    // The field's text trimmed after "Aplicar"; none after "Cancelar" or Escape.
    std::optional<QString> answer() const { return answer_; }
    // Why the last text applied was refused (hidden until then).
    QLabel* problemLabel() const { return problem_; }

    // Runs the dialog modally and returns its answer.
    static std::optional<QString> ask(QWidget* parent, const QString& title,
                                      const QString& current);

private:
    void tryApply();

    QLineEdit* field_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
    std::optional<QString> answer_;
};

} // namespace zorbel
