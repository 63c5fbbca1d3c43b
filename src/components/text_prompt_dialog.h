#pragma once

#include "platform/text_prompt.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace zorbel {

// The text prompt as a dialog: one line of text above "Cancelar" and the confirm button, drawn
// with the program's buttons (confirm filled and default, so Enter confirms).
class TextPromptDialog final : public QDialog {
    Q_OBJECT
public:
    TextPromptDialog(const QString& title, const QString& hint, const QString& confirmText,
                     QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

private:
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

// The real back-end of TextPrompt: TextPromptDialog shown modally.
class DialogTextPrompt final : public TextPrompt {
public:
    std::optional<QString> askText(const QPointer<QWidget>& parent, const QString& title,
                                   const QString& hint, const QString& confirmText) override;
};

} // namespace zorbel
