#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace zorbel::testing {

// Writes `bytes` to `path` (the folder must exist); false on failure.
bool writeBytes(const QString& path, const QByteArray& bytes);

// A temporary folder for a test's input files, removed with it.
class TestFolder {
public:
    // The path of `name` inside the folder.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Writes `bytes` as `name`; its path, or empty on failure.
    QString write(const QString& name, const QByteArray& bytes) const {
        const QString target = path(name);
        return writeBytes(target, bytes) ? target : QString();
    }

private:
    QTemporaryDir dir_;
};

// A `width` × `height` JPEG (or PNG) of a smooth gradient with a few shapes, written to `path`.
bool writeTestJpeg(const QString& path, int width, int height, int quality = 90);
bool writeTestPng(const QString& path, int width, int height);

// Output of an external program run to its end.
struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ToolRun runTool(const QString& program, const QStringList& args, int timeoutMs = 60000);

// Width and height as reported by ImageMagick's identify, e.g. "1920x2560".
QString identifySize(const QString& path);

} // namespace zorbel::testing
