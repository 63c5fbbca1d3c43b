#pragma once

#include <QString>

class QAbstractScrollArea;
class QVBoxLayout;
class QWidget;

namespace zorbel {

// Lays `screen` out as a titled page: a column (margins 28, 20, 28, 8; spacing 10) that opens
// with `title` in 30 px bold white and `subtitle` in muted 14 px, wrapped. Returns the column
// for what follows.
QVBoxLayout* makeTitledPage(QWidget* screen, const QString& title, const QString& subtitle);

// Adds to `page` a frameless scroll area that takes the height left, holding a column
// for cards (spacing 14, room on the right for the scroll bar). Returns that column; its
// parentWidget() is the scrolled content, the parent to give the cards. The caller ends the
// column with a stretch once the cards are in.
QVBoxLayout* addCardList(QVBoxLayout* page, QWidget* screen);

// Scrolls `area` from the keyboard while `screen` shows: PageUp, PageDown, Home and End from
// anywhere in the window; the arrows once the area has the focus (it becomes a Tab stop named
// `name`).
void addKeyboardScrolling(QAbstractScrollArea* area, QWidget* screen, const QString& name);

} // namespace zorbel
