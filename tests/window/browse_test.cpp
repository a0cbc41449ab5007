// The "Browse" page's speed results against zr45sim on a pseudo-terminal:
// a downloaded session's results table, the graph and the track marking the
// selected record, clicks on them and on a result selecting records, and the
// graph saved as a picture.
#include "app/main_window.h"
#include "app/qt_settings_store.h"
#include "app/speed_graph.h"
#include "app/track_view.h"
#include "app/view_style.h"
#include "connection/port_list.h"
#include "e2e/harness.h"
#include "log/results.h"
#include "sim/log_memory.h"
#include "window/controls.h"
#include "window/modal_watcher.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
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
        discovery.source = [] { return std::optional<std::vector<std::string>>(std::vector<std::string>{}); };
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

    // Turns the mouse wheel over a place of a view; positive steps zoom in.
    static void wheel(QWidget* view, QPoint at, int steps)
    {
        QWheelEvent event(QPointF(at), QPointF(view->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    }
    static void drag(QWidget* view, QPoint from, QPoint to)
    {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    }

private slots:
    void init()
    {
        config_ = std::make_unique<QTemporaryDir>();
        work_ = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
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

        // The graph as a picture large enough to post, kept beside the window's.
        const QString picture = ZR45_BUILD_DIR "/zr45util-speed-graph.png";
        QFile::remove(picture);
        modals_->next_file = picture;
        QTest::mouseClick(child<QPushButton>("Button_graph_png"), Qt::LeftButton);
        const QImage saved(picture);
        QVERIFY(saved.width() >= 1600);
        QVERIFY(saved.height() >= 600);
        QVERIFY(memo_has("Speed graph saved to " + picture));
    }

    void theWindowGrowsAndTheBrowsePageGivesTheRoomToItsViews()
    {
        e2e::Simulator sim({"--points", "4500", "--settings", "00000210050a00"});
        download_session(sim.port());
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        auto* grid = child<QTableView>("StringGrid1");
        // The page names its file.
        QCOMPARE(child<QLabel>("Label_browse_file")->text(), QString("File: ride.sbp, 4500 records"));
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

        // The track zoomed in about a point: the graph shows the time of what it shows.
        const QPoint on_track = track->point_position(point);
        const double before = track->metres_per_pixel();
        wheel(track, on_track, 3);
        QVERIFY(std::abs(track->metres_per_pixel() - before / std::pow(1.25, 3)) < 1e-9 * before);
        // (the point's rounding to its pixel grows by the zoom, 1.95 times)
        QVERIFY((track->point_position(point) - on_track).manhattanLength() <= 2);
        const TimeSpan shown = *track->shown_span();
        QVERIFY(shown.t0 <= t.points[point].t && t.points[point].t <= shown.t1);
        QCOMPARE(graph->shown_span()->t0, std::max(shown.t0, 0.0));

        // A double click shows all of it again in both.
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
        QCOMPARE(views->tabText(2), QString("Turns"));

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

        // The graph zoomed in on the start; the third best 10 s selected
        // comes into view, highlighted in both views, the grid brought to it.
        wheel(graph, QPoint(graph->width() / 8, graph->height() / 2), 15);
        views->setCurrentIndex(1);
        results->expandItem(ten);
        QTRY_VERIFY_WITH_TIMEOUT(shown_in(results, ten->child(1)), kPatientMs);
        const SpeedRun& third = analysis.results.top_10s[2];
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, results->visualItemRect(ten->child(1)).center());
        QCOMPARE(graph->highlighted(), (PointRange{third.first, third.last}));
        QCOMPARE(track->highlighted(), (PointRange{third.first, third.last}));
        const TimeSpan shown = *graph->shown_span();
        QVERIFY(shown.t0 <= t.points[third.first].t && t.points[third.last].t <= shown.t1);
        QVERIFY(shown.length() < t.points.back().t / 10);  // still zoomed in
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
        QTRY_VERIFY_WITH_TIMEOUT(shown_in(turns, fourth), kPatientMs);
        const QPoint on_fourth(10, turns->visualItemRect(fourth).center().y());  // its columns are wider than the page
        QTest::mouseClick(turns->viewport(), Qt::LeftButton, {}, on_fourth);
        const Turn& turn = analysis.turns[turn_table[3].turn];
        QCOMPARE(graph->highlighted(), (PointRange{turn.first, turn.last}));
        QCOMPARE(track->highlighted(), (PointRange{turn.first, turn.last}));
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-turns.png"));
        // A double click selects its first record.
        QTest::mouseDClick(turns->viewport(), Qt::LeftButton, {}, on_fourth);
        QCOMPARE(session().browser.selected_row, turn_table[3].row);

        // The simulated session's speed spike: its reason in the records
        // table, nothing for the records used, and a tick under the graph.
        const auto spike = std::find(t.reasons.begin(), t.reasons.end(), LeftOutReason::SpeedSpike);
        QVERIFY(spike != t.reasons.end());
        const int spike_row = static_cast<int>(spike - t.reasons.begin());
        const int why = grid->model()->columnCount() - 1;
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

    void unitFollowsTheDeviceAndAnEmptyTableClearsTheResults()
    {
        // Miles per hour on the device.
        e2e::Simulator sim({"--points", "300", "--settings", "00000110050a00"});
        download_session(sim.port());
        auto* results = child<QTreeWidget>("StringGrid_results");
        QCOMPARE(results->topLevelItem(0)->text(2), QString("mph"));
        QCOMPARE(results->topLevelItem(5)->text(1), QString("-"));  // no hour in five minutes

        session().browser.reset(0);
        window_->form_to_widgets();
        QCOMPARE(results->topLevelItemCount(), 0);
        QCOMPARE(child<QTreeWidget>("StringGrid_turns")->topLevelItemCount(), 0);
        QVERIFY(session().analysis.track.empty());
        QVERIFY(!child<SpeedGraph>("SpeedGraph")->marked_point());
    }
};

QTEST_MAIN(BrowseTest)
#include "browse_test.moc"
