#pragma once

#include "modules/pdf/pdf_session.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;

namespace zorbel {

class DropZone;
class ElidedLabel;
class FileListCard;
class FileRow;
class MergeRow;
class ProgressRing;
class StatusLine;

// The `pdf` module's view of a PdfSession, which it owns: it builds the widgets, shows the
// session's state on every `changed()` and forwards clicks, typed text and drops to it. Closing
// the screen drops the session; work it started still finishes (see PdfSession).
class PdfScreen : public QWidget {
    Q_OBJECT
public:
    explicit PdfScreen(QWidget* parent = nullptr);
    ~PdfScreen() override;

    PdfSession& session() const { return *session_; }
    // The merge row whose handle is being dragged: its widget stays until the drag is over.
    std::optional<int> draggedRow;

    // Shows the session's state in the widgets.
    void refresh();

    // The merge row `from` is dragged over the list, the pointer at `globalPos`: the row under
    // it shows where the entry would land, and while the pointer stays near the list's top or
    // bottom edge the list scrolls. mergeDragEnded() stops both.
    void mergeDragMoved(int from, const QPoint& globalPos);
    void mergeDragEnded();
    QScrollArea* mergeScrollArea() const;

    // Widgets, for tests.
    QPushButton* modeButton(PdfToolMode value) const { return modeButtons_[int(value)]; }
    // Action button `index` (0..2) of a tool's panel.
    QPushButton* actionButton(PdfToolMode tool, int index) const {
        return actions_[int(tool)][index];
    }
    QStackedWidget* panels() const { return panels_; }
    DropZone* dropZone() const { return dropZone_; }
    QLineEdit* pagesInput() const { return pagesInput_; }
    QWidget* overviewRow() const { return overview_; }
    ElidedLabel* overviewSelection() const { return overviewSelection_; }
    QLabel* overviewCounts() const { return overviewCounts_; }
    ProgressRing* progressRing() const;
    ElidedLabel* statusLabel() const;
    QPushButton* openLocationButton() const;
    // Rows shown in a tool's list (0 while its empty-list text shows), and that text.
    int listRowCount(PdfToolMode tool) const;
    QLabel* emptyListLabel(PdfToolMode tool) const;
    MergeRow* mergeRow(int index) const;

private:
    struct ToolList {
        FileListCard* card = nullptr;
        bool built = false;
        QStringList shown; // what the rows show, to rebuild only on change
    };

    QWidget* makePanel(PdfToolMode tool);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showDropMarker();
    void autoScrollStep();
    void rebuildList(PdfToolMode tool, const QStringList& entries);

    PdfSession* session_ = nullptr;
    QPushButton* modeButtons_[4] = {};
    QPushButton* actions_[4][3] = {};
    QStackedWidget* panels_ = nullptr;
    DropZone* dropZone_ = nullptr;
    QLineEdit* pagesInput_ = nullptr;
    QWidget* overview_ = nullptr;
    QLabel* overviewCounts_ = nullptr;
    QLabel* overviewPages_ = nullptr;
    QLabel* overviewSize_ = nullptr;
    ElidedLabel* overviewSelection_ = nullptr;
    ToolList lists_[4];
    std::vector<MergeRow*> mergeRows_;
    StatusLine* statusLine_ = nullptr;
    bool shownBusy_ = false;
    QTimer* autoScroll_ = nullptr;
    int autoScrollDirection_ = 0; // -1 up, 1 down
    int dragFrom_ = -1;
    QPoint dragAt_;                   // global
    QPointer<FileRow> pickedRows_[4]; // the last row of each tool's list
};

// One row of the merge list: drag handle, name, pages and size, and "Quitar". Dragging the
// handle carries the row's position; a row takes a dropped position and asks the session to
// move that entry onto it. A click selects the row.
class MergeRow : public QWidget {
    Q_OBJECT
public:
    MergeRow(PdfScreen* screen, int index, QWidget* parent);

    int index() const { return index_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The handle drawn dimmed while its row is being dragged.
    void setHandleDimmed(bool dimmed);
    // Where a dragged entry would land: -1 above this row, 1 below it, 0 not here.
    void setDropMarker(int edge);
    int dropMarker() const { return dropMarker_; }
    bool isHandleDimmed() const { return dimmed_; }
    QLabel* handle() const { return handle_; }
    ElidedLabel* title() const { return title_; }
    ElidedLabel* subtitle() const { return subtitle_; }
    QWidget* removeButton() const { return remove_; }
    // The pages and size, or (`problem`) why the file cannot be used, in the error colour.
    void setDetails(const QString& text, bool problem = false);

    // The drag's payload type and the floating label shown under the pointer.
    static const QString mimeType;
    static QPixmap floatingLabel(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void startDrag();

    QPointer<PdfScreen> screen_;
    int index_;
    bool selected_ = false;
    bool dimmed_ = false;
    int dropMarker_ = 0;
    QLabel* handle_ = nullptr;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    QWidget* remove_ = nullptr;
    QPoint pressAt_;
    bool pressedOnHandle_ = false;
    bool pressed_ = false;
};

} // namespace zorbel
