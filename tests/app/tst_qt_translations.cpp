#include "app/qt_translations.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <memory>

using namespace zorbel;

// Qt's own dialogs and menus speak Spanish once the embedded catalogue is installed, while
// numbers keep the program's en-US formatting.
class QtTranslationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fileDialogIsSpanish();
    void textFieldMenuIsSpanish();
};

namespace {

QStringList visibleTexts(const QWidget& root) {
    QStringList texts;
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QLabel* label : root.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

void QtTranslationsTest::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(installQtSpanishTexts());
    QVERIFY(installQtSpanishTexts()); // a second call changes nothing
    QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1,234.5"));
}

void QtTranslationsTest::fileDialogIsSpanish() {
    QFileDialog dialog(nullptr, QStringLiteral("Abrir"), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList texts = visibleTexts(dialog);
    QVERIFY2(texts.contains(QStringLiteral("Cancelar")), qPrintable(texts.join(" | ")));
    QVERIFY2(!texts.contains(QStringLiteral("Cancel")), qPrintable(texts.join(" | ")));
    QVERIFY2(!texts.contains(QStringLiteral("Look in:")), qPrintable(texts.join(" | ")));
}

void QtTranslationsTest::textFieldMenuIsSpanish() {
    QLineEdit field(QStringLiteral("texto"));
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
    for (const char* wanted : {"Copiar", "Pegar", "Seleccionar todo"})
        QVERIFY2(texts.contains(QString::fromUtf8(wanted)), qPrintable(texts.join(" | ")));
}

QTEST_MAIN(QtTranslationsTest)
#include "tst_qt_translations.moc"
