#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace zorbel {

class ElidedLabel;
class ProgressRing;

// The status row at the foot of a tool screen: a progress ring with an optional count (shown
// only while busy), the status text on at most two lines, and an outlined open button with a
// folder icon. The button is enabled exactly while it has a path to open; a click reports that
// path, and the screen decides how to show it.
class StatusLine final : public QWidget {
    Q_OBJECT
public:
    // Without `openText` the row has no open button.
    explicit StatusLine(const QString& openText = {}, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    // Shows the ring while `busy`: filled to `fraction` (0..1), or turning when there is none.
    // A non-empty `count` shows beside it.
    void setBusy(bool busy, std::optional<double> fraction = std::nullopt,
                 const QString& count = {});
    // A non-empty path enables the open button, an empty one disables it.
    void setOpenPath(const QString& path);
    QString openPath() const { return openPath_; }

    ProgressRing* progressRing() const { return ring_; }
    QLabel* countLabel() const { return count_; }
    ElidedLabel* label() const { return label_; }
    QPushButton* openButton() const { return open_; }

Q_SIGNALS:
    void openRequested(const QString& path);

private:
    ProgressRing* ring_;
    QLabel* count_;
    ElidedLabel* label_;
    QPushButton* open_ = nullptr;
    QString openPath_;
};

} // namespace zorbel
