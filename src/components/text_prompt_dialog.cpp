/*
 * Builds a modal prompt with one text field and cancel and confirm buttons.
 * DialogTextPrompt::askText runs it and returns the typed text on accept, or nothing on cancel or
 * close.
 */
#include "components/text_prompt_dialog.h"

#include "components/buttons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorbel {

TextPromptDialog::TextPromptDialog(const QString& title, const QString& hint,
                                   const QString& confirmText, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(hint);
    field_->setAccessibleName(title); // the dialog has no label: its title says what to type
    field_->setAccessibleDescription(hint);
    field_->setMinimumWidth(320);
    layout->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = makeOutlinedButton(QStringLiteral("Cancelar"), {}, this);
    confirm_ = makeFilledButton(confirmText, {}, this);
    // A focused auto-default button would become the Enter target. Turning this off keeps Enter on
    // confirm even while cancel has the focus.
    cancel_->setAutoDefault(false);
    confirm_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(confirm_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
    field_->setFocus();
}

std::optional<QString> DialogTextPrompt::askText(const QPointer<QWidget>& parent,
                                                 const QString& title, const QString& hint,
                                                 const QString& confirmText) {
    // The dialog lives on the stack, and exec blocks in a local event loop; with a null parent it
    // becomes a top-level window.
    TextPromptDialog dialog(title, hint, confirmText, parent.data());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepting an empty field returns an empty string, not nothing.
    return dialog.field()->text();
}

} // namespace zorbel
