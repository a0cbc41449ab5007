// The "Browse" page's speed results against zr45sim on a pseudo-terminal:
// a downloaded session's results table, the graph and the track marking the
// selected record, clicks on them and on a result selecting records, and the
// graph saved as a picture.
#include "app/main_window.h"
#include "app/port_list.h"
#include "app/qt_settings_store.h"
#include "app/speed_graph.h"
#include "app/track_view.h"
#include "app/view_style.h"
#include "e2e/harness.h"
#include "log/results.h"
#include "window/controls.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
        QVERIFY(marked_at(graph, graph->point_position(*point)));
        QVERIFY(marked_at(track, track->point_position(*point)));

        // A click on the graph selects the record nearest in time.
        const size_t later = *point + 900;
        QTest::mouseClick(graph, Qt::LeftButton, {}, graph->point_position(later));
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

        // The graph as a picture, kept beside the window's.
        next_file_ = ZR45_BUILD_DIR "/zr45util-speed-graph.png";
        QFile::remove(next_file_);
        QTest::mouseClick(child<QPushButton>("Button_graph_png"), Qt::LeftButton);
        const QImage saved(next_file_);
        QCOMPARE(saved.size(), graph->size() * 2);
        QVERIFY(memo_has("Speed graph saved to " + next_file_));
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
