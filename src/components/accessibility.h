#pragma once

#include <QString>

class QAbstractButton;
class QAccessibleEvent;
class QWidget;

namespace zorbel {

// What screen readers are given beyond Qt's own widgets, installed once on the application:
// - the status line of a tool screen is a status bar, named by its text, whose changes are
//   sent as a name change and a text change (the events a reader follows for a live status);
// - a wrapped label (ElidedLabel) is static text named by its whole text, the part cut off by
//   the ellipsis included;
// - a row marked as a list item is named by its texts (a file row: the file and its result);
// - a drop zone is a button named by its title and described by its hint;
// - a widget marked decorative is reported as not showing, so readers pass over it.
void installAccessibility();

// Marks an ornament (an icon beside a label that says the same, a backdrop): readers skip it.
// Call it before the widget is first shown.
void markDecorative(QWidget* widget);
bool isDecorative(const QWidget* widget);

// Makes `row` a list item for readers, named by its wrapped labels (direct children) in order.
void markListItem(QWidget* row);
// A list item that can be chosen: whether it is.
void setAccessibleSelected(QWidget* row, bool selected);

// A button that is one choice of several (a tool, a mode, a screen): readers hear a radio
// button, checked while it is the current choice; a change is sent as a checked-state change.
void setAccessibleChoice(QAbstractButton* button, bool current);

// Makes `widget` a status bar for readers (a status chip, a line under a field), named by its
// accessible name or else its "text" property; a name change is what readers hear.
void markStatus(QWidget* widget);

// Names `widget` for screen readers, with an optional description.
void setAccessibleText(QWidget* widget, const QString& name, const QString& description = {});

// Where the events below go: Qt's updateAccessibility (to the platform's bridge while a reader
// listens), or a recorder a test installs. Returns the previous one.
using AccessibleEventSink = void (*)(QAccessibleEvent* event);
AccessibleEventSink setAccessibleEventSink(AccessibleEventSink sink);

// Tells screen readers that the text `widget` stands for changed from `before` to `after`:
// a name change, and for an object with a text interface the text removed and inserted.
void notifyAccessibleTextChange(QWidget* widget, const QString& before, const QString& after);

} // namespace zorbel
