#include "components/keyboard_focus.h"

#include "components/accessibility.h"
#include "theme/theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

namespace zorbel {

namespace {

constexpr char radiusProperty[] = "focusRingRadius";
// How long a control disabled with the focus may stay so before the focus moves on.
constexpr int fallbackDelayMs = 250;

// Drawn over its control, inside the control's own rectangle, so that neighbours and clipping
// parents never hide it and the layout never moves.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget* target) : QWidget(target) {
        setObjectName(QStringLiteral("focusRing"));
        markDecorative(this);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        follow();
        show();
    }

    void follow() {
        setGeometry(parentWidget()->rect());
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QVariant wanted = parentWidget()->property(radiusProperty);
        const qreal radius = wanted.isValid()
                                 ? wanted.toDouble()
                                 : std::min<qreal>(theme::cornerRadius, height() / 2.0);
        painter.setBrush(Qt::NoBrush);
        // The pale line along the edge, then the dark one just inside it.
        const auto stroke = [&](QRgb color, qreal inset, qreal width) {
            const qreal middle = inset + width / 2.0;
            const QRectF area = QRectF(rect()).adjusted(middle, middle, -middle, -middle);
            const qreal corner = std::max<qreal>(0, radius - middle);
            painter.setPen(QPen(theme::color(color), width));
            painter.drawRoundedRect(area, corner, corner);
        };
        stroke(theme::focusRing, 0, theme::focusRingWidth);
        stroke(theme::focusRingInner, theme::focusRingWidth, theme::focusRingInnerWidth);
    }
};

// `disabledToo`: disabled controls count as well (to find a disabled one's place).
bool isTabStop(const QWidget* widget, const QWidget* window, bool disabledToo = false) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           (disabledToo || widget->isEnabled()) && !widget->focusProxy() && widget != window &&
           widget->isVisibleTo(window) && widget->objectName() != QLatin1String("focusRing");
}

void collect(QWidget* widget, QWidget* window, QList<QWidget*>& chain, bool disabledToo);

// The widgets of a layout in reading order, nested layouts included.
void walkLayout(QLayout* layout, QWidget* window, QList<QWidget*>& chain, QSet<QWidget*>& placed,
                bool disabledToo) {
    QList<QLayoutItem*> items;
    for (int i = 0; i < layout->count(); ++i)
        items.append(layout->itemAt(i));
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        auto cell = [grid](QLayoutItem* item) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(grid->indexOf(item), &row, &column, &rowSpan, &columnSpan);
            return std::pair(row, column);
        };
        std::stable_sort(items.begin(), items.end(),
                         [&](QLayoutItem* a, QLayoutItem* b) { return cell(a) < cell(b); });
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        const auto direction = box->direction();
        if (direction == QBoxLayout::RightToLeft || direction == QBoxLayout::BottomToTop)
            std::reverse(items.begin(), items.end());
    }
    for (QLayoutItem* item : items) {
        if (QWidget* child = item->widget()) {
            placed.insert(child);
            if (!child->isWindow() && !child->isHidden())
                collect(child, window, chain, disabledToo);
        } else if (QLayout* inner = item->layout()) {
            walkLayout(inner, window, chain, placed, disabledToo);
        }
    }
}

void collect(QWidget* widget, QWidget* window, QList<QWidget*>& chain, bool disabledToo) {
    if (isTabStop(widget, window, disabledToo))
        chain.append(widget);
    QSet<QWidget*> placed;
    if (QLayout* layout = widget->layout())
        walkLayout(layout, window, chain, placed, disabledToo);
    // Children outside any layout (scroll area contents, overlays): by position.
    QList<QWidget*> rest;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !child->isWindow() && !child->isHidden() && !placed.contains(child))
            rest.append(child);
    }
    std::stable_sort(rest.begin(), rest.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (QWidget* child : rest)
        collect(child, window, chain, disabledToo);
}

// The enabled control nearest before `control` in its window's tab order, else after it;
// within the innermost parent that holds one, up to the page it scrolls in (never the sidebar).
QWidget* nearestTabStop(QWidget* control) {
    QWidget* window = control->window();
    QList<QWidget*> all;
    collect(window, window, all, true);
    const qsizetype at = all.indexOf(control);
    if (at < 0)
        return nullptr;
    for (QWidget* area = control->parentWidget(); area; area = area->parentWidget()) {
        if (area->isWindow())
            break;
        for (qsizetype i = at - 1; i >= 0; --i) {
            if (all[i]->isEnabled() && area->isAncestorOf(all[i]))
                return all[i];
        }
        for (qsizetype i = at + 1; i < all.size(); ++i) {
            if (all[i]->isEnabled() && area->isAncestorOf(all[i]))
                return all[i];
        }
        const QWidget* up = area->parentWidget();
        if (up && qobject_cast<const QAbstractScrollArea*>(up->parentWidget()))
            break; // the contents of a scroll area: the page
    }
    return nullptr;
}

// Controls where Tab types a tab rather than moving on, or that keep the key for themselves
// (property "keepsTabKey").
bool typesTab(const QWidget* widget) {
    if (widget->property("keepsTabKey").toBool())
        return true;
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->tabChangesFocus() && !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->tabChangesFocus() && !rich->isReadOnly();
    return false;
}

class KeyboardFocus final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            return focusIn(object, static_cast<QFocusEvent*>(event)->reason());
        case QEvent::FocusOut:
            focusOut(object, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::Resize:
            if (ring_ && ring_->parent() == object)
                ring_->follow();
            break;
        case QEvent::EnabledChange:
            enabledChanged(object);
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                noteTabKey();
            return enterPressed(object, key) || tabPressed(object, key);
        }
        default:
            break;
        }
        return false;
    }

private:
    // True when the focus-in is taken back (the control never sees it).
    bool focusIn(QObject* object, Qt::FocusReason reason) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow())
            return false;
        if (leaving_ && widget != holder_) {
            // Qt's pick for the focus of a control just disabled: parked instead.
            park();
            return QApplication::focusWidget() != widget;
        }
        if (parked_ && widget != holder_ && widget != fallback_)
            parked_ = nullptr; // the user moved on
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false; // back from another window or a menu: the ring stays as it was
        // Qt also gives the Tab reasons when it moves the focus on from a widget being hidden
        // (a screen switched by the capture key, say): only a Tab key press counts as Tab.
        const bool tab =
            (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && tabKeyHandled_;
        const bool keyboard = tab || reason == Qt::ShortcutFocusReason;
        if (ring_ && ring_->parentWidget() == widget && keyboard)
            return false;
        delete ring_;
        if (keyboard)
            ring_ = new FocusRing(widget);
        return false;
    }

    void focusOut(QObject* object, Qt::FocusReason reason) {
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return;
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget && !widget->isEnabled() && !widget->isWindow() && widget->isVisible() &&
            widget != holder_) {
            // Disabled while focused (its task started, its list emptied): Qt hands the focus
            // on in creation order, to the sidebar or a row's "×" as often as not.
            parked_ = nullptr;
            leaving_ = widget;
            leavingHadRing_ = ring_ && ring_->parent() == object;
            // Qt clears the focus when it finds no next control: no focus-in follows then.
            QTimer::singleShot(0, this, [this] {
                if (leaving_)
                    park();
            });
        }
        if (ring_ && ring_->parent() == object)
            delete ring_;
    }

    // Keeps the focus of the control being left on its nearest enabled parent, which takes no
    // keys, until the control is enabled again (see enabledChanged).
    void park() {
        QWidget* control = leaving_.data();
        parked_ = control;
        parkedHadRing_ = leavingHadRing_;
        leaving_ = nullptr;
        holder_ = nullptr;
        fallback_ = nullptr;
        if (!control)
            return;
        QWidget* holder = control->parentWidget();
        while (holder && !holder->isEnabled())
            holder = holder->parentWidget();
        if (!holder || !holder->isVisible())
            return;
        holder_ = holder;
        holder->setFocus(Qt::OtherFocusReason);
        QTimer::singleShot(fallbackDelayMs, this, &KeyboardFocus::parkedAWhile);
    }

    // Gives the focus back to the parked control once it is enabled, as long as the user has not
    // moved it meanwhile.
    void enabledChanged(QObject* object) {
        if (!parked_ || object != parked_ || !parked_->isEnabled())
            return;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == holder_ || focus == fallback_)
            restore(parked_);
        parked_ = nullptr;
    }

    // A control still disabled a moment after it was parked (its list emptied, or a task that
    // takes a while) hands the focus to the nearest usable control of its page meanwhile.
    void parkedAWhile() {
        if (!parked_ || parked_->isEnabled())
            return;
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != holder_)
            return;
        if (QWidget* nearest = nearestTabStop(parked_)) {
            fallback_ = nearest;
            restore(nearest);
        }
    }

    void restore(QWidget* target) {
        if (!target->isVisible() || !target->isEnabled())
            return;
        target->setFocus(parkedHadRing_ ? Qt::ShortcutFocusReason : Qt::OtherFocusReason);
        for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(target);
        }
    }

    // Enter (Return, or the keypad's) presses the focused button as Space does. Buttons that
    // Qt already presses on Enter (defaults in dialogs) keep their own handling.
    static bool enterPressed(QObject* object, QKeyEvent* key) {
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(object);
        if (!button || button != QApplication::focusWidget() || !button->isEnabled())
            return false;
        if (auto* push = qobject_cast<QPushButton*>(button);
            push && (push->autoDefault() || push->isDefault()))
            return false;
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }

    bool tabPressed(QObject* object, QKeyEvent* key) {
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return false;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget != QApplication::focusWidget() || typesTab(widget))
            return false;
        QWidget* window = widget->window();
        if (qobject_cast<QDialog*>(window))
            return false;
        const QList<QWidget*> chain = tabChain(window);
        const qsizetype at = chain.indexOf(widget);
        if (at < 0 || chain.size() < 2)
            return false;
        const bool back =
            key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) != 0;
        const qsizetype next = (at + (back ? chain.size() - 1 : 1)) % chain.size();
        QWidget* target = chain[next];
        target->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        for (QWidget* up = target->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(target);
        }
        return true;
    }

    // Marks the focus changes of this pass of the event loop as made by the Tab key.
    void noteTabKey() {
        if (tabKeyHandled_)
            return;
        tabKeyHandled_ = true;
        QTimer::singleShot(0, this, [this] { tabKeyHandled_ = false; });
    }

    QPointer<FocusRing> ring_;
    bool tabKeyHandled_ = false;
    // The control disabled with the focus, between its focus-out and Qt's pick.
    QPointer<QWidget> leaving_;
    bool leavingHadRing_ = false;
    // The control waiting for its focus back, the parent holding it meanwhile, and the control
    // given it when the parked one stayed disabled.
    QPointer<QWidget> parked_;
    QPointer<QWidget> holder_;
    QPointer<QWidget> fallback_;
    bool parkedHadRing_ = false;
};

} // namespace

void installKeyboardFocus(QApplication& app) {
    static KeyboardFocus* installed = nullptr;
    if (installed)
        return;
    installed = new KeyboardFocus(&app);
    app.installEventFilter(installed);
}

QWidget* focusRingOf(const QWidget* widget) {
    return widget->findChild<QWidget*>(QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly);
}

QList<QWidget*> tabChain(QWidget* window) {
    QList<QWidget*> chain;
    collect(window, window, chain, false);
    return chain;
}

} // namespace zorbel
