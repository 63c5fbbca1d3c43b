/*
 * Drives QrScreen through its public accessors the way a user would: typing, picking types,
 * clicking chips and buttons, answering the colour dialog, picking a logo file and exporting.
 * Tests that build a screen declare a FakePlatform first, so its fake preferences, file dialogs
 * and file manager exist before the screen and are destroyed after it. The screen's QrSession
 * holds the form state that the widgets reflect, and tests read or set that state directly.
 * Exports and logo loads finish later, so tests poll session state with QTRY_* macros, and
 * cleanupTestCase shuts the job runner down.
 */
#include "components/elided_label.h"
#include "components/toggle_chip.h"
#include "modules/qr/qr_screen.h"
#include "modules/qr/qr_widgets.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "services/app_settings_service.h"
#include "services/jobs.h"
#include "support/fakes.h"
#include "support/image_fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace zorbel;
using namespace zorbel::testing;

class QrScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Scan checks still running finish before the application object goes, as at the
    // program's exit.
    void cleanupTestCase() { JobRunner::shutdown(); }
    // The test theme is applied once, before any widget is created, so sizes and styles are fixed
    // for every test.
    void initTestCase() { applyTestTheme(); }
    void opensWithTheInitialState();
    void typingRefreshesThePreviewAndTypesSwapTheFields();
    void multiLineFieldsTakeTheirLines();
    void generatedPasswordFillsTheField();
    void settingsPanelSwitchesAndKeepsTheForm();
    void colorChipsAndCustomColors();
    void colorDialogAnswers();
    void logoControls();
    void exportWritesWhatThePreviewShows();
    void openLocationFollowsTheLastExport();
    void iconNamesHaveGlyphs();
};

namespace {

// Labels come back in display order, so comparisons also check the field order.
QStringList labelsOf(const QrScreen& screen) {
    QStringList labels;
    for (const QrTextField* field : screen.fields())
        labels << field->label();
    return labels;
}

// setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the helper
// emits it itself to reach the screen as a user pick would.
void chooseType(QrScreen& screen, const QString& type) {
    const int index = screen.typeSelector()->findText(type);
    // A failing QVERIFY returns only from this helper; the calling test carries on and is marked
    // failed.
    QVERIFY(index >= 0);
    screen.typeSelector()->setCurrentIndex(index);
    Q_EMIT screen.typeSelector()->activated(index);
}

// Starts an export the way the button does and waits for its outcome.
void exportAndWait(QrScreen& screen) {
    QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
    // QTRY_COMPARE keeps processing events until no export is pending, failing after its default
    // timeout.
    QTRY_COMPARE(screen.session().pendingExports(), 0);
}

QStringList checkedLabels(const std::vector<QrColorChip*>& chips) {
    QStringList labels;
    for (const QrColorChip* chip : chips) {
        if (chip->isChecked())
            labels << chip->text();
    }
    return labels;
}

} // namespace

void QrScreenTest::opensWithTheInitialState() {
    FakePlatform platform;
    // The preference is set before the screen exists, so the session's output folder shows it was
    // read at construction.
    platform.preferences->values.insert(AppSettingsService::qrKey, QStringLiteral("/x/qr"));
    QrScreen screen;
    QCOMPARE(screen.session().outputFolder(), QStringLiteral("/x/qr"));
    QCOMPARE(screen.statusLabel()->text(), QStringLiteral("Escribe contenido para generar un QR."));
    QCOMPARE(screen.statusLabel()->maxLines(), 2);

    QStringList items;
    for (int i = 0; i < screen.typeSelector()->count(); ++i)
        items << screen.typeSelector()->itemText(i);
    // The selector lists qrTypes in the same order and starts on Texto.
    QCOMPARE(items, qrTypes());
    QCOMPARE(screen.typeSelector()->currentText(), QStringLiteral("Texto"));
    QCOMPARE(labelsOf(screen), QStringList{QStringLiteral("Contenido")});
    QCOMPARE(screen.leftPanel()->currentWidget(), screen.formPanel());
    // The screen is never shown here, so visibility is checked relative to the screen: with no
    // payload, the placeholder is in place of the preview.
    QVERIFY(screen.previewPlaceholder()->isVisibleTo(&screen));
    QCOMPARE(screen.previewPlaceholder()->text(), QStringLiteral("Vista previa del QR"));
    QVERIFY(!screen.previewArea()->isVisibleTo(&screen));
    QCOMPARE(screen.exportButton()->text(), QStringLiteral("Exportar PNG"));
    QCOMPARE(screen.exportButton()->property("variant").toString(), QStringLiteral("filled"));
    QCOMPARE(screen.settingsButton()->text(), QStringLiteral("Configuración"));
    QCOMPARE(screen.openLocationButton()->text(), QStringLiteral("Abrir ubicación"));
    QVERIFY(!screen.openLocationButton()->isEnabled());
    // The generate button does not exist at all outside the Contraseña type, so the accessor
    // returns null.
    QVERIFY(!screen.generatePasswordButton());
    for (const QString& text : {QStringLiteral("Zorbel QR"), QStringLiteral("Generador QR offline"),
                                QStringLiteral("Crear QR")}) {
        bool found = false;
        for (const QLabel* label : screen.findChildren<QLabel*>())
            found = found || label->text() == text;
        QVERIFY2(found, qPrintable(text));
    }
}

void QrScreenTest::typingRefreshesThePreviewAndTypesSwapTheFields() {
    FakePlatform platform;
    QrScreen screen;
    const QrSession& session = screen.session();
    int changes = 0;
    connect(&screen.session(), &QrSession::changed, [&] { ++changes; });
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("ana@x.cr"));
    // Eight characters typed give eight changes, showing that each keystroke writes straight into
    // the session.
    QCOMPARE(changes, 8); // one per keystroke
    QCOMPARE(session.inputs().contentInput, QStringLiteral("ana@x.cr"));
    QVERIFY(screen.previewArea()->isVisibleTo(&screen));
    QVERIFY(!screen.previewPlaceholder()->isVisibleTo(&screen));

    // URL and Correo use the same contentInput as Texto, so the typed text carries over when the
    // type changes.
    chooseType(screen, QStringLiteral("URL"));
    QCOMPARE(session.qrType(), QStringLiteral("URL"));
    QCOMPARE(labelsOf(screen), QStringList{QStringLiteral("URL")});
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("ana@x.cr"));
    chooseType(screen, QStringLiteral("Correo"));
    QCOMPARE(labelsOf(screen), QStringList{QStringLiteral("Correo")});
    QCOMPARE(screen.fields()[0]->lines(), 1);
    // Correo's single-line field gets a QLineEdit, while the six-line Texto field uses a
    // QPlainTextEdit.
    QVERIFY(qobject_cast<QLineEdit*>(screen.fields()[0]->editor()));
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("ana@x.cr"));

    chooseType(screen, QStringLiteral("Evento"));
    QCOMPARE(labelsOf(screen),
             (QStringList{QStringLiteral("Título"), QStringLiteral("Inicio"), QStringLiteral("Fin"),
                          QStringLiteral("Lugar"), QStringLiteral("Descripción")}));
    QCOMPARE(screen.fields()[1]->hint(), QStringLiteral("2026-06-18 09:00"));
    QVERIFY(screen.previewPlaceholder()->isVisibleTo(&screen)); // no title yet
    // With both a title and a start, Evento has a payload and the preview appears.
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("Cita"));
    QTest::keyClicks(screen.fields()[1]->editor(), QStringLiteral("2026-06-18 09:00"));
    QVERIFY(screen.previewArea()->isVisibleTo(&screen));
    QCOMPARE(session.inputs().eventStartInput, QStringLiteral("2026-06-18 09:00"));
    // Texto shows contentInput again, untouched by what was typed into Evento's fields.
    chooseType(screen, QStringLiteral("Texto"));
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("ana@x.cr"));
    // Too long for a code: the preview says why instead of showing an empty square.
    screen.session().setInput(&QrInputs::contentInput, QString(1425, QLatin1Char('x')));
    QVERIFY(screen.previewPlaceholder()->isVisibleTo(&screen));
    QVERIFY(!screen.previewArea()->isVisibleTo(&screen));
    // The placeholder shows the session's payloadProblem text in place of its default caption.
    QCOMPARE(screen.previewPlaceholder()->text(), session.payloadProblem());
    QVERIFY(screen.previewPlaceholder()->text().contains(QStringLiteral("1273")));
    screen.session().setInput(&QrInputs::contentInput, QStringLiteral("ana@x.cr"));
    QVERIFY(screen.previewArea()->isVisibleTo(&screen));
    // Evento's values stay in the session while other types are shown, so they are restored on
    // return.
    chooseType(screen, QStringLiteral("Evento"));
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("Cita"));
    QCOMPARE(screen.fields()[1]->text(), QStringLiteral("2026-06-18 09:00"));
}

void QrScreenTest::multiLineFieldsTakeTheirLines() {
    FakePlatform platform;
    QrScreen screen;
    screen.resize(1100, 800);
    // The screen is shown and exposed so that editor heights are real layout results.
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto* content = qobject_cast<QPlainTextEdit*>(screen.fields()[0]->editor());
    QVERIFY(content);
    const int sixLines = content->height();
    QTest::keyClicks(content, QStringLiteral("uno"));
    QTest::keyClick(content, Qt::Key_Return);
    QTest::keyClicks(content, QStringLiteral("dos"));
    QCOMPARE(screen.session().inputs().contentInput, QStringLiteral("uno\ndos"));
    QCOMPARE(content->height(), sixLines); // as tall from the start, not growing

    chooseType(screen, QStringLiteral("WhatsApp"));
    auto* message = qobject_cast<QPlainTextEdit*>(screen.fields()[1]->editor());
    QVERIFY(message);
    const int fourLines = message->height();
    const int lineSpacing = message->fontMetrics().lineSpacing();
    // The six-line and four-line editors differ by exactly two line spacings, so an editor's
    // height is its line count times the spacing plus a fixed margin; the three-line description
    // below is one spacing shorter again.
    QCOMPARE(sixLines - fourLines, 2 * lineSpacing);
    QVERIFY(fourLines >= 4 * lineSpacing);
    QCOMPARE(message->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    auto* number = qobject_cast<QLineEdit*>(screen.fields()[0]->editor());
    QVERIFY(number);
    QCOMPARE(number->placeholderText(), QStringLiteral("50688888888"));
    QTest::keyClicks(number, QStringLiteral("506"));
    // Return in the single-line number field inserts nothing, so the value stays "506".
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(screen.session().inputs().whatsappNumberInput, QStringLiteral("506"));

    chooseType(screen, QStringLiteral("Evento"));
    auto* description = qobject_cast<QPlainTextEdit*>(screen.fields()[4]->editor());
    QVERIFY(description);
    QCOMPARE(fourLines - description->height(), lineSpacing);
}

void QrScreenTest::generatedPasswordFillsTheField() {
    FakePlatform platform;
    QrScreen screen;
    chooseType(screen, QStringLiteral("Contraseña"));
    QCOMPARE(labelsOf(screen), QStringList{QStringLiteral("Contraseña o código")});
    QVERIFY(screen.generatePasswordButton());
    QCOMPARE(screen.generatePasswordButton()->text(), QStringLiteral("Generar contraseña"));
    // The typed text must be replaced by the generated password.
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("vieja"));
    QTest::mouseClick(screen.generatePasswordButton(), Qt::LeftButton);
    // 18 characters, the generator's length.
    QCOMPARE(screen.session().inputs().passwordInput.size(), 18);
    QCOMPARE(screen.fields()[0]->text(), screen.session().inputs().passwordInput);
    QCOMPARE(screen.statusLabel()->text(), QStringLiteral("Contraseña generada."));
}

void QrScreenTest::settingsPanelSwitchesAndKeepsTheForm() {
    FakePlatform platform;
    QrScreen screen;
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("hola"));
    // The settings button sets showSettings in the session, and the left stack follows it.
    QTest::mouseClick(screen.settingsButton(), Qt::LeftButton);
    QVERIFY(screen.session().showSettings());
    QCOMPARE(screen.leftPanel()->currentWidget(), screen.settingsPanel());
    QCOMPARE(screen.backButton()->toolTip(), QStringLiteral("Volver"));
    QCOMPARE(screen.applyAndBackButton()->text(), QStringLiteral("Aplicar y volver"));
    QVERIFY(screen.previewArea()->isVisibleTo(&screen)); // the preview stays on the right
    QTest::mouseClick(screen.backButton(), Qt::LeftButton);
    QVERIFY(!screen.session().showSettings());
    QCOMPARE(screen.leftPanel()->currentWidget(), screen.formPanel());
    // The form's text survives the round trip through the settings panel.
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("hola"));
}

void QrScreenTest::colorChipsAndCustomColors() {
    FakePlatform platform;
    QrScreen screen;
    QrSession& session = screen.session();
    QStringList asked;
    // askColor replaces the real colour dialog: it records the title and current colour it was
    // given and always answers "#abc", which reads as 0xFFAABBCC.
    session.askColor = [&](const QString& title, const QString& current) {
        asked << title + QLatin1Char('|') + current;
        return std::optional<QString>(QStringLiteral("#abc"));
    };
    // By default exactly one chip per group is checked: Negro for the code, Blanco for the
    // background.
    QCOMPARE(checkedLabels(screen.qrColorChips()), QStringList{QStringLiteral("Negro")});
    QCOMPARE(checkedLabels(screen.backgroundChips()), QStringList{QStringLiteral("Blanco")});
    QStringList labels;
    for (const QrColorChip* chip : screen.backgroundChips())
        labels << chip->text();
    QCOMPARE(labels, (QStringList{QStringLiteral("Blanco"), QStringLiteral("Azul claro"),
                                  QStringLiteral("Verde claro"), QStringLiteral("Crema")}));
    QCOMPARE(screen.customQrColorButton()->text(), QStringLiteral("Color personalizado #000000"));
    QCOMPARE(screen.customBackgroundButton()->text(),
             QStringLiteral("Fondo personalizado #FFFFFF"));

    session.setShowSettings(true);
    QTest::mouseClick(screen.qrColorChips()[1], Qt::LeftButton); // Azul
    QCOMPARE(session.qrColor(), 0xFF0B4EA2u);
    // Clicking a checked chip again does not uncheck it, so a group always keeps its preset once
    // one is chosen.
    QTest::mouseClick(screen.qrColorChips()[1], Qt::LeftButton); // again: stays chosen
    QCOMPARE(checkedLabels(screen.qrColorChips()), QStringList{QStringLiteral("Azul")});
    // The custom button's text follows the current colour, printed in uppercase with '#'.
    QCOMPARE(screen.customQrColorButton()->text(), QStringLiteral("Color personalizado #0B4EA2"));

    // A custom colour that matches no preset leaves every chip of its group unselected.
    QTest::mouseClick(screen.customQrColorButton(), Qt::LeftButton);
    // The dialog is given the current colour as its starting text.
    QCOMPARE(asked, QStringList{QStringLiteral("Color del QR|#0B4EA2")});
    QCOMPARE(session.qrColor(), 0xFFAABBCCu);
    QCOMPARE(checkedLabels(screen.qrColorChips()), QStringList{});
    QCOMPARE(screen.statusLabel()->text(), QStringLiteral("Color actualizado."));

    QTest::mouseClick(screen.customBackgroundButton(), Qt::LeftButton);
    QCOMPARE(asked.last(), QStringLiteral("Color de fondo|#FFFFFF"));
    QCOMPARE(screen.customBackgroundButton()->text(),
             QStringLiteral("Fondo personalizado #AABBCC"));
    QCOMPARE(checkedLabels(screen.backgroundChips()), QStringList{});
    // Choosing a preset after a custom colour checks that chip again.
    QTest::mouseClick(screen.backgroundChips()[1], Qt::LeftButton);
    QCOMPARE(session.backgroundColor(), 0xFFEAF6FFu);
    QCOMPARE(checkedLabels(screen.backgroundChips()), QStringList{QStringLiteral("Azul claro")});
}

void QrScreenTest::colorDialogAnswers() {
    // Typing, Enter, then (while the dialog is still open) a button: each outcome of the real
    // dialog. Enter applies a colour; a text that is none keeps the dialog open with the reason.
    struct Case {
        QString typed;
        bool openAfterEnter;
        QString problem; // shown under the field after Enter
        bool apply;      // the button pressed next
        std::optional<QString> expected;
    };
    // The valid case shows that the answer is the trimmed text, with its lowercase kept, not a
    // reformatted colour.
    const Case cases[] = {
        {QStringLiteral("  #00ff00 "), false, {}, false, QStringLiteral("#00ff00")},
        {QStringLiteral("#12G456"), true,
         QStringLiteral("«G» no es una cifra hexadecimal: usa 0-9 y A-F."), false, std::nullopt},
        {QStringLiteral("#12345"), true,
         QStringLiteral("Tiene 5 cifra(s); un color lleva 6 (o 3), como #0B4EA2."),
         true, // "Aplicar" refuses it the same way: still open, cancelled by Escape below
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Read inside the modal loop, compared after it: a failed check must not leave the
        // dialog open.
        QStringList seen;
        bool focused = false;
        bool openAfterEnter = false;
        bool openAfterApply = false;
        QString problem;
        // The zero-delay timer fires once ask's modal event loop is running, so the dialog is the
        // active modal widget; if it is not found, seen stays empty and the comparison after ask
        // fails.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QrColorDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen << dialog->windowTitle() << dialog->field()->text()
                 << dialog->field()->placeholderText() << dialog->cancelButton()->text()
                 << dialog->applyButton()->text();
            focused = dialog->focusWidget() == dialog->field();
            dialog->field()->clear();
            QTest::keyClicks(dialog->field(), c.typed);
            QTest::keyClick(dialog->field(), Qt::Key_Return);
            // A valid colour closes the dialog on Enter; an invalid one leaves it open with the
            // reason shown.
            openAfterEnter = dialog->isVisible();
            if (!openAfterEnter)
                return;
            problem =
                dialog->problemLabel()->isVisible() ? dialog->problemLabel()->text() : QString();
            if (c.apply) {
                QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
                openAfterApply = dialog->isVisible();
                // Escape closes the dialog that Aplicar refused to close, so ask returns nullopt.
                QTest::keyClick(dialog->field(), Qt::Key_Escape);
            } else {
                QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            }
        });
        const std::optional<QString> answer =
            QrColorDialog::ask(nullptr, QStringLiteral("Color del QR"), QStringLiteral("#0B4EA2"));
        // The field and its placeholder both start as the current colour, with Cancelar and
        // Aplicar as the buttons.
        QCOMPARE(seen, (QStringList{QStringLiteral("Color del QR"), QStringLiteral("#0B4EA2"),
                                    QStringLiteral("#0B4EA2"), QStringLiteral("Cancelar"),
                                    QStringLiteral("Aplicar")}));
        QVERIFY(focused);
        QCOMPARE(openAfterEnter, c.openAfterEnter);
        QCOMPARE(problem, c.problem);
        QCOMPARE(openAfterApply, c.apply);
        QCOMPARE(answer, c.expected);
    }
}

void QrScreenTest::logoControls() {
    FakePlatform platform;
    QTemporaryDir dir;
    QrScreen screen;
    const QrSession& session = screen.session();
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("logo"));
    // With no logo included and no custom file, Quitar logo is disabled.
    QVERIFY(!screen.removeLogoButton()->isEnabled());

    QTest::mouseClick(screen.includeLogoChip(), Qt::LeftButton);
    QVERIFY(session.includeLogo());
    QVERIFY(screen.removeLogoButton()->isEnabled());
    // Removing the logo turns includeLogo off and unchecks the chip.
    QTest::mouseClick(screen.removeLogoButton(), Qt::LeftButton);
    QVERIFY(!session.includeLogo());
    QVERIFY(!screen.includeLogoChip()->isChecked());
    QCOMPARE(screen.statusLabel()->text(), QStringLiteral("Logo retirado."));
    QVERIFY(!screen.removeLogoButton()->isEnabled());

    const QString logoPath = joinPath(dir.path(), QStringLiteral("mio.png"));
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(logoPath));
    // The fake file dialog returns this path on its next request.
    platform.dialogs->nextFiles = {logoPath};
    QTest::mouseClick(screen.customLogoButton(), Qt::LeftButton);
    // The file loads in the background, so the test waits for the session to record the path;
    // choosing a file also switches the logo on.
    QTRY_COMPARE(session.customLogoPath(), std::optional<QString>(logoPath));
    QVERIFY(screen.includeLogoChip()->isChecked());

    // Switching the chip off keeps the custom file: "Quitar logo" stays enabled.
    QTest::mouseClick(screen.includeLogoChip(), Qt::LeftButton);
    QVERIFY(!session.includeLogo());
    QVERIFY(screen.removeLogoButton()->isEnabled());
}

void QrScreenTest::exportWritesWhatThePreviewShows() {
    FakePlatform platform;
    QTemporaryDir dir;
    QrScreen screen;
    QrSession& session = screen.session();
    // Exports go to the temporary directory, which is deleted when the test ends.
    session.setOutputFolder(dir.path());
    // Typed text beyond ASCII, as an input method would insert it.
    qobject_cast<QPlainTextEdit*>(screen.fields()[0]->editor())
        ->insertPlainText(QStringLiteral("Año ñandú"));
    QCOMPARE(session.inputs().contentInput, QStringLiteral("Año ñandú"));
    session.setQrColor(0xFF6A35B1u);
    session.setBackgroundColor(0xFFEAFBF3u);
    session.setIncludeLogo(true);
    // The logo is included, so the test also waits for any logo load to settle before reading the
    // status.
    exportAndWait(screen);
    QTRY_VERIFY(!session.loadingLogo());
    QVERIFY2(session.statusShowsOutput(), qPrintable(session.status()));
    const QString path = session.lastOutputPath();
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    const QImage exported = QImage(path).convertToFormat(QImage::Format_RGB32);
    // 1472 is the 368-pixel preview at four times its size.
    QCOMPARE(exported.size(), QSize(1472, 1472));

    // The preview widget drawn at four times its size gives the same pixels: the screen's
    // pixel ratio and visibility play no part in the export.
    screen.resize(1400, 1000);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    screen.previewArea()->resize(368, 368);
    QImage painted(1472, 1472, QImage::Format_RGB32);
    // Black fill means any pixel the preview fails to paint shows up as a mismatch against the
    // export.
    painted.fill(Qt::black);
    QPainter painter(&painted);
    painter.scale(4, 4);
    // Empty offset and region arguments render the whole widget, with its children, at the
    // painter's origin.
    screen.previewArea()->render(&painter, {}, {}, QWidget::DrawChildren);
    painter.end();
    QCOMPARE(painted, exported);
    // The exported file must decode with zbarimg back to the UTF-8 bytes of the non-ASCII text.
    const ToolRun scan =
        runTool(QStringLiteral("zbarimg"),
                {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), path});
    QCOMPARE(scan.out, QStringLiteral("Año ñandú").toUtf8());
}

void QrScreenTest::openLocationFollowsTheLastExport() {
    FakePlatform platform;
    QTemporaryDir dir;
    QrScreen screen;
    screen.session().setOutputFolder(dir.path());
    chooseType(screen, QStringLiteral("Contraseña"));
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("hola"));
    exportAndWait(screen);
    const QString path = screen.session().lastOutputPath();
    QVERIFY2(QFileInfo::exists(path), qPrintable(screen.statusLabel()->text()));
    QCOMPARE(screen.statusLabel()->text(), QStringLiteral("QR exportado correctamente: ") + path);
    QVERIFY(screen.openLocationButton()->isEnabled());
    QTest::mouseClick(screen.openLocationButton(), Qt::LeftButton);
    // The fake file manager records "show:" plus the path, showing that the button shows the last
    // exported file.
    QCOMPARE(platform.fileManager->calls, QStringList{QStringLiteral("show:") + path});

    // The next status turns the button off.
    QTest::mouseClick(screen.generatePasswordButton(), Qt::LeftButton);
    QVERIFY(!screen.openLocationButton()->isEnabled());
}

void QrScreenTest::iconNamesHaveGlyphs() {
    for (const char* name : {"save", "tune", "key", "folder_open", "palette", "format_color_fill",
                             "image", "upload", "close", "arrow_back", "check", "expand_more"})
        QVERIFY2(!Icons::glyph(QString::fromLatin1(name)).isEmpty(), name);
}

// QTEST_MAIN creates the QApplication that widgets need.
QTEST_MAIN(QrScreenTest)
#include "tst_qr_screen.moc"
