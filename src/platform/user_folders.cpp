/*
 * Picks the profile folder from environment variables, falling back to the current directory when
 * none is set.
 */
#include "platform/user_folders.h"

#include <QtGlobal>

namespace zorbel {

QString EnvironmentUserFolders::profileDirectory() const {
    if (qEnvironmentVariableIsSet("USERPROFILE"))
        return qEnvironmentVariable("USERPROFILE");
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsSet("HOME"))
        return qEnvironmentVariable("HOME");
#endif
    return QStringLiteral(".");
}

} // namespace zorbel
