#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace zorbel {

// One named extension filter of an open dialog, e.g. {"Imágenes", {"png", "jpg"}}.
struct FileFilter {
    QString name;
    QStringList extensions;
};

// File-open and folder-selection dialogs. Cancelling returns an empty result, never an error.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QStringList pickFiles(QWidget* parent, const QString& title,
                                  const QList<FileFilter>& filters, bool multiple) = 0;
    virtual QString pickFolder(QWidget* parent, const QString& title, const QString& initialFolder,
                               const QString& confirmText) = 0;
};

// QFileDialog with the platform's native dialogs where it has them.
class NativeFileDialogs final : public FileDialogs {
public:
    QStringList pickFiles(QWidget* parent, const QString& title, const QList<FileFilter>& filters,
                          bool multiple) override;
    QString pickFolder(QWidget* parent, const QString& title, const QString& initialFolder,
                       const QString& confirmText) override;
};

} // namespace zorbel
