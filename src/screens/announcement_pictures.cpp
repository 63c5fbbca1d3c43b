#include "screens/announcement_pictures.h"

#include "theme/theme.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>
#include <QtConcurrentRun>

namespace zorbel {

AnnouncementPictures::AnnouncementPictures(QObject* parent) : QObject(parent) {}

bool AnnouncementPictures::isFetchable(const QString& address) {
    const QUrl url(address.trimmed());
    return url.isValid() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

QImage AnnouncementPictures::picture(const QString& address) {
    if (state(address) == State::none && isFetchable(address))
        fetch(address);
    return pictures_.value(address);
}

AnnouncementPictures::State AnnouncementPictures::state(const QString& address) const {
    return states_.value(address, State::none);
}

void AnnouncementPictures::fetch(const QString& address) {
    states_.insert(address, State::loading);
    if (!manager_)
        manager_ = new QNetworkAccessManager(this);

    QNetworkRequest request(QUrl(address.trimmed()));
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(ssl);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(theme::dashboardPictureTimeoutMs);

    QNetworkReply* reply = manager_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, address] {
        reply->deleteLater();
        const bool secure =
            reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        if (reply->error() != QNetworkReply::NoError || !secure) {
            settle(address, QImage());
            return;
        }
        const QByteArray bytes = reply->readAll();
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, address] {
            watcher->deleteLater();
            settle(address, watcher->result());
        });
        watcher->setFuture(QtConcurrent::run([bytes] { return QImage::fromData(bytes); }));
    });
}

void AnnouncementPictures::settle(const QString& address, const QImage& picture) {
    states_.insert(address, picture.isNull() ? State::failed : State::loaded);
    if (!picture.isNull())
        pictures_.insert(address, picture);
    Q_EMIT finished(address);
}

} // namespace zorbel
