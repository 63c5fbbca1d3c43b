#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

namespace zorbel {

// Announcement pictures, fetched once per address through the web service's client and kept
// for the life of the owner. Only https addresses are fetched (under the client's rules);
// anything else, and any download or decoding failure, simply has no picture.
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

    QHash<QString, State> states_;
    QHash<QString, QImage> pictures_;
};

} // namespace zorbel
