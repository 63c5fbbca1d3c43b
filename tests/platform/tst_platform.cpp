#include "models/app_error.h"
#include "platform/files.h"
#include "platform/icons.h"
#include "platform/platform.h"
#include "platform/window_manager_widget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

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
    void iniStoreOnAFullDiskKeepsThePreviousFile();
    void atomicWriteReplacesWholeFile();
    void everyIconNameDrawsOneGlyph_data();
    void everyIconNameDrawsOneGlyph();
    void onTopChangeKeepsTheNativeWindowAndTheFocus();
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

// The settings file holds the secret: a write refused by a full disk reports the failure and
// leaves the previous file whole, and a later write keeps its keys, its text and its mode 600.
void PlatformTest::iniStoreOnAFullDiskKeepsThePreviousFile() {
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(mountPoint));
    QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                               {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}),
             0);
    const auto unmount = qScopeGuard([&] { QProcess::execute("umount", {"-l", mountPoint}); });
    const QString ini = joinPath(mountPoint, QStringLiteral("zorbel-tools.ini"));
    const QByteArray written = "[General]\nsnip_output_folder=/home/ana/Capturas\n\n[api]\n"
                               "host=api.example.com\nsecret=\"a,b;c\\\"d\"\n";
    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(written), written.size());
    }
    QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner));

    // Fill the disk, then change a folder.
    {
        QFile filler(joinPath(mountPoint, QStringLiteral("relleno")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    QSettingsPreferencesStore store(ini);
    const QString longer = QStringLiteral("/home/ana/") + QString(5000, QLatin1Char('z'));
    try {
        store.writeString(QStringLiteral("snip_output_folder"), longer);
        QFAIL("the write was reported as stored");
    } catch (const AppError& error) {
        QVERIFY2(error.message().startsWith(QStringLiteral("No se pudo guardar la configuración")),
                 qPrintable(error.message()));
    }
    QFile file(ini);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), written);
    file.close();
    QCOMPARE(store.readString(QStringLiteral("api/secret")),
             std::optional<QString>(QStringLiteral("a,b;c\"d")));

    // With room again, the rewrite keeps every key and the file's mode.
    QVERIFY(QFile::remove(joinPath(mountPoint, QStringLiteral("relleno"))));
    store.writeString(QStringLiteral("snip_output_folder"), QStringLiteral("/home/ana/Otra"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(ini).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0600u);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(written).replace("Capturas", "Otra"));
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

// A capture puts the window on top and takes it off again while it is shown. Re-creating the
// native window for that loses the keyboard focus for good on X11.
void PlatformTest::onTopChangeKeepsTheNativeWindowAndTheFocus() {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Nueva captura"), &window);
    QtWindowManager manager(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    const WId native = window.winId();
    for (const bool onTop : {true, false}) {
        manager.setAlwaysOnTop(onTop);
        QCOMPARE(bool(window.windowFlags() & Qt::WindowStaysOnTopHint), onTop);
        QCOMPARE(bool(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint), onTop);
        QCOMPARE(window.winId(), native);
        QVERIFY(window.isVisible());
        QCOMPARE(QApplication::activeWindow(), &window);
        QCOMPARE(QApplication::focusWidget(), button);
    }
    // Hidden, the flag is set for the next show.
    window.hide();
    manager.setAlwaysOnTop(true);
    QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(PlatformTest)
#include "tst_platform.moc"
