/*
 * Builds the dashboard: a header of logo and chips, a carousel that shows the built-in slides
 * until the web service supplies announcements, and below it either quick module cards or status
 * pills. refresh() alone turns currentIndex and remoteItems into what is shown: switcher item,
 * tagline, rows, dots and canvas picture, so every change to them goes through it. A timer
 * advances the carousel each period and pauses while keyboard focus is inside it. Announcement
 * pictures arrive through AnnouncementPictures, whose finished signal redraws the canvas.
 */
#include "screens/dashboard_screen.h"

#include "components/animated_switcher.h"
#include "components/flow_layout.h"
#include "components/labels.h"
#include "components/tool_page.h"
#include "models/app_error.h"
#include "platform/platform.h"
#include "screens/announcement_pictures.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace zorbel {

namespace {

// Removes every item. Widgets are hidden at once so they leave the screen now, and deleted from
// the event loop so a widget whose own signal led here is not destroyed beneath it.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands the layout item to the caller, so it is deleted here; its widget is left to
        // deleteLater.
        delete item;
    }
}

// The system the program was built for and runs on, as the first slide names it.
QString runningPlatformName() {
#if defined(_WIN32)
    return QStringLiteral("Windows");
#elif defined(__APPLE__)
    return QStringLiteral("macOS");
#else
    return QStringLiteral("Linux");
#endif
}

} // namespace

// Built on first call. The first slide's text names the running platform, which cannot change
// during a run.
const QList<SlideInfo>& DashboardScreen::slides() {
    static const QList<SlideInfo> all{
        {QStringLiteral("Zorbel Tools"),
         QStringLiteral("Capturas, documentos, imágenes y códigos QR reunidos en una suite local "
                        "para %1.")
             .arg(runningPlatformName()),
         QStringLiteral("apps_rounded"), QStringLiteral("Comenzar con Snip"), AppModule::snip},
        {QStringLiteral("Captura y protege"),
         QStringLiteral("Toma recortes de pantalla, agrega anotaciones y difumina información "
                        "sensible antes de compartir."),
         QStringLiteral("crop_free_rounded"), QStringLiteral("Abrir Snip"), AppModule::snip},
        {QStringLiteral("Organiza documentos"),
         QStringLiteral("Crea, une, separa y extrae páginas PDF con herramientas simples y "
                        "procesamiento local."),
         QStringLiteral("picture_as_pdf_rounded"), QStringLiteral("Abrir PDF"), AppModule::pdf},
        {QStringLiteral("Reduce peso"),
         QStringLiteral("Comprime imágenes por lote, conserva los originales y revisa el ahorro "
                        "obtenido."),
         QStringLiteral("compress_rounded"), QStringLiteral("Abrir Compress"), AppModule::compress},
        {QStringLiteral("Genera códigos QR"),
         QStringLiteral("Crea QR para enlaces, WiFi, WhatsApp, contactos, ubicaciones, eventos y "
                        "códigos personalizados."),
         QStringLiteral("qr_code_2_rounded"), QStringLiteral("Abrir QR"), AppModule::qr},
    };
    return all;
}

// rotationMs is the carousel period. The slides are shown first, then remote content is requested,
// and it replaces them when it arrives.
DashboardScreen::DashboardScreen(std::function<void(AppModule)> onOpenModule, QWidget* parent,
                                 int rotationMs)
    : QWidget(parent), onOpenModule_(std::move(onOpenModule)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    timer_.setInterval(rotationMs);
    connect(&timer_, &QTimer::timeout, this, &DashboardScreen::tick);
    // Every focus change in the application reaches followFocus, which pauses or resumes rotation;
    // the destructor cuts this connection.
    connect(qApp, &QApplication::focusChanged, this, &DashboardScreen::followFocus);
    pictures_ = new AnnouncementPictures(this);
    // Any finished download redraws the current picture, whichever address it was for.
    // showCurrentPicture reads from the cache, so an unrelated address just repaints the same
    // image.
    connect(pictures_, &AnnouncementPictures::finished, this,
            [this](const QString&) { showCurrentPicture(); });

    // The canvas scrolls when the window is lower than its contents need.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* body = new QWidget(this);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(16, 12, 20, 8);
    canvas_ = new DashboardCanvas(body);
    outer->addWidget(canvas_);
    frame->addWidget(makeTransparentScrollArea(body, this));

    auto* column = new QVBoxLayout(canvas_);
    const int pad = theme::dashboardPadding;
    column->setContentsMargins(pad, pad - 6, pad, pad - 10);
    column->setSpacing(0);

    // Header: the logo on the left, the chips on the right.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    logo_ = new QLabel(canvas_);
    logo_->setObjectName(QStringLiteral("dashboardLogo"));
    logo_->setAccessibleName(QStringLiteral("Zorbel Tools"));
    const QPixmap logo(QStringLiteral(":/assets/images/zorbel_tools_logo.png"));
    if (!logo.isNull()) {
        // Scaled to twice the shown height and marked with pixel ratio 2 so it stays sharp on
        // dense screens: for a logo height of 40, the pixmap is 80 pixels tall but lays out as 40.
        QPixmap scaled =
            logo.scaledToHeight(theme::dashboardLogoHeight * 2, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(2.0);
        logo_->setPixmap(scaled);
    }
    logo_->setFixedHeight(theme::dashboardLogoHeight);
    header->addWidget(logo_);
    header->addStretch(1);
    chipRow_ = new QHBoxLayout;
    chipRow_->setSpacing(8);
    header->addLayout(chipRow_);
    column->addLayout(header);
    column->addStretch(1);

    switcher_ = new AnimatedSwitcher(theme::dashboardSwitchMs, theme::dashboardSlide, canvas_);
    switcher_->setMinimumHeight(theme::dashboardItemHeight);
    column->addWidget(switcher_);
    column->addSpacing(10);

    tagline_ = makeLabel(QString(), theme::mutedText, 15, QFont::Medium, canvas_);
    tagline_->setObjectName(QStringLiteral("dashboardTagline"));
    column->addWidget(tagline_);
    column->addSpacing(16);

    quickRow_ = new QWidget(canvas_);
    auto* quickFlow = new FlowLayout(quickRow_, 12, 12);
    // One card per module marked as a tool. Each card goes through openModule, so the callback
    // given to the constructor decides what opening means.
    for (const AppModuleInfo& info : appModules) {
        if (!info.isTool())
            continue;
        const AppModule module = info.module;
        auto* card = new QuickModuleCard(
            QString::fromLatin1(info.icon), QString::fromUtf8(info.label),
            [this, module] { openModule(module); }, quickRow_);
        quickCards_.append(card);
        quickFlow->addWidget(card);
    }
    column->addWidget(quickRow_);

    pillRow_ = new QWidget(canvas_);
    auto* pills = new QHBoxLayout(pillRow_);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(10);
    pills_ = {new StatusPill(QStringLiteral("cloud_done_rounded"),
                             QStringLiteral("Actualizado desde Zorbel"), pillRow_),
              new StatusPill(QStringLiteral("verified_rounded"),
                             QStringLiteral("Contenido oficial"), pillRow_)};
    for (StatusPill* pill : std::as_const(pills_))
        pills->addWidget(pill);
    pills->addStretch(1);
    column->addWidget(pillRow_);
    column->addStretch(1);

    dotRow_ = new QHBoxLayout;
    dotRow_->setSpacing(8);
    auto* bottomBar = new QHBoxLayout;
    bottomBar->addLayout(dotRow_);
    bottomBar->addStretch(1);
    column->addLayout(bottomBar);

    // The first refresh needs the switcher, tagline, rows and dot row already built. startTimer
    // comes last, once the carousel exists for the focus check.
    rebuildHeaderChips();
    refresh();
    loadRemoteContent();
    startTimer();
}

DashboardScreen::~DashboardScreen() {
    timer_.stop();
    // The children go after this object's own fields: their focus changes must not reach it.
    disconnect(qApp, nullptr, this, nullptr);
    // Detaches the picture cache too, a child that outlives this body, so nothing it emits reaches
    // this object.
    pictures_->disconnect(this);
}

// Only ChipText widgets count. Chips removed by clearLayout are already out of the layout, so a
// chip awaiting deletion is never returned.
QList<ChipText*> DashboardScreen::headerChips() const {
    QList<ChipText*> chips;
    for (int i = 0; i < chipRow_->count(); ++i)
        if (auto* chip = qobject_cast<ChipText*>(chipRow_->itemAt(i)->widget()))
            chips.append(chip);
    return chips;
}

QString DashboardScreen::tagline() const {
    return tagline_->text();
}

// The success callback may replace the slides; the failure callback only refreshes, leaving
// whatever is shown.
void DashboardScreen::loadRemoteContent() {
    // The client calls back only while this screen lives; the guard keeps that true even for
    // a client that does not honour its context.
    QPointer<DashboardScreen> self(this);
    try {
        ZorbelApiService::fetchDashboardContent(
            this,
            [self](const QList<ZorbelDashboardItem>& items) {
                if (self)
                    self->applyRemoteContent(items);
            },
            [self](const QString&) {
                if (self)
                    self->refresh();
            });
    } catch (const AppError&) {
        // A client that cannot even start a request is offline: the slides stay.
    }
}

// Any list that is not ignored replaces remoteItems and restarts at the first item.
void DashboardScreen::applyRemoteContent(const QList<ZorbelDashboardItem>& items) {
    if (items.isEmpty() && hasRemote())
        return; // announcement mode, once entered, lasts as long as the screen
    remoteItems = items;
    currentIndex = 0;
    refresh();
    // Restarting gives the new first item a full period instead of what remained of the old one.
    startTimer();
}

// QTimer::start on a running timer restarts it from zero. When focus is in the carousel, it only
// records the pause, and followFocus starts the timer once the focus leaves.
void DashboardScreen::startTimer() {
    if (carouselHasFocus()) {
        timer_.stop();
        pausedByFocus_ = true; // the full period starts once the focus leaves
        return;
    }
    timer_.start();
}

// Focus counts as inside the carousel when it is on a widget under the switcher or the pill row,
// or on a dot itself; the quick cards and chips do not count.
bool DashboardScreen::carouselHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (switcher_->isAncestorOf(focus) || pillRow_->isAncestorOf(focus))
        return true;
    return std::any_of(dots_.begin(), dots_.end(),
                       [focus](const DashboardDot* dot) { return dot == focus; });
}

// Pauses only a running timer, and resumes only one that a focus pause stopped. A move within the
// carousel or within the rest of the window changes nothing, and a timer never started is not
// started here.
void DashboardScreen::followFocus() {
    const bool focused = carouselHasFocus();
    if (focused && timer_.isActive()) {
        timer_.stop();
        pausedByFocus_ = true;
    } else if (!focused && pausedByFocus_) {
        pausedByFocus_ = false;
        timer_.start();
    }
}

// With zero or one item there is nothing to rotate. Otherwise the index wraps: with five items,
// index 4 goes to 0.
void DashboardScreen::tick() {
    if (itemCount() <= 1)
        return;
    currentIndex = (currentIndex + 1) % itemCount();
    refresh();
}

// Out-of-range indexes are ignored. The timer keeps its phase, so the next tick may come sooner
// than a full period after a click.
void DashboardScreen::selectDot(int index) {
    if (index < 0 || index >= itemCount())
        return;
    currentIndex = index;
    refresh();
}

// Only valid http and https links, after trimming, reach the launcher; any other scheme is dropped
// without notice.
void DashboardScreen::openUrl(const QString& link) {
    const QUrl url(link.trimmed());
    if (!url.isValid())
        return;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    try {
        Platform::urlLauncher().openUrl(url);
    } catch (const AppError&) {
        // No launcher: the link does nothing, like one the system cannot open.
    }
}

void DashboardScreen::openModule(AppModule module) {
    if (onOpenModule_)
        onOpenModule_(module);
}

// Handed to the switcher with the item factory. A remote key holds both the id and the index, so
// two positions sharing an id still get different keys; a slide key holds only the index, for
// example local-2.
QString DashboardScreen::itemKey() const {
    if (hasRemote())
        return QStringLiteral("remote-%1-%2").arg(remoteItems[currentIndex].id).arg(currentIndex);
    return QStringLiteral("local-%1").arg(currentIndex);
}

// The callbacks hold a QPointer, so a click that arrives after the screen is gone does nothing.
QWidget* DashboardScreen::makeCurrentItem() {
    if (hasRemote()) {
        QPointer<DashboardScreen> self(this);
        return new RemoteContent(remoteItems[currentIndex], [self](const QString& link) {
            if (self)
                self->openUrl(link);
        });
    }
    QPointer<DashboardScreen> self(this);
    return new SlideContent(slides()[currentIndex], [self](AppModule module) {
        if (self)
            self->openModule(module);
    });
}

// chipsForRemote_ records which set was built, so refresh rebuilds the chips only when the mode
// changes: one chip for announcements, four module names for slides.
void DashboardScreen::rebuildHeaderChips() {
    clearLayout(chipRow_);
    chipsForRemote_ = hasRemote();
    const QStringList texts = chipsForRemote_
                                  ? QStringList{QStringLiteral("Zorbel Systems")}
                                  : QStringList{QStringLiteral("Snip"), QStringLiteral("PDF"),
                                                QStringLiteral("Compress"), QStringLiteral("QR")};
    for (const QString& text : texts)
        chipRow_->addWidget(new ChipText(text, canvas_));
}

// Old dots leave the row at once and are deleted later. New ones get a name such as "Diapositiva 2
// de 5", and the one at currentIndex starts active.
void DashboardScreen::rebuildDots() {
    for (DashboardDot* dot : std::as_const(dots_)) {
        dotRow_->removeWidget(dot);
        dot->hide();
        dot->deleteLater();
    }
    dots_.clear();
    for (int i = 0; i < itemCount(); ++i) {
        auto* dot = new DashboardDot(canvas_);
        dot->setObjectName(QStringLiteral("dot%1").arg(i));
        dot->setAccessibleName(QStringLiteral("Diapositiva %1 de %2").arg(i + 1).arg(itemCount()));
        dot->setActive(i == currentIndex, false);
        // Each dot captures its own index by value, so clicking it always selects that position.
        connect(dot, &QAbstractButton::clicked, this, [this, i] { selectDot(i); });
        dots_.append(dot);
        dotRow_->addWidget(dot);
    }
}

// An announcement with no image address, or whose picture is still loading or has failed, shows a
// null image. The first call for an address starts its download, and finished brings control back
// here.
void DashboardScreen::showCurrentPicture() {
    if (!hasRemote()) {
        canvas_->setPicture(QImage());
        return;
    }
    const QString address = remoteItems[currentIndex].imageUrl;
    canvas_->setPicture(address.isEmpty() ? QImage() : pictures_->picture(address));
}

// The index is reset to 0 when out of range, for example after announcements replace a longer list
// of slides: index 3 with two items becomes 0.
void DashboardScreen::refresh() {
    if (currentIndex < 0 || currentIndex >= itemCount())
        currentIndex = 0;
    const bool remote = hasRemote();
    if (remote != chipsForRemote_)
        rebuildHeaderChips();

    switcher_->switchTo(itemKey(), [this] { return makeCurrentItem(); });
    tagline_->setText(remote ? QStringLiteral("Contenido publicado por Zorbel Systems.")
                             : QStringLiteral("Captura, organiza, comprime y comparte."));
    quickRow_->setVisible(!remote);
    pillRow_->setVisible(remote);

    // Dots are rebuilt only when the item count changes; otherwise they are just re-marked.
    if (dots_.size() != itemCount())
        rebuildDots();
    for (int i = 0; i < dots_.size(); ++i)
        dots_[i]->setActive(i == currentIndex, true);

    canvas_->setShade(remote);
    canvas_->setWatermarkIcon(remote ? QString() : slides()[currentIndex].icon);
    showCurrentPicture();
}

} // namespace zorbel
