#include "app/qt_translations.h"
#include "components/animated_switcher.h"
#include "layout/app_shell.h"
#include "screens/settings_screen.h"
#include "services/app_settings_service.h"
#include "support/fake_zorbel_api.h"
#include "support/fakes.h"

#include <QApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace zorbel;

namespace {

ZorbelVersionInfo newerVersion() {
    ZorbelVersionInfo info;
    info.version = QStringLiteral("1.0.7");
    info.build = 7;
    info.downloadUrl = QStringLiteral("https://zorbel.example/setup.exe");
    return info;
}

QStringList chipTexts(const SettingsScreen& screen) {
    QStringList texts;
    for (MiniStatus* chip : screen.updatesCard()->chips())
        texts << chip->label() + QStringLiteral(": ") + chip->value();
    return texts;
}

bool downloadShown(const SettingsScreen& screen) {
    return screen.updatesCard()->downloadButton()->isVisibleTo(screen.updatesCard());
}

} // namespace

// The screen only: what it shows of its SettingsSession and what its controls forward. What the
// session decides is tested on the session.
class SettingsScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::applyTestTheme(); }
    void init() {
        platform_ = std::make_unique<testing::FakePlatform>();
        api_ = std::make_unique<testing::FakeZorbelApiScope>();
    }
    void cleanup() {
        api_.reset();
        platform_.reset();
    }

    void showsStoredFoldersAndStartState();
    void showsLoadingWhileFoldersUnknown();
    void cardsAndResetForwardToTheSession();
    void versionCheckShowsProgressAndOutcome();
    void openedFromTheShell();
    void captureHotkey_data();
    void captureHotkey();
    void captureHotkeyKeepsOneWording();
    void captureHotkeyUnavailable();

private:
    std::unique_ptr<testing::FakePlatform> platform_;
    std::unique_ptr<testing::FakeZorbelApiScope> api_;
};

void SettingsScreenTest::showsStoredFoldersAndStartState() {
    platform_->preferences->values.insert(AppSettingsService::pdfKey,
                                          QStringLiteral(" /data/pdf "));
    SettingsScreen screen;
    QCOMPARE(screen.folderCards().size(), 4);
    QCOMPARE(screen.folderCards()[0]->folderText(),
             QStringLiteral("/home/ana/Pictures/ZorbelTools/Snip"));
    QCOMPARE(screen.folderCards()[1]->folderText(), QStringLiteral(" /data/pdf "));
    QCOMPARE(screen.folderCards()[0]->changeButton()->text(), QStringLiteral("Cambiar"));
    QCOMPARE(screen.resetButton()->text(), QStringLiteral("Restablecer carpetas predeterminadas"));

    QCOMPARE(chipTexts(screen), (QStringList{"Instalada: " ZORBEL_VERSION,
                                             "Servidor: Sin consultar", "Estado: No comprobado"}));
    QVERIFY(!downloadShown(screen));
    QCOMPARE(screen.updatesCard()->checkButton()->text(), QStringLiteral("Buscar"));
    QCOMPARE(screen.updatesCard()->description(),
             QStringLiteral("Consulta ") + ZorbelApiService::hostDisplayName() +
                 QStringLiteral(" para verificar si existe una versión nueva."));
}

void SettingsScreenTest::showsLoadingWhileFoldersUnknown() {
    Platform::setPreferences(nullptr); // the store cannot answer: nothing is known yet
    SettingsScreen screen;
    for (FolderSettingCard* card : screen.folderCards())
        QCOMPARE(card->folderText(), QStringLiteral("Cargando..."));
}

void SettingsScreenTest::cardsAndResetForwardToTheSession() {
    const QStringList keys = {"snip_output_folder", "pdf_output_folder", "compress_output_folder",
                              "qr_output_folder"};
    SettingsScreen screen;
    screen.show();
    auto& values = platform_->preferences->values;
    for (int card = 0; card < 4; ++card) {
        const QString picked = QStringLiteral("/data/%1").arg(card);
        platform_->dialogs->nextFolder = picked;
        QTest::mouseClick(screen.folderCards()[card]->changeButton(), Qt::LeftButton);
        QCOMPARE(platform_->dialogs->lastParent.data(), &screen); // the dialog opens over it
        QCOMPARE(values.value(keys[card]), picked);
        QCOMPARE(screen.folderCards()[card]->folderText(), picked);
    }
    // The reset asks first: "Cancelar" (also Escape and Enter alone) keeps the four folders.
    const auto answerReset = [](const QString& button) {
        QTimer::singleShot(0, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(box->text().contains(QStringLiteral("Capturas, PDF, Compress y QR")));
            for (QAbstractButton* choice : box->buttons()) {
                if (choice->text() == button)
                    choice->click();
            }
        });
    };
    answerReset(QStringLiteral("Cancelar"));
    QTest::mouseClick(screen.resetButton(), Qt::LeftButton);
    QCOMPARE(values.value(AppSettingsService::qrKey), QStringLiteral("/data/3"));
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Return);
    });
    QTest::mouseClick(screen.resetButton(), Qt::LeftButton);
    QCOMPARE(values.value(AppSettingsService::qrKey), QStringLiteral("/data/3"));
    answerReset(QStringLiteral("Restablecer"));
    QTest::mouseClick(screen.resetButton(), Qt::LeftButton);
    QCOMPARE(values.value(AppSettingsService::qrKey),
             QStringLiteral("/home/ana/Pictures/ZorbelTools/QR"));
    QCOMPARE(screen.folderCards()[3]->folderText(),
             QStringLiteral("/home/ana/Pictures/ZorbelTools/QR"));
}

void SettingsScreenTest::versionCheckShowsProgressAndOutcome() {
    SettingsScreen screen;
    screen.show();
    QTest::mouseClick(screen.updatesCard()->checkButton(), Qt::LeftButton);
    QCOMPARE(chipTexts(screen).mid(1),
             (QStringList{"Servidor: Consultando...",
                          "Estado: Consultando " + ZorbelApiService::hostDisplayName() + "..."}));
    QCOMPARE(screen.updatesCard()->checkButton()->text(), QStringLiteral("Buscando..."));
    QVERIFY(!screen.updatesCard()->checkButton()->isEnabled());
    QVERIFY(screen.updatesCard()->isSpinning());

    QVERIFY((*api_)->completeVersion(newerVersion()));
    QCOMPARE(chipTexts(screen),
             (QStringList{"Instalada: " ZORBEL_VERSION, "Servidor: 1.0.7 (build 7)",
                          "Estado: Nueva versión disponible (1.0.7)"}));
    QVERIFY(downloadShown(screen));
    QCOMPARE(screen.updatesCard()->checkButton()->text(), QStringLiteral("Buscar"));
    QVERIFY(screen.updatesCard()->checkButton()->isEnabled());
    QVERIFY(!screen.updatesCard()->isSpinning());
    QTest::mouseClick(screen.updatesCard()->downloadButton(), Qt::LeftButton);
    QCOMPARE(platform_->urlLauncher->opened,
             QList<QUrl>{QUrl(QStringLiteral("https://zorbel.example/setup.exe"))});

    // A check that fails after a successful one takes the button away.
    QTest::mouseClick(screen.updatesCard()->checkButton(), Qt::LeftButton);
    QVERIFY(!downloadShown(screen));
    QVERIFY((*api_)->failVersion(QStringLiteral("Exception: Servidor rechazó la solicitud.")));
    QCOMPARE(chipTexts(screen).last(),
             QStringLiteral("Estado: No se pudo consultar: Exception: Servidor rechazó la "
                            "solicitud."));
    QVERIFY(!downloadShown(screen));
}

void SettingsScreenTest::openedFromTheShell() {
    AppShell shell;
    shell.resize(1180, 760);
    shell.show();
    shell.openModule(AppModule::settings);
    auto* screen = qobject_cast<SettingsScreen*>(shell.content()->current());
    QVERIFY(screen);
    QCOMPARE(screen->folderCards()[2]->folderText(),
             QStringLiteral("/home/ana/Pictures/ZorbelTools/Compress"));
}

void SettingsScreenTest::captureHotkey_data() {
    QTest::addColumn<QKeyCombination>("typed");
    QTest::addColumn<QString>("active"); // afterwards, also what the recorder shows

    QTest::newRow("free") << QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S)
                          << "Ctrl+Alt+S";
    QTest::newRow("refused") << QKeyCombination(Qt::ShiftModifier, Qt::Key_S) << "Ctrl+Shift+X";
}

// The row as the user drives it: a combination typed into the recorder, then "Restablecer".
void SettingsScreenTest::captureHotkey() {
    QFETCH(QKeyCombination, typed);
    QFETCH(QString, active);
    testing::FakeGlobalHotkey& hotkey = *platform_->globalHotkey;
    hotkey.setCombination(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_X));
    SettingsScreen screen;
    screen.show();
    HotkeySettingCard* card = screen.hotkeyCard();
    QVERIFY(card->editor()->isEnabled());
    QCOMPARE(card->statusText(), QStringLiteral("Activa: pulsa Ctrl+Shift+X en cualquier "
                                                "programa para una nueva captura."));

    const QString before = card->statusText();
    QTest::keyClick(card->editor(), typed.key(), typed.keyboardModifiers());
    QTRY_VERIFY(card->statusText() != before);
    QCOMPARE(card->statusText(), screen.session().hotkeyStatus);
    QCOMPARE(hotkeyText(*hotkey.combination()), active);
    QCOMPARE(card->editor()->keySequence().toString(QKeySequence::PortableText), active);

    QTest::mouseClick(card->resetButton(), Qt::LeftButton);
    QCOMPARE(hotkeyText(*hotkey.combination()), QStringLiteral("Ctrl+Shift+X"));
    QCOMPARE(card->editor()->keySequence().toString(QKeySequence::PortableText),
             QStringLiteral("Ctrl+Shift+X"));
}

// The recorder keeps the row's wording, whole, when the focus leaves it, even with Qt's own
// texts in Spanish ("Control+Mayúsculas+X" otherwise, cut at the left).
void SettingsScreenTest::captureHotkeyKeepsOneWording() {
    QVERIFY(installQtSpanishTexts());
    SettingsScreen screen;
    screen.resize(900, 700);
    screen.show();
    QVERIFY(QTest::qWaitForWindowActive(&screen));
    QKeySequenceEdit* editor = screen.hotkeyCard()->editor();
    auto* line = editor->findChild<QLineEdit*>();
    QVERIFY(line);
    QTest::keyClick(editor, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    QTRY_COMPARE(screen.session().captureHotkey, QStringLiteral("Ctrl+Alt+Shift+K"));
    editor->setFocus(Qt::TabFocusReason);
    screen.hotkeyCard()->resetButton()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    QCOMPARE(line->text(), QStringLiteral("Ctrl+Alt+Shift+K"));
    QVERIFY(screen.hotkeyCard()->statusText().contains(line->text()));
    QCOMPARE(line->cursorPosition(), 0); // the start in view
    QVERIFY2(line->contentsRect().width() >= line->fontMetrics().horizontalAdvance(line->text()),
             qPrintable(QString::number(line->width())));
}

void SettingsScreenTest::captureHotkeyUnavailable() {
    platform_->globalHotkey->availableHere = false;
    SettingsScreen screen;
    QVERIFY(!screen.hotkeyCard()->editor()->isEnabled());
    QVERIFY(!screen.hotkeyCard()->resetButton()->isEnabled());
    QVERIFY(screen.hotkeyCard()->statusText().startsWith(
        QStringLiteral("Las combinaciones globales no están disponibles en esta sesión")));
}

QTEST_MAIN(SettingsScreenTest)
#include "tst_settings_screen.moc"
