#pragma once

#include <QEasingCurve>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace zorbel {

// Shows one child keyed by a value and animates key changes: the new child fades in while
// sliding from `slideFraction` of its width to the right into place (ease-out-cubic); every
// older child runs the same animation backwards (ease-in-cubic) from wherever it is, so quick
// switches leave all superseded children fading out together. A child is destroyed, with all
// its state, when its exit ends. Switching to the key already shown changes nothing.
class AnimatedSwitcher : public QWidget {
    Q_OBJECT
public:
    AnimatedSwitcher(int durationMs, double slideFraction, QWidget* parent = nullptr);
    ~AnimatedSwitcher() override;

    // Shows the child for `key`, made by `factory` only when the key changes.
    void switchTo(const QString& key, const std::function<QWidget*()>& factory);

    QString currentKey() const { return currentKey_; }
    QWidget* current() const;
    // Children present, the current one and those still fading out.
    int childCount() const { return int(entries_.size()); }
    int durationMs() const { return durationMs_; }

Q_SIGNALS:
    // A superseded child has finished its exit and is being destroyed.
    void childRetired();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry;
    void apply(Entry& entry);
    void retire(Entry* entry);

    int durationMs_;
    double slideFraction_;
    QString currentKey_;
    QList<Entry*> entries_;
};

} // namespace zorbel
