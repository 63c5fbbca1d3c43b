#pragma once

#include "services/zorbel_api_types.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkReply>
#include <QString>

// The parts of the web client that need no network: request headers, the host check, body
// decoding and the reading of answers. Pure functions, so tests call them directly.
namespace zorbel::api {

inline constexpr char appName[] = "zorbel-tools";

struct HeaderField {
    QByteArray name;
    QByteArray value;
};

// HMAC-SHA-256 of "zorbel-tools|<unixSeconds>" keyed with `secret`, as 64 lowercase hex digits.
QByteArray signature(const QByteArray& secret, qint64 unixSeconds);

// The four headers of one request ("Accept", "X-Zorbel-App", "X-Zorbel-Timestamp",
// "X-Zorbel-Signature"). Everything derives from the one clock reading `unixSeconds`, so the
// time stamp sent and the time stamp signed can never differ.
QList<HeaderField> secureHeaders(const QByteArray& secret, qint64 unixSeconds);

// True when `host` is a host name or IP address with an optional port and nothing else: no
// scheme, user info, path, query, fragment or white space. Only then can "https://" + host +
// path not point anywhere but that host.
bool isValidHost(const QString& host);

// The body as text, by its Content-Type: UTF-8 for "application/json" without a charset, the
// named charset when one is given, ISO-8859-1 otherwise. A charset name the platform does not
// know is ignored, as if none had been given (UTF-8 for JSON, ISO-8859-1 for anything else).
QString decodeBody(const QByteArray& body, const QByteArray& contentType);

// The text form of a JSON value: a string as it is; a number in its usual decimal form (12 gives
// "12", 12.5 gives "12.5"); a boolean "true"/"false"; an array or object as compact JSON; null
// and a missing value "".
QString textForm(const QJsonValue& value);

// The text form parsed as a whole decimal integer; 0 when it does not parse (12.5, "12b").
qint64 integerForm(const QJsonValue& value);

// What one answer means: on success the answer object, else the error's text form ("Exception: "
// + message for the client's own errors, the JSON parser's own text for a body that is not JSON).
struct CheckedAnswer {
    bool ok = false;
    QJsonObject object;
    QString errorText;
};
CheckedAnswer checkAnswer(int httpStatus, const QByteArray& contentType, const QByteArray& body);

// The announcements of a dashboard answer: the objects of its "items" array, in order, without
// those whose title or description is blank. No "items" array gives an empty list.
QList<ZorbelDashboardItem> dashboardItems(const QJsonObject& answer);

// Error texts of requests that never got an answer.
QString notConfiguredText();
QString timeoutText(int limitMs);
// The Spanish reason for a request that failed in the network (connection, name lookup, TLS,
// proxy, redirect) or, for an answer that is not read, with an HTTP error status
// (`httpStatus`, 0 when none arrived). Qt's own errorString() is English and never shown.
QString networkErrorText(QNetworkReply::NetworkError error, int httpStatus = 0);

} // namespace zorbel::api
