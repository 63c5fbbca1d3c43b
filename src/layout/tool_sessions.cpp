#include "layout/tool_sessions.h"

#include "modules/compress/compress_session.h"
#include "modules/pdf/pdf_session.h"
#include "modules/qr/qr_session.h"
#include "modules/snip/snip_session.h"
#include "services/settings_session.h"

namespace zorbel {

namespace {

template <typename Session> Session& made(Session*& field, QObject* owner) {
    if (!field)
        field = new Session(owner);
    return *field;
}

} // namespace

ToolSessions::ToolSessions(QObject* parent) : QObject(parent) {}

ToolSessions::~ToolSessions() = default;

SnipSession& ToolSessions::snip() {
    if (!snip_)
        snip_ = new SnipSession(nullptr, this);
    return *snip_;
}

PdfSession& ToolSessions::pdf() {
    return made(pdf_, this);
}

CompressSession& ToolSessions::compress() {
    return made(compress_, this);
}

QrSession& ToolSessions::qr() {
    return made(qr_, this);
}

SettingsSession& ToolSessions::settings() {
    return made(settings_, this);
}

} // namespace zorbel
