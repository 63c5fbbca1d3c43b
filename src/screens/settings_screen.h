#pragma once

#include "screens/settings_views.h"
#include "services/settings_session.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace zorbel {

// The `settings` module's view of a SettingsSession, which it owns: it builds the cards, shows
// the session on every `changed()` and forwards clicks and typed combinations to it. The session
// is made afresh with the screen, so the version check starts from "No comprobado" each time.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // Over `session`, which outlives the screen (the shell keeps one for the whole run); the
    // folders and the capture key are read again, as other screens may have changed them.
    explicit SettingsScreen(SettingsSession& session, QWidget* parent = nullptr);
    // Over a session of its own.
    explicit SettingsScreen(QWidget* parent = nullptr);

    SettingsSession& session() const { return *session_; }

    // Widgets, for tests.
    QList<FolderSettingCard*> folderCards() const { return folderCards_; }
    UpdatesSettingCard* updatesCard() const { return updatesCard_; }
    HotkeySettingCard* hotkeyCard() const { return hotkeyCard_; }
    QPushButton* resetButton() const { return resetButton_; }

private:
    // Shows the session in the cards.
    void refresh();
    // Asks before "Restablecer carpetas predeterminadas" replaces the four folders.
    bool askResetConfirmation();

    SettingsSession* session_;
    QList<FolderSettingCard*> folderCards_;
    UpdatesSettingCard* updatesCard_;
    HotkeySettingCard* hotkeyCard_;
    QPushButton* resetButton_;
};

} // namespace zorbel
