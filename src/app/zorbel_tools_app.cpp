#include "app/zorbel_tools_app.h"

#include "app/main_window.h"
#include "app/qt_translations.h"
#include "app/splash_screen.h"
#include "app/theme.h"
#include "app/window_placement.h"
#include "components/page_stack.h"
#include "components/text_prompt_dialog.h"
#include "layout/app_shell.h"
#include "platform/file_dialogs_widget.h"
#include "platform/platform.h"
#include "platform/window_manager_widget.h"
#include "services/app_settings_service.h"
#include "services/jobs.h"
#include "services/zorbel_api_service.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QLocale>
#include <cstdio>
#include <cstring>

namespace zorbel {

namespace {

// The real back-ends of the dialogs, the text prompt, user folders, preferences store, URL
// launching and file manager (the window manager comes with the main window).
std::vector<BackEndRegistration> systemBackEnds() {
    return {
        {"file_dialogs", [] { Platform::setDialogs(std::make_unique<NativeFileDialogs>()); }},
        {"text_prompt", [] { Platform::setTextPrompt(std::make_unique<DialogTextPrompt>()); }},
        {"user_folders",
         [] { Platform::setUserFolders(std::make_unique<EnvironmentUserFolders>()); }},
        {"preferences",
         [] { Platform::setPreferences(std::make_unique<QSettingsPreferencesStore>()); }},
        {"url_launcher", [] { Platform::setUrlLauncher(std::make_unique<DesktopUrlLauncher>()); }},
        {"file_manager", [] { Platform::setFileManager(std::make_unique<SystemFileManager>()); }},
    };
}

} // namespace

ZorbelToolsApp::ZorbelToolsApp(MainWindow& window) {
    PageStack* pages = window.pageStack();
    pages->setRoute(QStringLiteral("/app"), [] { return new AppShell; });
    pages->setHome(new SplashScreen);
}

void applyWindowOptions(WindowManager& wm) {
    if (wm.isFullScreen())
        wm.setFullScreen(false);
    if (wm.isMaximized())
        wm.unmaximize();
    if (wm.isMinimized())
        wm.restore();
    wm.setSize(theme::windowSize);
    int primary = 0;
    const QList<DisplayInfo> displays = currentDisplays(&primary);
    const QPointF position =
        centeredWindowPosition(displays, primary, QCursor::pos(), QSizeF(theme::windowSize));
    wm.setPosition(position.toPoint());
    wm.setBackgroundColor(theme::color(theme::windowBackground));
    wm.setTitle(QStringLiteral("Zorbel Tools"));

    wm.setTitleBarHidden();
    wm.maximize();
    wm.show();
    wm.focus();
}

int runZorbelTools(int argc, char** argv) {
    // Answered before anything else, without a display, as installed programs do.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Zorbel Tools %s\n", ZORBEL_VERSION);
            return 0;
        }
    }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Without a display the toolkit would abort; say so in one line instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "zorbel-tools: no hay pantalla (DISPLAY o WAYLAND_DISPLAY); "
                             "Zorbel Tools necesita una sesión gráfica.\n");
        return 1;
    }
#endif
    // Texts are fixed Spanish strings; numbers are formatted the en-US way everywhere.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorbel Tools"));
    QApplication::setApplicationVersion(QStringLiteral(ZORBEL_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("zorbel-tools"));
    // The whole interface is Spanish, Qt's own dialogs and menus included.
    if (!installQtSpanishTexts())
        std::fprintf(stderr, "zorbel-tools: no se pudieron cargar los textos de Qt en español\n");

    registerBackEnds(systemBackEnds());
    // The web service's host and signing secret come from the user's configuration file.
    registerBackEnds({{"zorbel_api_config", [] {
                           ZorbelApiService::setConfig(
                               ZorbelApiConfig::fromPreferences(Platform::preferences()));
                       }}});
    theme::apply(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/assets/images/zorbel_tools_icono.png")));

    MainWindow window;
    registerBackEnds({{"window_manager", [&window] {
                           Platform::setWindowManager(std::make_unique<QtWindowManager>(&window));
                       }}});
    // The capture key, registered from the settings store; a combination another program
    // holds stays unregistered and Ajustes says so.
    registerBackEnds({{"global_hotkey", [] {
                           Platform::setGlobalHotkey(makeSystemGlobalHotkey());
                           if (const auto key =
                                   hotkeyFromText(AppSettingsService::getCaptureHotkey()))
                               Platform::globalHotkey().setCombination(*key);
                       }}});
    ZorbelToolsApp root(window);

    if (Platform::hasWindowManager()) {
        WindowManager& wm = Platform::windowManager();
        wm.waitUntilReadyToShow([&wm] { applyWindowOptions(wm); });
    } else {
        window.showMaximized(); // without the facility the window must still appear
    }
    const int code = QApplication::exec();
    // Writes still running (a compression batch, a PDF, a QR code) end before anything goes.
    JobRunner::shutdown();
    if (Platform::hasGlobalHotkey())
        Platform::globalHotkey().clear();
    Platform::setGlobalHotkey(nullptr);
    Platform::setWindowManager(nullptr);
    return code;
}

} // namespace zorbel
