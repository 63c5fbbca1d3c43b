#include "models/app_error.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;

class PlatformTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Platform::reset(); }
    void failingBackEndDoesNotStopStartUp();
    void missingBackEndFailsWhenUsed();
    void onlyWebUrlsAreOpened_data();
    void onlyWebUrlsAreOpened();
    void profileFolderFromEnvironment_data();
    void profileFolderFromEnvironment();
    void iniStoreKeepsValuesExactly();
    void atomicWriteReplacesWholeFile();
    void everyIconNameDrawsOneGlyph_data();
    void everyIconNameDrawsOneGlyph();
};

void PlatformTest::failingBackEndDoesNotStopStartUp() {
    QTemporaryDir dir;
    const int registered = registerBackEnds({
        {"user_folders",
         [] { Platform::setUserFolders(std::make_unique<EnvironmentUserFolders>()); }},
        {"preferences", [] { throw AppError(QStringLiteral("almacén roto")); }},
        {"url_launcher", [] { Platform::setUrlLauncher(std::make_unique<DesktopUrlLauncher>()); }},
    });
    QCOMPARE(registered, 2);
    Platform::userFolders();
    Platform::urlLauncher();
    QVERIFY_THROWS_EXCEPTION(AppError, Platform::preferences());
}

void PlatformTest::missingBackEndFailsWhenUsed() {
    try {
        Platform::windowManager();
        QFAIL("expected an error");
    } catch (const AppError& error) {
        QCOMPARE(error.text(),
                 QStringLiteral("Exception: El gestor de ventanas no está disponible."));
    }
}

void PlatformTest::onlyWebUrlsAreOpened_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://example.org/descarga" << true;
    QTest::newRow("http upper case") << "HTTP://example.org" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("custom handler") << "ms-settings:privacy" << false;
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("relative") << "/tmp/x.html" << false;
    QTest::newRow("empty") << "" << false;
}

void PlatformTest::onlyWebUrlsAreOpened() {
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(UrlLauncher::isAllowed(QUrl(url)), allowed);
    if (!allowed) // the real launcher refuses before reaching the desktop
        QCOMPARE(DesktopUrlLauncher().openUrl(QUrl(url)), false);
}

void PlatformTest::profileFolderFromEnvironment_data() {
    QTest::addColumn<QByteArray>("userProfile");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QString>("expected");
    QTest::newRow("USERPROFILE wins")
        << QByteArray("/perfil") << QByteArray("/home/ana") << "/perfil";
    QTest::newRow("HOME when USERPROFILE absent")
        << QByteArray() << QByteArray("/home/ana") << "/home/ana";
    QTest::newRow("neither: current folder") << QByteArray() << QByteArray() << ".";
}

void PlatformTest::profileFolderFromEnvironment() {
    QFETCH(QByteArray, userProfile);
    QFETCH(QByteArray, home);
    QFETCH(QString, expected);
    const QByteArray savedHome = qgetenv("HOME");
    userProfile.isNull() ? qunsetenv("USERPROFILE") : qputenv("USERPROFILE", userProfile);
    home.isNull() ? qunsetenv("HOME") : qputenv("HOME", home);
    const QString profile = EnvironmentUserFolders().profileDirectory();
    qunsetenv("USERPROFILE");
    qputenv("HOME", savedHome);
    QCOMPARE(profile, expected);
}

void PlatformTest::iniStoreKeepsValuesExactly() {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("zorbel-tools.ini"));
    QSettingsPreferencesStore store(ini);
    QCOMPARE(store.readString(QStringLiteral("snip_output_folder")), std::nullopt);
    const QString value = QStringLiteral("  /datos/Imágenes, año 2026;#x=1  ");
    store.writeString(QStringLiteral("snip_output_folder"), value);
    // A fresh store object reads what the file holds.
    QCOMPARE(QSettingsPreferencesStore(ini).readString(QStringLiteral("snip_output_folder")),
             std::optional<QString>(value));
}

void PlatformTest::atomicWriteReplacesWholeFile() {
    QTemporaryDir dir;
    const QString folder = joinPath(dir.path(), QStringLiteral("a/b"));
    ensureFolder(folder);
    const QString path = joinPath(folder, QStringLiteral("out.bin"));
    writeFileAtomically(path, QByteArray(1000, 'x'));
    writeFileAtomically(path, QByteArray("corto"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("corto"));
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
    QVERIFY_THROWS_EXCEPTION(AppError,
                             writeFileAtomically(joinPath(path, QStringLiteral("x")), "y"));
}

void PlatformTest::everyIconNameDrawsOneGlyph_data() {
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"dashboard_rounded", "crop_free_rounded", "picture_as_pdf_rounded", "compress_rounded",
          "qr_code_2_rounded", "help_outline_rounded", "settings_rounded", "description_rounded",
          "arrow_back_rounded", "remove", "filter_none", "crop_square", "close"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void PlatformTest::everyIconNameDrawsOneGlyph() {
    QFETCH(QString, name);
    const QString ligature = Icons::glyph(name);
    QVERIFY2(!ligature.isEmpty(), qPrintable(name));
    QVERIFY(Icons::hasGlyph(ligature));
    QVERIFY(!name.endsWith(QLatin1String("_rounded")) || name.startsWith(ligature.left(4)));
}

QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
