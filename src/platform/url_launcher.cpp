/*
 * Opens only http and https URLs that parse and name a host; everything else is refused before the
 * system handler is called.
 */
#include "platform/url_launcher.h"

#include <QDesktopServices>

namespace zorbel {

bool UrlLauncher::isAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool DesktopUrlLauncher::openUrl(const QUrl& url) {
    if (!isAllowed(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace zorbel
