#include "services/app_settings_service.h"
#include "services/settings_session.h"
#include "support/fake_zorbel_api.h"
#include "support/fakes.h"

#include <QSignalSpy>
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

const QKeyCombination ctrlShiftX(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_X);

} // namespace

class SettingsSessionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        platform_ = std::make_unique<testing::FakePlatform>();
        api_ = std::make_unique<testing::FakeZorbelApiScope>();
    }
    void cleanup() {
        api_.reset();
        platform_.reset();
    }

    void readsStoredFoldersAndStartState();
    void changeFolder_data();
    void changeFolder();
    void resetWritesTheFourDefaults();
    void refusedWritesKeepTheFolders();
    void versionCheck_data();
    void versionCheck();
    void failureAfterSuccessDropsTheLink();
    void secondCheckRefusedWhileOneRuns();
    void downloadUpdate_data();
    void downloadUpdate();
    void captureHotkey_data();
    void captureHotkey();
    void captureHotkeyTakenAtStart();
    void captureHotkeyUnavailable();

private:
    std::unique_ptr<testing::FakePlatform> platform_;
    std::unique_ptr<testing::FakeZorbelApiScope> api_;
};

void SettingsSessionTest::readsStoredFoldersAndStartState() {
    platform_->preferences->values.insert(AppSettingsService::pdfKey,
                                          QStringLiteral(" /data/pdf "));
    SettingsSession session;
    QCOMPARE(session.snipFolder, QStringLiteral("/home/ana/Pictures/ZorbelTools/Snip"));
    QCOMPARE(session.pdfFolder, QStringLiteral(" /data/pdf "));
    QCOMPARE(session.compressFolder, QStringLiteral("/home/ana/Pictures/ZorbelTools/Compress"));
    QCOMPARE(session.qrFolder, QStringLiteral("/home/ana/Pictures/ZorbelTools/QR"));
    QCOMPARE(session.folder(SettingsFolder::pdf), session.pdfFolder);
    QVERIFY(!session.checkingUpdates);
    QCOMPARE(session.updateStatus, QStringLiteral("No comprobado"));
    QCOMPARE(session.serverVersion, QStringLiteral("Sin consultar"));
    QVERIFY(!session.offersDownload());
    QCOMPARE((*api_)->versionRequests, 0); // the check runs only when asked

    Platform::setPreferences(nullptr); // a store that cannot answer: nothing is known yet
    SettingsSession unknown;
    QVERIFY(unknown.snipFolder.isEmpty() && unknown.qrFolder.isEmpty());
}

void SettingsSessionTest::changeFolder_data() {
    QTest::addColumn<int>("folder");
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

void SettingsSessionTest::changeFolder() {
    QFETCH(int, folder);
    QFETCH(QString, picked);
    QFETCH(QString, key);
    const auto which = SettingsFolder(folder);
    SettingsSession session;
    const QString before = session.folder(which);
    platform_->dialogs->nextFolder = picked;
    session.changeFolder(which);

    QCOMPARE(platform_->dialogs->lastConfirmText, QStringLiteral("Usar esta carpeta"));
    QCOMPARE(platform_->dialogs->lastInitialFolder, before); // starts in the folder shown
    if (key.isEmpty()) {
        QVERIFY(platform_->preferences->values.isEmpty());
        QCOMPARE(session.folder(which), before);
        return;
    }
    QCOMPARE(platform_->preferences->values, (QHash<QString, QString>{{key, picked}}));
    QCOMPARE(session.folder(which), picked);

    // Picking the same folder again saves it again and shows the same.
    platform_->preferences->values.clear();
    QSignalSpy changed(&session, &SettingsSession::changed);
    session.changeFolder(which);
    QCOMPARE(platform_->dialogs->lastInitialFolder, picked);
    QCOMPARE(platform_->preferences->values, (QHash<QString, QString>{{key, picked}}));
    QCOMPARE(session.folder(which), picked);
    QCOMPARE(changed.size(), 1);
}

void SettingsSessionTest::resetWritesTheFourDefaults() {
    auto& values = platform_->preferences->values;
    values.insert(AppSettingsService::snipKey, QStringLiteral("/otra/snip"));
    values.insert(AppSettingsService::qrKey, QStringLiteral("/otra/qr"));
    SettingsSession session;
    QCOMPARE(session.qrFolder, QStringLiteral("/otra/qr"));
    session.resetDefaults();
    QCOMPARE(values, (QHash<QString, QString>{
                         {"snip_output_folder", "/home/ana/Pictures/ZorbelTools/Snip"},
                         {"pdf_output_folder", "/home/ana/Documents/ZorbelTools/PDF"},
                         {"compress_output_folder", "/home/ana/Pictures/ZorbelTools/Compress"},
                         {"qr_output_folder", "/home/ana/Pictures/ZorbelTools/QR"},
                     }));
    QCOMPARE(session.snipFolder, QStringLiteral("/home/ana/Pictures/ZorbelTools/Snip"));
    QCOMPARE(session.qrFolder, QStringLiteral("/home/ana/Pictures/ZorbelTools/QR"));
}

void SettingsSessionTest::refusedWritesKeepTheFolders() {
    platform_->preferences->values.insert(AppSettingsService::snipKey, QStringLiteral("/antes"));
    SettingsSession session;
    platform_->preferences->failWrites = true;
    platform_->dialogs->nextFolder = QStringLiteral("/nueva");
    session.changeFolder(SettingsFolder::snip);
    session.resetDefaults();
    QCOMPARE(session.snipFolder, QStringLiteral("/antes"));
    QCOMPARE(platform_->preferences->values.value(AppSettingsService::snipKey),
             QStringLiteral("/antes"));

    Platform::setDialogs(nullptr); // no dialog at all: the same as cancelling
    session.changeFolder(SettingsFolder::snip);
    QCOMPARE(session.snipFolder, QStringLiteral("/antes"));
}

void SettingsSessionTest::versionCheck_data() {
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

void SettingsSessionTest::versionCheck() {
    QFETCH(QString, version);
    QFETCH(qint64, build);
    QFETCH(bool, mandatory);
    QFETCH(QString, link);
    QFETCH(QString, status);
    QFETCH(QString, server);
    QFETCH(bool, download);

    SettingsSession session;
    session.checkForUpdates();
    QVERIFY(session.checkingUpdates);
    QCOMPARE(session.updateStatus, QStringLiteral("Consultando ") +
                                       ZorbelApiService::hostDisplayName() + QStringLiteral("..."));
    QCOMPARE(session.serverVersion, QStringLiteral("Consultando..."));

    QVERIFY((*api_)->completeVersion(::version(version, build, mandatory, link)));
    QVERIFY(!session.checkingUpdates);
    QCOMPARE(session.updateStatus, status);
    QCOMPARE(session.serverVersion, server);
    QCOMPARE(session.downloadUrl, link);
    QCOMPARE(session.offersDownload(), download);
}

void SettingsSessionTest::failureAfterSuccessDropsTheLink() {
    SettingsSession session;
    session.checkForUpdates();
    QVERIFY((*api_)->completeVersion(version(QStringLiteral("1.0.7"), 7)));
    QVERIFY(session.offersDownload());

    session.checkForUpdates();
    QVERIFY(!session.offersDownload()); // the link is dropped while checking
    QVERIFY((*api_)->failVersion(QStringLiteral("Exception: Servidor rechazó la solicitud.")));
    QCOMPARE(session.serverVersion, QStringLiteral("No disponible"));
    QCOMPARE(session.updateStatus,
             QStringLiteral("No se pudo consultar: Exception: Servidor rechazó la solicitud."));
    QVERIFY(session.downloadUrl.isEmpty());
    QVERIFY(!session.offersDownload());
    QVERIFY(!session.checkingUpdates);
}

void SettingsSessionTest::secondCheckRefusedWhileOneRuns() {
    SettingsSession session;
    session.checkForUpdates();
    session.checkForUpdates();
    QCOMPARE((*api_)->versionRequests, 1);

    // An answer after the session is gone changes nothing and does not crash.
    (*api_)->ignoreContext = true;
    auto gone = std::make_unique<SettingsSession>();
    gone->checkForUpdates();
    gone.reset();
    QVERIFY((*api_)->completeVersion(version(QStringLiteral("1.0.7"), 7)));        // session's
    QVERIFY((*api_)->failVersion(QStringLiteral("Exception: Error desconocido"))); // gone's
    QCOMPARE(session.serverVersion, QStringLiteral("1.0.7 (build 7)"));
}

void SettingsSessionTest::downloadUpdate_data() {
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

void SettingsSessionTest::downloadUpdate() {
    QFETCH(QString, link);
    QFETCH(bool, launcherAccepts);
    QFETCH(QString, opened);
    QFETCH(QString, status);
    auto* launcher = new ScriptedUrlLauncher;
    launcher->accept = launcherAccepts;
    Platform::setUrlLauncher(std::unique_ptr<UrlLauncher>(launcher));

    SettingsSession session;
    session.checkForUpdates();
    QVERIFY((*api_)->completeVersion(version(QStringLiteral("1.0.7"), 7, false, link)));
    const QString before = session.updateStatus;
    session.downloadUpdate();
    QCOMPARE(launcher->opened, opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)});
    QCOMPARE(session.updateStatus, status.isEmpty() ? before : status);
}

void SettingsSessionTest::captureHotkey_data() {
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

// A combination asked for, then "Restablecer".
void SettingsSessionTest::captureHotkey() {
    QFETCH(QKeyCombination, typed);
    QFETCH(QString, takenByOther);
    QFETCH(QString, active);
    QFETCH(QString, status);
    testing::FakeGlobalHotkey& hotkey = *platform_->globalHotkey;
    hotkey.setCombination(ctrlShiftX);
    if (!takenByOther.isEmpty())
        hotkey.takeByOther(takenByOther);
    SettingsSession session;
    QVERIFY(session.hotkeyEditable);
    QCOMPARE(session.hotkeyStatus, QStringLiteral("Activa: pulsa Ctrl+Shift+X en cualquier "
                                                  "programa para una nueva captura."));

    session.changeCaptureHotkey(typed);
    QCOMPARE(session.hotkeyStatus, status);
    QCOMPARE(session.captureHotkey, active);
    QCOMPARE(hotkeyText(*hotkey.combination()), active);
    const auto& values = platform_->preferences->values;
    QCOMPARE(values.value(AppSettingsService::captureHotkeyKey, QStringLiteral("Ctrl+Shift+X")),
             active);

    session.resetCaptureHotkey();
    QCOMPARE(hotkeyText(*hotkey.combination()), QStringLiteral("Ctrl+Shift+X"));
    QCOMPARE(AppSettingsService::getCaptureHotkey(), QStringLiteral("Ctrl+Shift+X"));
    QCOMPARE(session.captureHotkey, QStringLiteral("Ctrl+Shift+X"));
}

void SettingsSessionTest::captureHotkeyTakenAtStart() {
    // Stored Ctrl+Alt+C, which another program held when Zorbel Tools started.
    platform_->preferences->values.insert(AppSettingsService::captureHotkeyKey,
                                          QStringLiteral("Ctrl+Alt+C"));
    platform_->globalHotkey->takeByOther(QStringLiteral("Ctrl+Alt+C"));
    QCOMPARE(platform_->globalHotkey->setCombination(
                 *hotkeyFromText(AppSettingsService::getCaptureHotkey())),
             HotkeyResult::taken);
    SettingsSession session;
    QCOMPARE(session.hotkeyStatus,
             QStringLiteral("La combinación Ctrl+Alt+C ya la usa otro programa. Elige otra."));
    QVERIFY(session.hotkeyEditable);

    session.changeCaptureHotkey(QKeyCombination(Qt::ControlModifier, Qt::Key_F12));
    QCOMPARE(platform_->preferences->values.value(AppSettingsService::captureHotkeyKey),
             QStringLiteral("Ctrl+F12"));

    // A store that refuses the write: the key works now, and the row says it was not kept.
    platform_->preferences->failWrites = true;
    session.changeCaptureHotkey(QKeyCombination(Qt::AltModifier, Qt::Key_1));
    QCOMPARE(hotkeyText(*platform_->globalHotkey->combination()), QStringLiteral("Alt+1"));
    QVERIFY(session.hotkeyStatus.endsWith(QStringLiteral(
        "No se pudo guardar: al volver a abrir Zorbel Tools se usará la anterior.")));
}

void SettingsSessionTest::captureHotkeyUnavailable() {
    platform_->globalHotkey->availableHere = false;
    SettingsSession session;
    QVERIFY(!session.hotkeyEditable);
    QVERIFY(session.hotkeyStatus.startsWith(
        QStringLiteral("Las combinaciones globales no están disponibles en esta sesión")));
    session.changeCaptureHotkey(ctrlShiftX);
    session.resetCaptureHotkey();
    QVERIFY(platform_->globalHotkey->grabs.isEmpty());
}

QTEST_GUILESS_MAIN(SettingsSessionTest)
#include "tst_settings_session.moc"
