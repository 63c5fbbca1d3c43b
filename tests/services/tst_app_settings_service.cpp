#include "models/app_error.h"
#include "services/app_settings_service.h"
#include "support/fakes.h"

#include <QTest>

using namespace zorbel;

using Getter = QString (*)();
using Setter = void (*)(const QString&);
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Setter)

class AppSettingsServiceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void getterRules_data();
    void getterRules();
    void setThenGetReturnsExactlyWhatWasSet();
    void storeFailureReachesCaller();
};

void AppSettingsServiceTest::getterRules_data() {
    QTest::addColumn<Getter>("get");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QVariant>("stored"); // invalid = nothing stored
    QTest::addColumn<QString>("expected");

    const QVariant none;
    QTest::newRow("snip, nothing stored")
        << Getter(&AppSettingsService::getSnipOutputFolder) << "snip_output_folder"
        << "/home/ana" << none << "/home/ana/Pictures/ZorbelTools/Snip";
    QTest::newRow("pdf, nothing stored")
        << Getter(&AppSettingsService::getPdfOutputFolder) << "pdf_output_folder"
        << "/home/ana" << none << "/home/ana/Documents/ZorbelTools/PDF";
    QTest::newRow("compress, nothing stored")
        << Getter(&AppSettingsService::getCompressOutputFolder) << "compress_output_folder"
        << "/home/ana" << none << "/home/ana/Pictures/ZorbelTools/Compress";
    QTest::newRow("qr, nothing stored")
        << Getter(&AppSettingsService::getQrOutputFolder) << "qr_output_folder"
        << "/home/ana" << none << "/home/ana/Pictures/ZorbelTools/QR";
    QTest::newRow("empty string is unset")
        << Getter(&AppSettingsService::getSnipOutputFolder) << "snip_output_folder"
        << "/home/ana" << QVariant(QString()) << "/home/ana/Pictures/ZorbelTools/Snip";
    QTest::newRow("only white space is unset")
        << Getter(&AppSettingsService::getQrOutputFolder) << "qr_output_folder"
        << "/home/ana" << QVariant(QStringLiteral(" \t\n ")) << "/home/ana/Pictures/ZorbelTools/QR";
    QTest::newRow("surrounding spaces kept")
        << Getter(&AppSettingsService::getPdfOutputFolder) << "pdf_output_folder"
        << "/home/ana" << QVariant(QStringLiteral("  /datos/pdf  ")) << "  /datos/pdf  ";
    QTest::newRow("profile '.' gives a relative default")
        << Getter(&AppSettingsService::getPdfOutputFolder) << "pdf_output_folder"
        << "." << none << "./Documents/ZorbelTools/PDF";
    QTest::newRow("plain concatenation, no normalising")
        << Getter(&AppSettingsService::getSnipOutputFolder) << "snip_output_folder"
        << "/home/ana/" << none << "/home/ana//Pictures/ZorbelTools/Snip";
    QTest::newRow("other tools' keys are not read")
        << Getter(&AppSettingsService::getCompressOutputFolder) << "snip_output_folder"
        << "/home/ana" << QVariant(QStringLiteral("/x"))
        << "/home/ana/Pictures/ZorbelTools/Compress";
}

void AppSettingsServiceTest::getterRules() {
    QFETCH(Getter, get);
    QFETCH(QString, key);
    QFETCH(QString, profile);
    QFETCH(QVariant, stored);
    QFETCH(QString, expected);
    testing::FakePlatform platform;
    platform.userFolders->profile = profile;
    if (stored.isValid())
        platform.preferences->values.insert(key, stored.toString());
    QCOMPARE(get(), expected);
}

void AppSettingsServiceTest::setThenGetReturnsExactlyWhatWasSet() {
    testing::FakePlatform platform;
    const QList<std::pair<Setter, Getter>> tools{
        {&AppSettingsService::setSnipOutputFolder, &AppSettingsService::getSnipOutputFolder},
        {&AppSettingsService::setPdfOutputFolder, &AppSettingsService::getPdfOutputFolder},
        {&AppSettingsService::setCompressOutputFolder,
         &AppSettingsService::getCompressOutputFolder},
        {&AppSettingsService::setQrOutputFolder, &AppSettingsService::getQrOutputFolder},
    };
    int i = 0;
    for (const auto& [set, get] : tools) {
        const QString folder = QStringLiteral(" /no/existe/ñandú %1 ").arg(++i);
        set(folder);
        QCOMPARE(get(), folder);
    }
    QCOMPARE(platform.preferences->values.size(), 4);
    QCOMPARE(platform.preferences->values.value(QStringLiteral("qr_output_folder")),
             QStringLiteral(" /no/existe/ñandú 4 "));
}

void AppSettingsServiceTest::storeFailureReachesCaller() {
    testing::FakePlatform platform;
    platform.preferences->failWrites = true;
    QVERIFY_THROWS_EXCEPTION(AppError,
                             AppSettingsService::setSnipOutputFolder(QStringLiteral("/x")));
    QCOMPARE(AppSettingsService::getSnipOutputFolder(),
             QStringLiteral("/home/ana/Pictures/ZorbelTools/Snip"));
}

QTEST_APPLESS_MAIN(AppSettingsServiceTest)
#include "tst_app_settings_service.moc"
