#include "platform/file_manager.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusMessage>
#define ZORBEL_HAVE_DBUS 1
#endif

namespace zorbel {

QString fileManagerFailedText(const QString& path) {
    return QStringLiteral("No se pudo abrir el explorador de archivos. La salida está en %1")
        .arg(path);
}

#ifdef Q_OS_WIN
namespace {
// explorer.exe parses its own command line: the path must be quoted as part of the argument.
bool startExplorer(const QString& arguments) {
    QProcess process;
    process.setProgram(QStringLiteral("explorer.exe"));
    process.setNativeArguments(arguments);
    return process.startDetached();
}
QString quoted(const QString& path) {
    return QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
}
} // namespace

bool SystemFileManager::showItem(const QString& path) {
    return startExplorer(QStringLiteral("/select,") + quoted(path));
}
bool SystemFileManager::openFile(const QString& path) {
    return startExplorer(quoted(path));
}
bool SystemFileManager::openFolder(const QString& path) {
    return startExplorer(quoted(path));
}

#else

bool SystemFileManager::showItem(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
#ifdef ZORBEL_HAVE_DBUS
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(absolute).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
#endif
    return openFolder(QFileInfo(absolute).absolutePath());
}

bool SystemFileManager::openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool SystemFileManager::openFolder(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}
#endif

} // namespace zorbel
