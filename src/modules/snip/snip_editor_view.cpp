#include "modules/snip/snip_editor_view.h"

#include "components/accessibility.h"
#include "components/buttons.h"
#include "components/flow_layout.h"
#include "modules/snip/snip_edit_session.h"
#include "modules/snip/snip_editor_widgets.h"
#include "theme/theme.h"

#include <QKeySequence>
#include <QPushButton>
#include <QWidget>

namespace zorbel {

SnipEditorView::SnipEditorView(SnipEditSession& edit, QObject* parent)
    : QObject(parent), edit_(edit) {
    connect(&edit_, &SnipEditSession::changed, this, &SnipEditorView::refresh);
}

SnipEditorView::~SnipEditorView() = default;

QWidget* SnipEditorView::toolBar() {
    if (toolBar_)
        return toolBar_;
    auto* bar = new QWidget;
    auto* flow = new FlowLayout(bar, theme::snipToolBarSpacing, theme::snipToolBarSpacing);
    flow->setContentsMargins(0, 0, 0, 0);
    toolButtons_.clear();
    // Each tool has its digit, in tool-bar order (1 for "Flecha"), and undo Ctrl+Z, named in
    // the tooltips; they act while the tool bar is shown in the active window.
    int digit = 1;
    for (const snipedit::AnnotationTool& tool : snipedit::annotationTools()) {
        auto* button =
            makeOutlinedButton(QString::fromUtf8(tool.label), QString::fromLatin1(tool.icon), bar);
        connect(button, &QPushButton::clicked, &edit_,
                [this, id = tool.id] { edit_.selectTool(id); });
        addButtonShortcut(button, QKeySequence(Qt::Key_0 + digit++), bar);
        flow->addWidget(button);
        toolButtons_.append(button);
    }
    undoButton_ = makeOutlinedButton(QStringLiteral("Deshacer"), QStringLiteral("undo"), bar);
    clearButton_ =
        makeOutlinedButton(QStringLiteral("Limpiar edición"), QStringLiteral("delete_sweep"), bar);
    addButtonShortcut(undoButton_, QKeySequence(Qt::CTRL | Qt::Key_Z), bar);
    connect(undoButton_, &QPushButton::clicked, &edit_, &SnipEditSession::undo);
    connect(clearButton_, &QPushButton::clicked, &edit_, &SnipEditSession::clearEdits);
    flow->addWidget(undoButton_);
    flow->addWidget(clearButton_);
    toolBar_ = bar;
    refresh();
    return bar;
}

EditorPreview* SnipEditorView::preview() {
    if (!preview_)
        preview_ = new EditorPreview(edit_);
    return preview_;
}

void SnipEditorView::refresh() {
    if (!toolBar_)
        return;
    for (const snipedit::AnnotationTool& tool : snipedit::annotationTools()) {
        setButtonFilled(toolButtons_[int(tool.id)], edit_.tool == tool.id);
        setAccessibleChoice(toolButtons_[int(tool.id)], edit_.tool == tool.id);
    }
    undoButton_->setEnabled(!edit_.undoStack.isEmpty());
    clearButton_->setEnabled(!edit_.undoStack.isEmpty());
}

} // namespace zorbel
