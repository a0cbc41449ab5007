// The track on the map in the window, against a tile service of the test's
// own on 127.0.0.1: the tiles a track view of a known size asks for, the
// pixels under the track, the saved picture, a second window drawing from the
// cache with the service gone, the faults that leave the track and a note
// and no box, the "Map" switch, and an unusable tile address named once.
#include "analysis/speed_results.h"
#include "app/main_window.h"
#include "app/qt_settings_store.h"
#include "app/session_picture.h"
#include "app/tile_loader.h"
#include "app/track_view.h"
#include "log_records.h"
#include "model/version.h"
#include "window/controls.h"
#include "window/modal_watcher.h"
#include "window/tile_server.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

using namespace zr45;
using namespace zr45::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kZoom = 15;
// The track runs east along the middle of this row of tiles, across the
// edge of these two columns in the middle of the view.
constexpr int kRow = 10598, kWest = 17285, kEast = 17286;
// A track view of this size shows it at the scale of zoom 15's tiles.
constexpr QSize kViewSize(600, 230);
constexpr double kViewMargin = 8;

// Five minutes heading east at 5.5 m/s, wavering 20 m north and south.
std::vector<SbpRecord> ride_across_the_tiles()
{
    const double lat = lat_at_tile_y(kRow + 0.5, kZoom), lon = lon_at_tile_x(kEast, kZoom);
    const int32_t lat0 = static_cast<int32_t>(std::lround(lat * 1e7));
    // As wide as the view's track at a tile's scale.
    const double half = (kViewSize.width() - 2 * kViewMargin) / 2 * tile_metres_per_pixel(kZoom, lat);
    const double half_lon = half / metres_per_lon_unit(lat0) * 1e-7;
    const long long start = 24LL * 365 * 86400 + 6 * 86400 + 166 * 86400 + 10 * 3600;  // 2024-06-15 10:00
    const int n = 301;
    std::vector<SbpRecord> records;
    for (int i = 0; i < n; ++i) {
        const double north = 20 * std::sin(i / 10.0);
        SbpRecord r = record_at(time_after_2000(start + i),
                                lat0 + static_cast<int32_t>(std::lround(north / kMetresPerLatUnit)),
                                static_cast<int32_t>(std::lround((lon - half_lon + 2 * half_lon * i / (n - 1)) * 1e7)));
        r.sog = 550;
        r.cog = 9000;
        records.push_back(r);
    }
    return records;
}

// The zoom of the tiles a track view shows.
int shown_zoom(const TrackView& view, const SpeedTrack& track)
{
    return tile_zoom_for(view.metres_per_pixel(), track.points.front().lat * 1e-7);
}

// Whether the map under the track, 5 pixels north and south of each point
// in sight (the track runs east), shows the tile of the view's zoom that
// holds the point; a point near a tile's edge is passed over, and at least
// ten are looked at.
bool track_on_tiles(TrackView& view, const SpeedTrack& track)
{
    const QImage image = view.grab().toImage();
    const int z = shown_zoom(view, track);
    const QRect inside = view.track_rect().adjusted(0, 6, 0, -6);
    int looked_at = 0;
    for (size_t k = 0; k < track.points.size(); ++k) {
        const SpeedPoint& p = track.points[k];
        const double tile_pixels = kTileSize * tile_metres_per_pixel(z, p.lat * 1e-7) / view.metres_per_pixel();
        const auto near_edge = [&](double at) { return std::abs(at - std::round(at)) * tile_pixels < 8; };
        if (!inside.contains(view.point_position(k)) || near_edge(tile_x_at(p.lon * 1e-7, z)) ||
            near_edge(tile_y_at(p.lat * 1e-7, z)))
            continue;
        const TileId t{z, static_cast<int>(std::floor(tile_x_at(p.lon * 1e-7, z))),
                       static_cast<int>(std::floor(tile_y_at(p.lat * 1e-7, z)))};
        for (const int dy : {-5, 5})
            if (!shows_tile(image.pixel(view.point_position(k) + QPoint(0, dy)), t, kMapOpacity))
                return false;
        ++looked_at;
    }
    return looked_at >= 10;
}

// Whether an image holds text (dark pixels) within a box.
bool text_within(const QImage& image, const QRect& box)
{
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (image.valid(x, y) && qGray(image.pixel(x, y)) < 100)
                return true;
    return false;
}

// The note "map unavailable" at the top left of a track view.
bool note_shown(TrackView& view) { return text_within(view.grab().toImage(), QRect(0, 0, 90, 14)); }

// Where a part of an image (all of it when none) shows a tile's colour.
QRect bounds_of(const QImage& image, const TileId& t, QRect part = {})
{
    QRect bounds;
    part = part.isNull() ? image.rect() : part;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (shows_tile(image.pixel(x, y), t, kMapOpacity))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// How many pixels of a part of an image (all of it when none) show a tile's colour.
int pixels_of(const QImage& image, const TileId& t, QRect part = {})
{
    int n = 0;
    part = part.isNull() ? image.rect() : part;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            n += shows_tile(image.pixel(x, y), t, kMapOpacity) ? 1 : 0;
    return n;
}

}  // namespace

class MapWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<TileServer> server_;
    std::unique_ptr<QtSettingsStore> store_;
    std::unique_ptr<TForm1> window_;
    std::unique_ptr<ModalWatcher> modals_;
    QString log_file_;

    template <typename T>
    T* child(const char* name)
    {
        return find_control<T>(*window_, name);
    }
    TrackView& track_view() { return *child<TrackView>("TrackView"); }
    const SpeedTrack& track() { return window_->session().analysis.track; }
    // A window as at program start at a size, the ride open on "Browse";
    // tiles that do not come within the wait have failed. A busy machine
    // may keep the test's own service waiting for seconds: only a test of a
    // service that fails waits less.
    void open_window(std::chrono::milliseconds wait = 60s, QSize size = {1000, 750})
    {
        window_.reset();
        store_ = std::make_unique<QtSettingsStore>();
        window_ = std::make_unique<TForm1>(*store_);
        if (TileLoader* loader = window_->tile_map().loader()) {
            loader->set_timing(wait, 10min);
            loader->set_picture_wait(wait);
        }
        window_->resize(size);
        window_->show();
        window_->open_log_file(log_file_.toStdString());
        child<QTabWidget>("PageControl")->setCurrentWidget(child<QWidget>("TabSheet_Browse"));
        QVERIFY(track_view().isVisible());
        QVERIFY(!track().empty());
    }
    // The session's picture saved, kept beside the window's screenshots.
    QImage save_picture(const QString& name)
    {
        const QString path = ZR45_BUILD_DIR "/" + name;
        QFile::remove(path);
        modals_->next_file = path;
        QTest::mouseClick(child<QPushButton>("Button_picture"), Qt::LeftButton);
        return QImage(path);
    }

private slots:
    void init()
    {
        home_ = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home_->filePath("config"));
        // The window's logbook, and the tiles kept on disk, in this test's own folder.
        qputenv("ZR45_LOGBOOK", home_->filePath("logbook.sqlite").toUtf8());
        qputenv("XDG_CACHE_HOME", home_->filePath("cache").toUtf8());
        server_ = std::make_unique<TileServer>();
        QVERIFY(server_->start());
        qputenv("ZR45_TILES", server_->tiles());
        log_file_ = home_->filePath("ride.sbp");
        write_log(log_file_.toStdString(), ride_across_the_tiles());
        modals_ = std::make_unique<ModalWatcher>();
    }
    void cleanup()
    {
        window_.reset();
        store_.reset();
        server_.reset();
        QCOMPARE(modals_->texts, std::vector<std::string>{});  // no box came
        modals_.reset();
    }

    void aTrackViewAsksForTheTilesItShowsTwoAtATime()
    {
        const std::vector<SbpRecord> records = ride_across_the_tiles();
        const SpeedAnalysis analysis = speed_analysis(records.data(), records.size());
        QtSettingsStore store;
        TileMap map(store);
        map.loader()->set_picture_wait(std::chrono::milliseconds(kPatientMs));
        TrackView view;
        view.set_map(&map);
        view.resize(kViewSize);
        view.show();
        view.show_analysis(&analysis, SpeedUnit::Knots);
        QTRY_VERIFY_WITH_TIMEOUT(track_on_tiles(view, analysis.track), kPatientMs);
        // The four tiles of the row the view shows, its middle on an edge.
        std::vector<std::string> asked = server_->requested;
        std::sort(asked.begin(), asked.end());
        QCOMPARE(asked, (std::vector<std::string>{"15/17284/10598", "15/17285/10598", "15/17286/10598",
                                                  "15/17287/10598"}));
        QCOMPARE(server_->user_agents, std::vector<std::string>(4, std::string("zr45util/") + program_version()));
        QVERIFY(server_->most_open <= 2);
        QVERIFY(!note_shown(view));

        // Its picture at twice the view's size takes the tiles of the next
        // zoom, as sharp as its pixels, and, at the bottom right of the map,
        // the credit: it differs from one without there only.
        const QSize size(2 * kViewSize.width(), 500);
        const QImage picture = view.whole_picture(size, 2);
        for (const int x : {2 * kWest - 1, 2 * kWest, 2 * kEast, 2 * kEast + 1})
            for (const int y : {2 * kRow, 2 * kRow + 1})
                QVERIFY(pixels_of(picture, {kZoom + 1, x, y}) > 10000);
        QCOMPARE(pixels_of(picture, {kZoom, kWest, kRow}), 0);
        store.write("TILES_ATTRIBUTION", "");
        TileMap no_credit(store);
        view.set_map(&no_credit);
        const QImage bare = view.whole_picture(size, 2);
        QRect differs;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) != bare.pixel(x, y))
                    differs |= QRect(x, y, 1, 1);
        QVERIFY(!differs.isEmpty());
        QVERIFY2(differs.left() > size.width() / 2 && differs.top() > size.height() / 2 &&
                     differs.bottom() < size.height() - 16,
                 qPrintable(QString("%1,%2 %3x%4").arg(differs.x()).arg(differs.y()).arg(differs.width()).arg(differs.height())));
    }

    void theWindowDrawsTheSessionOnTheMapAndAgainFromTheCache()
    {
        open_window();
        // Every tile of the view came, not only those under the track.
        QTRY_VERIFY_WITH_TIMEOUT(track_on_tiles(track_view(), track()) && window_->tile_map().loader()->idle(),
                                 kPatientMs);
        QVERIFY(!note_shown(track_view()));
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-map.png"));
        // Zoomed in about the middle: sharper tiles, lower ones meanwhile.
        const double before = track_view().metres_per_pixel();
        wheel(&track_view(), track_view().track_rect().center(), 6);
        QVERIFY(track_view().metres_per_pixel() < before / 3);
        QVERIFY(shown_zoom(track_view(), track()) >= kZoom + 2);
        QTRY_VERIFY_WITH_TIMEOUT(track_on_tiles(track_view(), track()), kPatientMs);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-map-zoomed.png"));
        QTest::mouseDClick(&track_view(), Qt::LeftButton, {}, track_view().track_rect().center());

        // The saved picture asks for the tiles of its own zoom, a higher
        // one than the view's, and shows them drawn between 0.71 and 1.41
        // times their size (no stand-in stretched from the view's): each
        // one it asked for is in it.
        const size_t asked = server_->requested.size();
        const QImage picture = save_picture("zr45util-map-picture.png");
        QVERIFY(!picture.isNull());
        const std::vector<std::string> picture_tiles(server_->requested.begin() + asked, server_->requested.end());
        QVERIFY(!picture_tiles.empty());
        std::set<int> zooms;
        int whole = 0;  // tiles wholly inside the picture's track
        const PictureLayout layout = picture_layout(picture_results(window_->session().analysis, SpeedUnit::Knots).size());
        for (const std::string& asked_for : picture_tiles) {
            const QStringList zxy = QString::fromStdString(asked_for).split('/');
            const TileId t{zxy[0].toInt(), zxy[1].toInt(), zxy[2].toInt()};
            zooms.insert(t.z);
            const QRect drawn = bounds_of(picture, t, layout.track);
            QVERIFY2(!drawn.isEmpty(), asked_for.c_str());
            QVERIFY2(drawn.width() <= 1.42 * kTileSize && drawn.height() <= 1.42 * kTileSize, asked_for.c_str());
            if (drawn.left() > layout.track.left() && drawn.right() < layout.track.right() &&
                drawn.top() > layout.track.top() && drawn.bottom() < layout.track.bottom() - 60) {
                ++whole;
                QVERIFY2(drawn.width() >= 0.7 * kTileSize && drawn.height() >= 0.7 * kTileSize, asked_for.c_str());
            }
        }
        QCOMPARE(zooms.size(), size_t(1));
        QVERIFY(*zooms.begin() > kZoom);
        QVERIFY(whole > 0);
        QCOMPARE(pixels_of(picture, {kZoom, kWest, kRow}, layout.track), 0);
        QVERIFY(!text_within(picture, QRect(layout.track.topLeft(), QSize(180, 28))));  // no note

        // Its heading lists every result, each drawn in its place.
        const std::vector<PictureResult> results = picture_results(window_->session().analysis, SpeedUnit::Knots);
        QStringList names;
        for (const PictureResult& r : results) {
            names << r.name;
            QVERIFY2(!r.value.isEmpty(), qPrintable(r.name));
        }
        QCOMPARE(names, (QStringList{"2 s", "10 s", "5 x 10 s", "500 m", "Nautical mile", "1 hour", "Alpha 500",
                                     "Distance", "Duration"}));
        QCOMPARE(layout.results.size(), results.size());
        QCOMPARE(picture.size(), layout.size);
        for (const QRect& cell : layout.results) {
            QVERIFY(layout.title.bottom() < cell.top() && cell.bottom() < layout.graph.top());
            QVERIFY(text_within(picture, cell.adjusted(0, 0, 0, -cell.height() / 2)));  // the name
            QVERIFY(text_within(picture, cell.adjusted(0, cell.height() / 2, 0, 0)));   // the value
        }

        // A second window with the service gone: the same tiles, from the cache.
        server_->stop();
        open_window();
        QTRY_VERIFY_WITH_TIMEOUT(track_on_tiles(track_view(), track()), kPatientMs);
        QVERIFY(!note_shown(track_view()));
        QVERIFY(!window_->tile_map().loader()->unavailable());  // fresh on disk: the service not even tried
    }

    void aFaultLeavesTheTrackAndANoteAndNoBox_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("server error") << int(TileServer::Answer::ServerError);
        QTest::newRow("broken picture") << int(TileServer::Answer::BrokenPicture);
        QTest::newRow("no answer") << int(TileServer::Answer::Silence);
        QTest::newRow("no service") << -1;
    }
    void aFaultLeavesTheTrackAndANoteAndNoBox()
    {
        QFETCH(int, answer);
        if (answer < 0)
            server_->stop();
        else
            server_->answer = TileServer::Answer(answer);
        open_window(500ms);
        QTRY_VERIFY_WITH_TIMEOUT(note_shown(track_view()), kPatientMs);
        QVERIFY(window_->tile_map().loader()->unavailable());
        // The track is drawn on the plain ground.
        const QImage image = track_view().grab().toImage();
        const QRgb ground = qRgb(255, 255, 255);
        QVERIFY(image.pixel(track_view().point_position(track().points.size() / 2)) != ground);
        QCOMPARE(image.pixel(track_view().point_position(track().points.size() / 2) + QPoint(0, 5)), ground);
        if (answer == int(TileServer::Answer::ServerError))
            QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-map-unavailable.png"));
        // The saved picture, whose tiles do not come either, bears the note.
        const QImage picture = save_picture("zr45util-map-picture-unavailable.png");
        const PictureLayout layout = picture_layout(picture_results(window_->session().analysis, SpeedUnit::Knots).size());
        QVERIFY(text_within(picture, QRect(layout.track.topLeft(), QSize(180, 28))));
    }

    void theMapSwitchIsKept()
    {
        open_window();
        // Every request made has been answered, so the service has counted it.
        QTRY_VERIFY_WITH_TIMEOUT(track_on_tiles(track_view(), track()) && window_->tile_map().loader()->idle(),
                                 kPatientMs);
        auto* box = child<QCheckBox>("CheckBox_map");
        QVERIFY(box->isChecked());
        box->click();
        // The plain ground at once.
        QTRY_COMPARE_WITH_TIMEOUT(track_view().grab().toImage().pixel(track_view().point_position(0) + QPoint(0, 5)),
                                  qRgb(255, 255, 255), kPatientMs);
        QCOMPARE(QSettings("TAMBRIX", "ZR45LINK").value("MAP").toString(), QString("off"));
        const size_t asked = server_->requested.size();
        open_window();
        QVERIFY(!child<QCheckBox>("CheckBox_map")->isChecked());
        QCOMPARE(server_->requested.size(), asked);
        child<QCheckBox>("CheckBox_map")->click();
        QTRY_VERIFY_WITH_TIMEOUT(track_on_tiles(track_view(), track()), kPatientMs);
    }

    void anUnusableTileAddressIsNamedOnce()
    {
        qputenv("ZR45_TILES", "https://tiles.example/{z}/{x}.png");
        open_window();
        const QStringList lines = child<QPlainTextEdit>("Memo_MP")->toPlainText().split('\n');
        QCOMPARE(lines.count("ZR45_TILES \"https://tiles.example/{z}/{x}.png\" has no {y}, so no map is drawn"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(note_shown(track_view()), kPatientMs);
    }
};

QTEST_MAIN(MapWindowTest)
#include "map_window_test.moc"
