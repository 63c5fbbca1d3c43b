#pragma once

#include "models/app_module.h"

#include <QWidget>

namespace zorbel {

class AnimatedSwitcher;
class AppTitleBar;
class Sidebar;
class ToolSessions;

// The main view after the splash: title bar on top, sidebar on the left and one module screen
// in the content area. It owns the current module; the sidebar and the dashboard change it
// through `openModule`. It also keeps each tool's session for the whole run, and builds a
// module's screen over it each time the module is shown.
class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(QWidget* parent = nullptr);
    // The screens go before the sessions they show.
    ~AppShell() override;

    AppModule currentModule() const { return currentModule_; }
    // The open-module callback: shows `module`, animating the change. Choosing the module
    // already shown keeps its screen and state.
    void openModule(AppModule module);

    // The global capture key: shows Snip (like choosing it in the sidebar) and starts a capture
    // there, unless one is already under way or a modal dialog is open.
    void startCaptureFromKey();

    // Creates a fresh screen for `module` over its session; only the dashboard receives the
    // callback.
    QWidget* contentFor(AppModule module);
    ToolSessions& sessions() const { return *sessions_; }

    AppTitleBar* titleBar() const { return titleBar_; }
    Sidebar* sidebar() const { return sidebar_; }
    AnimatedSwitcher* content() const { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModule currentModule_ = AppModule::dashboard;
    ToolSessions* sessions_;
    AppTitleBar* titleBar_;
    Sidebar* sidebar_;
    AnimatedSwitcher* content_;
};

} // namespace zorbel
