// The "Logbook" page against zr45sim: a download in the window adds its
// sessions to the logbook (and opening the file again adds none), the page lists them with the personal bests on
// top and marked, and a double click opens a session on "Browse".
#include "app/main_window.h"
#include "app/qt_settings_store.h"
#include "connection/port_list.h"
#include "e2e/harness.h"
#include "logbook/logbook_ops.h"
#include "window/controls.h"
#include "window/modal_watcher.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace zr45;

class LogbookTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QTemporaryDir> work_;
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

private slots:
    void init()
    {
        config_ = std::make_unique<QTemporaryDir>();
        work_ = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
        qputenv("ZR45_LOGBOOK", work_->filePath("book/logbook.sqlite").toUtf8());
    }
    void cleanup()
    {
        window_.reset();
        store_.reset();
    }

    void aDownloadIsKeptListedAndOpened()
    {
        e2e::Simulator sim({"--points", "1800", "--sessions", "3"});
        PortDiscovery discovery;
        discovery.source = [] { return std::optional<std::vector<std::string>>(std::vector<std::string>{}); };
        store_ = std::make_unique<QtSettingsStore>();
        window_ = std::make_unique<TForm1>(*store_, std::move(discovery));
        window_->show();
        child<QComboBox>("ComboBox_COM")->setEditText(QString::fromStdString(sim.port()));
        QTest::mouseClick(child<QPushButton>("BitBtn_connect"), Qt::LeftButton);
        QVERIFY(memo_has("Device connected "));
        child<QLineEdit>("Edit_Filename")->setText(work_->filePath("ride.sbp"));
        QTest::mouseClick(child<QPushButton>("Button_downloadlog"), Qt::LeftButton);
        QVERIFY(memo_has("SBP file loaded"));
        QVERIFY(memo_has("Logbook: 3 sessions added, 0 already kept"));
        // The same file opened (as zr45util FILE opens it; the window tests
        // try the "Read SBP file" dialog): its sessions are there already.
        ModalWatcher boxes;  // a box here would wait for ever: it is answered, and named below
        window_->open_log_file(work_->filePath("ride.sbp").toStdString());
        QCOMPARE(boxes.texts, std::vector<std::string>{});
        QVERIFY(memo_has("Logbook: 0 sessions added, 3 already kept"));

        auto* pages = child<QTabWidget>("PageControl");
        // A page of fixed layout stands centred in its tab.
        pages->setCurrentWidget(child<QWidget>("TabSheet_logbook")->parentWidget());
        auto* table = child<QTableWidget>("StringGrid_logbook");
        QCOMPARE(table->rowCount(), 4);
        // Newest first, under the row of bests.
        QCOMPARE(table->item(0, 1)->text(), QString("Personal bests (km/h)"));
        QCOMPARE(table->item(1, 1)->text(), QString("2024-06-15 10:50:00"));
        QCOMPARE(table->item(3, 1)->text(), QString("2024-06-15 06:30:00"));
        QCOMPARE(table->horizontalHeaderItem(5)->text(), QString("2 s"));
        // Each best stands on top and is marked in the row it was run in, and only there.
        LogbookView view;
        QVERIFY(read_logbook(window_->session(), work_->filePath("book/logbook.sqlite").toStdString(), view));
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
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-logbook.png"));

        // A click on the start heading turns the order round: oldest first.
        QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(table->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
        QCOMPARE(table->item(1, 1)->text(), QString("2024-06-15 06:30:00"));

        // A double click opens the session on "Browse", as an opened file.
        const QString id = table->item(2, 0)->text();
        const QRect cell = table->visualItemRect(table->item(2, 1));
        // A double click is a click, then the second press.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY2(pages->currentWidget() == child<QWidget>("TabSheet_Browse"),
                 qPrintable(child<QPlainTextEdit>("Memo_MP")->toPlainText().right(300)));
        QVERIFY(memo_has("Logbook session " + id + " opened: 600 records"));
        QCOMPARE(window_->session().browser.row_counter(), size_t(600));
        QCOMPARE(child<QTableView>("StringGrid1")->model()->rowCount(), 600);
        auto* results = child<QTreeWidget>("StringGrid_results");
        QVERIFY(results->topLevelItemCount() > 8);
        QCOMPARE(results->topLevelItem(8)->text(0), QString("Duration"));
        QCOMPARE(results->topLevelItem(8)->text(1), QString("0:09:59"));
    }
};

QTEST_MAIN(LogbookTest)
#include "logbook_test.moc"
