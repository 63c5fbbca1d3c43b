/*
 * Builds and checks the web service's wire format, and keeps no state between calls. Requests are
 * signed with an HMAC of the app name and a timestamp, and the configured host is checked before
 * use. An answer's body is decoded by its Content-Type and parsed as JSON; it is accepted only
 * with HTTP 200 and an object whose status is the string "ok". textForm and integerForm turn any
 * JSON value into text or a 64-bit integer. User-facing error texts are made either through
 * AppError or, for time-outs and network errors, directly.
 */
#include "services/zorbel_api_protocol.h"

#include "models/app_error.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QMetaType>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QVariant>
#include <cmath>

namespace zorbel::api {

namespace {

// Parses any JSON text. QJsonDocument only takes an object or an array at the top, so a lone
// string or number is read as the single element of an array; the error text stays the one
// of the direct attempt.
bool parseJson(const QString& text, QJsonValue* value, QString* errorText) {
    // QJsonDocument parses bytes, so the decoded text is re-encoded as UTF-8.
    const QByteArray utf8 = text.toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error == QJsonParseError::NoError) {
        *value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        return true;
    }
    // Only an IllegalValue failure gets the wrapped retry. Text 1,2 wraps to [1,2], which has two
    // elements and is rejected, while a single scalar wraps to one element and is accepted.
    if (error.error == QJsonParseError::IllegalValue) {
        QJsonParseError wrappedError;
        const QJsonDocument wrapped = QJsonDocument::fromJson('[' + utf8 + ']', &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1) {
            *value = wrapped.array().first();
            return true;
        }
    }
    *errorText = error.errorString();
    return false;
}

// Gives these messages the same form as other AppError texts.
QString failure(const QString& message) {
    return AppError(message).text();
}

} // namespace

QByteArray signature(const QByteArray& secret, qint64 unixSeconds) {
    // With unixSeconds 1000, the signed text is the app name, a bar, then 1000. The digest is
    // hex-encoded, 64 characters for SHA-256.
    const QByteArray text = QByteArray(appName) + '|' + QByteArray::number(unixSeconds);
    return QMessageAuthenticationCode::hash(text, secret, QCryptographicHash::Sha256).toHex();
}

// The timestamp header carries the same number that was signed, so the other side can recompute
// the signature.
QList<HeaderField> secureHeaders(const QByteArray& secret, qint64 unixSeconds) {
    return {
        {"Accept", "application/json"},
        {"X-Zorbel-App", appName},
        {"X-Zorbel-Timestamp", QByteArray::number(unixSeconds)},
        {"X-Zorbel-Signature", signature(secret, unixSeconds)},
    };
}

bool isValidHost(const QString& host) {
    // Accepts a name of letters, digits, underscores, dots and hyphens that starts and ends with a
    // letter or digit, or a bracketed address, optionally followed by a colon and one to five
    // digits.
    static const QRegularExpression shape(QStringLiteral(
        R"(^(?:[A-Za-z0-9](?:[A-Za-z0-9_.-]*[A-Za-z0-9])?|\[[0-9A-Fa-f:.]+\])(?::([0-9]{1,5}))?$)"));
    const QRegularExpressionMatch match = shape.match(host);
    if (!match.hasMatch())
        return false;
    if (match.hasCaptured(1)) {
        // The pattern lets through ports such as 0 or 99999, which are rejected here; 443 passes.
        const int port = match.captured(1).toInt();
        if (port < 1 || port > 65535)
            return false;
    }
    // A strict parse then rejects anything that QUrl reads as user info, a path or an empty host.
    const QUrl url(QStringLiteral("https://") + host, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty() &&
           url.path().isEmpty();
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.first().trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts.at(i).trimmed();
        if (parameter.toLower().startsWith("charset=")) {
            // Parameter names match case-insensitively; if charset appears twice, the last one
            // wins. charset="utf-8" becomes utf-8.
            charset = parameter.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    // A charset the decoder does not know falls through to the media-type rule instead of failing.
    if (!charset.isEmpty()) {
        QStringDecoder named(charset.constData());
        if (named.isValid())
            return named.decode(body);
    }
    if (mediaType == "application/json") {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return utf8.decode(body);
    }
    // Latin-1 maps each byte to one character, so this fallback never fails.
    return QString::fromLatin1(body);
}

QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const QVariant stored = value.toVariant();
        // Integers that Qt holds as 64-bit integers print exactly.
        if (stored.typeId() == QMetaType::LongLong)
            return QString::number(stored.toLongLong());
        const double number = value.toDouble();
        // Whole numbers print without a fraction or exponent, as long as doubles hold them.
        if (std::isfinite(number) && number == std::trunc(number) &&
            std::abs(number) < 9007199254740992.0)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined both give an empty string.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

qint64 integerForm(const QJsonValue& value) {
    bool ok = false;
    // Goes through the text form, so the string "42" gives 42, while 4.5, true or any non-number
    // text give 0.
    const qint64 number = textForm(value).toLongLong(&ok, 10);
    return ok ? number : 0;
}

CheckedAnswer checkAnswer(int httpStatus, const QByteArray& contentType, const QByteArray& body) {
    QJsonValue value;
    QString parseError;
    // Parse failures return the parser's own text, not wrapped by failure().
    if (!parseJson(decodeBody(body, contentType), &value, &parseError))
        return {false, {}, parseError};

    const QJsonObject object = value.toObject();
    const QJsonValue message = object.value(QStringLiteral("message"));
    // A non-object value yields an empty object here, so hasMessage is false for it.
    const bool hasMessage = value.isObject() && !message.isNull() && !message.isUndefined();
    // Only 200 can succeed. For example, {"status":"error","message":"x"} fails with "x", and a
    // message of 404 becomes "404" through textForm. A non-JSON body fails at the parse step
    // whatever the status.
    if (httpStatus == 200) {
        if (!value.isObject())
            return {false, {}, failure(QStringLiteral("Respuesta inválida del servidor."))};
        const QJsonValue status = object.value(QStringLiteral("status"));
        if (!status.isString() || status.toString() != QStringLiteral("ok"))
            return {false,
                    {},
                    failure(hasMessage ? textForm(message)
                                       : QStringLiteral("Servidor rechazó la solicitud."))};
        return {true, object, {}};
    }
    return {
        false, {}, failure(hasMessage ? textForm(message) : QStringLiteral("Error desconocido"))};
}

QList<ZorbelDashboardItem> dashboardItems(const QJsonObject& answer) {
    QList<ZorbelDashboardItem> items;
    const QJsonValue list = answer.value(QStringLiteral("items"));
    if (!list.isArray())
        return items;
    // Skips non-objects, and items whose title or description is blank after trimming.
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject())
            continue;
        ZorbelDashboardItem item = ZorbelDashboardItem::fromJson(element.toObject());
        if (item.title.trimmed().isEmpty() || item.description.trimmed().isEmpty())
            continue;
        items.append(std::move(item));
    }
    return items;
}

QString notConfiguredText() {
    return failure(QStringLiteral("El servicio web de Zorbel no está configurado."));
}

QString timeoutText(int limitMs) {
    // 15000 ms prints as "15" and 2500 ms as "2.5".
    return QStringLiteral("Se agotó el tiempo de espera: el servidor no respondió en %1 s.")
        .arg(QString::number(limitMs / 1000.0, 'g', QLocale::FloatingPointShortest));
}

QString networkErrorText(QNetworkReply::NetworkError error, int httpStatus) {
    using E = QNetworkReply;
    switch (error) {
    case E::ConnectionRefusedError:
        return QStringLiteral("El servidor rechazó la conexión.");
    case E::RemoteHostClosedError:
        return QStringLiteral("El servidor cerró la conexión antes de responder.");
    case E::HostNotFoundError:
        return QStringLiteral("No se encontró el servidor: revisa la conexión a Internet.");
    case E::TimeoutError:
        return QStringLiteral("Se agotó el tiempo de espera de la conexión.");
    case E::SslHandshakeFailedError:
        return QStringLiteral("No se pudo establecer una conexión segura con el servidor: su "
                              "certificado no es válido o no es de confianza.");
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return QStringLiteral("La conexión de red no está disponible.");
    case E::TooManyRedirectsError:
        return QStringLiteral("El servidor redirigió la solicitud demasiadas veces.");
    case E::InsecureRedirectError:
        return QStringLiteral("El servidor redirigió la solicitud a una dirección no permitida.");
    case E::ProxyAuthenticationRequiredError:
        return QStringLiteral("El proxy pide autenticación.");
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::UnknownProxyError:
        return QStringLiteral("No se pudo conectar a través del proxy.");
    case E::ProtocolUnknownError:
        return QStringLiteral("La dirección usa un protocolo no admitido.");
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
        return QStringLiteral("El servidor envió una respuesta que no se pudo interpretar.");
    default:
        break;
    }
    // The HTTP status is used only for errors not mapped above; otherwise the text falls back to
    // the numeric enum value.
    if (httpStatus > 0)
        return QStringLiteral("El servidor respondió con un error (código HTTP %1).")
            .arg(httpStatus);
    return QStringLiteral("Error de red (código %1).").arg(int(error));
}

} // namespace zorbel::api
