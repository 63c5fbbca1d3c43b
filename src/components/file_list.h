#pragma once

#include "components/card.h"

#include <QRgb>
#include <QString>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zorbel {

class ElidedLabel;

// A card listing rows in a scrolled column, or showing its empty-list text centred when it has
// none. The owner rebuilds the rows: clearRows(), addRow() for each, then endRows().
class FileListCard final : public Card {
    Q_OBJECT
public:
    // `dividers`: a hairline between two rows; `rowSpacing`: the gap between rows.
    FileListCard(const QString& emptyText, QRgb emptyColor, bool dividers, int rowSpacing,
                 QWidget* parent = nullptr);

    // The parent to give the rows.
    QWidget* content() const { return content_; }
    QLabel* emptyLabel() const { return empty_; }
    int rowCount() const { return rows_; }
    QScrollArea* scrollArea() const { return scroll_; }

    // Removes every row (deleted later: a row may be inside its own event handler).
    void clearRows();
    void addRow(QWidget* row);
    // Closes the column, or shows the empty-list text when no row was added.
    void endRows();

    // The height of three rows, whatever it holds: given more room (a stretch in its layout) it
    // takes it, and more rows scroll inside it instead of pushing what follows off the page.
    QSize sizeHint() const override;

private:
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* column_;
    QLabel* empty_;
    bool dividers_;
    int rows_ = 0;
};

// A row of a file list: an icon, the title over a dim subtitle (one line each, elided), and
// room at the end for the row's own buttons.
class FileRow final : public QWidget {
    Q_OBJECT
public:
    FileRow(const QString& iconName, const QString& title, const QString& subtitle,
            QWidget* parent = nullptr);

    ElidedLabel* title() const { return title_; }
    ElidedLabel* subtitle() const { return subtitle_; }
    // Adds a widget after the texts.
    void addTrailing(QWidget* widget);

private:
    QHBoxLayout* line_;
    ElidedLabel* title_;
    ElidedLabel* subtitle_;
};

} // namespace zorbel
