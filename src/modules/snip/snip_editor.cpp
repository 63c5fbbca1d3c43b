#include "modules/snip/snip_editor.h"

namespace zorbel {

SnipEditor::SnipEditor(SnipScreenState& state, QObject* parent) : QObject(parent), state_(state) {}

QWidget* SnipEditor::toolBar() {
    if (!toolBar_)
        toolBar_ = new QWidget;
    return toolBar_;
}

QWidget* SnipEditor::preview() {
    if (!preview_)
        preview_ = new QWidget;
    return preview_;
}

void SnipEditor::captureReplaced() {
    Q_EMIT stateChanged();
}

void SnipEditor::saveEditedImage() {}

void SnipEditor::copyImageAgain() {}

} // namespace zorbel
