#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace zorbel {

// Joins a folder and a file name with the platform's separator ("\" on Windows, "/" elsewhere).
QString joinPath(const QString& folder, const QString& name);

// The platform's path separator as text.
QString pathSeparator();

// Creates `folder` with its parents when missing. Throws AppError with the system's reason in
// Spanish when it cannot.
void ensureFolder(const QString& folder);

// What a tool calls when an operation starts writing into `folder`: ensureFolder, then
// removeStaleTemporaryFiles, so a run killed mid-write leaves nothing behind once the tool runs
// again. Throws AppError.
void prepareOutputFolder(const QString& folder);

// Writes `bytes` to `path` whole: a temporary file in the same folder (named as
// isTemporaryFileName says), flushed to disk, then renamed over the target, so a crash or a full
// disk never leaves a truncated file under the final name. On failure the temporary file is
// removed and AppError carries the system's reason in Spanish (read where it happened, so a full
// disk says so).
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// A file written piece by piece under a temporary name in the target's folder (as for
// writeFileAtomically) and put in place by commit(), so that a large output never has to be held
// in memory whole. Until commit() succeeds the target is untouched; a writer destroyed before
// that removes its temporary file. Every failure throws AppError as writeFileAtomically does.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    void write(const char* data, qint64 size);
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    // Replaces bytes already written, from `offset` on; the end of the file stays where it is.
    void overwrite(qint64 offset, const QByteArray& bytes);
    qint64 size() const { return size_; }

    // Flushes the file to disk and renames it over the target.
    void commit();

private:
    [[noreturn]] void fail();
    void discard();

    QString path_;
    QString temporary_;
    qint64 size_ = 0;
    qint64 unsynced_ = 0; // bytes written since the disk last was asked to take them
#ifdef Q_OS_WIN
    void* file_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// Whether `name` (a file name, no folder) is one of writeFileAtomically's temporary files:
// ".zorbel-<process id>-<number>.tmp". No output or input of the tools has such a name.
bool isTemporaryFileName(const QString& name);

// Removes from `folder` the temporary files of writeFileAtomically whose writing process is no
// longer running: what a killed run left. Files of running processes (this one included) and
// every other file are left alone. Never throws; returns how many were removed.
int removeStaleTemporaryFiles(const QString& folder);

// The whole content of the file at `path`. Throws AppError "No se pudo leer el archivo
// <shownName>: <reason>" with the system's reason in Spanish, or a message saying the file
// changed while it was read (it grew or shrank between the size check and the end).
QByteArray readWholeFile(const QString& path, const QString& shownName);

// Like readWholeFile, into memory the caller provides: `allocate(size)` is called once with the
// file's size and returns where to put it (it may throw; nothing else is allocated then).
void readWholeFileInto(const QString& path, const QString& shownName,
                       const std::function<char*(qint64 size)>& allocate);

} // namespace zorbel
