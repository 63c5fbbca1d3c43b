#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace zorbel {

// One named extension filter of an open dialog, e.g. {"Imágenes", {"png", "jpg"}}.
struct FileFilter {
    QString name;
    QStringList extensions;
};

// File-open and folder-selection dialogs. Cancelling returns an empty result, never an error.
// The real back-end is in file_dialogs_widget.h.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QStringList pickFiles(QWidget* parent, const QString& title,
                                  const QList<FileFilter>& filters, bool multiple) = 0;
    virtual QString pickFolder(QWidget* parent, const QString& title, const QString& initialFolder,
                               const QString& confirmText) = 0;
};

} // namespace zorbel
