#pragma once

#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

namespace zorbel {

// A small modal dialog that asks for one line of text: a title, an empty field with a hint that
// has the keyboard focus, "Cancelar" and a confirm button. Cancelling, or closing the dialog in
// any other way, gives nothing, never an error. The parent is held weakly, as the file dialogs'
// is: a parent that is gone gives a top-level dialog. The real back-end is in
// components/text_prompt_dialog.h (it is drawn with the program's own buttons).
class TextPrompt {
public:
    virtual ~TextPrompt() = default;
    // The field's text exactly as typed after the confirm button; nothing otherwise.
    virtual std::optional<QString> askText(const QPointer<QWidget>& parent, const QString& title,
                                           const QString& hint, const QString& confirmText) = 0;
};

} // namespace zorbel
