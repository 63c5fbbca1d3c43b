/*
 * Tests the snip file naming and writing helpers: snipFileName builds a name from a local time
 * plus extra microseconds, and writePng chooses the folder, writes the bytes and returns the path.
 * The folder rows cover an empty or blank setting that falls back to a default under the fake
 * profile, trimming, and creation of missing nested folders. Two tests cover name collisions:
 * back-to-back saves, and a fixed clock that forces the stamp to advance. The last test makes
 * folder creation fail and checks that writePng throws AppError without touching the file in the
 * way.
 */
#include "models/app_error.h"
#include "modules/snip/snip_files.h"
#include "support/fakes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;
using namespace zorbel::testing;

class SnipFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileNames_data();
    void fileNames();
    void writesIntoTheRightFolder_data();
    void writesIntoTheRightFolder();
    void twoSavesInARowGetTwoFiles();
    void nameTakenMovesTheStampOn();
    void folderThatCannotBeMadeFailsAndWritesNothing();
};

// A zero microsecond part leaves the name with milliseconds only. Any other value adds three
// padded digits, so 7 after 120 ms gives "120007".
void SnipFilesTest::fileNames_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<int>("micro");
    QTest::addColumn<QString>("name");
    const QDate day(2025, 3, 14);
    QTest::newRow("with microseconds")
        << QDateTime(day, QTime(9, 26, 53, 123)) << 456 << "captura_2025-03-14T09-26-53-123456.png";
    QTest::newRow("microseconds zero")
        << QDateTime(day, QTime(9, 26, 53, 120)) << 0 << "captura_2025-03-14T09-26-53-120.png";
    QTest::newRow("microseconds padded")
        << QDateTime(day, QTime(9, 26, 53, 120)) << 7 << "captura_2025-03-14T09-26-53-120007.png";
    QTest::newRow("midnight, zero milliseconds") << QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0, 0))
                                                 << 0 << "captura_2026-01-02T00-00-00-000.png";
    QTest::newRow("afternoon") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)) << 999
                               << "captura_2024-12-31T23-59-59-999999.png";
}

void SnipFilesTest::fileNames() {
    QFETCH(QDateTime, time);
    QFETCH(int, micro);
    QFETCH(QString, name);
    QCOMPARE(snipFileName(time, micro), name);
}

void SnipFilesTest::writesIntoTheRightFolder_data() {
    // Only the ROOT prefix is replaced, so the spaces and tabs around the rows' paths reach
    // writePng.
    QTest::addColumn<QString>("folder");   // given; ROOT is the temporary folder
    QTest::addColumn<QString>("expected"); // where the file must land
    // Empty and whitespace-only folders both fall back to the default folder under the fake
    // profile path.
    QTest::newRow("empty") << ""
                           << "ROOT/profile/Pictures/ZorbelTools/Snip";
    QTest::newRow("blank") << " \t "
                           << "ROOT/profile/Pictures/ZorbelTools/Snip";
    // Surrounding spaces are trimmed before the folder is used.
    QTest::newRow("padded") << "  ROOT/out  "
                            << "ROOT/out";
    // Four levels that do not exist yet; every one of them must be created.
    QTest::newRow("deep missing") << "ROOT/a/b/c/d"
                                  << "ROOT/a/b/c/d";
}

void SnipFilesTest::writesIntoTheRightFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QTemporaryDir root;
    FakePlatform platform;
    // The fallback folder is built under this profile path, so the test never touches the real
    // user folders.
    platform.userFolders->profile = root.filePath(QStringLiteral("profile"));
    folder.replace(QStringLiteral("ROOT"), root.path());
    expected.replace(QStringLiteral("ROOT"), root.path());

    const QByteArray bytes("\x89PNG fake bytes");
    const QString path = writePng(bytes, folder);
    QCOMPARE(QFileInfo(path).absolutePath(), expected);
    // Accepts the stamp with or without the three microsecond digits, because the real clock
    // decides which form appears.
    QVERIFY(QRegularExpression(
                QStringLiteral(R"(^captura_\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}(\d{3})?\.png$)"))
                .match(QFileInfo(path).fileName())
                .hasMatch());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    // Exactly one file exists in the target folder, so no temporary or extra files are left
    // behind.
    QCOMPARE(QDir(expected).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

void SnipFilesTest::twoSavesInARowGetTwoFiles() {
    QTemporaryDir root;
    FakePlatform platform;
    const QString first = writePng("one", root.path());
    const QString second = writePng("two", root.path());
    // Two quick saves must not collide, even when they fall in the same millisecond.
    QVERIFY(first != second);
    QCOMPARE(QDir(root.path()).entryList(QDir::Files).size(), 2);
}

void SnipFilesTest::nameTakenMovesTheStampOn() {
    QTemporaryDir root;
    FakePlatform platform;
    const QDateTime local(QDate(2025, 3, 14), QTime(9, 26, 53, 999));
    const auto instant = std::chrono::system_clock::time_point(
        std::chrono::microseconds(local.toMSecsSinceEpoch() * 1000 + 998));
    const auto clock = [instant] { return instant; };
    const QString first = writePng("one", root.path(), clock);
    const QString second = writePng("two", root.path(), clock);
    const QString third = writePng("three", root.path(), clock);
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("captura_2025-03-14T09-26-53-999998.png"));
    QCOMPARE(QFileInfo(second).fileName(),
             QStringLiteral("captura_2025-03-14T09-26-53-999999.png"));
    QCOMPARE(QFileInfo(third).fileName(), QStringLiteral("captura_2025-03-14T09-26-54-000.png"));
    QFile file(first);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first file still holds its own bytes, so the later saves never overwrite it.
    QCOMPARE(file.readAll(), QByteArray("one"));
}

void SnipFilesTest::folderThatCannotBeMadeFailsAndWritesNothing() {
    QTemporaryDir root;
    FakePlatform platform;
    // A regular file stands where a folder would have to be created, so creating "file/sub" must
    // fail.
    QFile blocker(root.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("keep");
    blocker.close();
    // The failure is reported by throwing AppError, not by returning a path.
    QVERIFY_THROWS_EXCEPTION(AppError, writePng("png", blocker.fileName() + "/sub"));
    QVERIFY(blocker.open(QIODevice::ReadOnly));
    // The file in the way keeps its content, so nothing was written over it.
    QCOMPARE(blocker.readAll(), QByteArray("keep"));
}

QTEST_MAIN(SnipFilesTest)
#include "tst_snip_files.moc"
