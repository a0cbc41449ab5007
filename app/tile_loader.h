#pragma once
// The map's tiles from a tile service, as its usage rules ask: at most two
// requests open at a time, a User-Agent that names this program and its
// version, the service's caching headers honoured by a disk cache (a tile
// still fresh there is not asked for again), and only the tiles a view shows
// now, never the areas around them. Tiles are kept decoded in memory for the
// redraws. A failure (no network, an error answer, a picture that does not
// decode, no answer within the time-out) makes the service unavailable for a
// while: tiles kept on disk, however old, stand in meanwhile, and then it is
// tried again, after twice as long each time it fails again.
#include "analysis/map_tiles.h"

#include <QCache>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <map>
#include <string>
#include <vector>

class QNetworkDiskCache;
class QNetworkReply;

namespace zr45 {

class TileLoader final : public QObject {
    Q_OBJECT

public:
    static constexpr int kOpenRequests = 2;
    static constexpr qint64 kDiskCacheBytes = 200LL << 20;
    static constexpr int kMemoryKiB = 64 << 10;  // 256 tiles of 256 by 256
    static constexpr std::chrono::milliseconds kTimeout{10000};
    static constexpr std::chrono::milliseconds kFirstRetry{30000}, kLastRetry{600000};
    // The longest a picture waits for its tiles.
    static constexpr std::chrono::milliseconds kPictureWait{5000};

    // tiles: a usable tile address (map_settings.h); cache_folder: the disk
    // cache's folder, none when empty.
    TileLoader(std::string tiles, const QString& cache_folder, QObject* parent = nullptr);

    // The tile when it is in memory, else null.
    const QImage* tile(const TileId& t) const { return memory_.object(t.key()); }
    // The tile from memory, else from the disk cache (read at once, however
    // old), else null.
    const QImage* kept_tile(const TileId& t);
    // The tiles a view shows now, the most wanted first: those not in memory
    // are asked for, and the tiles asked for before but not yet requested are
    // no longer wanted.
    void want(const std::vector<TileId>& tiles);
    // Brings a picture's tiles into memory: those in memory or on disk at
    // once, the rest asked for before the views' own, waiting for them (no
    // input is handled meanwhile) until they came, the service failed or
    // nothing more is coming, or the picture's wait is over. Whether every
    // one is in memory.
    bool fetch(const std::vector<TileId>& tiles);
    // Whether the service failed last and is not tried again yet.
    bool unavailable() const { return retry_.isActive(); }
    // Whether every tile wanted came or failed.
    bool idle() const { return open_.empty() && queue_.empty(); }
    // How long a request may go without an answer, and the first wait
    // before the service is tried again.
    void set_timing(std::chrono::milliseconds timeout, std::chrono::milliseconds first_retry)
    {
        timeout_ = timeout;
        first_retry_ = next_retry_ = first_retry;
    }
    void set_picture_wait(std::chrono::milliseconds wait) { picture_wait_ = wait; }
signals:
    // A tile came into memory, or the service became unavailable.
    void changed();

private:
    void request_next();
    void finished(QNetworkReply* reply);
    // Keeps a tile decoded in memory; false for bytes that are no picture.
    bool keep(const TileId& t, const QByteArray& bytes);
    // Reads a tile kept on disk into memory; false when none is.
    bool keep_from_disk(const TileId& t);
    void fail();
    void retry();

    std::string tiles_;
    QNetworkAccessManager network_;
    QNetworkDiskCache* disk_ = nullptr;  // owned by network_
    QCache<uint64_t, QImage> memory_;
    std::deque<TileId> queue_;          // wanted, not yet requested
    std::map<QNetworkReply*, TileId> open_;
    std::vector<TileId> wanted_;        // the view's last wish, asked again after a failure
    std::vector<TileId> fetching_;      // a picture's tiles, asked for before the view's
    QTimer retry_;
    std::chrono::milliseconds timeout_ = kTimeout;
    std::chrono::milliseconds first_retry_ = kFirstRetry;
    std::chrono::milliseconds next_retry_ = kFirstRetry;
    std::chrono::milliseconds picture_wait_ = kPictureWait;
};

}  // namespace zr45
