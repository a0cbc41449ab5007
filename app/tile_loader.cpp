/*
 * Fetches map tiles with a QNetworkAccessManager into a memory QCache, optionally through a
 * QNetworkDiskCache. want rebuilds the queue from fetching_ and then wanted_, and request_next
 * keeps at most kOpenRequests replies in open_. finished decodes a reply into memory or calls
 * fail. fail starts retry_, so unavailable() holds until the timer fires and retry() asks for
 * wanted_ again. fetch runs a local event loop on top of want until its tiles are in or the wait
 * ends.
 */
#include "app/tile_loader.h"

#include "app/map_settings.h"
#include "model/version.h"

#include <QEventLoop>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace zr45 {

namespace {

QUrl url_of(const std::string& tiles, const TileId& t) { return QUrl(QString::fromStdString(tile_address(tiles, t))); }

}  // namespace

TileLoader::TileLoader(std::string tiles, const QString& cache_folder, QObject* parent)
    : QObject(parent), tiles_(std::move(tiles))
{
    if (!cache_folder.isEmpty()) {
        // The disk cache is parented to network_, so it is destroyed with it.
        disk_ = new QNetworkDiskCache(&network_);
        disk_->setCacheDirectory(cache_folder);
        disk_->setMaximumCacheSize(kDiskCacheBytes);
        network_.setCache(disk_);
    }
    // The memory cost is counted in KiB, the same unit keep charges per image.
    memory_.setMaxCost(kMemoryKiB);
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, [this] { retry(); });
}

const QImage* TileLoader::kept_tile(const TileId& t)
{
    if (const QImage* image = tile(t))
        return image;
    // A disk hit is decoded into memory and then read back from there; the result is null when the
    // disk has nothing or memory refuses the image.
    return keep_from_disk(t) ? tile(t) : nullptr;
}

void TileLoader::want(const std::vector<TileId>& tiles)
{
    // Rebuilding the queue drops tiles asked for earlier but not yet requested, while open
    // requests keep running.
    wanted_ = tiles;
    queue_.clear();
    // fetching_ comes first, so a picture's tiles go out before the view's. Tiles already in
    // memory, open or queued are skipped, so a tile in both lists is queued once.
    for (const std::vector<TileId>* wish : {&fetching_, &wanted_})
        for (const TileId& t : *wish) {
            const bool open = std::any_of(open_.begin(), open_.end(), [&](const auto& o) { return o.second == t; });
            const bool queued = std::find(queue_.begin(), queue_.end(), t) != queue_.end();
            if (!memory_.contains(t.key()) && !open && !queued)
                queue_.push_back(t);
        }
    if (!unavailable()) {
        request_next();
        return;
    }
    // Meanwhile, whatever the disk still holds.
    bool any = false;
    for (const TileId& t : queue_)
        any = keep_from_disk(t) || any;
    queue_.clear();
    if (any)
        emit changed();
}

bool TileLoader::fetch(const std::vector<TileId>& tiles)
{
    fetching_.clear();
    for (const TileId& t : tiles)
        if (!kept_tile(t))
            fetching_.push_back(t);
    auto all_kept = [this] {
        return std::all_of(fetching_.begin(), fetching_.end(), [this](const TileId& t) { return tile(t); });
    };
    // Tiles that are all in memory or on disk return at once, without a loop.
    if (fetching_.empty())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Every tile's end (it came, it failed, the service failed) is told by
    // changed, or the loader falls idle after it.
    const auto over = [&] { return all_kept() || unavailable() || idle(); };
    const QMetaObject::Connection heard = connect(this, &TileLoader::changed, &loop, [&] {
        if (over())
            loop.quit();
    });
    // Requeues the view's wish, now behind this picture's tiles.
    want(wanted_);
    // Checked before the loop, since want may already have ended everything (for instance while
    // unavailable) and then no changed would ever come.
    if (!over()) {
        deadline.start(picture_wait_);
        // Input is excluded so the user cannot act while a picture waits; the deadline quits the
        // loop at the latest.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // The handler captures the loop and locals by reference, so it is disconnected before they go.
    disconnect(heard);
    const bool kept = all_kept();
    // Cleared so that later calls to want stop putting these tiles first.
    fetching_.clear();
    return kept;
}

void TileLoader::request_next()
{
    // Stops at two open replies, at an empty queue, or once a failure has made the service
    // unavailable.
    while (open_.size() < kOpenRequests && !queue_.empty() && !unavailable()) {
        const TileId t = queue_.front();
        queue_.pop_front();
        QNetworkRequest request(url_of(tiles_, t));
        request.setHeader(QNetworkRequest::UserAgentHeader, QString("zr45util/%1").arg(program_version()));
        // A fresh tile from the disk cache; a stale one is checked with the
        // service (If-Modified-Since, If-None-Match) before it is used.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
        request.setTransferTimeout(static_cast<int>(timeout_.count()));
        QNetworkReply* reply = network_.get(request);
        // open_ maps each reply to its tile, so finished knows which tile came.
        open_[reply] = t;
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    }
}

void TileLoader::finished(QNetworkReply* reply)
{
    // The reply is deleted later because this runs inside its own finished signal.
    reply->deleteLater();
    const auto it = open_.find(reply);
    if (it == open_.end())
        return;
    const TileId t = it->second;
    open_.erase(it);
    if (reply->error() == QNetworkReply::NoError && keep(t, reply->readAll())) {
        // A success resets the back-off to the first wait.
        next_retry_ = first_retry_;
        emit changed();
    } else {
        // An answer that is no picture must not be served from the cache
        // again; an older copy on disk stands in.
        if (reply->error() == QNetworkReply::NoError && disk_)
            disk_->remove(reply->url());
        keep_from_disk(t);
        fail();
    }
    // Refills the open slots; while the service is unavailable, none are requested.
    request_next();
}

bool TileLoader::keep(const TileId& t, const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return false;
    // The format the painter draws fastest.
    image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // The cost is in KiB with a minimum of 1. A 256 by 256 RGB32 tile is 262144 bytes, so it costs
    // 256. QCache refuses and deletes an image costing more than the maximum.
    const auto cost = static_cast<qsizetype>(std::max<qint64>(1, image.sizeInBytes() / 1024));
    return memory_.insert(t.key(), new QImage(std::move(image)), cost);
}

bool TileLoader::keep_from_disk(const TileId& t)
{
    if (!disk_)
        return false;
    const std::unique_ptr<QIODevice> kept(disk_->data(url_of(tiles_, t)));
    return kept && keep(t, kept->readAll());
}

void TileLoader::fail()
{
    if (!unavailable()) {
        retry_.start(next_retry_);
        // Only a first failure starts the timer and doubles the wait, so further failing replies
        // do not stack. Waits go 30, 60, 120, 240 and 480 s, then stay at 600 s.
        next_retry_ = std::min(next_retry_ * 2, kLastRetry);
    }
    // The queued tiles are dropped, with their disk copies standing in.
    for (const TileId& t : queue_)
        keep_from_disk(t);
    queue_.clear();
    emit changed();
}

void TileLoader::retry() { want(wanted_); }

}  // namespace zr45
