#include "components/animated_switcher.h"
#include "components/elided_label.h"
#include "imaging/codec.h"
#include "layout/app_shell.h"
#include "layout/sidebar.h"
#include "layout/tool_sessions.h"
#include "modules/compress/compress_screen.h"
#include "modules/compress/compress_session.h"
#include "modules/pdf/pdf_screen.h"
#include "modules/snip/snip_edit_session.h"
#include "modules/snip/snip_screen.h"
#include "screens/dashboard_screen.h"
#include "services/app_settings_service.h"
#include "support/fakes.h"
#include "support/pdf_fixtures.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zorbel;

Q_DECLARE_METATYPE(zorbel::AppModule)

class AppShellTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::applyTestTheme(); }
    void init() {
        platform_ = std::make_unique<testing::FakePlatform>();
        shell_ = std::make_unique<AppShell>();
        shell_->resize(1180, 760);
        shell_->show();
        QTRY_COMPARE(shell_->content()->childCount(), 1);
    }
    void cleanup() {
        shell_.reset();
        platform_.reset();
    }
    void startsOnDashboard();
    void switchMakesFreshScreenAndDestroysOldAfterTransition();
    void choosingShownModuleKeepsScreen();
    void quickSwitchesLeaveOnlyLastShown();
    void openModuleCallbackHighlightsSameEntry();
    void sidebarSectionsKeepTheirPlaces();
    void sidebarChildrenNeverOverlap_data();
    void sidebarChildrenNeverOverlap();
    void eachModuleOpensItsScreen_data();
    void eachModuleOpensItsScreen();
    void quickCardsOpenEveryToolUnderItsSidebarName();
    void sidebarEntriesOpenFromTheKeyboard();
    void captureKeyOpensSnipAndStartsOneCapture();
    void captureKeyWaitsForAnOpenDialog();
    void toolWorkSurvivesAVisitToAyuda();

private:
    QWidget* shown() const { return shell_->content()->current(); }
    void clickEntry(AppModule module) {
        QTest::mouseClick(shell_->sidebar()->item(module), Qt::LeftButton);
    }
    std::unique_ptr<testing::FakePlatform> platform_;
    std::unique_ptr<AppShell> shell_;
};

void AppShellTest::startsOnDashboard() {
    QCOMPARE(shell_->currentModule(), AppModule::dashboard);
    QVERIFY(qobject_cast<DashboardScreen*>(shown()));
    QVERIFY(shell_->sidebar()->item(AppModule::dashboard)->isSelected());
    QCOMPARE(shell_->sidebar()->width(), 258);
    const QStringList labels = [&] {
        QStringList all;
        for (const AppModuleInfo& info : appModules)
            all << shell_->sidebar()->item(info.module)->label();
        return all;
    }();
    QCOMPARE(labels, (QStringList{"Inicio", "Snip", "PDF", "Compress", "QR", "Ayuda", "Ajustes"}));
}

void AppShellTest::switchMakesFreshScreenAndDestroysOldAfterTransition() {
    QPointer<QWidget> dashboard = shown();
    clickEntry(AppModule::compress);
    QPointer<QWidget> compress = shown();
    QVERIFY(compress != dashboard);
    QCOMPARE(shell_->currentModule(), AppModule::compress);
    QCOMPARE(shell_->content()->childCount(), 2); // both stacked during the transition
    QVERIFY(!dashboard.isNull());
    QTRY_VERIFY(dashboard.isNull());
    QCOMPARE(shell_->content()->childCount(), 1);

    clickEntry(AppModule::pdf);
    QTRY_VERIFY(compress.isNull()); // its state went with it
    clickEntry(AppModule::compress);
    QVERIFY(shown() != nullptr);
    QVERIFY(shown() != compress.data());
}

void AppShellTest::choosingShownModuleKeepsScreen() {
    clickEntry(AppModule::help);
    QTRY_COMPARE(shell_->content()->childCount(), 1);
    QPointer<QWidget> help = shown();
    help->setProperty("state", 42);
    clickEntry(AppModule::help);
    shell_->openModule(AppModule::help);
    QCOMPARE(shell_->content()->childCount(), 1);
    QTest::qWait(300);
    QVERIFY(!help.isNull());
    QCOMPARE(shown(), help.data());
    QCOMPARE(help->property("state").toInt(), 42);
}

void AppShellTest::quickSwitchesLeaveOnlyLastShown() {
    QPointer<QWidget> first = shown();
    clickEntry(AppModule::snip);
    QPointer<QWidget> snip = shown();
    clickEntry(AppModule::pdf);
    QPointer<QWidget> pdf = shown();
    clickEntry(AppModule::qr);
    QPointer<QWidget> qr = shown();
    // All superseded screens fade out together while the last one fades in.
    QCOMPARE(shell_->content()->childCount(), 4);
    QTRY_COMPARE(shell_->content()->childCount(), 1);
    QVERIFY(first.isNull() && snip.isNull() && pdf.isNull());
    QCOMPARE(shown(), qr.data());
    QCOMPARE(shell_->currentModule(), AppModule::qr);
    QTRY_VERIFY(qr->graphicsEffect() == nullptr); // fully in place
    QCOMPARE(qr->geometry(), shell_->content()->rect());
}

void AppShellTest::openModuleCallbackHighlightsSameEntry() {
    auto* dashboard = qobject_cast<DashboardScreen*>(shown());
    QVERIFY(dashboard);
    dashboard->openModule(AppModule::pdf);
    QCOMPARE(shell_->currentModule(), AppModule::pdf);
    for (const AppModuleInfo& info : appModules)
        QCOMPARE(shell_->sidebar()->item(info.module)->isSelected(), info.module == AppModule::pdf);
}

void AppShellTest::sidebarSectionsKeepTheirPlaces() {
    for (int height : {560, 1400}) {
        shell_->resize(1180, height);
        QCoreApplication::processEvents();
        Sidebar* sidebar = shell_->sidebar();
        const int qrBottom = sidebar->item(AppModule::qr)->geometry().bottom();
        const int helpTop = sidebar->item(AppModule::help)->geometry().top();
        const int settingsBottom = sidebar->item(AppModule::settings)->geometry().bottom();
        QVERIFY(sidebar->item(AppModule::dashboard)->geometry().top() < 220);
        QVERIFY(helpTop > qrBottom);
        QVERIFY2(sidebar->height() - settingsBottom < 40, "configuration entries at the bottom");
    }
}

void AppShellTest::sidebarChildrenNeverOverlap_data() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("minimum 720 x 480") << QSize(720, 480);
    QTest::newRow("520 high") << QSize(720, 520);
    QTest::newRow("just under 600") << QSize(1180, 599);
    QTest::newRow("restored 1180 x 760") << QSize(1180, 760);
    QTest::newRow("maximised 1920 x 1080") << QSize(1920, 1080);
}

void AppShellTest::sidebarChildrenNeverOverlap() {
    QFETCH(QSize, window);
    shell_->resize(window);
    QCoreApplication::processEvents();
    QCOMPARE(shell_->size(), window);
    Sidebar* sidebar = shell_->sidebar();
    QList<QWidget*> children;
    for (QWidget* child : sidebar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible())
            children << child;
    QVERIFY(children.size() >= 9); // the logo, two section labels, seven entries
    for (qsizetype i = 0; i < children.size(); ++i) {
        const QRect a = children[i]->geometry();
        QVERIFY2(sidebar->rect().contains(a), qPrintable(children[i]->objectName()));
        QVERIFY2(a.height() >= 12, qPrintable(children[i]->objectName()));
        for (qsizetype j = i + 1; j < children.size(); ++j)
            QVERIFY2(!a.intersects(children[j]->geometry()),
                     qPrintable(children[i]->objectName() + QStringLiteral(" overlaps ") +
                                children[j]->objectName()));
    }
    // Entries stay tall enough to hit, and in their order.
    for (const AppModuleInfo& info : appModules) {
        SidebarItem* item = sidebar->item(info.module);
        QVERIFY(item->height() >= 34);
        if (info.module != AppModule::dashboard)
            QVERIFY(item->y() > sidebar->item(AppModule(int(info.module) - 1))->y());
    }
}

void AppShellTest::eachModuleOpensItsScreen_data() {
    QTest::addColumn<AppModule>("module");
    QTest::addColumn<QString>("screen");
    QTest::newRow("dashboard") << AppModule::dashboard << "zorbel::DashboardScreen";
    QTest::newRow("snip") << AppModule::snip << "zorbel::SnipScreen";
    QTest::newRow("pdf") << AppModule::pdf << "zorbel::PdfScreen";
    QTest::newRow("compress") << AppModule::compress << "zorbel::CompressScreen";
    QTest::newRow("qr") << AppModule::qr << "zorbel::QrScreen";
    QTest::newRow("help") << AppModule::help << "zorbel::HelpScreen";
    QTest::newRow("settings") << AppModule::settings << "zorbel::SettingsScreen";
}

void AppShellTest::eachModuleOpensItsScreen() {
    QFETCH(AppModule, module);
    QFETCH(QString, screen);
    if (module != AppModule::dashboard)
        clickEntry(module);
    QCOMPARE(QString::fromLatin1(shown()->metaObject()->className()), screen);
    QCOMPARE(shell_->content()->currentKey(), QString::fromLatin1(moduleInfo(module).key));
}

void AppShellTest::quickCardsOpenEveryToolUnderItsSidebarName() {
    QList<AppModule> opened;
    const int cards = int(qobject_cast<DashboardScreen*>(shown())->quickCards().size());
    for (int i = 0; i < cards; ++i) {
        // Each round comes back to a fresh home screen, so its card is looked up anew.
        auto* dashboard = qobject_cast<DashboardScreen*>(shown());
        QVERIFY(dashboard);
        QuickModuleCard* card = dashboard->quickCards().at(i);
        const QString name = card->text();
        QTest::mouseClick(card, Qt::LeftButton);
        opened << shell_->currentModule();
        QCOMPARE(name, shell_->sidebar()->item(shell_->currentModule())->label());
        shell_->openModule(AppModule::dashboard);
        QTRY_COMPARE(shell_->content()->childCount(), 1);
    }
    QCOMPARE(opened, (QList<AppModule>{AppModule::snip, AppModule::pdf, AppModule::compress,
                                       AppModule::qr}));
}

void AppShellTest::sidebarEntriesOpenFromTheKeyboard() {
    // Tab reaches an entry; Enter and Space open it; a click gives it no focus.
    Sidebar* sidebar = shell_->sidebar();
    SidebarItem* compress = sidebar->item(AppModule::compress);
    QCOMPARE(compress->focusPolicy(), Qt::TabFocus);
    compress->setFocus(Qt::TabFocusReason);
    QTest::keyClick(compress, Qt::Key_Return);
    QTRY_COMPARE(shell_->currentModule(), AppModule::compress);
    SidebarItem* qr = sidebar->item(AppModule::qr);
    qr->setFocus(Qt::TabFocusReason);
    QTest::keyClick(qr, Qt::Key_Space);
    QTRY_COMPARE(shell_->currentModule(), AppModule::qr);
}

void AppShellTest::captureKeyOpensSnipAndStartsOneCapture() {
    shell_->openModule(AppModule::qr);
    platform_->globalHotkey->press();
    QTRY_COMPARE(shell_->currentModule(), AppModule::snip);
    QVERIFY(shell_->sidebar()->item(AppModule::snip)->isSelected());
    auto* snip = qobject_cast<SnipScreen*>(shown());
    QVERIFY(snip);
    QVERIFY(snip->session()->preparing());
    QCOMPARE(platform_->windowManager->calls.count(QStringLiteral("hide")), 1);

    // A second press while that capture is under way changes nothing.
    platform_->globalHotkey->press();
    QTest::qWait(20);
    QCOMPARE(shown(), snip);
    QCOMPARE(platform_->windowManager->calls.count(QStringLiteral("hide")), 1);
}

void AppShellTest::captureKeyWaitsForAnOpenDialog() {
    shell_->openModule(AppModule::settings);
    QDialog dialog(shell_.get());
    dialog.setModal(true);
    dialog.show();
    QTRY_VERIFY(QApplication::activeModalWidget());
    platform_->globalHotkey->press();
    QTest::qWait(20);
    QCOMPARE(shell_->currentModule(), AppModule::settings);
    QVERIFY(!platform_->windowManager->calls.contains(QStringLiteral("hide")));
}

// Each tool's session lives for the whole run: an annotated capture, a list of PDFs and a
// Compress selection are there again after a visit to Ayuda, on a screen built anew, and a
// merge started before leaving has finished and shows its result on return.
void AppShellTest::toolWorkSurvivesAVisitToAyuda() {
    QTemporaryDir folder;
    platform_->preferences->values.insert(AppSettingsService::pdfKey, folder.path());
    QStringList pdfs;
    for (int i = 0; i < 10; ++i) {
        pdfs << folder.filePath(QStringLiteral("doc%1.pdf").arg(i));
        QFile file(pdfs.last());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(testing::makeTestPdf(1 + i % 3));
    }
    const auto visitAyuda = [this](AppModule back) {
        QPointer<QWidget> before = shown();
        clickEntry(AppModule::help);
        QTRY_VERIFY(before.isNull()); // the screen is gone, with every widget of it
        clickEntry(back);
        QVERIFY(shown() != nullptr);
    };

    clickEntry(AppModule::snip);
    QImage capture(40, 30, QImage::Format_RGBA8888);
    capture.fill(Qt::darkCyan);
    SnipEditSession& edit = qobject_cast<SnipScreen*>(shown())->session()->edit();
    edit.startEditing(capture, imaging::encodePng(capture));
    edit.applyEdit({2, 2}, {30, 20});
    const QImage annotated = *edit.editImage;
    visitAyuda(AppModule::snip);
    auto* snip = qobject_cast<SnipScreen*>(shown());
    QCOMPARE(&snip->session()->edit(), &edit);
    QCOMPARE(*edit.editImage, annotated);
    QCOMPARE(edit.undoStack.size(), 1);
    QVERIFY(snip->copyButton()->isEnabled()); // the new screen shows it

    clickEntry(AppModule::compress);
    CompressSession* compress = qobject_cast<CompressScreen*>(shown())->session();
    compress->files = pdfs.mid(0, 3);
    visitAyuda(AppModule::compress);
    QCOMPARE(qobject_cast<CompressScreen*>(shown())->session(), compress);
    QCOMPARE(compress->files, pdfs.mid(0, 3));

    clickEntry(AppModule::pdf);
    PdfSession& pdf = qobject_cast<PdfScreen*>(shown())->session();
    pdf.setMode(PdfToolMode::mergePdf);
    pdf.addPdfFiles(pdfs);
    QVERIFY(testing::waitIdle(pdf));
    QCOMPARE(pdf.mergeFiles, pdfs);
    pdf.mergePdfs();
    QVERIFY(pdf.busy);
    visitAyuda(AppModule::pdf);
    auto* pdfScreen = qobject_cast<PdfScreen*>(shown());
    QCOMPARE(&pdfScreen->session(), &pdf);
    QVERIFY(testing::waitIdle(pdf));
    QCOMPARE(pdf.mergeFiles, pdfs);
    QVERIFY2(
        pdfScreen->statusLabel()->text().startsWith(QStringLiteral("PDF unido correctamente: ")),
        qPrintable(pdfScreen->statusLabel()->text()));
    QCOMPARE(testing::pdfPageCount(pdf.lastOutputPath), 19);
    QCOMPARE(&shell_->sessions().pdf(), &pdf);
}

QTEST_MAIN(AppShellTest)
#include "tst_app_shell.moc"
