#pragma once

#include "modules/pdf/pdf_engine.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zorbel {

class DropZone;
class ElidedLabel;
class FileListCard;
class MergeRow;
class ProgressRing;
class StatusLine;

// The screen's tools; the order is fixed (the selector and the prompts follow it).
enum class PdfToolMode { imagesToPdf, mergePdf, extractPages, splitPdf };

// The summary row of the merge list.
struct PdfMergeOverview {
    int fileCount = 0;
    qint64 totalPages = 0;
    QString totalSize;
    QString selectedName;
    QString selectedDetails;
};

// The `pdf` module: four local PDF tools (images to PDF, merge, extract pages, split) with one
// status line. The state lives in the public fields; each user action is one public operation
// and the widgets only show the state. PDF work runs on the job runner and is not owned by the
// screen: closing the screen lets it finish writing while its status is dropped.
class PdfScreen : public QWidget {
    Q_OBJECT
public:
    explicit PdfScreen(QWidget* parent = nullptr);
    ~PdfScreen() override;

    // State.
    PdfToolMode mode = PdfToolMode::imagesToPdf;
    QStringList images;
    QStringList mergeFiles;
    QHash<QString, PdfFileInfo> fileInfos;
    std::optional<int> selectedMergeIndex;
    QString selectedPdf; // empty: none
    QString pageSelection;
    QString status = QStringLiteral("Zorbel PDF listo.");
    bool busy = false; // some operation is running (several may overlap, see busyCount_)
    QString outputFolder;
    bool dragging = false;
    std::optional<int> draggedRow; // merge row whose handle is being dragged

    // User actions.
    void loadOutputFolder();
    void setStatus(const QString& text);
    void setMode(PdfToolMode value);
    void clear();
    void selectImages();
    void createPdfFromImages();
    void selectPdfs(bool multiple);
    void addPdfFiles(const QStringList& files);
    void moveMergePdf(int from, int to);
    void removeMergePdf(int index);
    void selectMergePdf(int index);
    void mergePdfs();
    void extractPages();
    void splitPdf();
    void setPageSelection(const QString& text);
    void openOutputFolder();
    void dragEntered();
    void dragExited();
    void filesDropped(const QStringList& paths);

    // Derived values.
    std::optional<QString> lastCreatedPathFromStatus() const;
    qint64 totalMergePages() const;
    qint64 totalMergeBytes() const;
    QString selectedMergePdfName() const;
    QString selectedMergePdfDetails() const;
    PdfMergeOverview mergeOverview() const;
    // The prompt of a tool, set on arrival and by clear().
    static QString prompt(PdfToolMode value);

    // Shows the state in the widgets; every operation ends with it.
    void refresh();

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

Q_SIGNALS:
    // The state has changed and the view shows it.
    void changed();

private:
    struct ToolList {
        FileListCard* card = nullptr;
        bool built = false;
        QStringList shown; // what the rows show, to rebuild only on change
    };

    QWidget* makePanel(PdfToolMode tool);
    void rebuildList(PdfToolMode tool, const QStringList& entries);
    // Runs `work` on the job runner's CPU pool; its result, or "Error: " + the failure's text
    // (describeFailure), becomes the status if the screen is still shown.
    void runTask(std::function<QString()> work);
    void beginBusy();
    void endBusy();
    // The output path for a single-file tool, with its folder created; an error status and
    // nothing when the folder cannot be made.
    std::optional<QString> prepareOutput(const QString& prefix);

    int busyCount_ = 0;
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
    QHash<QString, PdfFileInfo> shownInfos_;
    StatusLine* statusLine_ = nullptr;
};

// One row of the merge list: drag handle, name, pages and size, and "Quitar". Dragging the
// handle carries the row's position; a row takes a dropped position and asks the screen to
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
    bool isHandleDimmed() const { return dimmed_; }
    QLabel* handle() const { return handle_; }
    ElidedLabel* title() const { return title_; }
    ElidedLabel* subtitle() const { return subtitle_; }
    QWidget* removeButton() const { return remove_; }
    void setDetails(const QString& text);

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
    QLabel* handle_ = nullptr;
    ElidedLabel* title_ = nullptr;
    ElidedLabel* subtitle_ = nullptr;
    QWidget* remove_ = nullptr;
    QPoint pressAt_;
    bool pressedOnHandle_ = false;
    bool pressed_ = false;
};

} // namespace zorbel
