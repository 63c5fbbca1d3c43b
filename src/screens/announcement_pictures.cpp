/*
 * Caches announcement pictures by address. picture() starts a single download for an unseen
 * fetchable address and returns a null image until settle() stores the result and emits finished,
 * after which callers ask again. The state map keeps each address from being requested twice, even
 * after a failure.
 */
#include "screens/announcement_pictures.h"

#include "services/zorbel_api_service.h"

namespace zorbel {

AnnouncementPictures::AnnouncementPictures(QObject* parent) : QObject(parent) {}

bool AnnouncementPictures::isFetchable(const QString& address) {
    return ZorbelApiService::isPictureAddress(address);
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
    // Marked as loading before the request, so another picture() call meanwhile starts no second
    // download.
    states_.insert(address, State::loading);
    ZorbelApiService::fetchPicture(
        this, address, [this, address](const QImage& picture) { settle(address, picture); },
        [this, address](const QString&) { settle(address, QImage()); });
}

void AnnouncementPictures::settle(const QString& address, const QImage& picture) {
    states_.insert(address, picture.isNull() ? State::failed : State::loaded);
    if (!picture.isNull())
        pictures_.insert(address, picture);
    Q_EMIT finished(address);
}

} // namespace zorbel
