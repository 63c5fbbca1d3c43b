#pragma once

#include "modules/compress/compare_dialog.h"
#include "modules/compress/compress_engine.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

namespace zorbel {

class DropZone;
class ElidedLabel;
class FileListCard;
class ProgressRing;
class StatusLine;
class ToggleChip;

// The `compress` module: gathers images (dialog, folder, drops), picks the mode and the
// "Inteligente" switch, runs a compression batch and lists each file with its result.
// The state lives in the public fields; each user action is one public operation, and the
// widgets only show the state. A batch is not owned by the screen: closing the screen lets it
// finish writing its files while its progress and results are dropped.
class CompressScreen : public QWidget {
    Q_OBJECT
public:
    explicit CompressScreen(QWidget* parent = nullptr);
    ~CompressScreen() override;

    // State.
    QStringList files;
    QList<CompressResult> results; // entry i belongs to files entry i
    CompressMode mode = CompressMode::balanced;
    bool smart = true;
    QString outputFolder; // empty: none yet
    bool busy = false;
    int processed = 0;
    int total = 0;
    QString status = QStringLiteral("Selecciona imágenes para comprimir.");
    bool dragging = false;

    // User actions.
    void loadOutputFolder();
    void selectImages();
    void addImageFiles(const QStringList& paths);
    void selectFolderImages();
    void removeImage(int index);
    void clear();
    void chooseOutputFolder();
    void openOutputFolder();
    void showCompareDialog(int index);
    void compressImages();
    void setMode(CompressMode value);
    void setSmart(bool value);
    // Files dragged from the desktop onto the drop zone.
    void dragEntered();
    void dragExited();
    void filesDropped(const QStringList& paths);

    // Shows the state in the widgets; every operation ends with it.
    void refresh();

    // Widgets, for tests.
    DropZone* dropZone() const { return dropZone_; }
    QPushButton* modeButton(CompressMode value) const { return modeButtons_[int(value)]; }
    ToggleChip* smartChip() const { return smartChip_; }
    QPushButton* addImagesButton() const { return addImagesButton_; }
    QPushButton* addFolderButton() const { return addFolderButton_; }
    QPushButton* outputFolderButton() const { return outputFolderButton_; }
    QPushButton* compressButton() const { return compressButton_; }
    QPushButton* clearButton() const { return clearButton_; }
    QPushButton* openOutputButton() const;
    ProgressRing* progressRing() const;
    ElidedLabel* statusLabel() const;
    ElidedLabel* outputLine() const { return outputLine_; }
    CompareDialog* compareDialog() const { return compareDialog_; }
    int rowCount() const { return int(rows_.size()); }
    // Parts of row i; the buttons and icon are null where the row has none.
    ElidedLabel* rowSubtitle(int row) const { return rows_[size_t(row)].subtitle; }
    QToolButton* rowRemoveButton(int row) const { return rows_[size_t(row)].remove; }
    QToolButton* rowCompareButton(int row) const { return rows_[size_t(row)].compare; }
    QLabel* rowStatusIcon(int row) const { return rows_[size_t(row)].statusIcon; }

Q_SIGNALS:
    // The state has changed and the view shows it.
    void changed();

private:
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
    QPushButton* addImagesButton_ = nullptr;
    QPushButton* addFolderButton_ = nullptr;
    QPushButton* outputFolderButton_ = nullptr;
    QPushButton* compressButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    ElidedLabel* outputLine_ = nullptr;
    FileListCard* list_ = nullptr;
    StatusLine* statusLine_ = nullptr;
    std::vector<Row> rows_;
    QStringList shownFiles_;
    QList<CompressResult> shownResults_;
    bool listBuilt_ = false;
    QPointer<CompareDialog> compareDialog_;
};

} // namespace zorbel
