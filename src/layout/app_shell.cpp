#include "layout/app_shell.h"

#include "theme/theme.h"
#include "components/animated_switcher.h"
#include "components/app_title_bar.h"
#include "components/painting.h"
#include "layout/sidebar.h"
#include "modules/compress/compress_screen.h"
#include "modules/pdf/pdf_screen.h"
#include "modules/qr/qr_screen.h"
#include "modules/snip/snip_screen.h"
#include "screens/dashboard_screen.h"
#include "screens/help_screen.h"
#include "screens/settings_screen.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zorbel {

AppShell::AppShell(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    titleBar_ = new AppTitleBar(this);
    column->addWidget(titleBar_);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 4, 0, 12);
    row->setSpacing(0);
    sidebar_ = new Sidebar([this](AppModule module) { openModule(module); }, this);
    content_ = new AnimatedSwitcher(theme::moduleSwitchMs, theme::moduleSlide, this);
    row->addWidget(sidebar_);
    row->addWidget(content_, 1);
    column->addLayout(row, 1);

    content_->switchTo(QString::fromLatin1(moduleInfo(currentModule_).key),
                       [this] { return contentFor(currentModule_); });
}

void AppShell::openModule(AppModule module) {
    currentModule_ = module;
    sidebar_->setSelectedModule(module);
    content_->switchTo(QString::fromLatin1(moduleInfo(module).key),
                       [this, module] { return contentFor(module); });
}

QWidget* AppShell::contentFor(AppModule module) {
    switch (module) {
    case AppModule::dashboard:
        return new DashboardScreen([this](AppModule target) { openModule(target); });
    case AppModule::help:
        return new HelpScreen;
    case AppModule::settings:
        return new SettingsScreen;
    case AppModule::compress:
        return new CompressScreen;
    case AppModule::pdf:
        return new PdfScreen;
    case AppModule::qr:
        return new QrScreen;
    case AppModule::snip:
        return new SnipScreen;
    }
    // Every module has its screen; a value outside the enumeration shows the home screen.
    return new DashboardScreen([this](AppModule target) { openModule(target); });
}

void AppShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = rect();
    paintPageBackground(painter, area, area.topRight(),
                        std::max(area.width(), area.height()) * 0.7);
}

} // namespace zorbel
