/*
 * Drives a stack of keyed child widgets: each switch starts an exit animation on every live entry
 * and an entrance animation on a freshly made child. Each Entry pairs a child with its opacity
 * effect, its QVariantAnimation and a progress value. The animations write progress, and apply
 * turns progress into an eased horizontal offset and an opacity. Entries stay in entries_ until
 * their exit finishes, when retire removes and destroys them; the first entry that is not leaving
 * counts as current, and resizes reapply every entry so offsets follow the new width.
 */
#include "components/animated_switcher.h"

#include <QGraphicsOpacityEffect>
#include <QShortcut>
#include <QVariantAnimation>
#include <cmath>

namespace zorbel {

// widget is a QPointer, so a child deleted elsewhere reads as null and apply skips it. progress is
// shared by entrance and exit, so an exit begun mid-entrance starts from the same point.
struct AnimatedSwitcher::Entry {
    QPointer<QWidget> widget;
    QGraphicsOpacityEffect* effect = nullptr;
    QVariantAnimation* animation = nullptr;
    double progress = 0.0; // 0 = gone, 1 = in place
    bool leaving = false;
};

AnimatedSwitcher::AnimatedSwitcher(int durationMs, double slideFraction, QWidget* parent)
    : QWidget(parent), durationMs_(durationMs), slideFraction_(slideFraction) {}

AnimatedSwitcher::~AnimatedSwitcher() {
    for (Entry* entry : std::as_const(entries_)) {
        if (entry->animation)
            entry->animation->stop();
        delete entry;
    }
}

QWidget* AnimatedSwitcher::current() const {
    for (const Entry* entry : entries_)
        if (!entry->leaving)
            return entry->widget;
    return nullptr;
}

void AnimatedSwitcher::apply(Entry& entry) {
    if (!entry.widget)
        return;
    const QEasingCurve curve(entry.leaving ? QEasingCurve::InCubic : QEasingCurve::OutCubic);
    const double value = curve.valueForProgress(entry.progress);
    // Example: width 400, slideFraction 0.25 and an eased value of 0.5 give lround(0.5 * 0.25 *
    // 400) = 50 px to the right; at value 1 the offset is 0.
    const int offset = int(std::lround((1.0 - value) * slideFraction_ * width()));
    entry.widget->setGeometry(rect().translated(offset, 0));
    // Once fully in place, the effect is removed so the settled child paints without an opacity
    // pass; a leaving entry keeps its effect until it is retired.
    if (value >= 1.0 && !entry.leaving) {
        if (entry.effect) {
            entry.widget->setGraphicsEffect(nullptr); // deletes the effect
            entry.effect = nullptr;
        }
        return;
    }
    if (!entry.effect) {
        entry.effect = new QGraphicsOpacityEffect(entry.widget);
        entry.widget->setGraphicsEffect(entry.effect);
    }
    entry.effect->setOpacity(value);
}

void AnimatedSwitcher::switchTo(const QString& key, const std::function<QWidget*()>& factory) {
    // The key check alone is not enough: with no current child (none yet, or the current one
    // deleted elsewhere) the same key builds a new child.
    if (current() && key == currentKey_)
        return;
    currentKey_ = key;

    for (Entry* entry : std::as_const(entries_)) {
        if (entry->leaving)
            continue;
        entry->leaving = true;
        if (entry->widget) {
            // Still shown while it slides out, it takes neither the mouse nor its shortcuts.
            entry->widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            for (QShortcut* shortcut : entry->widget->findChildren<QShortcut*>())
                shortcut->setEnabled(false);
        }
        if (entry->animation)
            entry->animation->stop();
        else
            entry->animation = new QVariantAnimation(this);
        auto* animation = entry->animation;
        // A reused animation still holds this switcher's earlier handlers; dropping them keeps an
        // entrance handler and a second exit handler from stacking up.
        animation->disconnect(this);
        animation->setStartValue(entry->progress);
        animation->setEndValue(0.0);
        // Duration scales with the distance left, so exits move at full-run speed: progress 0.4
        // with 300 ms gives 120 ms. The floor of 1 keeps progress 0 from giving a zero duration.
        animation->setDuration(std::max(1, int(std::lround(durationMs_ * entry->progress))));
        connect(animation, &QVariantAnimation::valueChanged, this,
                [this, entry](const QVariant& v) {
                    entry->progress = v.toDouble();
                    apply(*entry);
                });
        // Only exits connect finished, so an entering child is never retired by its own entrance.
        connect(animation, &QVariantAnimation::finished, this, [this, entry] { retire(entry); });
        animation->start();
    }

    auto* entry = new Entry;
    entry->widget = factory();
    // The factory must return a non-null widget; reparenting here makes the switcher its owner.
    entry->widget->setParent(this);
    entry->animation = new QVariantAnimation(this);
    entries_.append(entry);
    // apply runs before show, so the child first appears at progress 0, shifted right and
    // transparent.
    apply(*entry);
    entry->widget->show();
    entry->widget->raise();
    entry->animation->setStartValue(0.0);
    entry->animation->setEndValue(1.0);
    entry->animation->setDuration(durationMs_);
    connect(entry->animation, &QVariantAnimation::valueChanged, this,
            [this, entry](const QVariant& v) {
                entry->progress = v.toDouble();
                apply(*entry);
            });
    entry->animation->start();
}

void AnimatedSwitcher::retire(Entry* entry) {
    entries_.removeOne(entry);
    // deleteLater rather than delete, because retire runs from this animation's own finished
    // signal.
    entry->animation->deleteLater();
    if (entry->widget)
        entry->widget->deleteLater();
    delete entry;
    Q_EMIT childRetired();
}

void AnimatedSwitcher::resizeEvent(QResizeEvent*) {
    for (Entry* entry : std::as_const(entries_))
        apply(*entry);
}

} // namespace zorbel
