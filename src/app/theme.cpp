#include "app/theme.h"

#include "platform/fonts.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace zorbel::theme {

namespace {
QString css(QRgb argb) {
    const QColor c = color(argb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

QString styleSheet() {
    QString sheet = QStringLiteral(R"(
QToolTip { color: #EAF3FF; background: #1B2742; border: 1px solid %hairline%; padding: 4px 8px; }
QPushButton[variant="filled"] {
    background: #1E6BFF; color: white; border: none; border-radius: 14px;
    padding: 12px 20px; font-weight: 600;
}
QPushButton[variant="filled"]:hover { background: #3A7DFF; }
QPushButton[variant="filled"]:pressed { background: #1959D6; }
QPushButton[variant="filled"]:disabled { background: #1B2742; color: #6F7B95; }
QPushButton[variant="outlined"] {
    background: transparent; color: #EAF3FF; border: 1px solid %outline%;
    border-radius: 14px; padding: 15px 18px; font-weight: 600;
}
QPushButton[variant="outlined"]:hover { background: rgba(77,184,255,20); }
QPushButton[variant="outlined"]:disabled { color: #6F7B95; }
QLineEdit, QPlainTextEdit, QTextEdit[input="true"] {
    background: #0F1728; color: white; border: 1px solid %hairline%; border-radius: 14px;
    padding: 12px 14px; selection-background-color: #1E6BFF;
}
QLineEdit:focus, QPlainTextEdit:focus { border: 1px solid #4DB8FF; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: rgba(255,255,255,40); border-radius: 3px; min-height: 30px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
)");
    sheet.replace(QLatin1String("%hairline%"), css(hairline));
    sheet.replace(QLatin1String("%outline%"), css(outlinedButtonBorder));
    return sheet;
}
} // namespace

void apply(QApplication& app) {
    loadEmbeddedFonts();
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(14);
    font.setStyleStrategy(QFont::PreferAntialias);
    QApplication::setFont(font);

    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);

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
    palette.setColor(QPalette::Disabled, QPalette::Text, color(sectionLabelText));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, color(sectionLabelText));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, color(sectionLabelText));
    QApplication::setPalette(palette);
    app.setStyleSheet(styleSheet());
}

} // namespace zorbel::theme
