#pragma once

#include "models/app_module.h"
#include "screens/dashboard_views.h"
#include "services/zorbel_api_service.h"
#include "theme/theme.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QLabel;

namespace zorbel {

class AnimatedSwitcher;
class AnnouncementPictures;

// The home module: one large card that rotates through the five built-in slides, or through
// the announcements of the maker's web service once a non-empty list has arrived (then for
// good: the screen never goes back to the slides). Quick buttons and slide buttons open tools
// through the shell's callback; a row of dots shows and selects the item.
class DashboardScreen : public QWidget {
    Q_OBJECT
public:
    // `rotationMs` is the period of the automatic step (tests pass a short one).
    explicit DashboardScreen(std::function<void(AppModule)> onOpenModule, QWidget* parent = nullptr,
                             int rotationMs = theme::dashboardRotationMs);
    ~DashboardScreen() override;

    // The five built-in slides, in order.
    static const QList<SlideInfo>& slides();

    int currentIndex = 0;
    QList<ZorbelDashboardItem> remoteItems;
    bool hasRemote() const { return !remoteItems.isEmpty(); }
    int itemCount() const { return hasRemote() ? int(remoteItems.size()) : int(slides().size()); }

    // Asks the web service for announcements; every failure silently keeps the slides.
    void loadRemoteContent();
    // Restarts the periodic rotation, so the next step comes a full period from now.
    void startTimer();
    // Opens an http or https link in the browser; anything else does nothing.
    void openUrl(const QString& link);
    // Shows item `index` at once, without restarting the rotation.
    void selectDot(int index);
    // One automatic step: the next item, wrapping to the first; nothing with one item.
    void tick();
    void openModule(AppModule module);

    // "remote-" + id + "-" + index for an announcement, "local-" + index for a slide.
    QString itemKey() const;

    QTimer* rotationTimer() { return &timer_; }
    AnimatedSwitcher* itemSwitcher() const { return switcher_; }
    DashboardCanvas* canvas() const { return canvas_; }
    AnnouncementPictures* pictures() const { return pictures_; }
    QList<DashboardDot*> dots() const { return dots_; }
    QList<QuickModuleCard*> quickCards() const { return quickCards_; }
    QList<StatusPill*> statusPills() const { return pills_; }
    QList<ChipText*> headerChips() const;
    QString tagline() const;
    QLabel* logo() const { return logo_; }

private:
    void applyRemoteContent(const QList<ZorbelDashboardItem>& items);
    // Brings every view in line with the state.
    void refresh();
    void rebuildHeaderChips();
    void rebuildDots();
    void showCurrentPicture();
    QWidget* makeCurrentItem();
    // Whether the keyboard focus is on the rotating item, a dot or a pill: the rotation waits
    // meanwhile, so the control under the focus is not taken away.
    bool carouselHasFocus() const;
    void followFocus();

    std::function<void(AppModule)> onOpenModule_;
    QTimer timer_;
    DashboardCanvas* canvas_;
    QLabel* logo_;
    QBoxLayout* chipRow_;
    AnimatedSwitcher* switcher_;
    QLabel* tagline_;
    QWidget* quickRow_;
    QWidget* pillRow_;
    QBoxLayout* dotRow_;
    QList<QuickModuleCard*> quickCards_;
    QList<StatusPill*> pills_;
    QList<DashboardDot*> dots_;
    AnnouncementPictures* pictures_;
    bool chipsForRemote_ = false;
    bool pausedByFocus_ = false;
};

} // namespace zorbel
