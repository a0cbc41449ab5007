// The "Browse" page's speed results against zr45sim on a pseudo-terminal:
// a downloaded session's results table, the graph and the track marking the
// selected record, clicks on them and on a result selecting records, and the
// graph saved as a picture.
#include "log/results.h"
#include "app/main_window.h"
#include "app/port_list.h"
#include "app/qt_settings_store.h"
#include "app/speed_graph.h"
#include "app/track_view.h"
#include "app/view_style.h"
#include "e2e/harness.h"
#include "sim/log_memory.h"
#include "window/controls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <memory>

using namespace zr45;

class BrowseTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QTemporaryDir> work_;
    std::unique_ptr<QtSettingsStore> store_;
    std::unique_ptr<TForm1> window_;
    QString next_file_;  // the answer to the next file dialog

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
        // File dialogs are answered with next_file_ the moment they show.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                dialog->selectFile(next_file_);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        timer->start(20);
    }
    void cleanup()
    {
        window_.reset();
        store_.reset();
    }

    void resultsGraphAndTrackFollowTheTable()
    {
        // 75 minutes of the generated session; the device shows knots.
        e2e::Simulator sim({"--points", "4500", "--settings", "00000210050a00"});
        download_session(sim.port());
        auto* results = child<QTableWidget>("StringGrid_results");
        auto* grid = child<QTableView>("StringGrid1");
        auto* graph = child<SpeedGraph>("SpeedGraph");
        auto* track = child<TrackView>("TrackView");
        auto* views = child<QTabWidget>("PageControl_browse");

        // The results table holds the session's results in the device's unit.
        const std::vector<ResultRow> rows = result_rows(session().analysis, SpeedUnit::Knots);
        QCOMPARE(results->rowCount(), static_cast<int>(rows.size()));
        for (int r = 0; r < results->rowCount(); ++r) {
            QCOMPARE(results->item(r, 0)->text().toStdString(), rows[static_cast<size_t>(r)].name);
            QCOMPARE(results->item(r, 1)->text().toStdString(), rows[static_cast<size_t>(r)].value);
            QCOMPARE(results->item(r, 2)->text().toStdString(), rows[static_cast<size_t>(r)].unit);
        }
        QCOMPARE(results->item(6, 0)->text(), QString("Alpha 500"));
        QVERIFY(results->item(6, 1)->text() != "-");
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
        QTest::qWait(50);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-results.png"));
        const QRect alpha = results->visualItemRect(results->item(6, 0));
        // A double click is a press and release, then the second press.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {}, alpha.center());
        QTest::mouseDClick(results->viewport(), Qt::LeftButton, {}, alpha.center());
        QCOMPARE(session().browser.selected_row, rows[6].row);
        QCOMPARE(grid->currentIndex().row(), static_cast<int>(rows[6].row) - 1);
        QCOMPARE(track->marked_point(), session().analysis.results.alpha_500->first);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-alpha.png"));

        // The graph as a picture large enough to post, kept beside the window's.
        next_file_ = ZR45_BUILD_DIR "/zr45util-speed-graph.png";
        QFile::remove(next_file_);
        QTest::mouseClick(child<QPushButton>("Button_graph_png"), Qt::LeftButton);
        const QImage saved(next_file_);
        QVERIFY(saved.width() >= 1600);
        QVERIFY(saved.height() >= 600);
        QVERIFY(memo_has("Speed graph saved to " + next_file_));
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
        QTRY_VERIFY(graph->width() > 2 * graph_before.width());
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
            QTest::qWait(20);
            auto* content = child<QWidget>(name);
            QCOMPARE(content->size(), QSize(615, 285));
            const QRect room = content->parentWidget()->rect();
            QVERIFY((content->geometry().center() - room.center()).manhattanLength() <= 2);
            QVERIFY(window_->grab().save(QString(ZR45_BUILD_DIR "/zr45util-large-%1.png").arg(name)));
        }
        // The graph zoomed in, as a rider would look at a run.
        pages->setCurrentIndex(2);
        wheel(graph, QPoint(graph->width() / 2, graph->height() / 2), 12);
        QTest::qWait(20);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse-large-zoomed.png"));
        // Back to its usual size, the pages keep their place.
        window_->resize(645, 608);
        QTRY_COMPARE(graph->size(), graph_before);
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
        QVERIFY((track->point_position(point) - on_track).manhattanLength() <= 1);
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

    void unitFollowsTheDeviceAndAnEmptyTableClearsTheResults()
    {
        // Miles per hour on the device.
        e2e::Simulator sim({"--points", "300", "--settings", "00000110050a00"});
        download_session(sim.port());
        auto* results = child<QTableWidget>("StringGrid_results");
        QCOMPARE(results->item(0, 2)->text(), QString("mph"));
        QCOMPARE(results->item(5, 1)->text(), QString("-"));  // no hour in five minutes

        session().browser.reset(0);
        window_->form_to_widgets();
        QCOMPARE(results->rowCount(), 0);
        QVERIFY(session().analysis.track.empty());
        QVERIFY(!child<SpeedGraph>("SpeedGraph")->marked_point());
    }
};

QTEST_MAIN(BrowseTest)
#include "browse_test.moc"
