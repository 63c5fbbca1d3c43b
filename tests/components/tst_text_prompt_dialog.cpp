#include "components/text_prompt_dialog.h"
#include "support/fakes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace zorbel;

// The text prompt's real back-end: the dialog as the user sees it and what it answers.
class TextPromptDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::applyTestTheme(); }
    void answersAsTyped();
};

void TextPromptDialogTest::answersAsTyped() {
    DialogTextPrompt prompt;
    const auto ask = [&] {
        return prompt.askText(nullptr, QStringLiteral("Agregar texto"),
                              QStringLiteral("Escribe el texto"), QStringLiteral("Agregar"));
    };
    const auto answerWith = [&](const QString& typed, bool confirm) {
        QTimer::singleShot(0, [typed, confirm] {
            auto* dialog = qobject_cast<TextPromptDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            // A failed check below must not leave the modal dialog waiting for ever.
            const auto closeOnFailure = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Agregar texto"));
            QCOMPARE(dialog->field()->placeholderText(), QStringLiteral("Escribe el texto"));
            QVERIFY(dialog->field()->text().isEmpty());
            QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancelar"));
            QCOMPARE(dialog->confirmButton()->text(), QStringLiteral("Agregar"));
            QTRY_COMPARE(QApplication::focusWidget(), dialog->field());
            QTest::keyClicks(dialog->field(), typed);
            QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(),
                              Qt::LeftButton);
        });
        return ask();
    };
    QCOMPARE(answerWith(QStringLiteral("  Paso 1 "), true), QStringLiteral("  Paso 1 "));
    QCOMPARE(answerWith(QStringLiteral("Paso 1"), false), std::nullopt);
    QTimer::singleShot(0,
                       [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    QCOMPARE(ask(), std::nullopt);
    // Enter confirms.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TextPromptDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTest::keyClicks(dialog->field(), QStringLiteral("Hola"));
        QTest::keyClick(dialog->field(), Qt::Key_Return);
    });
    QCOMPARE(ask(), QStringLiteral("Hola"));
}

QTEST_MAIN(TextPromptDialogTest)
#include "tst_text_prompt_dialog.moc"
