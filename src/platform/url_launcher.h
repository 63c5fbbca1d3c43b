#pragma once

#include <QUrl>

namespace zorbel {

// Opens a URL with the system's default handler.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    // True when the handler accepted the URL. Only http and https are ever opened:
    // any other scheme (file, javascript, custom handlers) is refused and reported as false.
    virtual bool openUrl(const QUrl& url) = 0;

    static bool isAllowed(const QUrl& url);
};

class DesktopUrlLauncher final : public UrlLauncher {
public:
    bool openUrl(const QUrl& url) override;
};

} // namespace zorbel
