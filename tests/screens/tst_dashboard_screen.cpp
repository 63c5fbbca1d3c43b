#include "components/animated_switcher.h"
#include "components/elided_label.h"
#include "components/keyboard_focus.h"
#include "layout/app_shell.h"
#include "screens/announcement_pictures.h"
#include "screens/dashboard_screen.h"
#include "support/fake_zorbel_api.h"
#include "support/fakes.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace zorbel;

namespace {

ZorbelDashboardItem announcement(qint64 id, const QString& title = QStringLiteral("Novedad")) {
    ZorbelDashboardItem item;
    item.id = id;
    item.title = title;
    item.description = QStringLiteral("Descripción del anuncio.");
    return item;
}

QList<ZorbelDashboardItem> announcements(int count) {
    QList<ZorbelDashboardItem> items;
    for (int i = 0; i < count; ++i)
        items << announcement(100 + i);
    return items;
}

// Records every link it is asked to open, whatever the scheme.
class RecordingUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

QStringList chipTexts(const DashboardScreen& screen) {
    QStringList texts;
    for (ChipText* chip : screen.headerChips())
        texts << chip->text();
    return texts;
}

int activeDot(const DashboardScreen& screen) {
    int found = -1;
    for (int i = 0; i < screen.dots().size(); ++i)
        if (screen.dots()[i]->isActive()) {
            if (found != -1)
                return -2; // more than one
            found = i;
        }
    return found;
}

} // namespace

class DashboardScreenTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing::applyTestTheme(); }
    void init() {
        platform_ = std::make_unique<testing::FakePlatform>();
        api_ = std::make_unique<testing::FakeZorbelApiScope>();
        opened_.clear();
    }
    void cleanup() {
        api_.reset();
        platform_.reset();
    }

    void offlineStartRotatesFiveSlides();
    void announcementsReplaceSlidesForGood();
    void singleAnnouncementNeverRotates();
    void announcementButton_data();
    void announcementButton();
    void longAnnouncementIsClamped();
    void announcementIconByType_data();
    void announcementIconByType();
    void dotSelectsItemAtOnce();
    void carouselWaitsWhileItHasTheFocus();
    void quickCardsAndSlideButtonsOpenTheirModule();
    void openUrlOpensOnlyWebLinks_data();
    void openUrlOpensOnlyWebLinks();
    void comingBackStartsAfreshAndFetchesAgain();
    void answerAfterDestructionChangesNothing();
    void pictureFetchedOnlyOverHttps();
    void pictureCoversContentBoxWithRoundedCorners();

private:
    std::unique_ptr<DashboardScreen> makeScreen(int rotationMs = 60000) {
        auto screen = std::make_unique<DashboardScreen>(
            [this](AppModule module) { opened_ << module; }, nullptr, rotationMs);
        screen->resize(1000, 720);
        screen->show();
        return screen;
    }
    std::unique_ptr<testing::FakePlatform> platform_;
    std::unique_ptr<testing::FakeZorbelApiScope> api_;
    QList<AppModule> opened_;
};

void DashboardScreenTest::offlineStartRotatesFiveSlides() {
    auto screen = makeScreen(20);
    QCOMPARE((*api_)->dashboardRequests, 1);
    QVERIFY((*api_)->failDashboard(QStringLiteral("Exception: Servicio web no disponible.")));
    QVERIFY(!screen->hasRemote());
    QCOMPARE(screen->itemCount(), 5);
    QCOMPARE(screen->dots().size(), 5);
    QCOMPARE(screen->currentIndex, 0);
    QCOMPARE(screen->itemKey(), QStringLiteral("local-0"));
    QCOMPARE(chipTexts(*screen), (QStringList{"Snip", "PDF", "Compress", "QR"}));
    QCOMPARE(screen->tagline(), QStringLiteral("Captura, organiza, comprime y comparte."));
    QCOMPARE(screen->quickCards().size(), 4);
    QVERIFY(screen->quickCards()[0]->isVisible());
    QVERIFY(!screen->statusPills()[0]->isVisible());
    QCOMPARE(screen->canvas()->watermarkIcon(), QStringLiteral("apps_rounded"));
    QVERIFY(!screen->canvas()->hasShade());
    QVERIFY(screen->logo()->pixmap().height() > 0);

    // The timer drives the steps; then each step by hand, the last slide wrapping to the first.
    QTRY_VERIFY(screen->currentIndex != 0);
    screen->rotationTimer()->stop();
    screen->selectDot(0);
    for (int expected : {1, 2, 3, 4, 0}) {
        screen->tick();
        QCOMPARE(screen->currentIndex, expected);
        QCOMPARE(screen->itemKey(), QStringLiteral("local-%1").arg(expected));
        QCOMPARE(screen->itemSwitcher()->currentKey(), screen->itemKey());
        QCOMPARE(activeDot(*screen), expected);
        QCOMPARE(screen->canvas()->watermarkIcon(), DashboardScreen::slides()[expected].icon);
    }
    auto* slide = qobject_cast<SlideContent*>(screen->itemSwitcher()->current());
    QVERIFY(slide);
    QCOMPARE(slide->actionButton()->text(), QStringLiteral("Comenzar con Snip"));
    // The first slide names the system it runs on.
#ifdef _WIN32
    const QString system = QStringLiteral("Windows");
#else
    const QString system = QStringLiteral("Linux");
#endif
    QCOMPARE(DashboardScreen::slides()[0].description,
             QStringLiteral("Capturas, documentos, imágenes y códigos QR reunidos en una suite "
                            "local para ") +
                 system + QLatin1Char('.'));

    QCOMPARE(DashboardScreen([](AppModule) {}).rotationTimer()->interval(), 10000);
}

void DashboardScreenTest::announcementsReplaceSlidesForGood() {
    auto screen = makeScreen();
    screen->selectDot(2);
    screen->rotationTimer()->stop(); // stands for the time already spent on slide 2
    QVERIFY((*api_)->completeDashboard(announcements(3)));

    QVERIFY(screen->hasRemote());
    QCOMPARE(screen->currentIndex, 0);
    QCOMPARE(screen->dots().size(), 3);
    QCOMPARE(activeDot(*screen), 0);
    QVERIFY(screen->rotationTimer()->isActive()); // a full period for the first announcement
    QCOMPARE(screen->itemKey(), QStringLiteral("remote-100-0"));
    QCOMPARE(screen->itemSwitcher()->currentKey(), QStringLiteral("remote-100-0"));
    QVERIFY(qobject_cast<RemoteContent*>(screen->itemSwitcher()->current()));
    QCOMPARE(chipTexts(*screen), QStringList{"Zorbel Systems"});
    QCOMPARE(screen->tagline(), QStringLiteral("Contenido publicado por Zorbel Systems."));
    QVERIFY(!screen->quickCards()[0]->isVisible());
    QCOMPARE(screen->statusPills()[0]->text(), QStringLiteral("Actualizado desde Zorbel"));
    QCOMPARE(screen->statusPills()[1]->text(), QStringLiteral("Contenido oficial"));
    QVERIFY(screen->statusPills()[1]->isVisible());
    QVERIFY(screen->canvas()->hasShade());
    QVERIFY(screen->canvas()->watermarkIcon().isEmpty());

    screen->tick();
    screen->tick();
    screen->tick();
    QCOMPARE(screen->currentIndex, 0);
    screen->tick();
    QCOMPARE(screen->itemKey(), QStringLiteral("remote-101-1"));

    // A later empty answer does not bring the slides back.
    screen->loadRemoteContent();
    QVERIFY((*api_)->completeDashboard({}));
    QVERIFY(screen->hasRemote());
    QCOMPARE(screen->dots().size(), 3);
}

void DashboardScreenTest::singleAnnouncementNeverRotates() {
    auto screen = makeScreen();
    QVERIFY((*api_)->completeDashboard(announcements(1)));
    QCOMPARE(screen->dots().size(), 1);
    QPointer<QWidget> shown = screen->itemSwitcher()->current();
    screen->tick();
    QCOMPARE(screen->currentIndex, 0);
    QCOMPARE(screen->itemSwitcher()->current(), shown.data());

    // An empty answer in built-in mode keeps the slides and starts again at slide 0.
    auto offline = makeScreen();
    offline->selectDot(3);
    offline->rotationTimer()->stop();
    QVERIFY((*api_)->completeDashboard({}));
    QVERIFY(!offline->hasRemote());
    QCOMPARE(offline->currentIndex, 0);
    QVERIFY(offline->rotationTimer()->isActive());
}

void DashboardScreenTest::announcementButton_data() {
    QTest::addColumn<QString>("buttonUrl");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QString>("shownLabel"); // empty: no button

    QTest::newRow("no link") << ""
                             << "Leer"
                             << "";
    QTest::newRow("blank label") << "https://zorbel.example/a"
                                 << "   "
                                 << "Ver más";
    QTest::newRow("empty label") << "https://zorbel.example/a"
                                 << ""
                                 << "Ver más";
    QTest::newRow("own label") << "https://zorbel.example/a"
                               << "Leer más"
                               << "Leer más";
}

void DashboardScreenTest::announcementButton() {
    QFETCH(QString, buttonUrl);
    QFETCH(QString, buttonText);
    QFETCH(QString, shownLabel);
    auto* launcher = new RecordingUrlLauncher;
    Platform::setUrlLauncher(std::unique_ptr<UrlLauncher>(launcher));

    auto screen = makeScreen();
    ZorbelDashboardItem item = announcement(7);
    item.buttonUrl = buttonUrl;
    item.buttonText = buttonText;
    QVERIFY((*api_)->completeDashboard({item}));
    auto* content = qobject_cast<RemoteContent*>(screen->itemSwitcher()->current());
    QVERIFY(content);
    if (shownLabel.isEmpty()) {
        QVERIFY(!content->openButton());
        return;
    }
    QVERIFY(content->openButton());
    QCOMPARE(content->openButton()->text(), shownLabel);
    QTest::mouseClick(content->openButton(), Qt::LeftButton);
    QCOMPARE(launcher->opened, QList<QUrl>{QUrl(buttonUrl)});
}

void DashboardScreenTest::longAnnouncementIsClamped() {
    ZorbelDashboardItem item = announcement(1, QStringLiteral("Título muy largo ").repeated(20));
    item.description = QStringLiteral("Una descripción que no cabe. ").repeated(60);
    RemoteContent content(item, {});
    content.resize(700, 600);
    content.show();
    QCoreApplication::processEvents();
    auto* title = content.findChild<ElidedLabel*>(QStringLiteral("itemTitle"));
    auto* description = content.findChild<ElidedLabel*>(QStringLiteral("itemDescription"));
    QVERIFY(title && description);
    for (const auto& [label, lines] : {std::pair{title, 2}, std::pair{description, 4}}) {
        const QStringList shown = label->visibleLines();
        QCOMPARE(shown.size(), lines);
        QVERIFY(shown.last().endsWith(QChar(0x2026)));
        QVERIFY(!shown.first().endsWith(QChar(0x2026)));
    }
}

void DashboardScreenTest::announcementIconByType_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("icon");
    QTest::newRow("producto") << "producto"
                              << "now_widgets_rounded";
    QTest::newRow("promocion") << "promocion"
                               << "local_offer_rounded";
    QTest::newRow("aviso") << "aviso"
                           << "campaign_rounded";
    QTest::newRow("anuncio") << "anuncio"
                             << "auto_awesome_rounded";
    QTest::newRow("case differs") << "Aviso"
                                  << "auto_awesome_rounded";
    QTest::newRow("empty") << ""
                           << "auto_awesome_rounded";
}

void DashboardScreenTest::announcementIconByType() {
    QFETCH(QString, type);
    QFETCH(QString, icon);
    QCOMPARE(announcementIcon(type), icon);
}

void DashboardScreenTest::dotSelectsItemAtOnce() {
    auto screen = makeScreen();
    QVERIFY((*api_)->failDashboard(QStringLiteral("Exception: Error desconocido")));
    screen->rotationTimer()->stop();
    QCoreApplication::processEvents();

    QTest::mouseClick(screen->dots()[2], Qt::LeftButton);
    QCOMPARE(screen->currentIndex, 2);
    QCOMPARE(screen->itemSwitcher()->currentKey(), QStringLiteral("local-2"));
    QVERIFY(!screen->rotationTimer()->isActive()); // selecting does not restart the rotation
    // The chosen dot becomes the wide pill, the previous one shrinks back to a circle.
    QTRY_COMPARE(screen->dots()[0]->width(), screen->dots()[1]->width());
    QTRY_VERIFY(screen->dots()[2]->width() > 2 * screen->dots()[0]->width());
    screen->tick();
    QCOMPARE(screen->currentIndex, 3);

    screen->selectDot(9); // out of range: ignored
    QCOMPARE(screen->currentIndex, 3);
}

// The dots, the slide's button and, in announcement mode, the pills are reached by Tab; while
// one of them has the focus the rotation waits, so the control is not taken away under it.
void DashboardScreenTest::carouselWaitsWhileItHasTheFocus() {
    auto screen = makeScreen(30);
    QVERIFY((*api_)->failDashboard(QStringLiteral("Exception: Servicio web no disponible.")));
    QVERIFY(QTest::qWaitForWindowActive(screen.get()));
    const QList<QWidget*> chain = tabChain(screen.get());
    for (DashboardDot* dot : screen->dots())
        QVERIFY(chain.contains(dot));
    auto* slide = qobject_cast<SlideContent*>(screen->itemSwitcher()->current());
    QVERIFY(chain.contains(slide->actionButton()));

    screen->dots()[3]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen->dots()[3], Qt::Key_Space);
    QCOMPARE(screen->currentIndex, 3);
    QVERIFY(!screen->rotationTimer()->isActive());
    QTest::qWait(150); // five periods
    QCOMPARE(screen->currentIndex, 3);

    // The focus on the slide's own button holds the slide too.
    QTRY_VERIFY(qobject_cast<SlideContent*>(screen->itemSwitcher()->current()));
    QPointer<QPushButton> button =
        qobject_cast<SlideContent*>(screen->itemSwitcher()->current())->actionButton();
    button->setFocus(Qt::TabFocusReason);
    QTest::qWait(150);
    QCOMPARE(screen->currentIndex, 3);
    QVERIFY(button && button->hasFocus());

    // Away from the carousel, the rotation goes on.
    screen->quickCards()[0]->setFocus(Qt::TabFocusReason);
    QVERIFY(screen->rotationTimer()->isActive());
    QTRY_VERIFY(screen->currentIndex != 3);

    // Announcement mode: the pills are reached by Tab.
    auto remote = makeScreen();
    QVERIFY((*api_)->completeDashboard(announcements(2)));
    QCOMPARE(tabChain(remote.get()).count(remote->statusPills()[0]), 1);
    remote->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(remote.get()));
    remote->statusPills()[1]->setFocus(Qt::TabFocusReason);
    QVERIFY(!remote->rotationTimer()->isActive());
}

void DashboardScreenTest::quickCardsAndSlideButtonsOpenTheirModule() {
    auto screen = makeScreen();
    screen->rotationTimer()->stop();
    QCoreApplication::processEvents();
    for (QuickModuleCard* card : screen->quickCards())
        QTest::mouseClick(card, Qt::LeftButton);
    QCOMPARE(opened_, (QList<AppModule>{AppModule::snip, AppModule::pdf, AppModule::compress,
                                        AppModule::qr}));

    opened_.clear();
    QList<AppModule> expected;
    for (int i = 0; i < 5; ++i) {
        screen->selectDot(i);
        auto* slide = qobject_cast<SlideContent*>(screen->itemSwitcher()->current());
        QVERIFY(slide);
        QCOMPARE(slide->actionButton()->text(), DashboardScreen::slides()[i].actionLabel);
        QTest::mouseClick(slide->actionButton(), Qt::LeftButton);
        expected << DashboardScreen::slides()[i].targetModule;
    }
    QCOMPARE(expected, (QList<AppModule>{AppModule::snip, AppModule::snip, AppModule::pdf,
                                         AppModule::compress, AppModule::qr}));
    QCOMPARE(opened_, expected);
}

void DashboardScreenTest::openUrlOpensOnlyWebLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://zorbel.example/promo" << true;
    QTest::newRow("http, spaces around") << "  http://zorbel.example/x  " << true;
    QTest::newRow("upper-case scheme") << "HTTPS://zorbel.example/" << true;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("custom handler") << "ms-settings:privacy" << false;
    QTest::newRow("does not parse") << "http://[zorbel" << false;
    QTest::newRow("empty") << "" << false;
}

void DashboardScreenTest::openUrlOpensOnlyWebLinks() {
    QFETCH(QString, link);
    QFETCH(bool, opened);
    auto* launcher = new RecordingUrlLauncher;
    Platform::setUrlLauncher(std::unique_ptr<UrlLauncher>(launcher));
    auto screen = makeScreen();
    screen->openUrl(link);
    QCOMPARE(launcher->opened.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(launcher->opened[0], QUrl(link.trimmed()));
}

void DashboardScreenTest::comingBackStartsAfreshAndFetchesAgain() {
    AppShell shell;
    shell.resize(1180, 760);
    shell.show();
    QPointer<DashboardScreen> first = qobject_cast<DashboardScreen*>(shell.content()->current());
    QVERIFY(first);
    QVERIFY((*api_)->completeDashboard(announcements(2)));
    first->tick();
    QCOMPARE(first->currentIndex, 1);

    first->openModule(AppModule::pdf);
    QCOMPARE(shell.currentModule(), AppModule::pdf);
    QTRY_VERIFY(first.isNull());
    shell.openModule(AppModule::dashboard);
    auto* second = qobject_cast<DashboardScreen*>(shell.content()->current());
    QVERIFY(second);
    QCOMPARE((*api_)->dashboardRequests, 2);
    QCOMPARE((*api_)->pendingDashboard(), 1);
    QCOMPARE(second->currentIndex, 0);
    QVERIFY(!second->hasRemote());
    QCOMPARE(second->itemKey(), QStringLiteral("local-0"));
}

void DashboardScreenTest::answerAfterDestructionChangesNothing() {
    (*api_)->ignoreContext = true; // the screen's own guard must hold
    auto screen = makeScreen();
    auto failing = makeScreen();
    screen.reset();
    failing.reset();
    QVERIFY((*api_)->completeDashboard(announcements(3)));
    QVERIFY((*api_)->failDashboard(QStringLiteral("Exception: Error desconocido")));

    // A screen that lives on is not disturbed by the answer meant for the dead one.
    auto alive = makeScreen();
    auto doomed = makeScreen();
    doomed.reset();
    QVERIFY((*api_)->completeDashboard(announcements(2))); // alive's request
    QVERIFY((*api_)->completeDashboard(announcements(4))); // doomed's request
    QCOMPARE(alive->itemCount(), 2);
}

void DashboardScreenTest::pictureFetchedOnlyOverHttps() {
    auto screen = makeScreen();
    ZorbelDashboardItem plain = announcement(1);
    plain.imageUrl = QStringLiteral("http://zorbel.example/a.png");
    ZorbelDashboardItem secure = announcement(2);
    secure.imageUrl = QStringLiteral("https://zorbel.example/b.png");
    ZorbelDashboardItem broken = announcement(3);
    broken.imageUrl = QStringLiteral("https://zorbel.example/c.png");
    QVERIFY((*api_)->completeDashboard({plain, secure, broken}));

    // The plain address is never requested and leaves the card without a picture.
    QCOMPARE(screen->pictures()->state(plain.imageUrl), AnnouncementPictures::State::none);
    QVERIFY((*api_)->pendingPictures().isEmpty());
    QVERIFY(!screen->canvas()->hasPicture());

    // The secure one goes through the web client, and is shown once it arrives.
    screen->tick();
    QCOMPARE((*api_)->pendingPictures(), QStringList{secure.imageUrl});
    QCOMPARE(screen->pictures()->state(secure.imageUrl), AnnouncementPictures::State::loading);
    QVERIFY(!screen->canvas()->hasPicture());
    QImage red(40, 30, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY((*api_)->completePicture(red));
    QCOMPARE(screen->pictures()->state(secure.imageUrl), AnnouncementPictures::State::loaded);
    QVERIFY(screen->canvas()->hasPicture());

    // A failed download leaves that card without a picture, and is not asked again.
    screen->tick();
    QVERIFY((*api_)->failPicture(QStringLiteral("Exception: Error desconocido")));
    QCOMPARE(screen->pictures()->state(broken.imageUrl), AnnouncementPictures::State::failed);
    QVERIFY(!screen->canvas()->hasPicture());
    QVERIFY(screen->canvas()->hasShade());
    screen->tick();
    screen->tick();
    QVERIFY(screen->canvas()->hasPicture()); // the secure one again, from the cache
    screen->tick();
    QVERIFY((*api_)->pendingPictures().isEmpty());

    QVERIFY(!AnnouncementPictures::isFetchable(QStringLiteral("ftp://zorbel.example/a.png")));
    QVERIFY(!AnnouncementPictures::isFetchable(QStringLiteral("https:///a.png")));
    QVERIFY(AnnouncementPictures::isFetchable(QStringLiteral("HTTPS://zorbel.example/a.png")));
}

void DashboardScreenTest::pictureCoversContentBoxWithRoundedCorners() {
    DashboardCanvas canvas;
    canvas.resize(600, 400);
    QImage red(100, 100, QImage::Format_ARGB32);
    red.fill(Qt::red);
    canvas.setPicture(red); // square picture on a wide box: covers it, cropped top and bottom
    QImage frame(canvas.size(), QImage::Format_ARGB32);
    frame.fill(Qt::black);
    canvas.render(&frame);

    const QRect box = canvas.contentBox().toAlignedRect();
    auto isRed = [&](QPoint p) {
        const QColor c = frame.pixelColor(p);
        return c.red() > 180 && c.green() < 110 && c.blue() < 140;
    };
    for (QPoint inside :
         {box.center(), QPoint(box.left() + 30, box.center().y()),
          QPoint(box.right() - 30, box.center().y()), QPoint(box.center().x(), box.top() + 2)})
        QVERIFY2(isRed(inside),
                 qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
    QVERIFY(!isRed(box.topLeft() + QPoint(1, 1)));             // rounded corner
    QVERIFY(!isRed(QPoint(box.left() - 3, box.center().y()))); // outside the box
    QVERIFY(!isRed(QPoint(box.center().x(), box.bottom() + 3)));
}

QTEST_MAIN(DashboardScreenTest)
#include "tst_dashboard_screen.moc"
