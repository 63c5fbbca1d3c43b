#pragma once

#include "modules/compress/compare_dialog.h"
#include "modules/compress/compress_engine.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace zorbel {

class CompressSession;
class DropZone;
class ElidedLabel;
class FileListCard;
class ProgressRing;
class StatusLine;
class ToggleChip;

// The `compress` module's view: builds the widgets, shows its CompressSession on every
// `changed()` and forwards clicks and drops to it. The compare dialog is the screen's own. Closing
// the screen ends the session; a running batch still finishes writing its files.
class CompressScreen : public QWidget {
    Q_OBJECT
public:
    // Over `session`, which outlives the screen (the shell keeps one for the whole run).
    explicit CompressScreen(CompressSession& session, QWidget* parent = nullptr);
    // Over a session of its own.
    explicit CompressScreen(QWidget* parent = nullptr);
    ~CompressScreen() override;

    CompressSession* session() const { return session_; }

    // Opens the comparison of row `index`; nothing unless that row has a written output.
    void showCompareDialog(int index);
    // Shows the session in the widgets.
    void refresh();

    // Widgets, for tests.
    DropZone* dropZone() const { return dropZone_; }
    QPushButton* modeButton(CompressMode value) const { return modeButtons_[int(value)]; }
    ToggleChip* smartChip() const { return smartChip_; }
    ToggleChip* keepOriginalChip() const { return keepOriginalChip_; }
    QPushButton* addImagesButton() const { return addImagesButton_; }
    QPushButton* addFolderButton() const { return addFolderButton_; }
    QPushButton* outputFolderButton() const { return outputFolderButton_; }
    QPushButton* compressButton() const { return compressButton_; }
    QPushButton* clearButton() const { return clearButton_; }
    QPushButton* openOutputButton() const;
    ProgressRing* progressRing() const;
    ElidedLabel* statusLabel() const;
    ElidedLabel* outputLine() const { return outputLine_; }
    ElidedLabel* totalsLine() const { return totalsLine_; }
    CompareDialog* compareDialog() const { return compareDialog_; }
    int rowCount() const { return int(rows_.size()); }
    // Parts of row i; the buttons and icon are null where the row has none.
    ElidedLabel* rowSubtitle(int row) const { return rows_[size_t(row)].subtitle; }
    QToolButton* rowRemoveButton(int row) const { return rows_[size_t(row)].remove; }
    QToolButton* rowCompareButton(int row) const { return rows_[size_t(row)].compare; }
    QLabel* rowStatusIcon(int row) const { return rows_[size_t(row)].statusIcon; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QBoxLayout* headingRow_ = nullptr;
    struct Row {
        QWidget* widget = nullptr;
        ElidedLabel* subtitle = nullptr;
        QToolButton* remove = nullptr;
        QToolButton* compare = nullptr;
        QLabel* statusIcon = nullptr;
    };

    void rebuildList();
    QWidget* makeRow(int index, QWidget* parent);

    DropZone* dropZone_ = nullptr;
    QPushButton* modeButtons_[3] = {};
    ToggleChip* smartChip_ = nullptr;
    ToggleChip* keepOriginalChip_ = nullptr;
    QPushButton* addImagesButton_ = nullptr;
    QPushButton* addFolderButton_ = nullptr;
    QPushButton* outputFolderButton_ = nullptr;
    QPushButton* compressButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    ElidedLabel* outputLine_ = nullptr;
    FileListCard* list_ = nullptr;
    ElidedLabel* totalsLine_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    CompressSession* session_ = nullptr;
    std::vector<Row> rows_;
    QStringList shownFiles_;
    QList<CompressResult> shownResults_;
    bool listBuilt_ = false;
    QPointer<CompareDialog> compareDialog_;
};

} // namespace zorbel
