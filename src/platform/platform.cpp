#include "platform/platform.h"

#include "models/app_error.h"

#include <cstdio>

namespace zorbel {

namespace {
struct Registry {
    std::unique_ptr<FileDialogs> dialogs;
    std::unique_ptr<TextPrompt> textPrompt;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<UserFolders> userFolders;
    std::unique_ptr<UrlLauncher> urlLauncher;
    std::unique_ptr<FileManager> fileManager;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<GlobalHotkey> globalHotkey;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

template <typename T> T& require(const std::unique_ptr<T>& backEnd, const char* what) {
    if (!backEnd)
        throw AppError(QStringLiteral("%1 no está disponible.").arg(QString::fromUtf8(what)));
    return *backEnd;
}
} // namespace

FileDialogs& Platform::dialogs() {
    return require(registry().dialogs, "El selector de archivos");
}
TextPrompt& Platform::textPrompt() {
    return require(registry().textPrompt, "La ventana para escribir texto");
}
PreferencesStore& Platform::preferences() {
    return require(registry().preferences, "El almacén de preferencias");
}
UserFolders& Platform::userFolders() {
    return require(registry().userFolders, "El servicio de carpetas del usuario");
}
UrlLauncher& Platform::urlLauncher() {
    return require(registry().urlLauncher, "El servicio para abrir enlaces");
}
FileManager& Platform::fileManager() {
    return require(registry().fileManager, "El explorador de archivos");
}
WindowManager& Platform::windowManager() {
    return require(registry().windowManager, "El gestor de ventanas");
}
bool Platform::hasWindowManager() {
    return registry().windowManager != nullptr;
}

GlobalHotkey& Platform::globalHotkey() {
    return require(registry().globalHotkey, "La combinación de teclas global");
}
bool Platform::hasGlobalHotkey() {
    return registry().globalHotkey != nullptr;
}

void Platform::setDialogs(std::unique_ptr<FileDialogs> backEnd) {
    registry().dialogs = std::move(backEnd);
}
void Platform::setTextPrompt(std::unique_ptr<TextPrompt> backEnd) {
    registry().textPrompt = std::move(backEnd);
}
void Platform::setPreferences(std::unique_ptr<PreferencesStore> backEnd) {
    registry().preferences = std::move(backEnd);
}
void Platform::setUserFolders(std::unique_ptr<UserFolders> backEnd) {
    registry().userFolders = std::move(backEnd);
}
void Platform::setUrlLauncher(std::unique_ptr<UrlLauncher> backEnd) {
    registry().urlLauncher = std::move(backEnd);
}
void Platform::setFileManager(std::unique_ptr<FileManager> backEnd) {
    registry().fileManager = std::move(backEnd);
}
void Platform::setWindowManager(std::unique_ptr<WindowManager> backEnd) {
    registry().windowManager = std::move(backEnd);
}

void Platform::setGlobalHotkey(std::unique_ptr<GlobalHotkey> backEnd) {
    registry().globalHotkey = std::move(backEnd);
}

void Platform::reset() {
    registry() = Registry{};
}

int registerBackEnds(const std::vector<BackEndRegistration>& backEnds) {
    int registered = 0;
    for (const BackEndRegistration& backEnd : backEnds) {
        try {
            backEnd.registerBackEnd();
            ++registered;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "zorbel-tools: no se pudo registrar %s: %s\n", backEnd.name,
                         error.what());
        } catch (...) {
            std::fprintf(stderr, "zorbel-tools: no se pudo registrar %s: error desconocido\n",
                         backEnd.name);
        }
    }
    return registered;
}

} // namespace zorbel
