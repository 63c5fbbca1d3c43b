#pragma once

#include <QString>

namespace zorbel {

// Shows files and folders in the system's file manager.
class FileManager {
public:
    virtual ~FileManager() = default;
    // Opens the folder holding `path` with the file selected. False when nothing could be started.
    virtual bool showItem(const QString& path) = 0;
    // Opens `path` with its default application.
    virtual bool openFile(const QString& path) = 0;
    // Opens the folder `path` in the file manager.
    virtual bool openFolder(const QString& path) = 0;
};

// The status a screen shows when the file manager could not be started for `path`: where the
// output is, so that the user can still find it.
QString fileManagerFailedText(const QString& path);

// Windows: explorer.exe ("/select," + file, or the file or folder). Linux: the freedesktop
// org.freedesktop.FileManager1.ShowItems D-Bus call, falling back to opening the folder.
class SystemFileManager final : public FileManager {
public:
    bool showItem(const QString& path) override;
    bool openFile(const QString& path) override;
    bool openFolder(const QString& path) override;
};

} // namespace zorbel
