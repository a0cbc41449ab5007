// The "Browse" page's speed results against zr45sim on a pseudo-terminal
// and on a log file of three sessions: the session chooser, a session's
// results, turns and runs, the graph and the track marking the selected
// record and zoomed to a chosen stretch, clicks on them and on a result
// selecting records, the rider's unit and clock, the page's divisions kept,
// and the session saved as a picture.
#include "app/main_window.h"
#include "app/qt_settings_store.h"
#include "app/speed_graph.h"
#include "app/stretch_table.h"
#include "app/track_view.h"
#include "app/view_style.h"
#include "connection/port_list.h"
#include "e2e/harness.h"
#include "log/results.h"
#include "log_records.h"
#include "logbook/logbook_ops.h"
#include "sim/log_memory.h"
#include "tracks/gpx_writer.h"
#include "window/controls.h"
#include "window/modal_watcher.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTableWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <cmath>
#include <algorithm>
#include <memory>

using namespace zr45;

class BrowseTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QTemporaryDir> work_;
    std::unique_ptr<QtSettingsStore> store_;
    std::unique_ptr<TForm1> window_;
    std::unique_ptr<ModalWatcher> modals_;

    template <typename T>
    T* child(const char* name)
    {
        return find_control<T>(*window_, name);
    }
    Session& session() { return window_->session(); }
    bool memo_has(const QString& line)
    {
        return child<QPlainTextEdit>("Memo_MP")->toPlainText().split('\n').contains(line);
    }
    // The window with the simulator's session downloaded, on the "Browse" page.
    void download_session(const std::string& port)
    {
        PortDiscovery discovery;
        discovery.source = [] { return std::optional<std::vector<SystemPort>>(std::vector<SystemPort>{}); };
        store_ = std::make_unique<QtSettingsStore>();
        window_ = std::make_unique<TForm1>(*store_, std::move(discovery));
        window_->show();
        child<QComboBox>("ComboBox_COM")->setEditText(QString::fromStdString(port));
        QTest::mouseClick(child<QPushButton>("BitBtn_connect"), Qt::LeftButton);
        QVERIFY(memo_has("Device connected "));
        child<QLineEdit>("Edit_Filename")->setText(work_->filePath("ride.sbp"));
        QTest::mouseClick(child<QPushButton>("Button_downloadlog"), Qt::LeftButton);
        QVERIFY(memo_has("SBP file loaded"));
        child<QTabWidget>("PageControl")->setCurrentIndex(2);
    }
    // The window with a log file open on the "Browse" page.
    void open_file(const QString& path)
    {
        store_ = std::make_unique<QtSettingsStore>();
        window_ = std::make_unique<TForm1>(*store_);
        window_->show();
        window_->open_log_file(path.toStdString());
        QCOMPARE(child<QTabWidget>("PageControl")->currentIndex(), 2);
    }
    // The window as it starts, nothing loaded.
    void start_window()
    {
        store_ = std::make_unique<QtSettingsStore>();
        window_ = std::make_unique<TForm1>(*store_);
        window_->show();
    }
    // One of the simulator's rides as a watch writes it: times, positions
    // and elevation, no speed, course, HDOP or satellites.
    QString watch_gpx(std::vector<SbpRecord>* records_out = nullptr)
    {
        const std::vector<uint8_t> ride = sim::generate_ride(3600, 1, 0);
        std::vector<SbpRecord> records;
        for (size_t i = 0; i < ride.size(); i += kSbpRecordSize)
            records.push_back(decode_sbp_record(ride.data() + i));
        std::vector<GpsPoint> points = gps_points(records.data(), records.size());
        for (GpsPoint& p : points) {
            p.speed = p.course = p.hdop = NAN;
            p.satellites = -1;
        }
        const QString path = work_->filePath("watch.gpx");
        if (!write_whole_file(path.toStdString(), gpx_document(points, "Watch X", "ride")).empty())
            qFatal("watch.gpx not written");
        if (records_out)
            *records_out = records;
        return path;
    }
    int page_index() { return child<QTabWidget>("PageControl")->currentIndex(); }
    // The readout a view shows of a point: its time in the rider's clock and
    // its speed in knots.
    QString readout_of(size_t point)
    {
        const SpeedTrack& t = session().analysis.track;
        return window_->view_choices().time_text(t.clock_ms(t.points[point].t)) + "  " +
               QString::number(speed_in(SpeedUnit::Knots, t.points[point].speed), 'f', 2) + " kts";
    }
    // How many pixels of a column of a view are of a colour.
    static int pixels_in_column(QWidget* view, int x, const QColor& colour)
    {
        const QImage image = view->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            n += QColor(image.pixel(x, y)) == colour;
        return n;
    }
    // A log file of three of the simulator's rides, two hours apart, of
    // these many records, each with its own wind.
    QString three_sessions(const std::vector<int>& lengths = {3000, 3600, 4200})
    {
        std::vector<SbpRecord> records;
        int64_t start = 0;
        for (size_t k = 0; k < lengths.size(); ++k) {
            const std::vector<uint8_t> ride = sim::generate_ride(lengths[k], static_cast<int>(k), start);
            for (size_t i = 0; i < ride.size(); i += kSbpRecordSize)
                records.push_back(decode_sbp_record(ride.data() + i));
            start += lengths[k] + sim::kRideGapSeconds;
        }
        const QString path = work_->filePath("three.sbp");
        testing::write_log(path.toStdString(), records);
        return path;
    }
    // The Browse page's own control (the Logbook page has boxes of the same name).
    template <typename T>
    T* on_browse(const char* name)
    {
        return find_control<T>(*child<QWidget>("TabSheet_Browse"), name);
    }
    static QTreeWidgetItem* named(QTreeWidget* table, const QString& name)
    {
        const QList<QTreeWidgetItem*> found = table->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    // A click on a row of a table, where the page shows it.
    void click_row(QTreeWidget* table, QTreeWidgetItem* row)
    {
        auto* views = child<QTabWidget>("PageControl_browse");
        views->setCurrentWidget(table == child<QTreeWidget>("StringGrid_results") ? table->parentWidget() : table);
        if (row->parent())
            table->expandItem(row->parent());
        QTRY_VERIFY_WITH_TIMEOUT(shown_in(table, row), kPatientMs);
        const QRect cell = table->visualItemRect(row);  // off the fold's arrow; the row may be wider than the view
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 5, cell.center().y()));
    }

    // Whether the mark's red ring is drawn around a place of a view.
    static bool marked_at(QWidget* view, QPoint at)
    {
        const QImage image = view->grab().toImage();
        for (int dx = -5; dx <= 5; ++dx)
            for (int dy = -5; dy <= 5; ++dy)
                if (image.valid(at + QPoint(dx, dy)) && QColor(image.pixel(at + QPoint(dx, dy))) == kMarkColour)
                    return true;
        return false;
    }

    // Whether a row of a table stands in its view, where a click reaches it
    // (a row may be wider than the view).
    static bool shown_in(QTreeWidget* table, QTreeWidgetItem* row)
    {
        const int y = table->visualItemRect(row).center().y();
        return table->isVisible() && y >= 0 && y < table->viewport()->height();
    }

    static void drag(QWidget* view, QPoint from, QPoint to)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }

private slots:
    void initTestCase()
    {
        // A zone ahead of UTC, in summer time on the rides' date.
        qputenv("TZ", "Europe/Berlin");
    }
    void init()
    {
        config_ = std::make_unique<QTemporaryDir>();
        work_ = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
        qputenv("ZR45_LOGBOOK", work_->filePath("logbook.sqlite").toUtf8());
        modals_ = std::make_unique<ModalWatcher>();
    }
    void cleanup()
    {
        window_.reset();
        store_.reset();
        QCOMPARE(modals_->texts, std::vector<std::string>{});  // no box came
        modals_.reset();
    }

    void resultsGraphAndTrackFollowTheTable()
    {
        // 75 minutes of the generated session; the device shows knots.
        e2e::Simulator sim({"--points", "4500", "--settings", "00000210050a00"});
        download_session(sim.port());
        auto* results = child<QTreeWidget>("StringGrid_results");
        auto* grid = child<QTableView>("StringGrid1");
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        auto* views = child<QTabWidget>("PageControl_browse");

        // The results table holds the session's results in the device's unit.
        const std::vector<ResultRow> rows = result_rows(session().analysis, SpeedUnit::Knots);
        QCOMPARE(results->topLevelItemCount(), static_cast<int>(rows.size()));
        for (int r = 0; r < results->topLevelItemCount(); ++r) {
            QCOMPARE(results->topLevelItem(r)->text(0).toStdString(), rows[static_cast<size_t>(r)].name);
            QCOMPARE(results->topLevelItem(r)->text(1).toStdString(), rows[static_cast<size_t>(r)].value);
            QCOMPARE(results->topLevelItem(r)->text(2).toStdString(), rows[static_cast<size_t>(r)].unit);
        }
        QCOMPARE(results->topLevelItem(6)->text(0), QString("Alpha 500"));
        QVERIFY(results->topLevelItem(6)->text(1) != "-");
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-records.png"));

        // Selecting a row marks its point in both views.
        const QModelIndex row = grid->model()->index(1999, 0);
        grid->setCurrentIndex(row);
        QCOMPARE(session().browser.selected_row, size_t(2000));
        const std::optional<size_t> point = selected_track_point(session());
        QVERIFY(point);
        QCOMPARE(graph->marked_point(), point);
        QCOMPARE(track->marked_point(), point);
        QVERIFY(marked_at(graph, *graph->point_position(*point)));
        QVERIFY(marked_at(track, track->point_position(*point)));

        // A click on the graph selects the record nearest in time.
        const size_t later = *point + 900;
        QTest::mouseClick(graph, Qt::LeftButton, {}, *graph->point_position(later));
        const size_t picked = session().browser.selected_row;
        const SpeedTrack& t = session().analysis.track;
        QVERIFY(std::abs(t.points[*selected_track_point(session())].t - t.points[later].t) <
                t.points.back().t / graph->width() * 2);  // within a pixel column or two
        QCOMPARE(grid->currentIndex().row(), static_cast<int>(picked) - 1);
        QCOMPARE(graph->marked_point(), selected_track_point(session()));

        // A click on the track selects the record drawn there.
        const size_t on_track = *point + 300;
        QTest::mouseClick(track, Qt::LeftButton, {}, track->point_position(on_track));
        const QPoint drawn = track->point_position(*selected_track_point(session()));
        QVERIFY((drawn - track->point_position(on_track)).manhattanLength() <= 1);
        QCOMPARE(grid->currentIndex().row(), static_cast<int>(session().browser.selected_row) - 1);

        // A double click on a result selects its first record.
        views->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(shown_in(results, results->topLevelItem(6)), kPatientMs);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-results.png"));
        const QRect alpha = results->visualItemRect(results->topLevelItem(6));
        // A double click is a press and release, then the second press.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, alpha.center());
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, alpha.center());
        QCOMPARE(session().browser.selected_row, rows[6].row);
        QCOMPARE(grid->currentIndex().row(), static_cast<int>(rows[6].row) - 1);
        QCOMPARE(track->marked_point(), session().analysis.results.alpha_500->first);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-alpha.png"));

        // The session as a picture large enough to post, kept beside the
        // window's: its title and results over the graph over the track.
        const QString picture = ZR45_BUILD_DIR "/zr45util-session-picture.png";
        QFile::remove(picture);
        modals_->next_file = picture;
        QTest::mouseClick(child<QPushButton>("Button_picture"), Qt::LeftButton);
        const QImage saved(picture);
        QVERIFY(saved.width() >= 1600);
        QVERIFY(saved.height() >= 1200);
        QVERIFY(memo_has("Picture saved to " + picture));
        int coloured = 0;  // the track's speed colours, in its lower part
        for (int y = saved.height() / 2; y < saved.height(); y += 2)
            for (int x = 0; x < saved.width(); x += 2)
                coloured += QColor(saved.pixel(x, y)).saturation() > 150;
        QVERIFY(coloured > 500);
    }

    void theWindowGrowsAndTheBrowsePageGivesTheRoomToItsViews()
    {
        e2e::Simulator sim({"--points", "4500", "--settings", "00000210050a00"});
        download_session(sim.port());
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        auto* grid = child<QTableView>("StringGrid1");
        // The page names its file.
        QCOMPARE(child<QLabel>("Label_browse_file")->text(), QString("File: ride.sbp, 4,500 records"));
        // One session: the chooser shows it, with nothing to choose.
        auto* chooser = child<QComboBox>("ComboBox_session");
        QCOMPARE(chooser->count(), 1);
        QVERIFY(!chooser->isEnabled());
        QCOMPARE(child<QLabel>("Label_browse_file")->toolTip(), work_->filePath("ride.sbp"));

        QCOMPARE(window_->size(), QSize(645, 608));
        const QSize graph_before = graph->size(), track_before = track->size(), grid_before = grid->size();
        window_->resize(1500, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(graph->width() > 2 * graph_before.width(), kPatientMs);
        QVERIFY(graph->height() > graph_before.height() + 100);
        QVERIFY(track->width() > 2 * track_before.width() && track->height() > track_before.height() + 150);
        QVERIFY(grid->width() > 2 * grid_before.width() && grid->height() > grid_before.height() + 300);
        // The message log keeps its height under the pages, as wide as they are.
        auto* memo = child<QPlainTextEdit>("Memo_MP");
        auto* pages = child<QTabWidget>("PageControl");
        QCOMPARE(memo->height(), 89);
        QVERIFY(memo->geometry().top() > pages->geometry().bottom());
        QVERIFY(std::abs(memo->width() - pages->width()) <= 2);
        // A page of fixed layout keeps it, in the middle of its larger room.
        const std::pair<int, const char*> fixed[] = {{0, "TabSheet_sno"}, {1, "TabSheet_logdata"}};
        for (const auto& [index, name] : fixed) {
            pages->setCurrentIndex(index);
            auto* content = child<QWidget>(name);
            QCOMPARE(content->size(), QSize(615, 285));
            const QRect room = content->parentWidget()->rect();
            QTRY_VERIFY_WITH_TIMEOUT((content->geometry().center() - room.center()).manhattanLength() <= 2, kPatientMs);
            QVERIFY(window_->grab().save(QString(ZR45_BUILD_DIR "/zr45util-large-%1.png").arg(name)));
        }
        // The graph zoomed in, as a rider would look at a run.
        pages->setCurrentIndex(2);
        wheel(graph, QPoint(graph->width() / 2, graph->height() / 2), 12);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-large-zoomed.png"));
        // Back to its usual size, the pages keep their place.
        window_->resize(645, 608);
        QTRY_COMPARE_WITH_TIMEOUT(graph->size(), graph_before, kPatientMs);
    }

    void zoomAndMoveKeepTheGraphAndTheTrackInStep()
    {
        e2e::Simulator sim({"--points", "4500", "--settings", "00000210050a00"});
        download_session(sim.port());
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        const SpeedTrack& t = session().analysis.track;
        const TimeSpan all = *graph->shown_span();
        QCOMPARE(all.t1, t.points.back().t);
        QCOMPARE(*track->shown_span(), all);
        const double whole_scale = track->metres_per_pixel();
        // Every point of the graph's time is on the track's picture.
        auto track_shows_graph_time = [&] {
            const auto [begin, end] = points_in_span(t, *graph->shown_span());
            for (size_t k = begin; k < end; ++k)
                if (!track->rect().contains(track->point_position(k)))
                    return false;
            return true;
        };

        // One wheel step keeps the time under the cursor under it.
        const size_t point = 1500;
        const QPoint at = *graph->point_position(point);
        wheel(graph, at, 1);
        QVERIFY(std::abs(graph->shown_span()->length() - all.length() / 1.25) < 1e-6);
        QVERIFY(std::abs(graph->point_position(point)->x() - at.x()) <= 1);
        // Ten more, about five minutes: the track fits that time, larger.
        wheel(graph, at, 10);
        const TimeSpan zoomed = *graph->shown_span();
        QVERIFY(zoomed.length() < all.length() / 10);
        QVERIFY(track->metres_per_pixel() < whole_scale);
        QVERIFY(track_shows_graph_time());

        // A drag to the right shows an earlier time, and the track follows; a
        // drag selects no record.
        const size_t selected = session().browser.selected_row;
        drag(graph, at, at + QPoint(60, 0));
        QCOMPARE(session().browser.selected_row, selected);
        const TimeSpan moved = *graph->shown_span();
        QVERIFY(moved.t0 < zoomed.t0 - 1);
        QVERIFY(std::abs(moved.length() - zoomed.length()) < 1e-6);
        QVERIFY(track_shows_graph_time());

        // The track zoomed in about a point and moved: the graph keeps its time.
        const QPoint on_track = track->point_position(point);
        const double before = track->metres_per_pixel();
        wheel(track, on_track, 3);
        QVERIFY(std::abs(track->metres_per_pixel() - before / std::pow(1.25, 3)) < 1e-9 * before);
        // (the point's rounding to its pixel grows by the zoom, 1.95 times)
        QVERIFY((track->point_position(point) - on_track).manhattanLength() <= 2);
        drag(track, on_track, on_track + QPoint(30, 20));
        QCOMPARE(*graph->shown_span(), moved);

        // A double click on either shows all of it again in both.
        QTest::mouseDClick(track, Qt::LeftButton, {}, on_track);
        QCOMPARE(*graph->shown_span(), all);
        QCOMPARE(track->metres_per_pixel(), whole_scale);
        wheel(graph, at, 10);
        QTest::mouseDClick(graph, Qt::LeftButton, {}, at);
        QCOMPARE(*graph->shown_span(), all);
        QCOMPARE(track->metres_per_pixel(), whole_scale);
    }

    void graphLabelsStayInsideAndApartAtAnySize()
    {
        const std::vector<uint8_t> bytes = sim::generate_ride(4500);
        std::vector<SbpRecord> records(4500);
        for (size_t i = 0; i < records.size(); ++i)
            records[i] = decode_sbp_record(bytes.data() + i * kSbpRecordSize);
        const SpeedAnalysis analysis = speed_analysis(records.data(), records.size());
        SpeedGraph graph;
        graph.show_analysis(&analysis, SpeedUnit::Kmh);
        struct Case {
            QSize size;
            size_t at_least;  // title, speeds, times, legend
        };
        const Case cases[] = {{{120, 60}, 3}, {{200, 90}, 5}, {{309, 112}, 7}, {{500, 160}, 9}, {{1600, 700}, 20}};
        for (const Case& c : cases) {
            graph.resize(c.size);
            const std::vector<QRect> labels = graph.label_rects();
            QVERIFY2(labels.size() >= c.at_least, qPrintable(QString::number(c.size.width())));
            for (size_t i = 0; i < labels.size(); ++i) {
                QVERIFY(graph.rect().contains(labels[i]));
                for (size_t j = i + 1; j < labels.size(); ++j)
                    QVERIFY2(!labels[i].intersects(labels[j]), qPrintable(QString("%1 at width %2").arg(i).arg(c.size.width())));
            }
        }
        // Zoomed to a minute, the time axis counts seconds.
        graph.resize(800, 300);
        graph.show_span({1200, 1260});
        QVERIFY(graph.grab().save(ZR45_BUILD_DIR "/zr45util-graph-minute.png"));
        QCOMPARE(*graph.shown_span(), (TimeSpan{1200, 1260}));
    }

    void aResultOrATurnShowsItsStretchAndLeftOutRecordsSayWhy()
    {
        e2e::Simulator sim({"--points", "4500", "--settings", "00000210050a00"});
        download_session(sim.port());
        auto* results = child<QTreeWidget>("StringGrid_results");
        auto* turns = child<QTreeWidget>("StringGrid_turns");
        auto* grid = child<QTableView>("StringGrid1");
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        auto* views = child<QTabWidget>("PageControl_browse");
        const SpeedAnalysis& analysis = session().analysis;
        const SpeedTrack& t = analysis.track;
        QCOMPARE(views->tabText(2), QString("Turns (%1)").arg(analysis.turns.size()));
        QCOMPARE(views->tabText(3), QString("Runs (%1)").arg(analysis.runs.size()));

        // The best five of 10 s, the next four folded under the best.
        const std::vector<ResultRow> ranked = result_rows(analysis, SpeedUnit::Knots, true);
        QTreeWidgetItem* ten = results->topLevelItem(1);
        QCOMPARE(ten->text(0), QString("10 s"));
        QCOMPARE(analysis.results.top_10s.size(), size_t(5));
        QCOMPARE(ten->childCount(), 4);
        const auto best_ten = std::find_if(ranked.begin(), ranked.end(), [](const ResultRow& r) { return r.name == "10 s"; });
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(ten->child(k)->text(0), QString("#%1").arg(k + 2));
            QCOMPARE(ten->child(k)->text(1).toStdString(), best_ten[k + 1].value);
        }

        // Nothing is chosen until the rider chooses.
        QVERIFY(graph->highlighted().empty());
        // The graph zoomed in on the start; the third best 10 s selected
        // comes into view with a minute around it, highlighted in both
        // views, the track fitted to it, the grid brought to it.
        wheel(graph, QPoint(graph->width() / 8, graph->height() / 2), 15);
        const double whole_scale = track->metres_per_pixel();
        const SpeedRun& third = analysis.results.top_10s[2];
        click_row(results, ten->child(1));
        const std::vector<PointRange> third_only{{third.first, third.last}};
        QCOMPARE(graph->highlighted(), third_only);
        QCOMPARE(track->highlighted(), third_only);
        const TimeSpan shown = *graph->shown_span();
        QVERIFY(shown.t0 <= t.points[third.first].t && t.points[third.last].t <= shown.t1);
        QVERIFY(std::abs(shown.length() - 60) < 1e-6);
        // The track zoomed in and fitted to the stretch: its points span
        // most of the view's width or height, whatever the ride's shape.
        QVERIFY(track->metres_per_pixel() < whole_scale);
        QRect spanned(track->point_position(third.first), QSize(1, 1));
        for (size_t p = third.first; p <= third.last; ++p)
            spanned |= QRect(track->point_position(p), QSize(1, 1));
        QVERIFY(spanned.width() > track->width() * 0.6 || spanned.height() > track->height() * 0.6);
        QVERIFY(track->rect().contains(track->point_position(third.first)));
        QVERIFY(track->rect().contains(track->point_position(third.last)));
        const QImage drawn = graph->grab().toImage();
        const int edge = graph->point_position(third.first)->x();
        bool edge_drawn = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int y = 0; y < drawn.height(); ++y)
                edge_drawn = edge_drawn || QColor(drawn.pixel(edge + dx, y)) == kHighlightColour;
        QVERIFY(edge_drawn);
        const QModelIndex first_row = grid->model()->index(static_cast<int>(t.points[third.first].record), 0);
        QVERIFY(grid->viewport()->rect().intersects(grid->visualRect(first_row)));
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-top-five.png"));

        // A turn, with its entry, minimum and exit; selected, its swing is highlighted.
        views->setCurrentIndex(2);
        QVERIFY(turns->topLevelItemCount() >= 5);
        QCOMPARE(turns->topLevelItemCount(), static_cast<int>(analysis.turns.size()));
        QCOMPARE(turns->headerItem()->text(1), QString("Entry (kts)"));
        const std::vector<TurnRow> turn_table = turn_rows(analysis, SpeedUnit::Knots);
        QTreeWidgetItem* fourth = turns->topLevelItem(3);
        QCOMPARE(fourth->text(3).toStdString(), turn_table[3].exit);
        QVERIFY(turns->selectedItems().isEmpty());
        click_row(turns, fourth);
        const Turn& turn = analysis.turns[turn_table[3].turn];
        QCOMPARE(graph->highlighted(), (std::vector<PointRange>{{turn.first, turn.last}}));
        QCOMPARE(track->highlighted(), (std::vector<PointRange>{{turn.first, turn.last}}));
        // Zoomed to it, with room: under five minutes around it.
        const TimeSpan around = *graph->shown_span();
        QVERIFY(around.t0 < turn.start && turn.end < around.t1 && around.length() < 300);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-turns.png"));
        const QPoint on_fourth(10, turns->visualItemRect(fourth).center().y());
        // A double click selects its first record.
        QTest::mouseDClick(turns->viewport(), Qt::LeftButton, {}, on_fourth);
        QCOMPARE(session().browser.selected_row, turn_table[3].row);

        // The simulated session's speed spike: its reason in the records
        // table, nothing for the records used, and a tick under the graph.
        const auto spike = std::find(t.reasons.begin(), t.reasons.end(), LeftOutReason::SpeedSpike);
        QVERIFY(spike != t.reasons.end());
        const int spike_row = static_cast<int>(spike - t.reasons.begin());
        const int why = 1;  // beside the row number, seen without scrolling
        QCOMPARE(grid->model()->headerData(why, Qt::Horizontal).toString(), QString("Why left out"));
        QCOMPARE(grid->model()->index(spike_row, why).data().toString(), QString("speed spike"));
        QCOMPARE(grid->model()->index(spike_row + 1, why).data().toString(), QString());
        QTest::mouseDClick(graph, Qt::LeftButton, {}, QPoint(graph->width() / 2, graph->height() / 2));
        views->setCurrentIndex(0);
        window_->resize(1500, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(graph->width() > 600, kPatientMs);
        grid->setCurrentIndex(grid->model()->index(spike_row, 0));
        grid->scrollTo(grid->model()->index(spike_row, why));
        const QImage whole = graph->grab().toImage();
        const auto before = std::upper_bound(t.points.begin(), t.points.end(), static_cast<size_t>(spike_row),
                                             [](size_t record, const SpeedPoint& p) { return record < p.record; });
        const int tick_x = graph->point_position(static_cast<size_t>(before - t.points.begin()) - 1)->x();
        bool tick = false;
        for (int dx = -2; dx <= 2; ++dx)
            for (int y = whole.height() / 2; y < whole.height(); ++y)
                tick = tick || QColor(whole.pixel(tick_x + dx, y)) == kLeftOutColour;
        QVERIFY(tick);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-left-out.png"));
    }

    void theUnitIsTheRidersAndAnEmptyTableClearsTheResults()
    {
        // Miles per hour on the device: the page keeps the rider's knots.
        e2e::Simulator sim({"--points", "300", "--settings", "00000110050a00"});
        download_session(sim.port());
        auto* results = child<QTreeWidget>("StringGrid_results");
        auto* graph = child<SpeedGraph>("SpeedGraph");
        QCOMPARE(results->topLevelItem(0)->text(2), QString("kts"));
        QCOMPARE(results->topLevelItem(5)->text(1), QString("-"));  // no hour in five minutes
        // km/h chosen: the results follow, the graph keeps its time.
        graph->show_span({60, 120});
        auto* unit = on_browse<QComboBox>("ComboBox_unit");
        QTest::keyClick(unit, Qt::Key_Down);
        QCOMPARE(unit->currentText(), QString("km/h"));
        QCOMPARE(results->topLevelItem(0)->text(2), QString("km/h"));
        QCOMPARE(results->topLevelItem(0)->text(1).toStdString(),
                 result_rows(session().analysis, SpeedUnit::Kmh)[0].value);
        QCOMPARE(*graph->shown_span(), (TimeSpan{60, 120}));

        session().browser.reset(0);
        window_->form_to_widgets();
        QCOMPARE(results->topLevelItemCount(), 0);
        QCOMPARE(child<QTreeWidget>("StringGrid_turns")->topLevelItemCount(), 0);
        QVERIFY(session().analysis.track.empty());
        QVERIFY(!graph->marked_point());
    }

    void theChooserShowsOneSessionAtATime()
    {
        const std::vector<int> lengths = {3000, 3600, 4200};
        open_file(three_sessions(lengths));
        auto* chooser = child<QComboBox>("ComboBox_session");
        auto* grid = child<QTableView>("StringGrid1");
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* results = child<QTreeWidget>("StringGrid_results");
        QCOMPARE(child<QLabel>("Label_browse_file")->text(), QString("File: three.sbp, 3 sessions, 10,800 records"));
        // Each session with its date, local start and end, duration,
        // distance and best 10 s; the newest chosen.
        QVERIFY(chooser->isEnabled());
        QCOMPARE(chooser->count(), 3);
        QCOMPARE(chooser->currentIndex(), 2);
        QVERIFY2(chooser->itemText(0).startsWith("2024-06-15 08:30 to 09:19 CEST, "),
                 qPrintable(chooser->itemText(0)));
        QVERIFY(chooser->itemText(0).contains(
            QString(", 10 s %1 kts").arg(speed_in(SpeedUnit::Knots, *session().log_sessions[0].best_10s), 0, 'f', 2)));
        window_->resize(1400, 900);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-sessions-large.png"));
        window_->resize(645, 608);
        QTRY_COMPARE_WITH_TIMEOUT(window_->size(), QSize(645, 608), kPatientMs);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-sessions-small.png"));

        // Each choice shows that session's records (with the file's row
        // numbers), its whole time on the graph and its own results.
        QSet<QString> tens;
        size_t first_row = 1 + size_t(lengths[0] + lengths[1]);
        for (int k = 2; k >= 0; --k) {
            if (k < 2)
                QTest::keyClick(chooser, Qt::Key_Up);
            QCOMPARE(chooser->currentIndex(), k);
            QCOMPARE(session().chosen_session, size_t(k));
            QCOMPARE(grid->model()->rowCount(), lengths[static_cast<size_t>(k)]);
            QCOMPARE(grid->model()->index(0, 0).data().toString(), QString::number(first_row));
            const TimeSpan span = *graph->shown_span();
            QCOMPARE(span, full_span(session().analysis.track));
            QVERIFY(std::abs(span.length() - (lengths[static_cast<size_t>(k)] - 1)) <= 2);
            QCOMPARE(results->topLevelItem(1)->text(1).toStdString(),
                     result_rows(session().analysis, SpeedUnit::Knots)[1].value);
            tens.insert(results->topLevelItem(1)->text(1));
            if (k > 0)
                first_row -= size_t(lengths[static_cast<size_t>(k - 1)]);
        }
        QCOMPARE(tens.size(), 3);

        // The clock: local with its zone, or UTC; the records keep their UTC.
        QCOMPARE(results->headerItem()->text(3), QString("Start (CEST)"));
        QCOMPARE(results->topLevelItem(8)->text(3), QString("08:30:00"));  // the duration's start
        auto* clock = on_browse<QComboBox>("ComboBox_clock");
        QTest::keyClick(clock, Qt::Key_Down);
        QCOMPARE(clock->currentText(), QString("UTC"));
        QCOMPARE(results->headerItem()->text(3), QString("Start (UTC)"));
        QCOMPARE(results->topLevelItem(8)->text(3), QString("06:30:00"));
        QVERIFY(chooser->itemText(0).startsWith("2024-06-15 06:30 to 07:19 UTC, "));
        QCOMPARE(grid->model()->index(0, 5).data().toString(), QString("2024-06-15 06:30:00"));
    }

    void fiveTimesTenListsAndMarksItsFive()
    {
        open_file(three_sessions());
        auto* results = child<QTreeWidget>("StringGrid_results");
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        const SpeedResults& r = session().analysis.results;
        QCOMPARE(r.five_10s.size(), size_t(5));
        QTreeWidgetItem* five = named(results, "5 x 10 s");
        QVERIFY(five);
        QCOMPARE(five->childCount(), 5);
        std::vector<PointRange> windows;
        for (int k = 0; k < 5; ++k) {
            const SpeedRun& w = r.five_10s[static_cast<size_t>(k)];
            windows.push_back({w.first, w.last});
            QCOMPARE(five->child(k)->text(0), QString("#%1").arg(k + 1));
            QCOMPARE(five->child(k)->text(1), QString::number(speed_in(SpeedUnit::Knots, w.speed()), 'f', 2));
        }
        click_row(results, five);
        QCOMPARE(graph->highlighted(), windows);
        QCOMPARE(track->highlighted(), windows);
        for (const PointRange& w : windows)
            QVERIFY(graph->point_position(w.first) && graph->point_position(w.last));
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-five.png"));
        // One of them alone.
        click_row(results, five->child(3));
        QCOMPARE(graph->highlighted(), (std::vector<PointRange>{windows[3]}));
    }

    void runsAreListedSortedAndShown()
    {
        open_file(three_sessions());
        auto* runs = child<QTreeWidget>("StringGrid_runs");
        auto* graph = child<SpeedGraph>("SpeedGraph");
        const SpeedAnalysis& analysis = session().analysis;
        const std::vector<RunRow> rows = run_rows(analysis, SpeedUnit::Knots);
        QVERIFY(rows.size() > 5);
        QCOMPARE(runs->topLevelItemCount(), static_cast<int>(rows.size()));
        QCOMPARE(runs->headerItem()->text(4), QString("Average (kts)"));
        QVERIFY(runs->selectedItems().isEmpty());
        // In time order at first; a click on a speed heading puts the fastest
        // first, a second the slowest.
        QCOMPARE(runs->topLevelItem(0)->text(4).toStdString(), rows[0].average);
        auto heading = [&](int column) {
            QTest::mouseClick(runs->header()->viewport(), Qt::LeftButton, {},
                              QPoint(runs->header()->sectionViewportPosition(column) + 5, 5));
        };
        child<QTabWidget>("PageControl_browse")->setCurrentWidget(runs);
        double fastest = 0, slowest = 1e9;
        for (const Run& run : analysis.runs) {
            fastest = std::max(fastest, run.stretch.speed());
            slowest = std::min(slowest, run.stretch.speed());
        }
        heading(4);
        QCOMPARE(runs->topLevelItem(0)->text(4), QString::number(speed_in(SpeedUnit::Knots, fastest), 'f', 2));
        heading(4);
        QCOMPARE(runs->topLevelItem(0)->text(4), QString::number(speed_in(SpeedUnit::Knots, slowest), 'f', 2));
        // The fastest run selected: its stretch shown like a result's.
        heading(4);
        QTreeWidgetItem* best = runs->topLevelItem(0);
        const auto it = std::find_if(analysis.runs.begin(), analysis.runs.end(),
                                     [&](const Run& run) { return run.stretch.speed() == fastest; });
        click_row(runs, best);
        QCOMPARE(graph->highlighted(), (std::vector<PointRange>{{it->stretch.first, it->stretch.last}}));
        const TimeSpan shown = *graph->shown_span();
        const double length = it->stretch.end - it->stretch.start;
        QVERIFY(std::abs(shown.length() - std::max(3 * length, 60.0)) < 1.0);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-runs.png"));
    }

    void aClickOnAReasonStepsThroughItsRecords()
    {
        open_file(three_sessions());
        auto* results = child<QTreeWidget>("StringGrid_results");
        auto* grid = child<QTableView>("StringGrid1");
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        const SpeedTrack& t = session().analysis.track;
        // The chosen (last) session's speed spikes, by the file's rows.
        std::vector<size_t> spikes;
        for (size_t i = 0; i < t.reasons.size(); ++i)
            if (t.reasons[i] == LeftOutReason::SpeedSpike)
                spikes.push_back(t.first_record + i + 1);
        QVERIFY(spikes.size() >= 2);
        QTreeWidgetItem* reason = named(results, "speed spike");
        QVERIFY(reason);
        QCOMPARE(reason->parent()->text(0), QString("Left out"));
        QCOMPARE(reason->text(1), QString::number(spikes.size()));
        graph->show_span({0, 30});  // far from the first spike
        for (size_t k = 0; k <= spikes.size(); ++k) {
            click_row(results, reason);
            const size_t row = spikes[k % spikes.size()];  // round to the first again
            QCOMPARE(session().browser.selected_row, row);
            QCOMPARE(grid->model()->index(grid->currentIndex().row(), 0).data().toString(), QString::number(row));
            const std::optional<size_t> point = nearest_track_point(session());
            QVERIFY(point);
            QCOMPARE(graph->marked_point(), point);
            QCOMPARE(track->marked_point(), point);
            QVERIFY(graph->point_position(*point));  // brought into the graph's time
        }
        // The reason stands where it is seen: beside the row number.
        QCOMPARE(grid->currentIndex().sibling(grid->currentIndex().row(), 1).data().toString(), QString("speed spike"));
    }

    void noCellIsCutShort()
    {
        // Speeds of four and five digits, a row number of six.
        std::vector<SbpRecord> records = testing::ride(600);
        records[300].sog = 65535;
        records[301].sog = 2751;
        records[302].climb_rate = -32768;
        testing::write_log(work_->filePath("fast.sbp").toStdString(), records);
        open_file(work_->filePath("fast.sbp"));
        auto* grid = child<QTableView>("StringGrid1");
        const QFontMetrics m(grid->font());
        const QFontMetrics headings(grid->horizontalHeader()->font());
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            QVERIFY(headings.horizontalAdvance(grid->model()->headerData(c, Qt::Horizontal).toString()) <
                    grid->columnWidth(c) - 4);
            for (int row : {0, 299, 300, 301, 302})
                QVERIFY2(m.horizontalAdvance(grid->model()->index(row, c).data().toString()) < grid->columnWidth(c) - 4,
                         qPrintable(grid->model()->index(row, c).data().toString()));
        }
        QVERIFY(grid->columnWidth(1) + grid->columnWidth(0) < grid->width());  // the reasons seen without scrolling
    }

    void theDivisionsAreKept()
    {
        // A stored division that is no list of sizes is not used.
        QtSettingsStore().write("BROWSE_SPLIT", "wide,narrow");
        open_file(three_sessions());
        auto* split = on_browse<QSplitter>("Splitter_browse");
        const QList<int> before = split->sizes();
        QVERIFY(std::abs(double(before[0]) / before[1] - 322.0 / 287.0) < 0.02);
        QTRY_VERIFY_WITH_TIMEOUT(split->handle(1)->isVisible(), kPatientMs);
        const QPoint middle = split->handle(1)->rect().center();
        drag(split->handle(1), middle, middle - QPoint(120, 0));
        const QList<int> moved = split->sizes();
        QVERIFY(moved[0] < before[0] - 100);
        // Kept in the store: a window started again shows them as they were.
        window_.reset();
        open_file(three_sessions());
        split = on_browse<QSplitter>("Splitter_browse");
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(split->sizes()[0] - moved[0]) <= 1, kPatientMs);
        // And in the same shares in a larger window.
        window_->resize(1400, 900);
        QTRY_VERIFY_WITH_TIMEOUT(split->sizes()[1] > 2 * moved[1], kPatientMs);
        QVERIFY(std::abs(double(split->sizes()[0]) / split->sizes()[1] - double(moved[0]) / moved[1]) < 0.02);
    }

    void aGpxShowsItsPointsResultsAndTrack()
    {
        std::vector<SbpRecord> records;
        const QString path = watch_gpx(&records);
        open_file(path);

        QCOMPARE(child<QLabel>("Label_browse_file")->text(), QString("File: watch.gpx, 3,600 points"));
        QCOMPARE(child<QLabel>("Label_browse_file")->toolTip(), path + "\nGPX 1.1, Watch X");
        auto* views = child<QTabWidget>("PageControl_browse");
        QCOMPARE(views->tabText(0), QString("Points"));
        // The grid shows the columns the file has.
        auto* grid = child<QTableView>("StringGrid1");
        QStringList headings;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            headings << grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{"Point", "Why left out", "UTC", "Lat", "Lon", "Elevation (m)",
                                        "Speed from positions (m/s)", "Course from positions"}));
        QCOMPARE(grid->model()->rowCount(), 3600);
        views->setCurrentIndex(0);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-gpx-points.png"));

        // The results are the ride's, from its positions, and say so.
        auto* results = child<QTreeWidget>("StringGrid_results");
        const std::vector<ResultRow> rows = result_rows(session().analysis, SpeedUnit::Knots);
        QCOMPARE(results->topLevelItemCount(), static_cast<int>(rows.size()));
        const SpeedAnalysis from_log = speed_analysis(records.data(), records.size());
        QVERIFY(session().analysis.results.best_10s && from_log.results.best_10s);
        QVERIFY(std::abs(session().analysis.results.best_10s->speed() - from_log.results.best_10s->speed()) < 0.25);
        views->setCurrentIndex(1);
        auto* notes = child<QLabel>("Label_source_notes");
        QVERIFY(notes->isVisible());
        QCOMPARE(notes->text().split('\n').front(), QString("Speeds from positions: the file records none"));

        // The track draws the ride in its speed colours.
        auto* track = child<TrackView>("TrackView");
        QVERIFY(track->track_rect().contains(track->point_position(session().analysis.track.points.size() / 2)));
        const QImage drawn = track->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                coloured += QColor(drawn.pixel(x, y)).saturation() > 150;
        QVERIFY(coloured > 500);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-gpx.png"));

        // The file went into the logbook under the watch's name.
        child<QTabWidget>("PageControl")->setCurrentWidget(child<QWidget>("TabSheet_logbook"));
        auto* logbook = child<QTableWidget>("StringGrid_logbook");
        QTRY_COMPARE_WITH_TIMEOUT(logbook->rowCount(), 2, kPatientMs);  // the bests, the session
        const int device = logbook->columnCount() - 1;
        QCOMPARE(logbook->horizontalHeaderItem(device)->text(), QString("Device"));
        QCOMPARE(logbook->item(1, device)->text(), QString("Watch X"));
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-logbook-device.png"));

        // Opened from there, it is the same ride.
        const QPoint row = logbook->visualItemRect(logbook->item(1, 1)).center();
        QTest::mouseClick(logbook->viewport(), Qt::LeftButton, {}, row);
        QTest::mouseDClick(logbook->viewport(), Qt::LeftButton, {}, row);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("Label_browse_file")->text(), QString("Session 2024-06-15 08:30, 3,600 points"),
                                  kPatientMs);
        QCOMPARE(grid->model()->columnCount(), headings.size());
    }

    // Nothing loaded, the page says how to load a ride; "Open..." offers
    // every track file and shows the one chosen. "Read SBP file" shows
    // another logger's file on "Browse" (the only page for it) and keeps the
    // device's log on "Log Data", ready for "Convert Log".
    void theEmptyPageSaysHowToLoadARideAndOpenOffersEveryTrackFile()
    {
        start_window();
        child<QTabWidget>("PageControl")->setCurrentWidget(child<QWidget>("TabSheet_Browse"));
        auto* empty = child<QLabel>("Label_browse_empty");
        QVERIFY(empty->isVisible());
        for (const char* way : {"\"Open...\"", "drop", "\"Log Data\"", "\"Logbook\""})
            QVERIFY2(empty->text().contains(way), way);
        QVERIFY(!child<QTabWidget>("PageControl_browse")->isVisible());
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-empty.png"));

        const QString gpx = watch_gpx();
        modals_->next_file = gpx;
        QTest::mouseClick(on_browse<QPushButton>("Button_open"), Qt::LeftButton);
        QCOMPARE(modals_->dialog_filters.size(), size_t(1));
        const QStringList filters = modals_->dialog_filters.front();
        QCOMPARE(filters.size(), 2);
        QVERIFY(filters[0].startsWith("Track files (log, GPX, NMEA, FIT) (*.sbp "));
        for (const char* pattern : {"*.gpx", "*.nmea", "*.fit"})
            QVERIFY2(filters[0].contains(pattern), pattern);
        QCOMPARE(filters[1], QString("All files (*)"));
        QCOMPARE(child<QLabel>("Label_browse_file")->text(), QString("File: watch.gpx, 3,600 points"));
        QVERIFY(!empty->isVisible());
        QVERIFY(child<QTabWidget>("PageControl_browse")->isVisible());
        QCOMPARE(page_index(), 2);

        // "Read SBP file": the device's log stays on "Log Data", another
        // logger's file goes to "Browse".
        const QString log = three_sessions();
        for (const auto& [file, page] : {std::pair{log, 1}, std::pair{gpx, 2}}) {
            child<QTabWidget>("PageControl")->setCurrentIndex(1);
            modals_->next_file = file;
            QTest::mouseClick(child<QPushButton>("Load_SBP"), Qt::LeftButton);
            QCOMPARE(QString::fromStdString(session().browser.loaded_path), file);
            QCOMPARE(page_index(), page);
        }
    }

    // A file dragged from a file manager and dropped on the window opens on
    // "Browse"; what is no local file is not taken.
    void aFileDroppedOnTheWindowOpensOnBrowse()
    {
        start_window();
        QCOMPARE(page_index(), 0);
        const QString path = three_sessions();
        const QPoint at = window_->rect().center();
        QMimeData web;
        web.setUrls({QUrl("https://example.org/ride.gpx")});
        QDragEnterEvent refused(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &refused);
        QVERIFY(!refused.isAccepted());

        QMimeData file;
        file.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(at, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_.get(), &drop);
        QVERIFY(drop.isAccepted());
        QTRY_COMPARE_WITH_TIMEOUT(page_index(), 2, kPatientMs);
        auto* name = child<QLabel>("Label_browse_file");
        QCOMPARE(name->text(), QString("File: three.sbp, 3 sessions, 10,800 records"));
        QCOMPARE(QString::fromStdString(session().browser.loaded_path), path);
        // Whole beside "Open..." in the smallest window.
        QCOMPARE(window_->size(), QSize(645, 608));
        QVERIFY(name->width() >= name->fontMetrics().horizontalAdvance(name->text()));
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-dropped.png"));
    }

    // No button is the window's default: Enter acts on the table that has
    // the focus (a result, a turn or a run shows its stretch), and never
    // connects or disconnects.
    void enterActsOnTheFocusedRowAndNeverConnects()
    {
        open_file(three_sessions());
        for (QPushButton* button : window_->findChildren<QPushButton*>())
            QVERIFY2(!button->isDefault() && !button->autoDefault(), qPrintable(button->objectName()));
        auto* views = child<QTabWidget>("PageControl_browse");
        auto* graph = child<SpeedGraph>("SpeedGraph");
        for (const char* name : {"StringGrid_turns", "StringGrid_runs", "StringGrid_results"}) {
            auto* table = child<QTreeWidget>(name);
            views->setCurrentWidget(table == child<QTreeWidget>("StringGrid_results") ? table->parentWidget() : table);
            QTreeWidgetItem* row = table->topLevelItem(1);
            table->setFocus();
            {
                const QSignalBlocker quiet(table);  // current, not yet selected
                table->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
            }
            QVERIFY(graph->highlighted() != stretches_of(row));
            QTest::keyClick(table, Qt::Key_Return);
            QVERIFY2(row->isSelected(), name);
            QCOMPARE(graph->highlighted(), stretches_of(row));
            // Again, after the graph was moved elsewhere: shown again.
            graph->highlight({});
            QTest::keyClick(table, Qt::Key_Enter);
            QCOMPARE(graph->highlighted(), stretches_of(row));
        }
        // Enter on the records grid does not reach the window either.
        auto* grid = child<QTableView>("StringGrid1");
        views->setCurrentWidget(grid);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Return);
        QVERIFY(!session().device.connected);
        QVERIFY(!memo_has("Check if the proper com port is selected..."));
    }

    // The mouse over the graph reads the time and speed there, with a line
    // through the graph; over the track, the nearest point's. The readout
    // follows the unit and goes with the mouse.
    void theMouseReadsTimeAndSpeedOnTheGraphAndTheTrack()
    {
        open_file(three_sessions());
        window_->resize(1100, 800);
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        QTRY_VERIFY_WITH_TIMEOUT(graph->width() > 300, kPatientMs);
        const SpeedTrack& t = session().analysis.track;
        QVERIFY(!graph->hovered_point());

        const QPoint at = *graph->point_position(t.points.size() / 3);
        QTest::mouseMove(graph, at);
        QTRY_VERIFY_WITH_TIMEOUT(graph->hovered_point(), kPatientMs);
        const size_t hovered = *graph->hovered_point();
        QVERIFY(std::abs(graph->point_position(hovered)->x() - at.x()) <= 1);
        QCOMPARE(*graph->readout(), readout_of(hovered));
        QVERIFY(pixels_in_column(graph, graph->point_position(hovered)->x(), kReadoutColour) > graph->height() / 4);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-hover-graph.png"));
        // Off the plot (over the speed labels) and off the view: no readout.
        QTest::mouseMove(graph, QPoint(2, graph->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(!graph->hovered_point(), kPatientMs);
        QTest::mouseMove(graph, at);
        QTRY_VERIFY_WITH_TIMEOUT(graph->hovered_point(), kPatientMs);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(graph, &leave);
        QVERIFY(!graph->hovered_point());
        QVERIFY(!graph->readout());

        const QPoint on_track = track->point_position(2 * t.points.size() / 3);
        QTest::mouseMove(track, on_track);
        QTRY_VERIFY_WITH_TIMEOUT(track->hovered_point(), kPatientMs);
        const size_t nearest = *track->hovered_point();
        QVERIFY((track->point_position(nearest) - on_track).manhattanLength() <= 1);
        QCOMPARE(*track->readout(), readout_of(nearest));
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-hover-track.png"));
        // In km/h chosen meanwhile.
        window_->view_choices().set_unit(SpeedUnit::Kmh);
        QVERIFY(track->readout()->endsWith(
            " " + QString::number(speed_in(SpeedUnit::Kmh, t.points[nearest].speed), 'f', 2) + " km/h"));
    }

    // Another unit keeps the results unfolded and the row selected.
    void anotherUnitKeepsTheResultsUnfoldedAndSelected()
    {
        open_file(three_sessions());
        auto* results = child<QTreeWidget>("StringGrid_results");
        QTreeWidgetItem* two = named(results, "2 s");
        QVERIFY(two && two->childCount() > 1);
        click_row(results, two->child(1));
        QVERIFY(two->isExpanded());
        const std::vector<PointRange> chosen = stretches_of(two->child(1));
        window_->view_choices().set_unit(SpeedUnit::Kmh);
        two = named(results, "2 s");
        QCOMPARE(two->text(2), QString("km/h"));
        QVERIFY(two->isExpanded());
        QCOMPARE(results->selectedItems().size(), 1);
        QCOMPARE(results->selectedItems().front(), two->child(1));
        QCOMPARE(stretches_of(two->child(1)), chosen);
        QVERIFY(!named(results, "10 s")->isExpanded());
    }

    // Each number of Turns and Runs stands under its heading, the last
    // column's too: as wide as what it holds, both to its right.
    void theLastColumnsNumbersStandUnderTheirHeading()
    {
        open_file(three_sessions());
        window_->resize(1300, 700);
        for (const char* name : {"StringGrid_turns", "StringGrid_runs"}) {
            auto* table = child<QTreeWidget>(name);
            child<QTabWidget>("PageControl_browse")->setCurrentWidget(table);
            QVERIFY(table->topLevelItemCount() > 0);
            const int last = table->columnCount() - 1;
            QTRY_VERIFY_WITH_TIMEOUT(table->viewport()->width() > 600, kPatientMs);
            QVERIFY(table->headerItem()->textAlignment(last) & Qt::AlignRight);
            QVERIFY(table->topLevelItem(0)->textAlignment(last) & Qt::AlignRight);
            int widest = QFontMetrics(table->header()->font()).horizontalAdvance(table->headerItem()->text(last));
            for (int k = 0; k < table->topLevelItemCount(); ++k)
                widest = std::max(widest, table->fontMetrics().horizontalAdvance(table->topLevelItem(k)->text(last)));
            QVERIFY2(table->header()->sectionSize(last) <= widest + 40, name);
            QVERIFY(table->header()->sectionViewportPosition(last) + table->header()->sectionSize(last) <
                    table->viewport()->width());
        }
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-turns-wide.png"));
    }

    // A double click on the track or the graph shows all of the session and
    // leaves the chosen record where it was.
    void aDoubleClickShowsAllAndKeepsTheChosenRecord()
    {
        open_file(three_sessions());
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        const SpeedTrack& t = session().analysis.track;
        QTest::mouseClick(graph, Qt::LeftButton, {}, *graph->point_position(t.points.size() / 4));
        const size_t chosen = session().browser.selected_row;
        const std::optional<size_t> mark = track->marked_point();
        QVERIFY(chosen != 0 && mark);
        const TimeSpan all = *graph->shown_span();
        for (AnalysisView* view : std::initializer_list<AnalysisView*>{track, graph}) {
            wheel(graph, *graph->point_position(t.points.size() / 2), 6);
            QVERIFY(graph->shown_span()->length() < all.length());
            const QPoint elsewhere = view == track ? track->point_position(t.points.size() / 2)
                                                   : *graph->point_position(t.points.size() / 2);
            // A double click is a click, then the second press.
            QTest::mouseClick(view, Qt::LeftButton, {}, elsewhere);
            QTest::mouseDClick(view, Qt::LeftButton, {}, elsewhere);
            QCOMPARE(*graph->shown_span(), all);
            QCOMPARE(session().browser.selected_row, chosen);
            QCOMPARE(track->marked_point(), mark);
            QCOMPARE(graph->marked_point(), mark);
        }
        // A single click still chooses.
        QTest::mouseClick(track, Qt::LeftButton, {}, track->point_position(t.points.size() / 2));
        QVERIFY(session().browser.selected_row != chosen);
    }

    // A download is analysed once, when it is complete: while it runs, the
    // page shows no partial log.
    void aDownloadIsAnalysedOnceWhenComplete()
    {
        e2e::Simulator sim({"--points", "3000"});
        start_window();
        child<QComboBox>("ComboBox_COM")->setEditText(QString::fromStdString(sim.port()));
        QTest::mouseClick(child<QPushButton>("BitBtn_connect"), Qt::LeftButton);
        QVERIFY(memo_has("Device connected "));
        auto* grid = child<QTableView>("StringGrid1");
        std::vector<int> rows_seen;
        std::vector<size_t> points_seen;
        const std::function<void()> pump = session().device.channel.message_pump;
        session().device.channel.message_pump = [&] {
            pump();
            rows_seen.push_back(grid->model()->rowCount());
            points_seen.push_back(session().analysis.track.points.size());
        };
        child<QLineEdit>("Edit_Filename")->setText(work_->filePath("ride.sbp"));
        QTest::mouseClick(child<QPushButton>("Button_downloadlog"), Qt::LeftButton);
        session().device.channel.message_pump = pump;
        QVERIFY(memo_has("SBP file loaded"));
        QVERIFY(session().browser.row_counter() > 0);
        QVERIFY(!rows_seen.empty());
        QCOMPARE(std::count(rows_seen.begin(), rows_seen.end(), 0), std::ptrdiff_t(rows_seen.size()));
        QCOMPARE(std::count(points_seen.begin(), points_seen.end(), 0), std::ptrdiff_t(points_seen.size()));
        QCOMPARE(grid->model()->rowCount(), static_cast<int>(session().browser.row_counter()));
        QVERIFY(!session().analysis.track.empty());
    }

    // A file that cannot be read is named in a box whose title shows whole.
    void aFileThatCannotBeReadIsSaidInABoxWithItsTitleWhole()
    {
        start_window();
        const QString junk = work_->filePath("junk.sbp");
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(10, 'x'));
        f.close();
        window_->open_log_file(junk.toStdString());
        QCOMPARE(modals_->texts.size(), size_t(1));
        QCOMPARE(modals_->titles, std::vector<std::string>{"ZR45 Utility"});
        QCOMPARE(modals_->titles_whole, std::vector<bool>{true});
        QCOMPARE(page_index(), 0);
        modals_->texts.clear();  // the box that was expected
    }

    void aSessionFromTheLogbookIsNamedAsASession()
    {
        open_file(three_sessions());
        LogbookView book;
        const std::string logbook = work_->filePath("logbook.sqlite").toStdString();
        QVERIFY(read_logbook(session(), logbook, book));
        QCOMPARE(book.sessions.size(), size_t(3));
        const int64_t id = book.sessions[1].id;  // newest first: the middle one
        QVERIFY(window_->run_operation([&] { QCOMPARE(open_logbook_session(session(), logbook, id), 0); }));
        QCOMPARE(child<QLabel>("Label_browse_file")->text(), QString("Session 2024-06-15 11:20, 3,600 records"));
        QCOMPARE(child<QComboBox>("ComboBox_session")->count(), 1);
        QCOMPARE(child<QTableView>("StringGrid1")->model()->rowCount(), 3600);
    }
};

QTEST_MAIN(BrowseTest)
#include "browse_test.moc"
