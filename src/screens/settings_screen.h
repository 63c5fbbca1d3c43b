#pragma once

#include "screens/settings_views.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

namespace zorbel {

// The `settings` module: the output folder of each tool, with a folder dialog to change it
// and a reset to the defaults, and the check for a newer version of the program.
//
// The settings store answers at once here, so folder reads and writes complete inside the
// operation that makes them. A store that refuses a write or a read is caught at this
// boundary: the operation stops and the cards keep showing what they showed.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString installedVersion = QStringLiteral(ZORBEL_VERSION);
    static constexpr qint64 installedBuild = 6;

    // Saves one tool's folder in the settings store.
    using FolderSaver = std::function<void(const QString&)>;

    explicit SettingsScreen(QWidget* parent = nullptr);

    QString snipFolder;
    QString pdfFolder;
    QString compressFolder;
    QString qrFolder;
    bool checkingUpdates = false;
    QString updateStatus = QStringLiteral("No comprobado");
    QString serverVersion = QStringLiteral("Sin consultar");
    QString downloadUrl;
    // The capture combination as stored, and what the Ajustes row says about it.
    QString captureHotkey;
    QString hotkeyStatus;
    bool hotkeyEditable = false;

    // Reads the four folders from the settings store.
    void loadFolders();
    // Lets the user pick a folder, starting in `shownFolder`, and saves it with `save`.
    // Cancelling, or a blank pick, changes nothing.
    void changeFolder(const QString& shownFolder, const FolderSaver& save);
    // Saves the four default folders, Snip, PDF, Compress and QR in that order.
    void resetDefaults();
    // Reads the capture combination and says whether it is in effect.
    void loadCaptureHotkey();
    // Registers `combination` as the capture key and stores it; a refused one is reported and
    // the one in effect before stays in effect (and stored).
    void changeCaptureHotkey(const QKeyCombination& combination);
    // Back to Ctrl+Shift+X.
    void resetCaptureHotkey();
    // Asks the web service for the latest version; refused while a check runs.
    void checkForUpdates();
    // Opens the download link of the last check in the browser (http and https only).
    void downloadUpdate();

    QList<FolderSettingCard*> folderCards() const { return folderCards_; }
    UpdatesSettingCard* updatesCard() const { return updatesCard_; }
    HotkeySettingCard* hotkeyCard() const { return hotkeyCard_; }
    QPushButton* resetButton() const { return resetButton_; }

private:
    // Brings the cards in line with the fields.
    void refresh();

    QList<FolderSettingCard*> folderCards_;
    UpdatesSettingCard* updatesCard_;
    HotkeySettingCard* hotkeyCard_;
    QPushButton* resetButton_;
};

} // namespace zorbel
