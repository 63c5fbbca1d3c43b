#include "layout/app_shell.h"

#include "components/animated_switcher.h"
#include "components/app_title_bar.h"
#include "components/painting.h"
#include "layout/sidebar.h"
#include "layout/tool_sessions.h"
#include "modules/compress/compress_screen.h"
#include "modules/pdf/pdf_screen.h"
#include "modules/qr/qr_screen.h"
#include "modules/snip/snip_screen.h"
#include "platform/platform.h"
#include "screens/dashboard_screen.h"
#include "screens/help_screen.h"
#include "screens/settings_screen.h"
#include "theme/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace zorbel {

namespace {

// Makes a fresh screen for a module over the shell's session of it; only the home screen needs
// the shell to open modules.
using ScreenFactory = QWidget* (*)(AppShell& shell);

struct ModuleScreen {
    AppModule module;
    ScreenFactory make;
};

// The screen of each module, in the order of `appModules`.
constexpr ModuleScreen moduleScreens[] = {
    {AppModule::dashboard,
     [](AppShell& shell) -> QWidget* {
         return new DashboardScreen([&shell](AppModule target) { shell.openModule(target); });
     }},
    {AppModule::snip,
     [](AppShell& shell) -> QWidget* { return new SnipScreen(shell.sessions().snip()); }},
    {AppModule::pdf,
     [](AppShell& shell) -> QWidget* { return new PdfScreen(shell.sessions().pdf()); }},
    {AppModule::compress,
     [](AppShell& shell) -> QWidget* { return new CompressScreen(shell.sessions().compress()); }},
    {AppModule::qr,
     [](AppShell& shell) -> QWidget* { return new QrScreen(shell.sessions().qr()); }},
    {AppModule::help, [](AppShell&) -> QWidget* { return new HelpScreen; }},
    {AppModule::settings,
     [](AppShell& shell) -> QWidget* { return new SettingsScreen(shell.sessions().settings()); }},
};

constexpr bool screensFollowModuleTable() {
    if (std::size(moduleScreens) != appModules.size())
        return false;
    for (std::size_t i = 0; i < appModules.size(); ++i)
        if (moduleScreens[i].module != appModules[i].module)
            return false;
    return true;
}
static_assert(screensFollowModuleTable(), "one screen per module, in the module table's order");

} // namespace

AppShell::AppShell(QWidget* parent) : QWidget(parent), sessions_(new ToolSessions(this)) {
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

    if (Platform::hasGlobalHotkey())
        connect(&Platform::globalHotkey(), &GlobalHotkey::pressed, this,
                &AppShell::startCaptureFromKey);
}

AppShell::~AppShell() {
    delete content_;
}

void AppShell::startCaptureFromKey() {
    // A dialog in progress (a folder picker, say) belongs to the screen shown: switching
    // screens under it would take its owner away while it waits for the user.
    if (QApplication::activeModalWidget())
        return;
    if (currentModule_ != AppModule::snip)
        openModule(AppModule::snip);
    if (auto* snip = qobject_cast<SnipScreen*>(content_->current()))
        snip->session()->startCaptureFromKey();
}

void AppShell::openModule(AppModule module) {
    currentModule_ = module;
    sidebar_->setSelectedModule(module);
    content_->switchTo(QString::fromLatin1(moduleInfo(module).key),
                       [this, module] { return contentFor(module); });
}

QWidget* AppShell::contentFor(AppModule module) {
    const auto index = static_cast<std::size_t>(module);
    // Every module has its screen; a value outside the enumeration shows the home screen.
    return moduleScreens[index < std::size(moduleScreens) ? index : 0].make(*this);
}

void AppShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF area = rect();
    paintPageBackground(painter, area, area.topRight(),
                        std::max(area.width(), area.height()) * 0.7);
}

} // namespace zorbel
