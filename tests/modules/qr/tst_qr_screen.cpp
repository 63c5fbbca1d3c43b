#include "components/elided_label.h"
#include "components/toggle_chip.h"
#include "modules/qr/qr_screen.h"
#include "modules/qr/qr_widgets.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "services/app_settings_service.h"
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
    void initTestCase() { applyTestTheme(); }
    void opensWithTheInitialState();
    void typingRefreshesThePreviewAndValuesSurviveTypeChanges();
    void multiLineFieldsTakeTheirLines();
    void generatedPasswordsReplaceTheField();
    void settingsPanelSwitchesAndKeepsTheForm();
    void colorChipsAndCustomColors();
    void colorDialogAnswers();
    void logoControls();
    void exportWritesWhatThePreviewShows();
    void exportMessagesAndOpenLocation();
    void closingTheScreenLetsTheExportFinish();
    void iconNamesHaveGlyphs();
};

namespace {

// File dialogs that also keep the filters they were given.
class RecordingDialogs final : public FileDialogs {
public:
    QStringList pickFiles(QWidget*, const QString&, const QList<FileFilter>& filters,
                          bool multiple) override {
        lastFilters = filters;
        lastMultiple = multiple;
        return nextFiles;
    }
    QString pickFolder(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QStringList nextFiles;
    QList<FileFilter> lastFilters;
    bool lastMultiple = true;
};

QStringList labelsOf(const QrScreen& screen) {
    QStringList labels;
    for (const QrTextField* field : screen.fields())
        labels << field->label();
    return labels;
}

void chooseType(QrScreen& screen, const QString& type) {
    const int index = screen.typeSelector()->findText(type);
    QVERIFY(index >= 0);
    screen.typeSelector()->setCurrentIndex(index);
    Q_EMIT screen.typeSelector()->activated(index);
}

// Starts an export the way the button does and waits for its outcome.
void exportAndWait(QrScreen& screen) {
    QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
    QTRY_COMPARE(screen.pendingExports, 0);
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
    platform.preferences->values.insert(AppSettingsService::qrKey, QStringLiteral("/x/qr"));
    QrScreen screen;
    QCOMPARE(screen.outputFolder, QStringLiteral("/x/qr"));
    QCOMPARE(screen.qrType, QStringLiteral("Texto"));
    QCOMPARE(screen.inputs, QrInputs{});
    QCOMPARE(screen.status, QStringLiteral("Escribe contenido para generar un QR."));
    QCOMPARE(screen.statusLabel()->text(), screen.status);
    QCOMPARE(screen.statusLabel()->maxLines(), 2);
    QVERIFY(!screen.showSettings && !screen.includeLogo && !screen.customLogoPath);
    QCOMPARE(screen.qrColor, 0xFF000000u);
    QCOMPARE(screen.backgroundColor, 0xFFFFFFFFu);

    QStringList items;
    for (int i = 0; i < screen.typeSelector()->count(); ++i)
        items << screen.typeSelector()->itemText(i);
    QCOMPARE(items, qrTypes());
    QCOMPARE(screen.typeSelector()->currentText(), QStringLiteral("Texto"));
    QCOMPARE(labelsOf(screen), QStringList{QStringLiteral("Contenido")});
    QCOMPARE(screen.leftPanel()->currentWidget(), screen.formPanel());
    QVERIFY(screen.previewPlaceholder()->isVisibleTo(&screen));
    QCOMPARE(screen.previewPlaceholder()->text(), QStringLiteral("Vista previa del QR"));
    QVERIFY(!screen.previewArea()->isVisibleTo(&screen));
    QCOMPARE(screen.exportButton()->text(), QStringLiteral("Exportar PNG"));
    QCOMPARE(screen.exportButton()->property("variant").toString(), QStringLiteral("filled"));
    QCOMPARE(screen.settingsButton()->text(), QStringLiteral("Configuración"));
    QCOMPARE(screen.openLocationButton()->text(), QStringLiteral("Abrir ubicación"));
    QVERIFY(!screen.openLocationButton()->isEnabled());
    QVERIFY(!screen.generatePasswordButton());
    for (const QString& text : {QStringLiteral("Zorbel QR"), QStringLiteral("Generador QR offline"),
                                QStringLiteral("Crear QR")}) {
        bool found = false;
        for (const QLabel* label : screen.findChildren<QLabel*>())
            found = found || label->text() == text;
        QVERIFY2(found, qPrintable(text));
    }
}

void QrScreenTest::typingRefreshesThePreviewAndValuesSurviveTypeChanges() {
    FakePlatform platform;
    QrScreen screen;
    int refreshes = 0;
    connect(&screen, &QrScreen::changed, [&] { ++refreshes; });
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("ana@x.cr"));
    QCOMPARE(refreshes, 8); // one per keystroke
    QCOMPARE(screen.inputs.contentInput, QStringLiteral("ana@x.cr"));
    QVERIFY(screen.previewArea()->isVisibleTo(&screen));
    QVERIFY(!screen.previewPlaceholder()->isVisibleTo(&screen));
    QCOMPARE(screen.shownSymbol().size, encodeQrSymbol(QStringLiteral("ana@x.cr")).size);
    QCOMPARE(screen.shownSymbol().modules, encodeQrSymbol(QStringLiteral("ana@x.cr")).modules);

    screen.status = QStringLiteral("antes");
    chooseType(screen, QStringLiteral("URL"));
    QCOMPARE(screen.qrType, QStringLiteral("URL"));
    QCOMPARE(labelsOf(screen), QStringList{QStringLiteral("URL")});
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("ana@x.cr"));
    chooseType(screen, QStringLiteral("Correo"));
    QCOMPARE(labelsOf(screen), QStringList{QStringLiteral("Correo")});
    QCOMPARE(screen.fields()[0]->lines(), 1);
    QVERIFY(qobject_cast<QLineEdit*>(screen.fields()[0]->editor()));
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("ana@x.cr"));
    QCOMPARE(screen.qrData(), QStringLiteral("mailto:ana@x.cr"));
    QCOMPARE(screen.shownSymbol().modules,
             encodeQrSymbol(QStringLiteral("mailto:ana@x.cr")).modules);

    chooseType(screen, QStringLiteral("Evento"));
    QCOMPARE(labelsOf(screen),
             (QStringList{QStringLiteral("Título"), QStringLiteral("Inicio"), QStringLiteral("Fin"),
                          QStringLiteral("Lugar"), QStringLiteral("Descripción")}));
    QCOMPARE(screen.fields()[1]->hint(), QStringLiteral("2026-06-18 09:00"));
    QVERIFY(screen.previewPlaceholder()->isVisibleTo(&screen)); // no title yet
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("Cita"));
    QTest::keyClicks(screen.fields()[1]->editor(), QStringLiteral("2026-06-18 09:00"));
    QVERIFY(screen.previewArea()->isVisibleTo(&screen));
    chooseType(screen, QStringLiteral("Texto"));
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("ana@x.cr"));
    chooseType(screen, QStringLiteral("Evento"));
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("Cita"));
    QCOMPARE(screen.fields()[1]->text(), QStringLiteral("2026-06-18 09:00"));
    QCOMPARE(screen.status, QStringLiteral("antes"));

    screen.setQrType(QString()); // an empty choice
    QCOMPARE(screen.qrType, QStringLiteral("Texto"));
}

void QrScreenTest::multiLineFieldsTakeTheirLines() {
    FakePlatform platform;
    QrScreen screen;
    screen.resize(1100, 800);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    auto* content = qobject_cast<QPlainTextEdit*>(screen.fields()[0]->editor());
    QVERIFY(content);
    const int sixLines = content->height();
    QTest::keyClicks(content, QStringLiteral("uno"));
    QTest::keyClick(content, Qt::Key_Return);
    QTest::keyClicks(content, QStringLiteral("dos"));
    QCOMPARE(screen.inputs.contentInput, QStringLiteral("uno\ndos"));
    QCOMPARE(content->height(), sixLines); // as tall from the start, not growing

    chooseType(screen, QStringLiteral("WhatsApp"));
    auto* message = qobject_cast<QPlainTextEdit*>(screen.fields()[1]->editor());
    QVERIFY(message);
    const int fourLines = message->height();
    const int lineSpacing = message->fontMetrics().lineSpacing();
    QCOMPARE(sixLines - fourLines, 2 * lineSpacing);
    QVERIFY(fourLines >= 4 * lineSpacing);
    QCOMPARE(message->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    auto* number = qobject_cast<QLineEdit*>(screen.fields()[0]->editor());
    QVERIFY(number);
    QCOMPARE(number->placeholderText(), QStringLiteral("50688888888"));
    QTest::keyClicks(number, QStringLiteral("506"));
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(screen.inputs.whatsappNumberInput, QStringLiteral("506"));

    chooseType(screen, QStringLiteral("Evento"));
    auto* description = qobject_cast<QPlainTextEdit*>(screen.fields()[4]->editor());
    QVERIFY(description);
    QCOMPARE(fourLines - description->height(), lineSpacing);
}

void QrScreenTest::generatedPasswordsReplaceTheField() {
    FakePlatform platform;
    QrScreen screen;
    chooseType(screen, QStringLiteral("Contraseña"));
    QCOMPARE(labelsOf(screen), QStringList{QStringLiteral("Contraseña o código")});
    QVERIFY(screen.generatePasswordButton());
    QCOMPARE(screen.generatePasswordButton()->text(), QStringLiteral("Generar contraseña"));
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("vieja"));

    QStringList passwords;
    for (int i = 0; i < 2; ++i) {
        screen.status.clear();
        QTest::mouseClick(screen.generatePasswordButton(), Qt::LeftButton);
        QCOMPARE(screen.status, QStringLiteral("Contraseña generada."));
        QCOMPARE(screen.inputs.passwordInput.size(), 18);
        QCOMPARE(screen.fields()[0]->text(), screen.inputs.passwordInput);
        QCOMPARE(screen.qrData(), screen.inputs.passwordInput);
        QCOMPARE(screen.shownSymbol().modules, encodeQrSymbol(screen.inputs.passwordInput).modules);
        for (const QChar c : screen.inputs.passwordInput)
            QVERIFY(QString::fromLatin1(passwordAlphabet).contains(c));
        passwords << screen.inputs.passwordInput;
    }
    QVERIFY(passwords[0] != passwords[1]);
}

void QrScreenTest::settingsPanelSwitchesAndKeepsTheForm() {
    FakePlatform platform;
    QrScreen screen;
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("hola"));
    QTest::mouseClick(screen.settingsButton(), Qt::LeftButton);
    QVERIFY(screen.showSettings);
    QCOMPARE(screen.leftPanel()->currentWidget(), screen.settingsPanel());
    QCOMPARE(screen.backButton()->toolTip(), QStringLiteral("Volver"));
    QCOMPARE(screen.applyAndBackButton()->text(), QStringLiteral("Aplicar y volver"));
    QVERIFY(screen.previewArea()->isVisibleTo(&screen)); // the preview stays on the right
    QTest::mouseClick(screen.backButton(), Qt::LeftButton);
    QVERIFY(!screen.showSettings);
    QCOMPARE(screen.leftPanel()->currentWidget(), screen.formPanel());
    QCOMPARE(screen.fields()[0]->text(), QStringLiteral("hola"));
}

void QrScreenTest::colorChipsAndCustomColors() {
    FakePlatform platform;
    QrScreen screen;
    QStringList asked;
    std::optional<QString> answer;
    screen.askColor = [&](const QString& title, const QString& current) {
        asked << title + QLatin1Char('|') + current;
        return answer;
    };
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

    screen.setShowSettings(true);
    QTest::mouseClick(screen.qrColorChips()[1], Qt::LeftButton); // Azul
    QCOMPARE(screen.qrColor, 0xFF0B4EA2u);
    QTest::mouseClick(screen.qrColorChips()[1], Qt::LeftButton); // again: stays chosen
    QCOMPARE(checkedLabels(screen.qrColorChips()), QStringList{QStringLiteral("Azul")});
    QCOMPARE(screen.customQrColorButton()->text(), QStringLiteral("Color personalizado #0B4EA2"));

    screen.status = QStringLiteral("antes");
    answer = QStringLiteral("   ");
    QTest::mouseClick(screen.customQrColorButton(), Qt::LeftButton);
    QCOMPARE(asked, QStringList{QStringLiteral("Color del QR|#0B4EA2")});
    QCOMPARE(screen.qrColor, 0xFF0B4EA2u);
    QCOMPARE(screen.status, QStringLiteral("antes"));
    answer.reset(); // cancelled
    screen.chooseCustomColor(true);
    QCOMPARE(screen.status, QStringLiteral("antes"));

    answer = QStringLiteral("#12345");
    screen.chooseCustomColor(true);
    QCOMPARE(screen.qrColor, 0xFF0B4EA2u);
    QCOMPARE(screen.status, QStringLiteral("Color inválido. Usa formato #RRGGBB."));

    answer = QStringLiteral("#abc");
    screen.chooseCustomColor(true);
    QCOMPARE(screen.qrColor, 0xFFAABBCCu);
    QCOMPARE(screen.status, QStringLiteral("Color actualizado."));
    QCOMPARE(checkedLabels(screen.qrColorChips()), QStringList{});

    answer = QStringLiteral("eaf6ff");
    QTest::mouseClick(screen.customBackgroundButton(), Qt::LeftButton);
    QCOMPARE(asked.last(), QStringLiteral("Color de fondo|#FFFFFF"));
    QCOMPARE(screen.backgroundColor, 0xFFEAF6FFu);
    QCOMPARE(checkedLabels(screen.backgroundChips()), QStringList{QStringLiteral("Azul claro")});
    QCOMPARE(screen.customBackgroundButton()->text(),
             QStringLiteral("Fondo personalizado #EAF6FF"));
    QTest::mouseClick(screen.backgroundChips()[3], Qt::LeftButton);
    QCOMPARE(screen.backgroundColor, 0xFFFFF8E8u);
    QCOMPARE(screen.style().backgroundColor, 0xFFFFF8E8u);
}

void QrScreenTest::colorDialogAnswers() {
    // Typing, Enter (which does nothing), then a button: each outcome of the real dialog.
    struct Case {
        QString typed;
        bool apply;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("  #00ff00 "), true, QStringLiteral("#00ff00")},
        {QStringLiteral("#123456"), false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Read inside the modal loop, compared after it: a failed check must not leave the
        // dialog open.
        QStringList seen;
        bool focused = false;
        bool openAfterEnter = false;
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
            openAfterEnter = dialog->isVisible();
            QTest::mouseClick(c.apply ? dialog->applyButton() : dialog->cancelButton(),
                              Qt::LeftButton);
        });
        const std::optional<QString> answer =
            QrColorDialog::ask(nullptr, QStringLiteral("Color del QR"), QStringLiteral("#0B4EA2"));
        QCOMPARE(seen, (QStringList{QStringLiteral("Color del QR"), QStringLiteral("#0B4EA2"),
                                    QStringLiteral("#0B4EA2"), QStringLiteral("Cancelar"),
                                    QStringLiteral("Aplicar")}));
        QVERIFY(focused);
        QVERIFY(openAfterEnter);
        QCOMPARE(answer, c.expected);
    }
}

void QrScreenTest::logoControls() {
    FakePlatform platform;
    auto dialogs = std::make_unique<RecordingDialogs>();
    RecordingDialogs* picker = dialogs.get();
    Platform::setDialogs(std::move(dialogs));
    QTemporaryDir dir;
    QrScreen screen;
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("logo"));
    QVERIFY(!screen.removeLogoButton()->isEnabled());

    QTest::mouseClick(screen.includeLogoChip(), Qt::LeftButton);
    QVERIFY(screen.includeLogo);
    QVERIFY(screen.removeLogoButton()->isEnabled());
    QTRY_VERIFY(!screen.loadingLogo());
    QVERIFY(!screen.shownLogo().isNull()); // the built-in icon
    QCOMPARE(screen.shownLogo().size, QSizeF(48, 48));
    QTest::mouseClick(screen.removeLogoButton(), Qt::LeftButton);
    QVERIFY(!screen.includeLogo);
    QCOMPARE(screen.status, QStringLiteral("Logo retirado."));
    QVERIFY(!screen.removeLogoButton()->isEnabled());

    screen.status = QStringLiteral("antes");
    QTest::mouseClick(screen.customLogoButton(), Qt::LeftButton); // cancelled
    QCOMPARE(picker->lastFilters.size(), 1);
    QCOMPARE(picker->lastFilters[0].name, QStringLiteral("Logo"));
    QCOMPARE(picker->lastFilters[0].extensions,
             (QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                          QStringLiteral("webp")}));
    QVERIFY(!picker->lastMultiple);
    QCOMPARE(screen.status, QStringLiteral("antes"));
    QVERIFY(!screen.includeLogo && !screen.customLogoPath);

    const QString logoPath = joinPath(dir.path(), QStringLiteral("mio.png"));
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(logoPath));
    picker->nextFiles = {logoPath};
    QTest::mouseClick(screen.customLogoButton(), Qt::LeftButton);
    QCOMPARE(screen.customLogoPath, std::optional<QString>(logoPath));
    QVERIFY(screen.includeLogo);
    QVERIFY(screen.includeLogoChip()->isChecked());
    QCOMPARE(screen.status, QStringLiteral("Logo personalizado cargado."));
    QTRY_VERIFY(!screen.loadingLogo());
    QCOMPARE(screen.shownLogo().size, QSizeF(30, 20));

    // Switching the chip off keeps the custom file: "Quitar logo" stays enabled.
    QTest::mouseClick(screen.includeLogoChip(), Qt::LeftButton);
    QVERIFY(!screen.includeLogo);
    QVERIFY(screen.removeLogoButton()->isEnabled());
    screen.removeLogo();
    QVERIFY(!screen.customLogoPath && !screen.includeLogo);

    // A file that is no image: an empty plate, and the screen keeps working.
    const QString broken = joinPath(dir.path(), QStringLiteral("roto.png"));
    QVERIFY(writeBytes(broken, "no"));
    picker->nextFiles = {broken};
    screen.selectCustomLogo();
    QVERIFY(screen.includeLogo);
    QTRY_VERIFY(!screen.loadingLogo());
    QVERIFY(screen.shownLogo().isNull());
    screen.outputFolder = dir.path();
    exportAndWait(screen);
    QVERIFY2(screen.status.startsWith(QStringLiteral("QR exportado correctamente: ")),
             qPrintable(screen.status));
}

void QrScreenTest::exportWritesWhatThePreviewShows() {
    FakePlatform platform;
    QTemporaryDir dir;
    QrScreen screen;
    screen.outputFolder = dir.path();
    // Typed text beyond ASCII, as an input method would insert it.
    qobject_cast<QPlainTextEdit*>(screen.fields()[0]->editor())
        ->insertPlainText(QStringLiteral("Año ñandú"));
    QCOMPARE(screen.inputs.contentInput, QStringLiteral("Año ñandú"));
    screen.setQrColor(0xFF6A35B1u);
    screen.setBackgroundColor(0xFFEAFBF3u);
    screen.setIncludeLogo(true);
    exportAndWait(screen);
    QTRY_VERIFY(!screen.loadingLogo());
    QVERIFY2(screen.status.startsWith(QStringLiteral("QR exportado correctamente: ")),
             qPrintable(screen.status));
    const QString path = screen.status.mid(28);
    QCOMPARE(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    const QImage exported = QImage(path).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(exported.size(), QSize(1472, 1472));

    // The preview widget drawn at four times its size gives the same pixels: the screen's
    // pixel ratio and visibility play no part in the export.
    screen.resize(1400, 1000);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    screen.previewArea()->resize(368, 368);
    QImage painted(1472, 1472, QImage::Format_RGB32);
    painted.fill(Qt::black);
    QPainter painter(&painted);
    painter.scale(4, 4);
    screen.previewArea()->render(&painter, {}, {}, QWidget::DrawChildren);
    painter.end();
    QCOMPARE(painted, exported);
    const ToolRun scan =
        runTool(QStringLiteral("zbarimg"),
                {QStringLiteral("-q"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"), path});
    QCOMPARE(scan.out, QStringLiteral("Año ñandú").toUtf8());
}

void QrScreenTest::exportMessagesAndOpenLocation() {
    FakePlatform platform;
    QTemporaryDir dir;
    const QString folder = joinPath(dir.path(), QStringLiteral("nueva/QR"));
    platform.preferences->values.insert(AppSettingsService::qrKey, folder);
    QrScreen screen;
    QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
    QCOMPARE(screen.status, QStringLiteral("No hay contenido para exportar."));
    QVERIFY(!QFileInfo::exists(folder));

    // A blank copy of the folder is read again from the store; the missing folder is created.
    screen.outputFolder = QStringLiteral("  ");
    QTest::keyClicks(screen.fields()[0]->editor(), QStringLiteral("hola"));
    exportAndWait(screen);
    QVERIFY2(screen.status.startsWith(QStringLiteral("QR exportado correctamente: ")),
             qPrintable(screen.status));
    const QString first = screen.status.mid(28);
    QCOMPARE(QFileInfo(first).absolutePath(), QDir(folder).absolutePath());
    QVERIFY(screen.openLocationButton()->isEnabled());
    QTest::mouseClick(screen.openLocationButton(), Qt::LeftButton);
    QCOMPARE(platform.fileManager->calls, QStringList{QStringLiteral("show:") + first});

    // Two clicks in a row: two files, and the status names the later one.
    QTest::mouseClick(screen.exportButton(), Qt::LeftButton);
    exportAndWait(screen);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 3);
    const QString last = screen.status.mid(28);
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name).last(), QFileInfo(last).fileName());

    chooseType(screen, QStringLiteral("Contraseña"));
    QVERIFY(screen.openLocationButton()->isEnabled()); // a type change keeps the status
    QTest::mouseClick(screen.generatePasswordButton(), Qt::LeftButton);
    QVERIFY(!screen.openLocationButton()->isEnabled());
    screen.openOutputFolder(); // disabled: nothing is started
    QCOMPARE(platform.fileManager->calls.size(), 1);

    // A file where the folder should be.
    const QString blocker = joinPath(dir.path(), QStringLiteral("archivo"));
    QVERIFY(writeBytes(blocker, "x"));
    screen.outputFolder = joinPath(blocker, QStringLiteral("QR"));
    exportAndWait(screen);
    QVERIFY2(screen.status.startsWith(QStringLiteral("Error al exportar: Exception: ")),
             qPrintable(screen.status));
    QVERIFY(!screen.openLocationButton()->isEnabled());
    QCOMPARE(QFileInfo(blocker).size(), qint64(1));
}

void QrScreenTest::closingTheScreenLetsTheExportFinish() {
    FakePlatform platform;
    QTemporaryDir dir;
    auto* screen = new QrScreen;
    screen->outputFolder = dir.path();
    QTest::keyClicks(screen->fields()[0]->editor(), QStringLiteral("adios"));
    screen->exportPng();
    delete screen;
    QTRY_COMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

void QrScreenTest::iconNamesHaveGlyphs() {
    for (const char* name : {"save", "tune", "key", "folder_open", "palette", "format_color_fill",
                             "image", "upload", "close", "arrow_back", "check", "expand_more"})
        QVERIFY2(!Icons::glyph(QString::fromLatin1(name)).isEmpty(), name);
}

QTEST_MAIN(QrScreenTest)
#include "tst_qr_screen.moc"
