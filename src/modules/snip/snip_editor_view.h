#pragma once

#include "modules/snip/annotation_tools.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QPushButton;
class QWidget;

namespace zorbel {

class EditorPreview;
class SnipEditSession;

// The annotation side of the Snip screen as widgets: the tool bar and the preview panel over
// the edit session, which holds the image and makes every edit. The buttons call the session's
// operations, the preview forwards the pointer to it in image pixels, and both follow its
// changed(). The screen places the two widgets in its layout.
class SnipEditorView : public QObject {
    Q_OBJECT
public:
    // `edit` must outlive the view.
    explicit SnipEditorView(SnipEditSession& edit, QObject* parent = nullptr);
    ~SnipEditorView() override;

    // Created on first use; the caller's layout takes ownership.
    QWidget* toolBar();
    EditorPreview* preview();

    QPushButton* toolButton(EditTool tool) const {
        return toolBar_ ? toolButtons_[int(tool)] : nullptr;
    }
    QPushButton* undoButton() const { return toolBar_ ? undoButton_ : nullptr; }
    QPushButton* clearButton() const { return toolBar_ ? clearButton_ : nullptr; }

private:
    // Shows the session's tool and undo stack in the tool bar.
    void refresh();

    SnipEditSession& edit_;
    QPointer<QWidget> toolBar_;
    QPointer<EditorPreview> preview_;
    QList<QPushButton*> toolButtons_; // in EditTool order
    QPushButton* undoButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
};

} // namespace zorbel
