#include "support/fakes.h"

#include "app/theme.h"
#include "models/app_error.h"

#include <QApplication>

namespace zorbel::testing {

std::optional<QString> FakePreferencesStore::readString(const QString& key) {
    if (auto found = values.constFind(key); found != values.constEnd())
        return *found;
    return std::nullopt;
}

void FakePreferencesStore::writeString(const QString& key, const QString& value) {
    if (failWrites)
        throw AppError(QStringLiteral("No se pudo guardar la configuración."));
    values.insert(key, value);
}

bool FakeUrlLauncher::openUrl(const QUrl& url) {
    if (!isAllowed(url))
        return false;
    opened << url;
    return true;
}

bool FakeFileManager::showItem(const QString& path) {
    calls << QStringLiteral("show:") + path;
    return starts;
}
bool FakeFileManager::openFile(const QString& path) {
    calls << QStringLiteral("file:") + path;
    return starts;
}
bool FakeFileManager::openFolder(const QString& path) {
    calls << QStringLiteral("folder:") + path;
    return starts;
}

void FakeWindowManager::maximize() {
    record("maximize");
    simulateMaximize();
}

void FakeWindowManager::unmaximize() {
    record("unmaximize");
    simulateUnmaximize();
}

void FakeWindowManager::simulateMaximize() {
    const bool was = maximized;
    if (!was)
        normal_ = bounds_;
    maximized = true;
    if (!was)
        notifyMaximize();
}

void FakeWindowManager::simulateUnmaximize() {
    const bool was = maximized;
    maximized = false;
    if (was) {
        bounds_ = normal_;
        notifyUnmaximize();
    }
}

bool FakeGlobalHotkey::grab(const HotkeyCombination& combination) {
    Qt::KeyboardModifiers modifiers;
    if (combination.modifiers & hotkeyShift)
        modifiers |= Qt::ShiftModifier;
    if (combination.modifiers & hotkeyControl)
        modifiers |= Qt::ControlModifier;
    if (combination.modifiers & hotkeyAlt)
        modifiers |= Qt::AltModifier;
    if (combination.modifiers & hotkeyMeta)
        modifiers |= Qt::MetaModifier;
    const QString text = hotkeyText(QKeyCombination(modifiers, Qt::Key(combination.key)));
    grabs << text;
    return !taken.contains(text);
}

FakePlatform::FakePlatform() {
    auto prefs = std::make_unique<FakePreferencesStore>();
    auto folders = std::make_unique<FakeUserFolders>(QStringLiteral("/home/ana"));
    auto urls = std::make_unique<FakeUrlLauncher>();
    auto files = std::make_unique<FakeFileManager>();
    auto pickers = std::make_unique<FakeFileDialogs>();
    auto prompt = std::make_unique<FakeTextPrompt>();
    auto windows = std::make_unique<FakeWindowManager>();
    auto hotkey = std::make_unique<FakeGlobalHotkey>();
    preferences = prefs.get();
    userFolders = folders.get();
    urlLauncher = urls.get();
    fileManager = files.get();
    dialogs = pickers.get();
    textPrompt = prompt.get();
    windowManager = windows.get();
    globalHotkey = hotkey.get();
    Platform::setPreferences(std::move(prefs));
    Platform::setUserFolders(std::move(folders));
    Platform::setUrlLauncher(std::move(urls));
    Platform::setFileManager(std::move(files));
    Platform::setDialogs(std::move(pickers));
    Platform::setTextPrompt(std::move(prompt));
    Platform::setWindowManager(std::move(windows));
    Platform::setGlobalHotkey(std::move(hotkey));
}

FakePlatform::~FakePlatform() {
    Platform::reset();
}

void applyTestTheme() {
    static bool applied = false;
    if (!applied) {
        theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
        applied = true;
    }
}

} // namespace zorbel::testing
