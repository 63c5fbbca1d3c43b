#pragma once

#include "theme/theme.h"

#include <QKeySequence>
#include <QPushButton>
#include <QToolButton>

class QShortcut;

namespace zorbel {

// Filled button of the theme (primary blue, corner radius 14), with an optional icon.
QPushButton* makeFilledButton(const QString& text, const QString& iconName = {},
                              QWidget* parent = nullptr);

// Outlined button of the theme (1 px light-blue border, corner radius 14).
QPushButton* makeOutlinedButton(const QString& text, const QString& iconName = {},
                                QWidget* parent = nullptr);

// Turns a button made by the two helpers above into the filled or the outlined kind, icon
// colour included. Re-polishes only on a change, so calling it on every refresh costs nothing.
void setButtonFilled(QPushButton* button, bool filled);

// A flat button of text and icon in the light-blue accent, left-aligned.
QPushButton* makeTextButton(const QString& text, const QString& iconName,
                            QWidget* parent = nullptr);

// A square, frameless icon button (the icon plus 7 px on each side), with a tooltip.
QToolButton* makeIconButton(const QString& iconName, const QString& tooltip, QWidget* parent,
                            int iconSize = 20, QRgb color = theme::outlinedButtonText);

// "Nueva captura (Ctrl+N)": a control's name with its shortcut, for its tooltip.
QString shortcutTip(const QString& text, const QKeySequence& keys);

// Gives `button` the shortcut `keys`, named in its tooltip. The shortcut clicks the button, so
// it does nothing while the button is disabled; it acts only while `scope` is visible (with
// Qt::WidgetShortcut, only while `scope` has the focus).
QShortcut* addButtonShortcut(QAbstractButton* button, const QKeySequence& keys, QWidget* scope,
                             Qt::ShortcutContext context = Qt::WindowShortcut);

} // namespace zorbel
