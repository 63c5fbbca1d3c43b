#include "components/keyboard_focus.h"

#include "components/accessibility.h"
#include "theme/theme.h"

#include <QAbstractButton>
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
#include <QScrollArea>
#include <QSet>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>

namespace zorbel {

namespace {

constexpr int ringWidth = 2;
constexpr char radiusProperty[] = "focusRingRadius";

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
        const QRectF area = QRectF(rect()).adjusted(ringWidth / 2.0, ringWidth / 2.0,
                                                    -ringWidth / 2.0, -ringWidth / 2.0);
        const QVariant wanted = parentWidget()->property(radiusProperty);
        const qreal radius = wanted.isValid()
                                 ? wanted.toDouble()
                                 : std::min<qreal>(theme::cornerRadius, height() / 2.0);
        painter.setPen(QPen(theme::color(theme::lightBlueAccent), ringWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inner = std::max<qreal>(0, radius - ringWidth / 2.0);
        painter.drawRoundedRect(area, inner, inner);
    }
};

bool isTabStop(const QWidget* widget, const QWidget* window) {
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() &&
           !widget->focusProxy() && widget != window && widget->isVisibleTo(window) &&
           widget->objectName() != QLatin1String("focusRing");
}

void collect(QWidget* widget, QWidget* window, QList<QWidget*>& chain);

// The widgets of a layout in reading order, nested layouts included.
void walkLayout(QLayout* layout, QWidget* window, QList<QWidget*>& chain, QSet<QWidget*>& placed) {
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
                collect(child, window, chain);
        } else if (QLayout* inner = item->layout()) {
            walkLayout(inner, window, chain, placed);
        }
    }
}

void collect(QWidget* widget, QWidget* window, QList<QWidget*>& chain) {
    if (isTabStop(widget, window))
        chain.append(widget);
    QSet<QWidget*> placed;
    if (QLayout* layout = widget->layout())
        walkLayout(layout, window, chain, placed);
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
        collect(child, window, chain);
}

// Controls where Tab types a tab rather than moving on.
bool typesTab(const QWidget* widget) {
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
            focusIn(object, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::FocusOut:
            focusOut(object, static_cast<QFocusEvent*>(event)->reason());
            break;
        case QEvent::Resize:
            if (ring_ && ring_->parent() == object)
                ring_->follow();
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                noteTabKey();
            return tabPressed(object, key);
        }
        default:
            break;
        }
        return false;
    }

private:
    void focusIn(QObject* object, Qt::FocusReason reason) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget || widget->isWindow())
            return;
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return; // back from another window or a menu: the ring stays as it was
        // Qt also gives the Tab reasons when it moves the focus on from a widget being hidden
        // (a screen switched by the capture key, say): only a Tab key press counts as Tab.
        const bool tab =
            (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && tabKeyHandled_;
        const bool keyboard = tab || reason == Qt::ShortcutFocusReason;
        if (ring_ && ring_->parentWidget() == widget && keyboard)
            return;
        delete ring_;
        if (keyboard)
            ring_ = new FocusRing(widget);
    }

    void focusOut(QObject* object, Qt::FocusReason reason) {
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return;
        if (ring_ && ring_->parent() == object)
            delete ring_;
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
    collect(window, window, chain);
    return chain;
}

} // namespace zorbel
