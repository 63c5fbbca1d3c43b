#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace zorbel {

// A rounded panel that takes files dragged from the desktop: an icon, a title and a hint line.
// It lights up while files are dragged over it (that is view state, its own); the dropped local
// file paths go to `onDrop`, whose owner decides what they mean. It keeps accepting drops while
// not clickable, so a drop during a long operation still ends the drag cleanly.
class DropZone : public QWidget {
    Q_OBJECT
public:
    DropZone(const QString& iconName, const QString& title, const QString& hint,
             QWidget* parent = nullptr);

    std::function<void(const QStringList&)> onDrop;
    std::function<void()> onClick;

    // Animates the border and fill between the quiet and the highlighted colours.
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // 0 quiet .. 1 highlighted; follows the animation.
    qreal highlightLevel() const { return level_; }

    // Whether a click calls `onClick` (drops are taken either way).
    void setClickable(bool clickable);
    bool isClickable() const { return clickable_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString iconName_;
    QString title_;
    QString hint_;
    bool highlighted_ = false;
    bool clickable_ = true;
    qreal level_ = 0;
    QVariantAnimation* animation_;
};

} // namespace zorbel
