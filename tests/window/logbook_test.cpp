// The "Logbook" page: a download in the window adds its sessions to the
// logbook (and opening the file again adds none), the page lists them with
// the personal bests on top and marked, and a double click opens a session on
// "Browse"; the rider's unit and clock (the same boxes on every page, kept
// across runs, not changed by connecting); sorting the largest first; the
// Remove question naming the sessions; the table over the whole page with no
// heading cut. The process's time zone is central European, so that local
// times differ from UTC.
#include "app/main_window.h"
#include "app/qt_settings_store.h"
#include "connection/port_list.h"
#include "e2e/harness.h"
#include "log_records.h"
#include "logbook/logbook_ops.h"
#include "sim/log_memory.h"
#include "tracks/gpx_writer.h"
#include "window/controls.h"
#include "window/modal_watcher.h"

#include <algorithm>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <ctime>
#include <memory>

using namespace zr45;

namespace {

// A row's value in a column as it sorts: a speed, a distance, a duration
// ("H:MM:SS") in seconds; an empty cell below every value.
double cell_value(const QTableWidget& table, int row, int column)
{
    const QTableWidgetItem* item = table.item(row, column);
    if (!item || item->text().isEmpty())
        return -1;
    const QStringList parts = item->text().split(':');
    if (parts.size() == 3)
        return parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble();
    return item->text().toDouble();
}

}  // namespace

class LogbookTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QtSettingsStore> store_;
    std::unique_ptr<TForm1> window_;

    template <typename T>
    T* child(const char* name)
    {
        return find_control<T>(*window_, name);
    }
    bool memo_has(const QString& line)
    {
        return child<QPlainTextEdit>("Memo_MP")->toPlainText().split('\n').contains(line);
    }
    QString logbook_file() const { return home_->filePath("book/logbook.sqlite"); }
    // A window as at program start over the settings store, the last one closed first.
    void start_window()
    {
        if (window_)
            window_->close();
        window_.reset();
        store_.reset();
        PortDiscovery discovery;
        discovery.source = [] { return std::optional<std::vector<SystemPort>>(std::vector<SystemPort>{}); };
        store_ = std::make_unique<QtSettingsStore>();
        window_ = std::make_unique<TForm1>(*store_, std::move(discovery));
        window_->show();
    }
    // A log of rides generated as the simulated device logs them, two
    // hours apart, opened in the window (which keeps its sessions).
    void open_rides(int rides, int32_t records_each)
    {
        std::vector<uint8_t> bytes;
        for (int k = 0; k < rides; ++k) {
            const std::vector<uint8_t> ride =
                sim::generate_ride(records_each, k, k * (records_each + sim::kRideGapSeconds));
            bytes.insert(bytes.end(), ride.begin(), ride.end());
        }
        const QString file = home_->filePath("rides.sbp");
        testing::write_file(file.toStdString(), bytes);
        window_->open_log_file(file.toStdString());
        QVERIFY(memo_has(QString("Logbook: %1 session%2 added, 0 already kept").arg(rides).arg(rides == 1 ? "" : "s")));
    }
    QTableWidget* show_logbook()
    {
        child<QTabWidget>("PageControl")->setCurrentWidget(child<QWidget>("TabSheet_logbook"));
        return child<QTableWidget>("StringGrid_logbook");
    }
    void click_heading(QTableWidget* table, int column)
    {
        QHeaderView* header = table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, 5));
    }
    // Every unit and clock box of the window shows km/h and UTC, and the table follows.
    void verify_km_h_and_utc(QTableWidget* table)
    {
        for (auto* box : window_->findChildren<QComboBox*>("ComboBox_unit"))
            QCOMPARE(box->currentText(), QString("km/h"));
        for (auto* box : window_->findChildren<QComboBox*>("ComboBox_clock"))
            QCOMPARE(box->currentText(), QString("UTC"));
        QCOMPARE(table->item(0, 1)->text(), QString("Personal bests (km/h)"));
        QCOMPARE(table->horizontalHeaderItem(3)->text(), QString("Distance\n(km)"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("Start\n(UTC)"));
        QCOMPARE(table->item(1, 1)->text(), QString("2024-06-15 10:50"));
    }
    size_t kept_sessions()
    {
        LogbookView view;
        return read_logbook(window_->session(), logbook_file().toStdString(), view) ? view.sessions.size() : 0;
    }

private slots:
    // Nothing of the real home: the settings, the data and the logbook in a
    // folder of each test's own; central European time.
    void init()
    {
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
        home_ = std::make_unique<QTemporaryDir>();
        qputenv("HOME", home_->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home_->filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home_->filePath("data").toUtf8());
        qputenv("ZR45_LOGBOOK", logbook_file().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home_->filePath("config"));
    }
    void cleanup()
    {
        window_.reset();
        store_.reset();
    }

    void aDownloadIsKeptListedAndOpened()
    {
        e2e::Simulator sim({"--points", "1800", "--sessions", "3"});
        start_window();
        child<QComboBox>("ComboBox_COM")->setEditText(QString::fromStdString(sim.port()));
        QTest::mouseClick(child<QPushButton>("BitBtn_connect"), Qt::LeftButton);
        QVERIFY(memo_has("Device connected "));
        child<QLineEdit>("Edit_Filename")->setText(home_->filePath("ride.sbp"));
        QTest::mouseClick(child<QPushButton>("Button_downloadlog"), Qt::LeftButton);
        QVERIFY(memo_has("SBP file loaded"));
        QVERIFY(memo_has("Logbook: 3 sessions added, 0 already kept"));
        // The same file opened (as zr45util FILE opens it; the window tests
        // try the "Read SBP file" dialog): its sessions are there already.
        ModalWatcher boxes;  // a box here would wait for ever: it is answered, and named below
        window_->open_log_file(home_->filePath("ride.sbp").toStdString());
        QCOMPARE(boxes.texts, std::vector<std::string>{});
        QVERIFY(memo_has("Logbook: 0 sessions added, 3 already kept"));

        QTableWidget* table = show_logbook();
        QCOMPARE(table->rowCount(), 4);
        // The device shows km/h; the page keeps the rider's unit, knots until chosen.
        QCOMPARE(child<QComboBox>("ComboBox_unit")->currentText(), QString("kts"));
        QCOMPARE(table->item(0, 1)->text(), QString("Personal bests (kts)"));
        // Newest first, under the row of bests, in local time (UTC 10:50 is 12:50 in summer).
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("Start\n(CEST)"));
        QCOMPARE(table->item(1, 1)->text(), QString("2024-06-15 12:50"));
        QCOMPARE(table->item(3, 1)->text(), QString("2024-06-15 08:30"));
        QCOMPARE(table->horizontalHeaderItem(5)->text(), QString("2 s"));
        // Each best stands on top and is marked in the row it was run in, and only there.
        for (int column = 5; column < table->columnCount(); ++column) {
            const QString best = table->item(0, column) ? table->item(0, column)->text() : QString();
            int marked = 0;
            for (int row = 1; row < table->rowCount(); ++row) {
                if (table->item(row, column)->font().bold()) {
                    ++marked;
                    QCOMPARE(table->item(row, column)->text(), best);
                }
            }
            QCOMPARE(marked, best.isEmpty() ? 0 : 1);
        }

        // A click on the start heading turns the order round: oldest first.
        click_heading(table, 1);
        QCOMPARE(table->item(1, 1)->text(), QString("2024-06-15 08:30"));

        // A double click opens the session on "Browse", as an opened file.
        const QString id = table->item(2, 0)->text();
        const QRect cell = table->visualItemRect(table->item(2, 1));
        // A double click is a click, then the second press.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY2(child<QTabWidget>("PageControl")->currentWidget() == child<QWidget>("TabSheet_Browse"),
                 qPrintable(child<QPlainTextEdit>("Memo_MP")->toPlainText().right(300)));
        QVERIFY(memo_has("Logbook session " + id + " opened: 600 records"));
        QCOMPARE(window_->session().browser.row_counter(), size_t(600));
        QCOMPARE(child<QTableView>("StringGrid1")->model()->rowCount(), 600);
        auto* results = child<QTreeWidget>("StringGrid_results");
        QVERIFY(results->topLevelItemCount() > 8);
        QCOMPARE(results->topLevelItem(8)->text(0), QString("Duration"));
        QCOMPARE(results->topLevelItem(8)->text(1), QString("0:09:59"));
    }

    // The unit and clock chosen on the page are every page's, and the next run's.
    void unitAndClockSurviveARestart()
    {
        start_window();
        open_rides(3, 600);
        QTableWidget* table = show_logbook();
        auto* unit = child<QWidget>("TabSheet_logbook")->findChild<QComboBox*>("ComboBox_unit");
        auto* clock = child<QWidget>("TabSheet_logbook")->findChild<QComboBox*>("ComboBox_clock");
        QVERIFY(unit && clock);
        unit->setCurrentIndex(unit->findText("km/h"));
        clock->setCurrentIndex(clock->findText("UTC"));
        verify_km_h_and_utc(table);
        if (QTest::currentTestFailed())
            return;
        LogbookView view;
        QVERIFY(read_logbook(window_->session(), logbook_file().toStdString(), view));
        QCOMPARE(table->item(0, 5)->text(), QString::number(speed_in(SpeedUnit::Kmh, view.bests[0].speed), 'f', 2));

        start_window();
        verify_km_h_and_utc(show_logbook());
    }

    // Sessions either side of a change of the clocks: each start names its own zone.
    void startsEitherSideOfAClockChangeNameTheirZones()
    {
        qputenv("TZ", "XST-1XDT,M6.3.6/10,M10.5.0/3");  // forward at 10:00 on 2024-06-15
        tzset();
        start_window();
        open_rides(3, 600);
        QTableWidget* table = show_logbook();
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("Start"));
        QCOMPARE(table->item(1, 1)->text(), QString("2024-06-15 12:50 XDT"));
        QCOMPARE(table->item(3, 1)->text(), QString("2024-06-15 07:30 XST"));
    }

    // The first click on a heading puts the largest first (the fastest, the
    // longest, the newest); the second the smallest.
    void aHeadingsFirstClickPutsTheLargestFirst()
    {
        start_window();
        open_rides(4, 600);
        QTableWidget* table = show_logbook();
        auto verify_order = [table](int column, bool largest_first) {
            for (int row = 2; row < table->rowCount(); ++row) {
                const double above = cell_value(*table, row - 1, column), here = cell_value(*table, row, column);
                QVERIFY2(largest_first ? above >= here : above <= here,
                         qPrintable(table->horizontalHeaderItem(column)->text()));
            }
        };
        QCOMPARE(table->horizontalHeader()->sortIndicatorSection(), 1);
        QVERIFY(table->item(1, 1)->text() > table->item(2, 1)->text());  // newest first
        for (int column = 2; column < table->columnCount(); ++column) {
            if (table->isColumnHidden(column))
                continue;
            click_heading(table, column);
            verify_order(column, true);
            QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
            click_heading(table, column);
            verify_order(column, false);
        }
        // The speeds differ between the rides, so that the orders above say something.
        QVERIFY(cell_value(*table, 1, 5) != cell_value(*table, 2, 5));
    }

    // The question names the sessions by their start; answered No, nothing goes.
    void removeAsksNamingTheSessions()
    {
        start_window();
        open_rides(8, 120);
        QTableWidget* table = show_logbook();
        QCOMPARE(table->rowCount(), 9);
        ModalWatcher boxes;
        table->selectRow(1);
        table->selectionModel()->select(table->model()->index(3, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::mouseClick(child<QPushButton>("Button_logbook_remove"), Qt::LeftButton);
        // Every start of the generated rides: 2024-06-15 06:30 UTC, then 2 h 2 min apart.
        QCOMPARE(boxes.texts, std::vector<std::string>{"Remove 2 sessions from the logbook?\n\n"
                                                       "2024-06-15 22:44 CEST\n2024-06-15 18:40 CEST"});
        QCOMPARE(kept_sessions(), size_t(8));
        QCOMPARE(table->rowCount(), 9);

        // A long selection (the bests' row is none) is summed up after five.
        table->selectAll();
        QTest::mouseClick(child<QPushButton>("Button_logbook_remove"), Qt::LeftButton);
        QCOMPARE(boxes.texts.back(), std::string("Remove 8 sessions from the logbook?\n\n"
                                                 "2024-06-15 22:44 CEST\n2024-06-15 20:42 CEST\n"
                                                 "2024-06-15 18:40 CEST\n2024-06-15 16:38 CEST\n"
                                                 "2024-06-15 14:36 CEST\nand 3 more"));
        QCOMPARE(kept_sessions(), size_t(8));

        // Answered Yes, the one named goes.
        boxes.answer_yes = true;
        table->selectRow(8);
        QTest::mouseClick(child<QPushButton>("Button_logbook_remove"), Qt::LeftButton);
        QCOMPARE(boxes.texts.back(), std::string("Remove 1 session from the logbook?\n\n2024-06-15 08:30 CEST"));
        QCOMPARE(kept_sessions(), size_t(7));
        QCOMPARE(table->rowCount(), 8);
        QCOMPARE(table->item(7, 1)->text(), QString("2024-06-15 10:32"));
    }

    // Enter on a row opens its session as the double click does, and never
    // reaches the window's Connect.
    void enterOnARowOpensItsSession()
    {
        start_window();
        open_rides(3, 600);
        QTableWidget* table = show_logbook();
        ModalWatcher boxes;
        table->setFocus();
        table->setCurrentCell(2, 1);
        const QString id = table->item(2, 0)->text();
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(child<QTabWidget>("PageControl")->currentWidget(), child<QWidget>("TabSheet_Browse"));
        QVERIFY(memo_has("Logbook session " + id + " opened: 600 records"));
        QCOMPARE(boxes.texts, std::vector<std::string>{});
        QVERIFY(!window_->session().device.connected);
        QVERIFY(!memo_has("Check if the proper com port is selected..."));
    }

    // A session removed from the logbook is no longer shown on "Browse",
    // which then says how to load a ride; removing another keeps it.
    void aRemovedSessionIsNoLongerBrowsed()
    {
        start_window();
        open_rides(3, 600);
        QTableWidget* table = show_logbook();
        const int64_t shown = table->item(1, 0)->text().toLongLong();
        const int64_t other = table->item(2, 0)->text().toLongLong();
        QCOMPARE(open_logbook_session(window_->session(), logbook_file().toStdString(), shown), 0);
        window_->form_to_widgets();
        auto* file = child<QLabel>("Label_browse_file");
        QVERIFY(file->text().startsWith("Session "));

        ModalWatcher boxes;
        boxes.answer_yes = true;
        for (const int64_t id : {other, shown}) {
            table->clearSelection();
            for (int row = 1; row < table->rowCount(); ++row)
                if (table->item(row, 0)->text().toLongLong() == id)
                    table->selectRow(row);
            QTest::mouseClick(child<QPushButton>("Button_logbook_remove"), Qt::LeftButton);
            QVERIFY(memo_has(QString("Session %1 removed").arg(id)));
            QCOMPARE(window_->session().browser.row_counter(), size_t(id == shown ? 0 : 600));
        }
        QCOMPARE(file->text(), QString("No log loaded"));
        QVERIFY(window_->session().analysis.track.empty());
        QVERIFY(window_->session().log_sessions.empty());
        child<QTabWidget>("PageControl")->setCurrentWidget(child<QWidget>("TabSheet_Browse"));
        QVERIFY(child<QLabel>("Label_browse_empty")->isVisible());
        QCOMPARE(child<QTableView>("StringGrid1")->model()->rowCount(), 0);
    }

    // The table takes the page at any size of the window, its columns share
    // the width, and a selected row's bold headings are not cut.
    void eachSessionIsExportedInTheFormItsPointsHave()
    {
        const char* const kLongName = "GPSBabel - https://www.gpsbabel.org";
        start_window();
        open_rides(1, 1200);
        // A GPX of another ride, later that day, from a program with a long
        // name that records no speeds.
        const std::vector<uint8_t> ride = sim::generate_ride(1200, 1, 1200 + sim::kRideGapSeconds);
        std::vector<SbpRecord> records;
        for (size_t i = 0; i < ride.size(); i += kSbpRecordSize)
            records.push_back(decode_sbp_record(ride.data() + i));
        std::vector<GpsPoint> points = gps_points(records.data(), records.size());
        for (GpsPoint& p : points)
            p.speed = p.course = NAN;
        const QString gpx = home_->filePath("watch.gpx");
        QVERIFY(write_whole_file(gpx.toStdString(), gpx_document(points, kLongName, "ride")).empty());
        window_->open_log_file(gpx.toStdString());
        QVERIFY(memo_has("Logbook: 1 session added, 0 already kept"));
        QTableWidget* table = show_logbook();
        QCOMPARE(table->rowCount(), 3);
        const int device = table->columnCount() - 1;
        const int watch_row = table->item(1, device)->text() == kLongName ? 1 : 2;
        QCOMPARE(table->item(3 - watch_row, device)->text(), QString("ZR45 0"));
        // Where each session's speeds come from, before its logger.
        QCOMPARE(table->horizontalHeaderItem(device - 1)->text(), QString("Speeds"));
        QCOMPARE(table->item(watch_row, device - 1)->text(), QString("positions"));
        QCOMPARE(table->item(3 - watch_row, device - 1)->text(), QString("recorded"));
        // The name gives way in its column, whole in its tip: the page needs no scrolling.
        QCOMPARE(table->item(watch_row, device)->toolTip(), QString(kLongName));
        QCOMPARE(table->horizontalHeader()->length(), table->viewport()->width());
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-logbook-long-device.png"));

        ModalWatcher boxes;
        boxes.next_file = home_->filePath("out.gpx");
        table->selectRow(watch_row);
        QTest::mouseClick(child<QPushButton>("Button_logbook_export"), Qt::LeftButton);
        QVERIFY(QString::fromStdString(boxes.dialog_started_with.back()).endsWith(".gpx"));
        QFile out(home_->filePath("out.gpx"));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QVERIFY(out.readAll().contains("<gpx version=\"1.1\""));

        boxes.next_file = home_->filePath("own.sbp");
        table->selectRow(3 - watch_row);
        QTest::mouseClick(child<QPushButton>("Button_logbook_export"), Qt::LeftButton);
        QVERIFY(QString::fromStdString(boxes.dialog_started_with.back()).endsWith(".sbp"));
        QCOMPARE(QFileInfo(home_->filePath("own.sbp")).size(), qint64(64 + 1200 * kSbpRecordSize));
        QCOMPARE(boxes.texts, std::vector<std::string>{});
    }

    void theTableFillsThePageWithNoHeadingCut()
    {
        start_window();
        open_rides(3, 600);
        QTableWidget* table = show_logbook();
        table->selectRow(2);
        QWidget* page = child<QWidget>("TabSheet_logbook");
        QFont bold = table->horizontalHeader()->font();
        bold.setBold(true);
        for (const QSize size : {QSize(1400, 900), QSize(645, 608)}) {
            window_->resize(size);
            QTRY_COMPARE_WITH_TIMEOUT(page->width(), child<QTabWidget>("PageControl")->width() - 4, kPatientMs);
            const QString at = QString("%1 x %2").arg(size.width()).arg(size.height());
            QVERIFY2(table->width() >= page->width() - 10 && table->height() >= page->height() - 60, qPrintable(at));
            QHeaderView* header = table->horizontalHeader();
            QVERIFY(header->highlightSections());  // a selected row's headings in bold
            QCOMPARE(header->length(), table->viewport()->width());
            QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
            int widest = 0, narrowest = header->length();
            for (int c = 1; c < table->columnCount(); ++c) {
                if (table->isColumnHidden(c))
                    continue;
                const int heading = QFontMetrics(bold).size(0, table->horizontalHeaderItem(c)->text()).width();
                QVERIFY2(heading < header->sectionSize(c),
                         qPrintable(at + ": " + table->horizontalHeaderItem(c)->text()));
                widest = std::max(widest, header->sectionSize(c));
                narrowest = std::min(narrowest, header->sectionSize(c));
            }
            // The room to spare goes to the columns alike, not to one of them.
            if (size.width() >= 1400)
                QVERIFY2(widest < 2 * narrowest, qPrintable(QString("%1 and %2").arg(widest).arg(narrowest)));
            QVERIFY(window_->grab().save(QString(ZR45_BUILD_DIR "/zr45util-logbook-%1x%2.png")
                                             .arg(size.width())
                                             .arg(size.height())));
        }
    }
};

QTEST_MAIN(LogbookTest)
#include "logbook_test.moc"
