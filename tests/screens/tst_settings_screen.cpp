#include "components/animated_switcher.h"
#include "layout/app_shell.h"
#include "screens/settings_screen.h"
#include "services/app_settings_service.h"
#include "support/fake_zorbel_api.h"
#include "support/fakes.h"

#include <QKeySequenceEdit>
#include <QLabel>
#include <QTest>

using namespace zorbel;

namespace {

// Opens links as told, recording each one.
class ScriptedUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override {
        opened << url;
        return accept;
    }
    QList<QUrl> opened;
    bool accept = true;
};

ZorbelVersionInfo
version(const QString& text, qint64 build, bool mandatory = false,
        const QString& link = QStringLiteral("https://zorbel.example/setup.exe")) {
    ZorbelVersionInfo info;
    info.version = text;
    info.build = build;
    info.mandatory = mandatory;
    info.downloadUrl = link;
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
    void changeFolder_data();
    void changeFolder();
    void resetWritesTheFourDefaults();
    void refusedWritesKeepTheCards();
    void versionCheck_data();
    void versionCheck();
    void failureAfterSuccessRemovesDownload();
    void secondCheckRefusedWhileOneRuns();
    void downloadUpdate_data();
    void downloadUpdate();
    void openedFromTheShell();
    void captureHotkey_data();
    void captureHotkey();
    void captureHotkeyTakenAtStart();
    void captureHotkeyUnavailable();

private:
    std::unique_ptr<testing::FakePlatform> platform_;
    std::unique_ptr<testing::FakeZorbelApiScope> api_;
};

void SettingsScreenTest::showsStoredFoldersAndStartState() {
    platform_->preferences->values.insert(AppSettingsService::pdfKey,
                                          QStringLiteral(" /data/pdf "));
    SettingsScreen screen;
    QCOMPARE(screen.snipFolder, QStringLiteral("/home/ana/Pictures/ZorbelTools/Snip"));
    QCOMPARE(screen.pdfFolder, QStringLiteral(" /data/pdf "));
    QCOMPARE(screen.compressFolder, QStringLiteral("/home/ana/Pictures/ZorbelTools/Compress"));
    QCOMPARE(screen.qrFolder, QStringLiteral("/home/ana/Pictures/ZorbelTools/QR"));
    QCOMPARE(screen.folderCards().size(), 4);
    QCOMPARE(screen.folderCards()[1]->folderText(), screen.pdfFolder);
    QCOMPARE(screen.folderCards()[0]->changeButton()->text(), QStringLiteral("Cambiar"));
    QCOMPARE(screen.resetButton()->text(), QStringLiteral("Restablecer carpetas predeterminadas"));

    QVERIFY(!screen.checkingUpdates);
    QCOMPARE(chipTexts(screen), (QStringList{"Instalada: " ZORBEL_VERSION,
                                             "Servidor: Sin consultar", "Estado: No comprobado"}));
    QVERIFY(!downloadShown(screen));
    QCOMPARE(screen.updatesCard()->checkButton()->text(), QStringLiteral("Buscar"));
    QCOMPARE(screen.updatesCard()->description(),
             QStringLiteral("Consulta ") + ZorbelApiService::hostDisplayName() +
                 QStringLiteral(" para verificar si existe una versión nueva."));
    QCOMPARE((*api_)->versionRequests, 0); // the check runs only when asked
}

void SettingsScreenTest::showsLoadingWhileFoldersUnknown() {
    Platform::setPreferences(nullptr); // the store cannot answer: nothing is known yet
    SettingsScreen screen;
    QVERIFY(screen.snipFolder.isEmpty());
    for (FolderSettingCard* card : screen.folderCards())
        QCOMPARE(card->folderText(), QStringLiteral("Cargando..."));
}

void SettingsScreenTest::changeFolder_data() {
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("key"); // empty: nothing may be written

    QTest::newRow("cancelled") << 0 << ""
                               << "";
    QTest::newRow("blank") << 1 << "   "
                           << "";
    QTest::newRow("snip") << 0 << "/data/capturas"
                          << "snip_output_folder";
    QTest::newRow("pdf, kept unchanged") << 1 << " /data/pdf "
                                         << "pdf_output_folder";
    QTest::newRow("compress") << 2 << "/data/compress"
                              << "compress_output_folder";
    QTest::newRow("qr") << 3 << "/data/qr"
                        << "qr_output_folder";
}

void SettingsScreenTest::changeFolder() {
    QFETCH(int, card);
    QFETCH(QString, picked);
    QFETCH(QString, key);
    SettingsScreen screen;
    screen.show();
    const QString before = screen.folderCards()[card]->folderText();
    platform_->dialogs->nextFolder = picked;
    QTest::mouseClick(screen.folderCards()[card]->changeButton(), Qt::LeftButton);

    QCOMPARE(platform_->dialogs->lastConfirmText, QStringLiteral("Usar esta carpeta"));
    QCOMPARE(platform_->dialogs->lastInitialFolder, before); // starts in the folder shown
    if (key.isEmpty()) {
        QVERIFY(platform_->preferences->values.isEmpty());
        QCOMPARE(screen.folderCards()[card]->folderText(), before);
        return;
    }
    QCOMPARE(platform_->preferences->values, (QHash<QString, QString>{{key, picked}}));
    QCOMPARE(screen.folderCards()[card]->folderText(), picked);

    // Picking the same folder again saves it again and shows the same.
    screen.changeFolder(picked, [&](const QString& folder) {
        platform_->preferences->values.insert(key + QStringLiteral("_again"), folder);
    });
    QCOMPARE(platform_->dialogs->lastInitialFolder, picked);
    QCOMPARE(platform_->preferences->values.value(key + QStringLiteral("_again")), picked);
    QCOMPARE(screen.folderCards()[card]->folderText(), picked);
}

void SettingsScreenTest::resetWritesTheFourDefaults() {
    auto& values = platform_->preferences->values;
    values.insert(AppSettingsService::snipKey, QStringLiteral("/otra/snip"));
    values.insert(AppSettingsService::qrKey, QStringLiteral("/otra/qr"));
    SettingsScreen screen;
    screen.show();
    QCOMPARE(screen.qrFolder, QStringLiteral("/otra/qr"));
    QTest::mouseClick(screen.resetButton(), Qt::LeftButton);
    QCOMPARE(values, (QHash<QString, QString>{
                         {"snip_output_folder", "/home/ana/Pictures/ZorbelTools/Snip"},
                         {"pdf_output_folder", "/home/ana/Documents/ZorbelTools/PDF"},
                         {"compress_output_folder", "/home/ana/Pictures/ZorbelTools/Compress"},
                         {"qr_output_folder", "/home/ana/Pictures/ZorbelTools/QR"},
                     }));
    QCOMPARE(screen.snipFolder, QStringLiteral("/home/ana/Pictures/ZorbelTools/Snip"));
    QCOMPARE(screen.folderCards()[3]->folderText(),
             QStringLiteral("/home/ana/Pictures/ZorbelTools/QR"));
}

void SettingsScreenTest::refusedWritesKeepTheCards() {
    platform_->preferences->values.insert(AppSettingsService::snipKey, QStringLiteral("/antes"));
    SettingsScreen screen;
    platform_->preferences->failWrites = true;
    platform_->dialogs->nextFolder = QStringLiteral("/nueva");
    screen.changeFolder(screen.snipFolder, &AppSettingsService::setSnipOutputFolder);
    screen.resetDefaults();
    QCOMPARE(screen.snipFolder, QStringLiteral("/antes"));
    QCOMPARE(screen.folderCards()[0]->folderText(), QStringLiteral("/antes"));
    QCOMPARE(platform_->preferences->values.value(AppSettingsService::snipKey),
             QStringLiteral("/antes"));

    Platform::setDialogs(nullptr); // no dialog at all: the same as cancelling
    screen.changeFolder(screen.snipFolder, &AppSettingsService::setSnipOutputFolder);
    QCOMPARE(screen.snipFolder, QStringLiteral("/antes"));
}

void SettingsScreenTest::versionCheck_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<qint64>("build");
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("download");

    const QString link = QStringLiteral("https://zorbel.example/setup.exe");
    QTest::newRow("same build, link ignored")
        << "1.0.6" << qint64(6) << false << link << "Tu versión está actualizada"
        << "1.0.6 (build 6)" << false;
    QTest::newRow("older build") << "1.0.9" << qint64(5) << true << link
                                 << "Tu versión está actualizada"
                                 << "1.0.9 (build 5)" << false;
    QTest::newRow("newer build, older text")
        << "1.0.5" << qint64(7) << false << link << "Nueva versión disponible (1.0.5)"
        << "1.0.5 (build 7)" << true;
    QTest::newRow("mandatory") << "1.0.7" << qint64(7) << true << link
                               << "Actualización obligatoria disponible (1.0.7)"
                               << "1.0.7 (build 7)" << true;
    QTest::newRow("no version") << "" << qint64(9) << false << link << "Nueva versión disponible ()"
                                << "Sin versión recibida" << true;
    QTest::newRow("newer without link") << "1.0.7" << qint64(7) << false << ""
                                        << "Nueva versión disponible (1.0.7)"
                                        << "1.0.7 (build 7)" << false;
}

void SettingsScreenTest::versionCheck() {
    QFETCH(QString, version);
    QFETCH(qint64, build);
    QFETCH(bool, mandatory);
    QFETCH(QString, link);
    QFETCH(QString, status);
    QFETCH(QString, server);
    QFETCH(bool, download);

    SettingsScreen screen;
    screen.show();
    QTest::mouseClick(screen.updatesCard()->checkButton(), Qt::LeftButton);
    QVERIFY(screen.checkingUpdates);
    QCOMPARE(screen.updateStatus, QStringLiteral("Consultando ") +
                                      ZorbelApiService::hostDisplayName() + QStringLiteral("..."));
    QCOMPARE(screen.serverVersion, QStringLiteral("Consultando..."));
    QCOMPARE(screen.updatesCard()->checkButton()->text(), QStringLiteral("Buscando..."));
    QVERIFY(!screen.updatesCard()->checkButton()->isEnabled());
    QVERIFY(screen.updatesCard()->isSpinning());

    QVERIFY((*api_)->completeVersion(::version(version, build, mandatory, link)));
    QVERIFY(!screen.checkingUpdates);
    QCOMPARE(screen.updateStatus, status);
    QCOMPARE(screen.serverVersion, server);
    QCOMPARE(screen.downloadUrl, link);
    QCOMPARE(chipTexts(screen), (QStringList{"Instalada: " ZORBEL_VERSION, "Servidor: " + server,
                                             "Estado: " + status}));
    QCOMPARE(downloadShown(screen), download);
    QCOMPARE(screen.updatesCard()->checkButton()->text(), QStringLiteral("Buscar"));
    QVERIFY(screen.updatesCard()->checkButton()->isEnabled());
    QVERIFY(!screen.updatesCard()->isSpinning());
}

void SettingsScreenTest::failureAfterSuccessRemovesDownload() {
    SettingsScreen screen;
    screen.checkForUpdates();
    QVERIFY((*api_)->completeVersion(version(QStringLiteral("1.0.7"), 7)));
    QVERIFY(downloadShown(screen));

    screen.checkForUpdates();
    QVERIFY(!downloadShown(screen)); // the link is dropped while checking
    QVERIFY((*api_)->failVersion(QStringLiteral("Exception: Servidor rechazó la solicitud.")));
    QCOMPARE(screen.serverVersion, QStringLiteral("No disponible"));
    QCOMPARE(screen.updateStatus,
             QStringLiteral("No se pudo consultar: Exception: Servidor rechazó la solicitud."));
    QVERIFY(screen.downloadUrl.isEmpty());
    QVERIFY(!downloadShown(screen));
    QVERIFY(!screen.checkingUpdates);
}

void SettingsScreenTest::secondCheckRefusedWhileOneRuns() {
    SettingsScreen screen;
    screen.checkForUpdates();
    screen.checkForUpdates();
    QCOMPARE((*api_)->versionRequests, 1);

    // An answer after the screen is gone changes nothing and does not crash.
    (*api_)->ignoreContext = true;
    auto gone = std::make_unique<SettingsScreen>();
    gone->checkForUpdates();
    gone.reset();
    QVERIFY((*api_)->completeVersion(version(QStringLiteral("1.0.7"), 7)));        // screen's
    QVERIFY((*api_)->failVersion(QStringLiteral("Exception: Error desconocido"))); // gone's
    QCOMPARE(screen.serverVersion, QStringLiteral("1.0.7 (build 7)"));
}

void SettingsScreenTest::downloadUpdate_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("launcherAccepts");
    QTest::addColumn<QString>("opened"); // empty: the launcher is not asked
    QTest::addColumn<QString>("status"); // empty: unchanged

    const QString invalid = QStringLiteral("La URL de descarga recibida no es válida.");
    const QString failed = QStringLiteral("No se pudo abrir el enlace de descarga.");
    QTest::newRow("opened") << "https://zorbel.example/setup.exe" << true
                            << "https://zorbel.example/setup.exe"
                            << "";
    QTest::newRow("trimmed") << "  http://zorbel.example/s.exe " << true
                             << "http://zorbel.example/s.exe"
                             << "";
    QTest::newRow("blank") << "   " << true << ""
                           << "";
    QTest::newRow("does not parse") << "http://[zorbel" << true << "" << invalid;
    QTest::newRow("browser fails") << "https://zorbel.example/setup.exe" << false
                                   << "https://zorbel.example/setup.exe" << failed;
    QTest::newRow("file scheme") << "file:///C:/setup.exe" << true << "" << failed;
    QTest::newRow("javascript") << "javascript:alert(1)" << true << "" << failed;
}

void SettingsScreenTest::downloadUpdate() {
    QFETCH(QString, link);
    QFETCH(bool, launcherAccepts);
    QFETCH(QString, opened);
    QFETCH(QString, status);
    auto* launcher = new ScriptedUrlLauncher;
    launcher->accept = launcherAccepts;
    Platform::setUrlLauncher(std::unique_ptr<UrlLauncher>(launcher));

    SettingsScreen screen;
    screen.checkForUpdates();
    QVERIFY((*api_)->completeVersion(version(QStringLiteral("1.0.7"), 7, false, link)));
    const QString before = screen.updateStatus;
    screen.downloadUpdate();
    QCOMPARE(launcher->opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    QCOMPARE(screen.updateStatus, status.isEmpty() ? before : status);
    QCOMPARE(chipTexts(screen).last(), QStringLiteral("Estado: ") + screen.updateStatus);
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
    QTest::addColumn<QString>("takenByOther");
    QTest::addColumn<QString>("active"); // afterwards, also what is stored and shown
    QTest::addColumn<QString>("status");

    const QString stillActive = QStringLiteral(" Sigue activa Ctrl+Shift+X.");
    QTest::newRow("free") << QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S) << ""
                          << "Ctrl+Alt+S"
                          << "Activa: pulsa Ctrl+Alt+S en cualquier programa para una nueva "
                             "captura.";
    QTest::newRow("meta and a function key")
        << QKeyCombination(Qt::MetaModifier, Qt::Key_F9) << ""
        << "Meta+F9"
        << "Activa: pulsa Meta+F9 en cualquier programa para una nueva captura.";
    QTest::newRow("taken") << QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_S)
                           << "Ctrl+Alt+S"
                           << "Ctrl+Shift+X"
                           << "La combinación Ctrl+Alt+S ya la usa otro programa." + stillActive;
    QTest::newRow("no ctrl, alt or meta")
        << QKeyCombination(Qt::ShiftModifier, Qt::Key_S) << ""
        << "Ctrl+Shift+X"
        << "La combinación Shift+S no lleva Ctrl, Alt ni Meta." + stillActive;
    QTest::newRow("key not for global use")
        << QKeyCombination(Qt::ControlModifier, Qt::Key_Left) << ""
        << "Ctrl+Shift+X"
        << "La combinación Ctrl+Left no se puede usar: elige una letra, un número o una tecla "
           "de F1 a F24." +
               stillActive;
}

// The row as the user drives it: a combination typed into the recorder, then "Restablecer".
void SettingsScreenTest::captureHotkey() {
    QFETCH(QKeyCombination, typed);
    QFETCH(QString, takenByOther);
    QFETCH(QString, active);
    QFETCH(QString, status);
    testing::FakeGlobalHotkey& hotkey = *platform_->globalHotkey;
    hotkey.setCombination(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_X));
    if (!takenByOther.isEmpty())
        hotkey.takeByOther(takenByOther);
    SettingsScreen screen;
    screen.show();
    HotkeySettingCard* card = screen.hotkeyCard();
    QCOMPARE(card->statusText(), QStringLiteral("Activa: pulsa Ctrl+Shift+X en cualquier "
                                                "programa para una nueva captura."));

    QTest::keyClick(card->editor(), typed.key(), typed.keyboardModifiers());
    QTRY_COMPARE(card->statusText(), status);
    QCOMPARE(hotkeyText(*hotkey.combination()), active);
    QCOMPARE(card->editor()->keySequence().toString(QKeySequence::PortableText), active);
    const auto& values = platform_->preferences->values;
    QCOMPARE(values.value(AppSettingsService::captureHotkeyKey, QStringLiteral("Ctrl+Shift+X")),
             active);

    QTest::mouseClick(card->resetButton(), Qt::LeftButton);
    QCOMPARE(hotkeyText(*hotkey.combination()), QStringLiteral("Ctrl+Shift+X"));
    QCOMPARE(AppSettingsService::getCaptureHotkey(), QStringLiteral("Ctrl+Shift+X"));
    QCOMPARE(card->editor()->keySequence().toString(QKeySequence::PortableText),
             QStringLiteral("Ctrl+Shift+X"));
}

void SettingsScreenTest::captureHotkeyTakenAtStart() {
    // Stored Ctrl+Alt+C, which another program held when Zorbel Tools started.
    platform_->preferences->values.insert(AppSettingsService::captureHotkeyKey,
                                          QStringLiteral("Ctrl+Alt+C"));
    platform_->globalHotkey->takeByOther(QStringLiteral("Ctrl+Alt+C"));
    QCOMPARE(platform_->globalHotkey->setCombination(
                 *hotkeyFromText(AppSettingsService::getCaptureHotkey())),
             HotkeyResult::taken);
    SettingsScreen screen;
    QCOMPARE(screen.hotkeyCard()->statusText(),
             QStringLiteral("La combinación Ctrl+Alt+C ya la usa otro programa. Elige otra."));
    QVERIFY(screen.hotkeyCard()->editor()->isEnabled());

    screen.changeCaptureHotkey(QKeyCombination(Qt::ControlModifier, Qt::Key_F12));
    QCOMPARE(platform_->preferences->values.value(AppSettingsService::captureHotkeyKey),
             QStringLiteral("Ctrl+F12"));

    // A store that refuses the write: the key works now, and the row says it was not kept.
    platform_->preferences->failWrites = true;
    screen.changeCaptureHotkey(QKeyCombination(Qt::AltModifier, Qt::Key_1));
    QCOMPARE(hotkeyText(*platform_->globalHotkey->combination()), QStringLiteral("Alt+1"));
    QVERIFY(screen.hotkeyCard()->statusText().endsWith(QStringLiteral(
        "No se pudo guardar: al volver a abrir Zorbel Tools se usará la anterior.")));
}

void SettingsScreenTest::captureHotkeyUnavailable() {
    platform_->globalHotkey->availableHere = false;
    SettingsScreen screen;
    QVERIFY(!screen.hotkeyCard()->editor()->isEnabled());
    QVERIFY(!screen.hotkeyCard()->resetButton()->isEnabled());
    QVERIFY(screen.hotkeyCard()->statusText().startsWith(
        QStringLiteral("Las combinaciones globales no están disponibles en esta sesión")));
    QVERIFY(platform_->globalHotkey->grabs.isEmpty());
}

QTEST_MAIN(SettingsScreenTest)
#include "tst_settings_screen.moc"
