/*
 * Sets the application-wide look once a QApplication exists. apply() loads the embedded fonts
 * before building the application font, switches to the Fusion style when it is available,
 * installs a palette made from theme colours, then the style sheet, then the keyboard-focus and
 * accessibility hooks. styleSheet() writes its rules with %name% placeholders and replaces each
 * one with the CSS text that css() gives for a theme colour, so the sheet and the palette take
 * their colours from the same constants.
 */
#include "app/theme.h"

#include "components/accessibility.h"
#include "components/keyboard_focus.h"
#include "platform/fonts.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace zorbel::theme {

namespace {

// Buttons, inputs, tooltips and scroll bars; %name% stands for a palette colour. Filled and
// outlined buttons share one box (1 px border, the same padding, room for a 20 px icon: 52 px
// high) so that buttons of either kind in one row have one height and one baseline. `outline: none`
// drops the style's square focus band; keyboard focus is shown by the focus ring instead.
QString styleSheet() {
    // Raw string literal: the rules are written as plain CSS, and each %name% below is replaced
    // before the sheet is used.
    QString sheet = QStringLiteral(R"(
QToolTip { color: %buttonText%; background: %tile%; border: 1px solid %hairline%; padding: 4px 8px; }
QPushButton[variant="filled"], QPushButton[variant="outlined"] {
    border-radius: 14px; padding: 15px 18px; min-height: 20px; font-weight: 600; outline: none;
}
QPushButton[variant="filled"] { background: %primary%; color: white; border: 1px solid %primary%; }
QPushButton[variant="filled"]:hover { background: %primaryHover%; border-color: %primaryHover%; }
QPushButton[variant="filled"]:pressed {
    background: %primaryPressed%; border-color: %primaryPressed%;
}
QPushButton[variant="filled"]:disabled {
    background: %tile%; border-color: %tile%; color: %sectionText%;
}
QPushButton[variant="outlined"] {
    background: transparent; color: %buttonText%; border: 1px solid %outline%;
}
QPushButton[variant="outlined"]:hover { background: %outlinedHover%; }
QPushButton[variant="outlined"]:pressed { background: %outlinedHover%; }
QPushButton[variant="outlined"]:disabled { color: %sectionText%; }
QToolButton { outline: none; }
QLineEdit, QPlainTextEdit {
    background: %input%; color: white; border: 1px solid %hairline%; border-radius: 14px;
    padding: 12px 14px; selection-background-color: %primary%;
}
QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid %accent%; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: %scrollHandle%; border-radius: 3px; min-height: 30px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)");
    // Each placeholder with the theme colour it stands for. A placeholder missing from this table
    // would stay in the sheet as written, and Qt would reject that declaration.
    const std::pair<const char*, QRgb> colours[] = {
        {"%buttonText%", outlinedButtonText},
        {"%tile%", iconTile},
        {"%hairline%", hairline},
        {"%primary%", primaryBlue},
        {"%primaryHover%", primaryHover},
        {"%primaryPressed%", primaryPressed},
        {"%sectionText%", sectionLabelText},
        {"%outline%", outlinedButtonBorder},
        {"%outlinedHover%", outlinedHover},
        {"%input%", inputFill},
        {"%accent%", lightBlueAccent},
        {"%scrollHandle%", scrollHandle},
    };
    // QString::replace changes every occurrence. The closing % keeps names apart: "%primary%" does
    // not match inside "%primaryHover%", because the character after "primary" there is 'H', not
    // '%'.
    for (const auto& [name, argb] : colours)
        sheet.replace(QLatin1String(name), css(argb));
    return sheet;
}
} // namespace

void apply(QApplication& app) {
    // The fonts have to be registered before the QFont is built, or the family lookup falls back
    // to a system font.
    loadEmbeddedFonts();
    QFont font(QString::fromLatin1(fontFamily));
    font.setPixelSize(fontPixelSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    QApplication::setFont(font);

    // When Fusion cannot be created, the platform's default style stays in place and the palette
    // and sheet still apply.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

    // The palette reaches what the style sheet does not style: window and text colours, highlight,
    // tooltips, placeholder text and links.
    QPalette palette;
    palette.setColor(QPalette::Window, color(pageBackground));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, color(inputFill));
    palette.setColor(QPalette::AlternateBase, color(cardSurface));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, color(cardSurface));
    palette.setColor(QPalette::ButtonText, color(outlinedButtonText));
    palette.setColor(QPalette::Highlight, color(primaryBlue));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, color(iconTile));
    palette.setColor(QPalette::ToolTipText, color(outlinedButtonText));
    palette.setColor(QPalette::PlaceholderText, color(mutedText));
    palette.setColor(QPalette::Link, color(lightBlueAccent));
    // Only these three roles get a disabled colour; the other roles keep the same colour in every
    // state.
    palette.setColor(QPalette::Disabled, QPalette::Text, color(sectionLabelText));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, color(sectionLabelText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, color(sectionLabelText));
    QApplication::setPalette(palette);
    // The sheet is installed after the palette; its rules take precedence over palette colours for
    // the widgets they match.
    app.setStyleSheet(styleSheet());
    // Focus and accessibility hooks are installed after the style, so they work with the final
    // widget look.
    installKeyboardFocus(app);
    installAccessibility();
}

} // namespace zorbel::theme
