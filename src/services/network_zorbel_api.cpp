#include "services/network_zorbel_api.h"

#include "services/jobs.h"
#include "services/zorbel_api_protocol.h"
#include "services/zorbel_api_service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace zorbel {

namespace {

using AnswerHandler = std::function<void(const QJsonObject&)>;

thread_local QPointer<QNetworkAccessManager> threadManager;

// Deletes the user-interface thread's manager while the application object still exists:
// closing its sockets later, from the application's destructor, finds no application.
void deleteMainThreadManager() {
    delete threadManager.data();
}

// The calling thread's manager, made on first use. The user-interface thread's one goes just
// before the application object; another thread's one goes when that thread finishes.
QNetworkAccessManager* networkManager() {
    if (!threadManager) {
        auto* manager = new QNetworkAccessManager;
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread())
            qAddPostRoutine(deleteMainThreadManager);
        else
            QObject::connect(QThread::currentThread(), &QThread::finished, manager,
                             &QObject::deleteLater, Qt::DirectConnection);
        threadManager = manager;
    }
    return threadManager;
}

// Reports a failure on the next turn of the event loop, like a request that failed at once.
void failSoon(QObject* context, ApiFailureCallback onFailure, const QString& errorText) {
    QPointer<QObject> guard(context);
    QTimer::singleShot(0, context, [guard, onFailure, errorText] {
        if (guard && onFailure)
            onFailure(errorText);
    });
}

// QNetworkReply reports HTTP error statuses as errors too; those answers still have a body to
// read. Everything else (connection, TLS, proxy, protocol) means no usable answer arrived.
bool isHttpStatusError(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError);
}

// A GET of `url` under the client's rules: HTTPS with the peer verified against the system's
// authorities plus the configured extra ones, same-origin redirects only, no cookies, no cache.
QNetworkRequest secureRequest(const QUrl& url, const ZorbelApiConfig& config, int limitMs) {
    QNetworkRequest request(url);
    request.setTransferTimeout(limitMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Adding certificates turns off the on-demand loading of the system's store, so the
    // system's authorities are listed explicitly next to the extra ones.
    if (!config.extraCaCertificates.isEmpty())
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                              config.extraCaCertificates);
    request.setSslConfiguration(tls);
    return request;
}

QNetworkRequest buildRequest(const ZorbelApiConfig& config, const QString& path, int limitMs) {
    QNetworkRequest request =
        secureRequest(QUrl(QStringLiteral("https://") + config.host + path), config, limitMs);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const api::HeaderField& field : api::secureHeaders(config.secret, now))
        request.setRawHeader(field.name, field.value);
    return request;
}

int httpStatusOf(const QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

using ReplyHandler = std::function<void(QNetworkReply* reply, bool timedOut)>;

// Starts `request` and hands its finished reply to `onFinished`, which does not run once
// `context` is gone (the request is then aborted). `limitMs` bounds the whole transfer.
void startGet(QObject* context, const QNetworkRequest& request, int limitMs,
              ReplyHandler onFinished) {
    QNetworkReply* reply = networkManager()->get(request);
    struct State {
        bool timedOut = false;
        bool dropped = false;
    };
    auto state = std::make_shared<State>();

    // The transfer time-out only notices silence; this limit also ends a trickling answer.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, reply, [reply, state] {
        state->timedOut = true;
        reply->abort();
    });
    limit->start(limitMs);

    QObject::connect(context, &QObject::destroyed, reply, [reply, state] {
        state->dropped = true;
        reply->abort();
    });

    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, state, guard, onFinished = std::move(onFinished)] {
                         reply->deleteLater();
                         if (state->dropped || !guard)
                             return;
                         onFinished(reply, state->timedOut);
                     });
}

// One signed GET. `onAnswer` gets the answer object once it has passed every check;
// `onFailure` gets the error's text form. Neither runs once `context` is gone.
void send(QObject* context, const QString& path, int limitMs, AnswerHandler onAnswer,
          ApiFailureCallback onFailure) {
    if (!context)
        return;
    const ZorbelApiConfig& config = ZorbelApiService::config();
    if (!config.isConfigured()) {
        failSoon(context, std::move(onFailure), api::notConfiguredText());
        return;
    }

    startGet(context, buildRequest(config, path, limitMs), limitMs,
             [limitMs, onAnswer = std::move(onAnswer),
              onFailure = std::move(onFailure)](QNetworkReply* reply, bool timedOut) {
                 auto fail = [&onFailure](const QString& text) {
                     if (onFailure)
                         onFailure(text);
                 };
                 const QNetworkReply::NetworkError error = reply->error();
                 const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                 // Nothing else aborts a live request, so a cancelled one ran out of time
                 // (either the limit above or the transfer time-out, whose own text says
                 // only "canceled").
                 if (timedOut || error == QNetworkReply::OperationCanceledError) {
                     fail(api::timeoutText(limitMs));
                     return;
                 }
                 if (error != QNetworkReply::NoError &&
                     !(status.isValid() && isHttpStatusError(error))) {
                     fail(api::networkErrorText(error, status.toInt()));
                     return;
                 }
                 const api::CheckedAnswer answer = api::checkAnswer(
                     status.toInt(), reply->rawHeader("Content-Type"), reply->readAll());
                 if (!answer.ok)
                     fail(answer.errorText);
                 else if (onAnswer)
                     onAnswer(answer.object);
             });
}

} // namespace

void NetworkZorbelApi::fetchDashboardContent(QObject* context, DashboardCallback onSuccess,
                                             ApiFailureCallback onFailure) {
    send(
        context, ZorbelApiService::dashboardPath, ZorbelApiService::config().dashboardTimeoutMs,
        [onSuccess = std::move(onSuccess)](const QJsonObject& answer) {
            if (onSuccess)
                onSuccess(api::dashboardItems(answer));
        },
        std::move(onFailure));
}

void NetworkZorbelApi::fetchLatestVersion(QObject* context, VersionCallback onSuccess,
                                          ApiFailureCallback onFailure) {
    send(
        context, ZorbelApiService::versionPath, ZorbelApiService::config().versionTimeoutMs,
        [onSuccess = std::move(onSuccess)](const QJsonObject& answer) {
            if (onSuccess)
                onSuccess(ZorbelVersionInfo::fromJson(answer));
        },
        std::move(onFailure));
}

void NetworkZorbelApi::fetchPicture(QObject* context, const QString& address,
                                    PictureCallback onSuccess, ApiFailureCallback onFailure) {
    if (!context)
        return;
    if (!ZorbelApiService::isPictureAddress(address)) {
        failSoon(context, std::move(onFailure),
                 QStringLiteral("Exception: Dirección de imagen no admitida."));
        return;
    }
    const ZorbelApiConfig& config = ZorbelApiService::config();
    const int limitMs = config.pictureTimeoutMs;
    QPointer<QObject> guard(context);
    startGet(context, secureRequest(QUrl(address.trimmed()), config, limitMs), limitMs,
             [guard, limitMs, onSuccess = std::move(onSuccess),
              onFailure = std::move(onFailure)](QNetworkReply* reply, bool timedOut) {
                 const QNetworkReply::NetworkError error = reply->error();
                 if (timedOut || error == QNetworkReply::OperationCanceledError) {
                     if (onFailure)
                         onFailure(api::timeoutText(limitMs));
                     return;
                 }
                 if (error != QNetworkReply::NoError) {
                     if (onFailure)
                         onFailure(api::networkErrorText(error, httpStatusOf(reply)));
                     return;
                 }
                 // Decoded on a worker thread, so a large picture never stalls the interface.
                 const QByteArray bytes = reply->readAll();
                 auto unreadable = [onFailure] {
                     if (onFailure)
                         onFailure(QStringLiteral("Exception: No se pudo leer la imagen."));
                 };
                 JobRunner::run(
                     JobPool::cpu, guard.data(), [bytes] { return QImage::fromData(bytes); },
                     [onSuccess, unreadable](const QImage& picture) {
                         if (picture.isNull())
                             unreadable();
                         else if (onSuccess)
                             onSuccess(picture);
                     },
                     [unreadable](std::exception_ptr) { unreadable(); });
             });
}

void NetworkZorbelApi::dropPooledConnections() {
    if (threadManager)
        threadManager->clearConnectionCache();
}

} // namespace zorbel
