/*
 * Factory helpers for the program's themed buttons and their shortcuts. Filled and outlined push
 * buttons keep their kind in a "variant" dynamic property and their icon name in another, so
 * setButtonFilled can later switch the kind and recolour the icon from the stored name. Text and
 * icon buttons set their look directly. addButtonShortcut wires a QShortcut to the button's click
 * and names the keys in its tooltip.
 */
#include "components/buttons.h"

#include "platform/icons.h"
#include "theme/theme.h"

#include <QShortcut>
#include <QStyle>

namespace zorbel {

namespace {

// The icon's name stays on the button so that a change of kind can recolour it.
constexpr char iconProperty[] = "iconName";

QRgb iconColor(bool filled) {
    return filled ? theme::white : theme::outlinedButtonText;
}

void setVariantIcon(QPushButton* button, bool filled) {
    const QString iconName = button->property(iconProperty).toString();
    // A button made without an icon gets none when its kind changes.
    if (iconName.isEmpty())
        return;
    button->setIcon(Icons::icon(iconName, theme::color(iconColor(filled)), 20));
    button->setIconSize(QSize(20, 20));
}

QPushButton* makeButton(bool filled, const QString& text, const QString& iconName,
                        QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    // A dynamic property read by style sheet selectors; changing it later needs the re-polish done
    // in setButtonFilled.
    button->setProperty("variant", QString::fromLatin1(filled ? "filled" : "outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty(iconProperty, iconName);
    setVariantIcon(button, filled);
    return button;
}

} // namespace

QPushButton* makeFilledButton(const QString& text, const QString& iconName, QWidget* parent) {
    return makeButton(true, text, iconName, parent);
}

QPushButton* makeOutlinedButton(const QString& text, const QString& iconName, QWidget* parent) {
    return makeButton(false, text, iconName, parent);
}

void setButtonFilled(QPushButton* button, bool filled) {
    const QString variant = QString::fromLatin1(filled ? "filled" : "outlined");
    if (button->property("variant").toString() == variant)
        return;
    button->setProperty("variant", variant);
    setVariantIcon(button, filled);
    // Qt does not re-evaluate property selectors after setProperty on its own; unpolish and polish
    // make the style sheet apply the new variant.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

QPushButton* makeTextButton(const QString& text, const QString& iconName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(Icons::icon(iconName, theme::color(theme::lightBlueAccent), 20));
    button->setIconSize(QSize(20, 20));
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px 4px; "
                                         "text-align: left; font-weight: 600; }")
                              .arg(theme::css(theme::lightBlueAccent)));
    return button;
}

QToolButton* makeIconButton(const QString& iconName, const QString& tooltip, QWidget* parent,
                            int iconSize, QRgb color) {
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::icon(iconName, theme::color(color), iconSize));
    button->setIconSize(QSize(iconSize, iconSize));
    // Example: the default 20 px icon gives a 34 × 34 button.
    button->setFixedSize(iconSize + 14, iconSize + 14);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

QString shortcutTip(const QString& text, const QKeySequence& keys) {
    return QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

QShortcut* addButtonShortcut(QAbstractButton* button, const QKeySequence& keys, QWidget* scope,
                             Qt::ShortcutContext context) {
    auto* shortcut = new QShortcut(keys, scope);
    shortcut->setContext(context);
    // Routing through click means a disabled button ignores the shortcut, and clicked fires just
    // as for a mouse click.
    QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    // Built from the text at this moment and replaces any earlier tooltip; a later change of text
    // does not update it.
    button->setToolTip(shortcutTip(button->text(), keys));
    return shortcut;
}

} // namespace zorbel
