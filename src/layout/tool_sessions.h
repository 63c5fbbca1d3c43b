#pragma once

#include <QObject>

namespace zorbel {

class CompressSession;
class PdfSession;
class QrSession;
class SettingsSession;
class SnipSession;

// The session of each tool and of Ajustes, kept for the whole run of the program: a screen is
// built over its session each time it is shown, so leaving a screen loses nothing (a capture
// under annotation, the files chosen, the results of a batch) and work that was running goes
// on and is shown on return. Each session is made on first use.
class ToolSessions : public QObject {
    Q_OBJECT
public:
    explicit ToolSessions(QObject* parent = nullptr);
    ~ToolSessions() override;

    SnipSession& snip();
    PdfSession& pdf();
    CompressSession& compress();
    QrSession& qr();
    SettingsSession& settings();

private:
    SnipSession* snip_ = nullptr;
    PdfSession* pdf_ = nullptr;
    CompressSession* compress_ = nullptr;
    QrSession* qr_ = nullptr;
    SettingsSession* settings_ = nullptr;
};

} // namespace zorbel
