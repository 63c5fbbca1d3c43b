#pragma once

// The outside oracles of the tests (cjpeg, djpeg, ImageMagick, exiftool, qpdf, zbarimg) are
// Linux programs. On Linux these functions change nothing. The Windows build's tests run under
// Wine, which starts a Linux program given by its absolute path: there a bare program name
// becomes its path under /usr/bin (or /bin), and every Windows path in the arguments (a whole
// argument or its tail, as in "PNG32:C:/x.png") becomes the Linux path Wine maps it to.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace zorbel::testing {

inline QString hostProgram(const QString& program) {
#ifdef Q_OS_WIN
    if (program.startsWith(QLatin1Char('/')) || program.contains(QLatin1Char('\\')) ||
        program.contains(QLatin1Char(':')))
        return program;
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        const QString path = QLatin1String(dir) + program;
        if (QFile::exists(QStringLiteral("Z:") + path))
            return path;
    }
#endif
    return program;
}

// Whether `program` is a Linux program (on Linux: always).
inline bool isHostProgram(const QString& program) {
#ifdef Q_OS_WIN
    return hostProgram(program).startsWith(QLatin1Char('/')) &&
           QFile::exists(QStringLiteral("Z:") + hostProgram(program));
#else
    (void)program;
    return true;
#endif
}

inline bool hostToolExists(const QString& program) {
#ifdef Q_OS_WIN
    return isHostProgram(program);
#else
    return !QStandardPaths::findExecutable(program).isEmpty();
#endif
}

inline QString hostPath(const QString& path) {
#ifdef Q_OS_WIN
    using Convert = char*(CDECL*)(LPCWSTR);
    static const auto convert = reinterpret_cast<Convert>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return path;
    char* unix = convert(reinterpret_cast<LPCWSTR>(path.utf16()));
    if (!unix)
        return path;
    const QString result = QString::fromUtf8(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
#else
    return path;
#endif
}

inline QStringList hostArguments(const QStringList& arguments) {
#ifdef Q_OS_WIN
    static const QRegularExpression drivePath(QStringLiteral("(?<![A-Za-z])[A-Za-z]:[/\\\\]"));
    QStringList out;
    for (const QString& argument : arguments) {
        const QRegularExpressionMatch m = drivePath.match(argument);
        out << (m.hasMatch()
                    ? argument.left(m.capturedStart()) + hostPath(argument.mid(m.capturedStart()))
                    : argument);
    }
    return out;
#else
    return arguments;
#endif
}

#ifdef Q_OS_WIN
// A Linux program started by Wine does not see the Windows pipes it is given: it writes to
// Wine's own standard streams. So the program runs through /bin/sh with its streams redirected
// to files, which are read afterwards.
struct HostToolRun {
    bool finished = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline HostToolRun runHostTool(const QString& program, const QStringList& arguments,
                               const QByteArray& input, int timeoutMs) {
    HostToolRun run;
    QTemporaryDir dir;
    const auto file = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    {
        QFile in(file("in"));
        if (!dir.isValid() || !in.open(QIODevice::WriteOnly) || in.write(input) != input.size())
            return run;
    }
    QProcess process;
    process.start(
        QStringLiteral("/bin/sh"),
        QStringList{QStringLiteral("-c"),
                    QStringLiteral("exec \"$0\" \"$@\" <'%1' >'%2' 2>'%3'")
                        .arg(hostPath(file("in")), hostPath(file("out")), hostPath(file("err"))),
                    hostProgram(program)} +
            hostArguments(arguments));
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    const auto read = [&file](const char* name) {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    run.finished = process.exitStatus() == QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.out = read("out");
    run.err = read("err");
    return run;
}
#endif

} // namespace zorbel::testing
