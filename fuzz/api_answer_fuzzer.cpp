// Feeds arbitrary answers of the web service to the client's reading of them: the input is an
// HTTP status chosen by its first byte, a Content-Type up to the first newline and the body
// after it. Checks what the reading promises: an accepted answer is an object with "status"
// "ok" and no error text, a refused one has an error text, and the announcements kept all
// have a title and a description.

#include "services/zorbel_api_protocol.h"
#include "services/zorbel_api_service.h"

#include <QByteArray>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace zorbel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static constexpr int kStatuses[] = {200, 200, 200, 201, 204, 301, 400, 401, 404, 500, 503};
    const int status = kStatuses[data[0] % std::size(kStatuses)];
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype newline = rest.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : rest.left(newline);
    const QByteArray body = newline < 0 ? rest : rest.mid(newline + 1);

    (void)api::decodeBody(body, contentType);
    const api::CheckedAnswer answer = api::checkAnswer(status, contentType, body);
    if (answer.ok) {
        if (status != 200 || !answer.errorText.isEmpty() ||
            answer.object.value(QStringLiteral("status")).toString() != QStringLiteral("ok"))
            std::abort();
        for (const ZorbelDashboardItem& item : api::dashboardItems(answer.object)) {
            if (item.title.trimmed().isEmpty() || item.description.trimmed().isEmpty())
                std::abort();
        }
        const ZorbelVersionInfo version = ZorbelVersionInfo::fromJson(answer.object);
        (void)version;
    } else if (answer.errorText.isEmpty()) {
        std::abort();
    }
    return 0;
}
