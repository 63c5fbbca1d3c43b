/*
 * Gives selected widgets custom accessibility interfaces through a factory that is installed only
 * once. The mark and set helpers store dynamic properties on a widget (decorative, list item,
 * status, choice, selected); factory() reads those properties and the class name to choose an
 * interface. Marking drops any interface Qt already keeps, so the next query runs the factory
 * again. Changes of choice, selection and text are reported through eventSink. It defaults to
 * QAccessible::updateAccessibility, and setAccessibleEventSink can swap it out, for example to
 * record the events.
 */
#include "components/accessibility.h"

#include "components/drop_zone.h"
#include "components/elided_label.h"
#include "components/status_line.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <utility>

namespace zorbel {

namespace {

// Dynamic property names shared by the marking helpers and factory(); a typo on either side would
// silently disable a role.
constexpr char decorativeProperty[] = "accessibleDecorative";
constexpr char listItemProperty[] = "accessibleListItem";
constexpr char selectedProperty[] = "accessibleSelected";
constexpr char statusProperty[] = "accessibleStatus";
constexpr char choiceProperty[] = "accessibleChoice";

// A widget that readers skip: always reported as not showing.
class DecorativeAccessible final : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Graphic) {}
    // Marked invisible and not focusable, so a reader skips the widget and keyboard navigation for
    // readers does not land on it.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Read-only text exposed through the text interface, so that text-change events carry what
// was removed and inserted, and a reader can read it character by character.
class StaticTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    StaticTextAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role) {}

    // Each subclass says where its text comes from; every text-interface method below reads it on
    // each call.
    virtual QString fullText() const = 0;

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // An explicit accessible name wins; otherwise the widget's own text serves as the
            // name.
            return name.isEmpty() ? fullText() : name;
        }
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface: one run of text, no selection, no caret.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // For the text "archivo.pdf", text(0, 7) gives "archivo".
    QString text(int start, int end) const override { return fullText().mid(start, end - start); }
    int characterCount() const override { return int(fullText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = std::max(offset, characterCount());
        return {};
    }
};

class ElidedLabelAccessible final : public StaticTextAccessible {
public:
    explicit ElidedLabelAccessible(ElidedLabel* label)
        : StaticTextAccessible(label, QAccessible::StaticText) {}
    QString fullText() const override { return static_cast<ElidedLabel*>(widget())->text(); }
};

class StatusLineAccessible final : public StaticTextAccessible {
public:
    explicit StatusLineAccessible(StatusLine* line)
        : StaticTextAccessible(line, QAccessible::StatusBar) {}
    QString fullText() const override { return static_cast<StatusLine*>(widget())->text(); }
};

// Another status on a screen: a status bar named by the widget's name or text.
class StatusAccessible final : public QAccessibleWidget {
public:
    explicit StatusAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::StatusBar) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return widget()->property("text").toString();
        return QAccessibleWidget::text(kind);
    }
};

// The press action first, as readers take the first action for activating.
QStringList pressFirst(QStringList actions) {
    actions.prepend(QAccessibleActionInterface::pressAction());
    return actions;
}

// One choice of several, on a button: a radio button, checked while current, pressed by the
// reader's action like a click.
class ChoiceAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QAbstractButton*>(widget())->text().remove(QLatin1Char('&'));
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // The checked state is read from the property on each query, so it follows the latest
        // setAccessibleChoice call.
        state.checked = widget()->property(choiceProperty).toBool();
        return state;
    }
    QStringList actionNames() const override {
        return pressFirst(QAccessibleWidget::actionNames());
    }
    void doAction(const QString& action) override {
        // Matches a mouse click: a disabled button ignores the reader's press.
        if (action == pressAction() && widget()->isEnabled())
            static_cast<QAbstractButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

class DropZoneAccessible final : public QAccessibleWidget {
public:
    explicit DropZoneAccessible(DropZone* zone) : QAccessibleWidget(zone, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        // A zone that cannot be clicked is reported as disabled, and the press action then does
        // nothing.
        if (!static_cast<DropZone*>(widget())->isClickable())
            state.disabled = true;
        return state;
    }
    QStringList actionNames() const override {
        return pressFirst(QAccessibleWidget::actionNames());
    }
    void doAction(const QString& action) override {
        auto* zone = static_cast<DropZone*>(widget());
        if (action == pressAction()) {
            // onClick may be unset; the press is then dropped without any call.
            if (zone->isClickable() && zone->onClick)
                zone->onClick();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }
};

// A row of a list: a list item named by its texts in order (for a file row, the file and
// what became of it), so a reader says them at once.
class ListItemAccessible final : public QAccessibleWidget {
public:
    explicit ListItemAccessible(QWidget* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(kind);
        QStringList parts;
        // Only direct child labels count, in child order, and empty ones are skipped: "foto.png"
        // and "Comprimido" give "foto.png, Comprimido".
        for (const ElidedLabel* label :
             widget()->findChildren<ElidedLabel*>(Qt::FindDirectChildrenOnly)) {
            if (!label->text().isEmpty())
                parts << label->text();
        }
        return parts.join(QStringLiteral(", "));
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const QVariant selected = widget()->property(selectedProperty);
        // Only rows that have gone through setAccessibleSelected are selectable; a row with no
        // property reports neither flag.
        if (selected.isValid()) {
            state.selectable = true;
            state.selected = selected.toBool();
        }
        return state;
    }
};

// The checks run in order and the first match wins, so a decorative mark overrides class and role.
// Returning nullptr leaves the widget to Qt's own interfaces.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (isDecorative(widget))
        return new DecorativeAccessible(widget);
    if (className == QLatin1String("zorbel::StatusLine"))
        return new StatusLineAccessible(static_cast<StatusLine*>(widget));
    if (className == QLatin1String("zorbel::ElidedLabel"))
        return new ElidedLabelAccessible(static_cast<ElidedLabel*>(widget));
    // A valid property, even false, makes a radio button: setAccessibleChoice stores it on its
    // first call.
    if (auto* button = qobject_cast<QAbstractButton*>(widget);
        button && widget->property(choiceProperty).isValid())
        return new ChoiceAccessible(button);
    if (widget->property(statusProperty).toBool())
        return new StatusAccessible(widget);
    if (widget->property(listItemProperty).toBool())
        return new ListItemAccessible(widget);
    if (className == QLatin1String("zorbel::DropZone"))
        return new DropZoneAccessible(static_cast<DropZone*>(widget));
    return nullptr;
}

// Qt makes and keeps a widget's interface at its first accessibility event (a name set in its
// constructor, say): drop a kept one, so the next query goes through the factory again.
void forgetInterface(QWidget* widget) {
    // The next queryAccessibleInterface call builds a new interface, now through the factory with
    // the new property.
    if (QAccessibleInterface* kept = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(kept));
}

AccessibleEventSink eventSink = &QAccessible::updateAccessibility;

} // namespace

AccessibleEventSink setAccessibleEventSink(AccessibleEventSink sink) {
    // A null sink restores the default. The previous sink is returned, so a caller can put it
    // back.
    return std::exchange(eventSink, sink ? sink : &QAccessible::updateAccessibility);
}

void installAccessibility() {
    // apply() may run more than once; the flag keeps the factory from being installed twice.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void markDecorative(QWidget* widget) {
    widget->setProperty(decorativeProperty, true);
    forgetInterface(widget);
}

bool isDecorative(const QWidget* widget) {
    return widget->property(decorativeProperty).toBool();
}

void markListItem(QWidget* row) {
    row->setProperty(listItemProperty, true);
    forgetInterface(row);
}

void setAccessibleChoice(QAbstractButton* button, bool current) {
    const QVariant before = button->property(choiceProperty);
    // No change, no event. On the first call the stored value is invalid and never equal, so the
    // property is always set then.
    if (before == QVariant(current))
        return;
    button->setProperty(choiceProperty, current);
    // On the first call the button only now becomes a radio button: the old interface is dropped,
    // and no state event is sent for a role the reader has not seen yet.
    if (!before.isValid()) {
        forgetInterface(button); // a radio button from now on
        return;
    }
    // The event carries only the changed flag; a reader asks for the new state itself.
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(button, changed);
    eventSink(&event);
}

void markStatus(QWidget* widget) {
    widget->setProperty(statusProperty, true);
    forgetInterface(widget);
}

void setAccessibleSelected(QWidget* row, bool selected) {
    // The first call compares against an invalid value, so it always stores the property and
    // announces the selection.
    if (row->property(selectedProperty) == QVariant(selected))
        return;
    row->setProperty(selectedProperty, selected);
    QAccessibleEvent event(row,
                           selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    eventSink(&event);
}

void setAccessibleText(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    // An empty description leaves any existing description untouched rather than clearing it.
    if (!description.isEmpty())
        widget->setAccessibleDescription(description);
}

void notifyAccessibleTextChange(QWidget* widget, const QString& before, const QString& after) {
    // Without a reader (and no recorder) there is no one to tell.
    if (before == after ||
        (eventSink == &QAccessible::updateAccessibility && !QAccessible::isActive()))
        return;
    QAccessibleEvent named(widget, QAccessible::NameChanged);
    eventSink(&named);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // The detailed update goes only to interfaces with a text interface. It reports the whole text
    // as replaced from position 0, so a reader gets both the removed and the inserted text.
    if (iface && iface->textInterface()) {
        QAccessibleTextUpdateEvent changed(widget, 0, before, after);
        eventSink(&changed);
    }
}

} // namespace zorbel
