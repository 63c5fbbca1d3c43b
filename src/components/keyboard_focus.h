#pragma once

#include <QList>

class QApplication;
class QWidget;

namespace zorbel {

// Keyboard use of the whole program, installed once on the application:
// - a ring in the light-blue accent around the control that got the focus from the keyboard
//   (Tab, Shift+Tab or a shortcut), never after a click;
// - Tab and Shift+Tab moving through a window's controls in the order of its layouts (top to
//   bottom, left to right), whatever order the controls were created in. Dialogs keep Qt's
//   own order, and controls that type a tab themselves keep the key;
// - Enter pressing the focused button as Space does;
// - a control disabled while it has the focus (its task running) getting it back once enabled,
//   instead of Qt handing it to the next control in creation order (the sidebar, a row's "×");
//   when it stays disabled, the nearest usable control of its page takes it.
// A control may set the property "focusRingRadius" (a number) to match its own corners.
void installKeyboardFocus(QApplication& app);

// The ring shown on `widget`, or null when it has none.
QWidget* focusRingOf(const QWidget* widget);

// The controls Tab reaches in `window`, in order: enabled, visible, taking the focus by Tab.
QList<QWidget*> tabChain(QWidget* window);

} // namespace zorbel
