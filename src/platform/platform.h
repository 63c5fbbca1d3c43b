#pragma once

#include "platform/file_dialogs.h"
#include "platform/file_manager.h"
#include "platform/global_hotkey.h"
#include "platform/preferences_store.h"
#include "platform/text_prompt.h"
#include "platform/url_launcher.h"
#include "platform/user_folders.h"
#include "platform/window_manager.h"

#include <functional>
#include <memory>
#include <vector>

namespace zorbel {

// The registered back-end of each facility the operating system provides. The program
// registers the real ones at start-up, tests register fakes. Asking for a facility that has
// no back-end throws AppError, so the feature that needs it fails when used.
class Platform {
public:
    static FileDialogs& dialogs();
    static TextPrompt& textPrompt();
    static PreferencesStore& preferences();
    static UserFolders& userFolders();
    static UrlLauncher& urlLauncher();
    static FileManager& fileManager();
    static WindowManager& windowManager();
    static bool hasWindowManager();
    static GlobalHotkey& globalHotkey();
    static bool hasGlobalHotkey();

    static void setDialogs(std::unique_ptr<FileDialogs> backEnd);
    static void setTextPrompt(std::unique_ptr<TextPrompt> backEnd);
    static void setPreferences(std::unique_ptr<PreferencesStore> backEnd);
    static void setUserFolders(std::unique_ptr<UserFolders> backEnd);
    static void setUrlLauncher(std::unique_ptr<UrlLauncher> backEnd);
    static void setFileManager(std::unique_ptr<FileManager> backEnd);
    static void setWindowManager(std::unique_ptr<WindowManager> backEnd);
    static void setGlobalHotkey(std::unique_ptr<GlobalHotkey> backEnd);

    // Drops every back-end (tests).
    static void reset();
};

// One back-end to register at start-up: its name for the console and how to make it.
struct BackEndRegistration {
    const char* name;
    std::function<void()> registerBackEnd;
};

// Registers each back-end separately. One that throws is skipped with one console line
// naming it and the error; the others are still registered. Returns how many succeeded.
int registerBackEnds(const std::vector<BackEndRegistration>& backEnds);

} // namespace zorbel
