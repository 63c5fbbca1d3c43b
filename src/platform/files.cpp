#include "platform/files.h"

#include "models/app_error.h"
#include "models/file_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cstring>

#ifdef Q_OS_WIN
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zorbel {

namespace {

// The Spanish reason for the error the last system call of this thread left.
QString lastSystemError() {
#ifdef Q_OS_WIN
    return windowsErrorText(GetLastError());
#else
    return systemErrorText(errno);
#endif
}

qint64 currentProcessId() {
#ifdef Q_OS_WIN
    return qint64(GetCurrentProcessId());
#else
    return qint64(getpid());
#endif
}

bool processIsRunning(qint64 pid) {
    if (pid == currentProcessId())
        return true;
#ifdef Q_OS_WIN
    if (pid <= 0 || pid > qint64(0xffffffffu))
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() != ERROR_INVALID_PARAMETER; // denied: it exists
    DWORD exitCode = 0;
    const bool running = GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

const QRegularExpression& temporaryNamePattern() {
    static const QRegularExpression pattern(
        QStringLiteral("^\\.zorbel-(\\d{1,10})-\\d{1,20}\\.tmp$"));
    return pattern;
}

// A name no other writer of this process uses at the same time.
QString temporaryPathFor(const QString& target) {
    static std::atomic<quint64> counter{0};
    const QString folder = QFileInfo(target).path();
    return joinPath(
        folder,
        QStringLiteral(".zorbel-%1-%2.tmp").arg(currentProcessId()).arg(counter.fetch_add(1) + 1));
}

AppError readError(const QString& shownName, const QString& reason) {
    return AppError(
        QStringLiteral("No se pudo leer el archivo %1: %2").arg(shownFileName(shownName), reason));
}

AppError writeError(const QString& path, const QString& reason) {
    return AppError(
        QStringLiteral("No se pudo escribir el archivo %1: %2").arg(shownFileName(path), reason));
}

AppError changedWhileRead(const QString& shownName) {
    return AppError(QStringLiteral("El archivo %1 cambió mientras se leía; vuelve a intentarlo.")
                        .arg(shownFileName(shownName)));
}

#ifdef Q_OS_WIN

std::wstring nativePath(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

#else

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// Reads up to `size` bytes, retrying interrupted and short reads; -1 on an error (errno set).
qint64 readFully(int fd, char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

#endif

} // namespace

QString pathSeparator() {
#ifdef Q_OS_WIN
    return QStringLiteral("\\");
#else
    return QStringLiteral("/");
#endif
}

QString joinPath(const QString& folder, const QString& name) {
    return folder + pathSeparator() + name;
}

void ensureFolder(const QString& folder) {
    if (QFileInfo(folder).isDir())
        return;
    const auto failed = [&](const QString& reason) {
        return AppError(QStringLiteral("No se pudo crear la carpeta %1: %2")
                            .arg(shownFileName(folder), reason));
    };
#ifdef Q_OS_WIN
    if (!QDir().mkpath(folder))
        throw failed(QFileInfo(folder).exists() ? windowsErrorText(ERROR_DIRECTORY)
                                                : windowsErrorText(ERROR_ACCESS_DENIED));
#else
    // Each missing level is made here, so that the reason of the one that fails is known.
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    qsizetype from = 1;
    while (from <= absolute.size()) {
        qsizetype end = absolute.indexOf(QLatin1Char('/'), from);
        if (end < 0)
            end = absolute.size();
        const QString level = absolute.left(end);
        from = end + 1;
        const QFileInfo info(level);
        if (info.isDir())
            continue;
        if (info.exists())
            throw failed(systemErrorText(ENOTDIR));
        if (::mkdir(nativePath(level).constData(), 0777) != 0 && errno != EEXIST)
            throw failed(lastSystemError());
    }
    if (!QFileInfo(folder).isDir())
        throw failed(systemErrorText(ENOTDIR));
#endif
}

void prepareOutputFolder(const QString& folder) {
    ensureFolder(folder);
    removeStaleTemporaryFiles(folder);
}

bool isTemporaryFileName(const QString& name) {
    return temporaryNamePattern().match(name).hasMatch();
}

int removeStaleTemporaryFiles(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList({QStringLiteral(".zorbel-*.tmp")},
                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        const QRegularExpressionMatch match = temporaryNamePattern().match(name);
        if (!match.hasMatch())
            continue;
        bool valid = false;
        const qint64 pid = match.captured(1).toLongLong(&valid);
        if (!valid || processIsRunning(pid))
            continue;
        if (QFile::remove(joinPath(folder, name)))
            ++removed;
    }
    return removed;
}

namespace {

// Once this many bytes are written and not yet on disk, the disk is asked to start taking them,
// so that the flush at the end has little left to wait for.
constexpr qint64 writebackStep = 1 << 20;

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path)
    : path_(path), temporary_(temporaryPathFor(path)) {
    const auto createFailed = [&](const QString& reason) {
        return AppError(
            QStringLiteral("No se pudo crear el archivo %1: %2").arg(shownFileName(path_), reason));
    };
#ifdef Q_OS_WIN
    HANDLE file = CreateFileW(nativePath(temporary_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw createFailed(lastSystemError());
    file_ = file;
#else
    fd_ = ::open(nativePath(temporary_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        // The folder itself is gone (removed while a batch ran): say that, not "no such file".
        if (errno == ENOENT)
            throw createFailed(QStringLiteral("La carpeta de destino ya no existe"));
        throw createFailed(lastSystemError());
    }
    // A file this replaces keeps its mode (a settings file readable by its owner alone stays
    // so); a new one gets the usual mode under the umask.
    struct stat replaced {};
    if (::stat(nativePath(path_).constData(), &replaced) == 0 && S_ISREG(replaced.st_mode))
        (void)::fchmod(fd_, replaced.st_mode & 07777);
#endif
}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

// Closes and removes the temporary file, if it is still there.
void AtomicFileWriter::discard() {
#ifdef Q_OS_WIN
    if (file_) {
        CloseHandle(HANDLE(file_));
        file_ = nullptr;
        DeleteFileW(nativePath(temporary_).c_str());
    }
#else
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(nativePath(temporary_).constData());
    }
#endif
}

// errno (or the last error) is read right where a call failed: anything run in between may
// change it.
void AtomicFileWriter::fail() {
    const QString reason = lastSystemError();
    discard();
    throw writeError(path_, reason);
}

void AtomicFileWriter::write(const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
#ifdef Q_OS_WIN
        const DWORD chunk = DWORD(std::min<qint64>(size - done, 1 << 30));
        DWORD written = 0;
        if (!file_ || !WriteFile(HANDLE(file_), data + done, chunk, &written, nullptr))
            fail();
        if (written == 0) {
            SetLastError(ERROR_DISK_FULL); // nothing stored and no error: the disk is full
            fail();
        }
#else
        if (fd_ < 0) {
            errno = EBADF;
            fail();
        }
        const ssize_t written = ::write(fd_, data + done, size_t(size - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            fail();
        if (written == 0) {
            errno = ENOSPC; // a write that stores nothing without an error: the disk is full
            fail();
        }
#endif
        done += written;
    }
    size_ += size;
    unsynced_ += size;
#ifdef Q_OS_LINUX
    if (unsynced_ >= writebackStep) {
        // Only a request: the data is flushed for certain in commit().
        sync_file_range(fd_, size_ - unsynced_, unsynced_, SYNC_FILE_RANGE_WRITE);
        unsynced_ = 0;
    }
#endif
}

void AtomicFileWriter::overwrite(qint64 offset, const QByteArray& bytes) {
    if (offset < 0 || offset + bytes.size() > size_)
        throw AppError(
            QStringLiteral("No se pudo escribir el archivo %1.").arg(shownFileName(path_)));
#ifdef Q_OS_WIN
    OVERLAPPED at{};
    at.Offset = DWORD(quint64(offset) & 0xffffffffu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD written = 0;
    if (!file_ || !WriteFile(HANDLE(file_), bytes.constData(), DWORD(bytes.size()), &written, &at))
        fail();
    if (written != DWORD(bytes.size())) {
        SetLastError(ERROR_DISK_FULL);
        fail();
    }
    LARGE_INTEGER end{};
    end.QuadPart = size_;
    if (!SetFilePointerEx(HANDLE(file_), end, nullptr, FILE_BEGIN))
        fail();
#else
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd_, bytes.constData() + done, size_t(bytes.size() - done),
                                         off_t(offset + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            fail();
        }
        done += written;
    }
#endif
}

void AtomicFileWriter::commit() {
#ifdef Q_OS_WIN
    if (!file_ || !FlushFileBuffers(HANDLE(file_)))
        fail();
    const BOOL closed = CloseHandle(HANDLE(file_));
    file_ = nullptr;
    const auto failClosed = [&] {
        const QString reason = lastSystemError();
        DeleteFileW(nativePath(temporary_).c_str());
        return writeError(path_, reason);
    };
    if (!closed)
        throw failClosed();
    if (!MoveFileExW(nativePath(temporary_).c_str(), nativePath(path_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw failClosed();
#else
    if (fd_ < 0) {
        errno = EBADF;
        fail();
    }
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        fail();
    const int closed = ::close(fd_);
    fd_ = -1;
    const auto failClosed = [&] {
        const QString reason = lastSystemError();
        ::unlink(nativePath(temporary_).constData());
        return writeError(path_, reason);
    };
    if (closed != 0)
        throw failClosed();
    if (::rename(nativePath(temporary_).constData(), nativePath(path_).constData()) != 0)
        throw failClosed();
#endif
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicFileWriter file(path);
    file.write(bytes);
    file.commit();
}

void readWholeFileInto(const QString& path, const QString& shownName,
                       const std::function<char*(qint64 size)>& allocate) {
#ifdef Q_OS_WIN
    HANDLE file = CreateFileW(nativePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw readError(shownName, lastSystemError());
    const auto closeFile = [&] { CloseHandle(file); };
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        const QString reason = lastSystemError();
        closeFile();
        throw readError(shownName, reason);
    }
    char* data = nullptr;
    try {
        data = allocate(qint64(size.QuadPart));
    } catch (...) {
        closeFile();
        throw;
    }
    qint64 done = 0;
    while (done <= qint64(size.QuadPart)) {
        // One byte past the size tells whether the file grew.
        const qint64 wanted = qint64(size.QuadPart) - done;
        char extra = 0;
        char* into = wanted > 0 ? data + done : &extra;
        const DWORD chunk = DWORD(wanted > 0 ? std::min<qint64>(wanted, 1 << 30) : 1);
        DWORD got = 0;
        if (!ReadFile(file, into, chunk, &got, nullptr)) {
            const QString reason = lastSystemError();
            closeFile();
            throw readError(shownName, reason);
        }
        if (got == 0 && wanted == 0)
            break;
        if (got == 0 || wanted == 0) {
            closeFile();
            throw changedWhileRead(shownName);
        }
        done += got;
    }
    closeFile();
#else
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw readError(shownName, lastSystemError());
    const auto fail = [&](const AppError& error) {
        ::close(fd);
        return error;
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw fail(readError(shownName, lastSystemError()));
    if (S_ISDIR(status.st_mode))
        throw fail(readError(shownName, systemErrorText(EISDIR)));
    if (!S_ISREG(status.st_mode) || status.st_size == 0) {
        // A pipe, a device or a file of the system's own (size 0) has no size that holds: read
        // it to its end, then hand over a copy.
        QByteArray all;
        char chunk[65536];
        for (;;) {
            const qint64 got = readFully(fd, chunk, qint64(sizeof chunk));
            if (got < 0)
                throw fail(readError(shownName, lastSystemError()));
            all.append(chunk, got);
            if (got < qint64(sizeof chunk))
                break;
        }
        ::close(fd);
        char* data = allocate(all.size());
        if (!all.isEmpty()) // an empty file may get no buffer at all
            std::memcpy(data, all.constData(), size_t(all.size()));
        return;
    }
    const qint64 size = qint64(status.st_size);
    char* data = nullptr;
    try {
        data = allocate(size);
    } catch (...) {
        ::close(fd);
        throw;
    }
    const qint64 got = readFully(fd, data, size);
    if (got < 0)
        throw fail(readError(shownName, lastSystemError()));
    char extra = 0;
    const qint64 more = got == size ? readFully(fd, &extra, 1) : 0;
    if (more < 0)
        throw fail(readError(shownName, lastSystemError()));
    // Shorter or longer than its size a moment ago: replaced or cut while being read.
    if (got != size || more != 0)
        throw fail(changedWhileRead(shownName));
    ::close(fd);
#endif
}

QByteArray readWholeFile(const QString& path, const QString& shownName) {
    QByteArray bytes;
    readWholeFileInto(path, shownName, [&](qint64 size) {
        bytes.resize(size);
        return bytes.data();
    });
    return bytes;
}

} // namespace zorbel
