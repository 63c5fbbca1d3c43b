#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace zorbel {

// Announcement pictures, fetched once per address and kept for the life of the owner.
// Only https addresses are fetched, with the peer's certificate verified and no redirect to a
// less safe scheme; anything else, and any download or decoding failure, simply has no
// picture. Decoding runs on a worker thread so a large picture never stalls the interface.
class AnnouncementPictures final : public QObject {
    Q_OBJECT
public:
    enum class State { none, loading, loaded, failed };

    explicit AnnouncementPictures(QObject* parent = nullptr);

    // True for an https address with a host: the only ones ever requested.
    static bool isFetchable(const QString& address);

    // The picture when loaded, else a null image; the first call for a fetchable address
    // starts its download.
    QImage picture(const QString& address);
    State state(const QString& address) const;

Q_SIGNALS:
    // The download of `address` has ended, with a picture or without one.
    void finished(const QString& address);

private:
    void fetch(const QString& address);
    void settle(const QString& address, const QImage& picture);

    QNetworkAccessManager* manager_ = nullptr;
    QHash<QString, State> states_;
    QHash<QString, QImage> pictures_;
};

} // namespace zorbel
