// The map under the track against a tile service of the test's own on
// 127.0.0.1: the tiles a view asks for, the pixels they give, at most two
// requests open, the User-Agent, the disk cache with the service gone, lower
// zooms standing in, the faults that leave the plain ground and a note, the
// later try, an unusable address and the "Map" switch.
#include "app/tile_loader.h"
#include "app/tile_map.h"
#include "model/version.h"
#include "window/controls.h"
#include "window/map_store.h"
#include "window/tile_server.h"

#include <QCheckBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>
#include <memory>

using namespace zr45;
using namespace zr45::testing;
using namespace std::chrono_literals;

namespace {

// The tile whose south-east corner is the middle of the view, at zoom 15.
constexpr TileId kCorner{15, 17285, 10598};

// A track around a place, its area shown at a size, drawn with the map under
// it as a view would: again whenever the map says so.
struct View {
    SpeedTrack track;
    TrackArea area;
    QSize size{500, 500};
    TileMap* map = nullptr;
    QImage image;

    TrackFit fit() const { return TrackFit(track, area, 0, 0, size.width(), size.height()); }
    void draw(TileMap::Source source = TileMap::Source::Service)
    {
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QRectF all(QPointF(0, 0), size);
        map->draw_notes(painter, all, 1, map->draw_tiles(painter, fit(), all, 1, source), source);
    }
    void follow(TileMap& m)
    {
        map = &m;
        QObject::connect(&m, &TileMap::changed, &m, [this] { draw(); });
        draw();
    }
    QPoint pixel_of(const SpeedPoint& p) const
    {
        const TrackFit f = fit();
        return QPoint(static_cast<int>(std::lround(f.x(p))), static_cast<int>(std::lround(f.y(p))));
    }
    // Whether every point of the track lies on the colour of the tile of
    // zoom z that holds it.
    bool points_show_tiles(int z) const
    {
        for (const SpeedPoint& p : track.points) {
            const TileId t{z, static_cast<int>(std::floor(tile_x_at(p.lon * 1e-7, z))),
                           static_cast<int>(std::floor(tile_y_at(p.lat * 1e-7, z)))};
            if (!shows_tile(image.pixel(pixel_of(p)), t, kMapOpacity))
                return false;
        }
        return true;
    }
    // Whether a corner holds text (dark pixels): "map unavailable" at the top
    // left, the attribution at the bottom right.
    bool text_at(Qt::Alignment corner) const
    {
        const QRect box(corner & Qt::AlignLeft ? 0 : size.width() - 150, corner & Qt::AlignTop ? 0 : size.height() - 20,
                        150, 20);
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (qGray(image.pixel(x, y)) < 100)
                    return true;
        return false;
    }
    bool note() const { return text_at(Qt::AlignLeft | Qt::AlignTop); }
    bool attribution() const { return text_at(Qt::AlignRight | Qt::AlignBottom); }
};

// Points 50 m inside each of the four tiles around kCorner's south-east
// corner and the corner itself; the view shows a tile's width around it, in
// for more.
View corner_view(double zoom_in = 1, QSize size = {500, 500})
{
    const double lon = lon_at_tile_x(kCorner.x + 1, kCorner.z), lat = lat_at_tile_y(kCorner.y + 1, kCorner.z);
    View v;
    v.size = size;
    const double step_lat = 50 / (kMetresPerLatUnit * 1e7), step_lon = 50 / (metres_per_lon_unit(int32_t(lat * 1e7)) * 1e7);
    for (const auto& [dx, dy] : {std::pair{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}) {
        SpeedPoint p;
        p.lat = static_cast<int32_t>(std::lround((lat + dy * step_lat) * 1e7));
        p.lon = static_cast<int32_t>(std::lround((lon + dx * step_lon) * 1e7));
        p.t = double(v.track.points.size());
        v.track.points.push_back(p);
    }
    const LocalFrame frame = local_frame(v.track);
    const double mpp = tile_metres_per_pixel(kCorner.z, lat) / zoom_in;
    v.area = {(lon * 1e7 - frame.lon0) * frame.metres_per_lon_unit, (lat * 1e7 - frame.lat0) * kMetresPerLatUnit,
              size.width() / 2.0 * mpp, size.height() / 2.0 * mpp};
    return v;
}

std::vector<std::string> keys(std::initializer_list<TileId> tiles)
{
    std::vector<std::string> k;
    for (const TileId& t : tiles)
        k.push_back(TileServer::key(t));
    return k;
}

// In the order of their names.
const std::vector<std::string> kCornerTiles = keys({{15, 17285, 10598}, {15, 17285, 10599}, {15, 17286, 10598},
                                                    {15, 17286, 10599}});

}  // namespace

class TileMapTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> cache_;
    std::unique_ptr<TileServer> server_;
    MapStore store_;

    std::unique_ptr<TileMap> make_map() { return std::make_unique<TileMap>(store_); }
    // The view's map, once its tiles came into memory (and onto disk).
    void load(View& v, TileMap& map)
    {
        v.follow(map);
        QTRY_VERIFY_WITH_TIMEOUT(v.points_show_tiles(15), kPatientMs);
    }

private slots:
    void init()
    {
        cache_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_CACHE_HOME", cache_->path().toUtf8());
        server_ = std::make_unique<TileServer>();
        QVERIFY(server_->start());
        qputenv("ZR45_TILES", server_->tiles());
        store_.values.clear();
    }
    void cleanup() { server_.reset(); }

    void asksForTheTilesItShowsAndDrawsThemUnderTheTrack()
    {
        View v = corner_view();
        auto map = make_map();
        load(v, *map);
        std::vector<std::string> asked = server_->requested;
        std::sort(asked.begin(), asked.end());
        QCOMPARE(asked, kCornerTiles);
        QCOMPARE(server_->user_agents,
                 std::vector<std::string>(4, std::string("zr45util/") + program_version()));
        QVERIFY(v.attribution());
        QVERIFY(!v.note());
        QCOMPARE(map->unused(), std::vector<std::string>{});
        // The tiles stay in memory: drawn again, nothing more is asked.
        v.draw();
        QVERIFY(v.points_show_tiles(15));
        QCOMPARE(server_->requested.size(), size_t(4));
    }

    void keepsTwoRequestsOpenAtMostAndAsksOnlyForWhatItShowsNow()
    {
        server_->delay_ms = 30;
        auto map = make_map();
        View wide = corner_view(1, {1200, 900});  // 6 by 4 tiles
        wide.map = map.get();
        wide.draw();
        // Zoomed in before the wide view's tiles came: only the first two of
        // them went out, the others are no longer wanted.
        View near = corner_view(2);
        near.follow(*map);
        QTRY_VERIFY_WITH_TIMEOUT(near.points_show_tiles(16), kPatientMs);
        QCOMPARE(server_->requested.size(), size_t(2 + 4));
        // The wide view again: the rest of its tiles.
        wide.follow(*map);
        QTRY_VERIFY_WITH_TIMEOUT(wide.points_show_tiles(15), kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(server_->requested.size(), size_t(2 + 4 + 22), kPatientMs);
        QVERIFY(server_->most_open <= 2);
    }

    void aViewOfManyScreensTakesALowerZoom()
    {
        auto map = make_map();
        View huge = corner_view(1, {3200, 2200});  // 14 by 10 tiles of zoom 15, 8 by 5 of zoom 14
        huge.follow(*map);
        QTRY_VERIFY_WITH_TIMEOUT(huge.points_show_tiles(14), kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(server_->requested.size(), size_t(8 * 5), kPatientMs);
    }

    void theCacheDrawsItsTilesWithTheServiceGone_data()
    {
        QTest::addColumn<int>("max_age");
        QTest::newRow("still fresh") << 86400;
        QTest::newRow("past its age") << -1;
    }
    void theCacheDrawsItsTilesWithTheServiceGone()
    {
        QFETCH(int, max_age);
        server_->max_age_s = max_age;
        View first = corner_view();
        auto map = make_map();
        load(first, *map);
        map.reset();
        server_->stop();

        // A new window's map: the tiles come from the disk cache.
        auto again = make_map();
        View second = corner_view();
        second.follow(*again);
        QTRY_VERIFY_WITH_TIMEOUT(second.points_show_tiles(15), kPatientMs);
        QVERIFY(!second.note());
        // Only a tile past its age is checked with the service, which fails.
        QTRY_COMPARE_WITH_TIMEOUT(again->loader()->unavailable(), max_age < 0, kPatientMs);

        // A picture reads them from the disk at once.
        auto picture_map = make_map();
        View picture = corner_view();
        picture.map = picture_map.get();
        picture.draw(TileMap::Source::Picture);
        QVERIFY(picture.points_show_tiles(15));
        QVERIFY(picture.attribution());
    }

    void aFaultLeavesThePlainGroundAndTheNote_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("server error") << int(TileServer::Answer::ServerError);
        QTest::newRow("broken picture") << int(TileServer::Answer::BrokenPicture);
        QTest::newRow("no answer") << int(TileServer::Answer::Silence);
    }
    void aFaultLeavesThePlainGroundAndTheNote()
    {
        QFETCH(int, answer);
        server_->answer = TileServer::Answer(answer);
        auto map = make_map();
        map->loader()->set_timing(500ms, 10min);
        View v = corner_view();
        v.follow(*map);
        QVERIFY(!v.note());  // not before the service failed
        QTRY_VERIFY_WITH_TIMEOUT(map->loader()->unavailable() && v.note(), kPatientMs);
        QVERIFY(v.attribution());
        for (const SpeedPoint& p : v.track.points)
            QCOMPARE(v.image.pixel(v.pixel_of(p)), qRgb(255, 255, 255));
        // Drawn again and again, it asks for nothing more until its time.
        const size_t asked = server_->requested.size();
        QVERIFY(asked >= 1 && asked <= 2);
        for (int k = 0; k < 5; ++k)
            v.draw();
        QCoreApplication::processEvents();
        QCOMPARE(server_->requested.size(), asked);
    }

    void theServiceIsTriedAgainLater()
    {
        // The two requests that go out first fail; then the service is back.
        server_->errors_first = 2;
        auto map = make_map();
        map->loader()->set_timing(10s, 300ms);
        View v = corner_view();
        v.follow(*map);
        QTRY_VERIFY_WITH_TIMEOUT(v.points_show_tiles(15), kPatientMs);
        QVERIFY(!map->loader()->unavailable());
        QVERIFY(!v.note());
        QCOMPARE(server_->requested.size(), size_t(2 + 4));
    }

    void lowerZoomTilesStandInWhileSharperOnesCome()
    {
        View wide = corner_view();
        auto map = make_map();
        load(wide, *map);
        View near = corner_view(2);
        near.follow(*map);
        QVERIFY(near.points_show_tiles(15));  // at once, before any tile of zoom 16
        QVERIFY(!near.note());
        QTRY_VERIFY_WITH_TIMEOUT(near.points_show_tiles(16), kPatientMs);
    }

    void anUnusableAddressIsNamedAndDrawsOnlyTheNote()
    {
        qputenv("ZR45_TILES", "http://127.0.0.1/{x}/{y}.png");
        auto map = make_map();
        QCOMPARE(map->unused(), std::vector<std::string>{"ZR45_TILES \"http://127.0.0.1/{x}/{y}.png\" has no {z}, so no map "
                                                     "is drawn"});
        QVERIFY(!map->loader());
        View v = corner_view();
        v.follow(*map);
        QVERIFY(v.note());
        QVERIFY(!v.attribution());
    }

    void theSwitchTurnsTheMapOffAndIsKept()
    {
        auto map = make_map();
        std::unique_ptr<QCheckBox> box(map->map_box(nullptr));
        QCOMPARE(box->text(), QString("Map"));
        QVERIFY(box->isChecked());
        box->click();
        QVERIFY(!map->shown());
        QCOMPARE(store_.values["MAP"], std::string("off"));
        View v = corner_view();
        v.follow(*map);
        QCOMPARE(v.image.convertToFormat(QImage::Format_RGB32), [&] {
            QImage white(v.size, QImage::Format_RGB32);
            white.fill(Qt::white);
            return white;
        }());
        QCOMPARE(server_->requested.size(), size_t(0));

        auto next_run = make_map();
        QVERIFY(!next_run->shown());
        std::unique_ptr<QCheckBox> next_box(next_run->map_box(nullptr));
        QVERIFY(!next_box->isChecked());
        next_run->set_shown(true);
        QVERIFY(next_box->isChecked());
        QCOMPARE(store_.values["MAP"], std::string("on"));
    }
};

QTEST_MAIN(TileMapTest)
#include "tile_map_test.moc"
