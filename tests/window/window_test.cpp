// The window over the operations: its start-up state, connecting through it to
// zr45sim on a pseudo-terminal, the settings store across runs, and a close
// request while an operation waits. Boxes are answered by a watcher that reads
// their text, as a user would.
#include "app/main_window.h"
#include "app/qt_settings_store.h"
#include "connection/log_drive.h"
#include "connection/port_list.h"
#include "e2e/harness.h"
#include "log/browse.h"
#include "log_records.h"
#include "model/browser.h"
#include "model/sbp_file.h"
#include "sim/log_memory.h"
#include "window/controls.h"
#include "window/modal_watcher.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <random>

using namespace zr45;
using Lines = std::vector<std::string>;

namespace {

// Stands in for the desktop's browser: keeps the addresses it was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }

public:
    std::vector<std::string> urls;
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> config_;
    std::unique_ptr<QtSettingsStore> store_;
    std::unique_ptr<TForm1> window_;
    std::unique_ptr<ModalWatcher> boxes_;
    std::vector<SystemPort> port_table_{{"/dev/ttyUSB0", "", false}, {"/dev/ttyACM1", "", false}};
    DriveRoots drive_roots_;

    // A fresh window, as at program start (main's own start), over the
    // current settings store.
    TForm1& start_window(const StartOptions& options = {})
    {
        window_.reset();
        store_.reset();
        PortDiscovery discovery;
        discovery.source = [this] { return std::optional<std::vector<SystemPort>>(port_table_); };
        discovery.drive_roots = drive_roots_;
        store_ = std::make_unique<QtSettingsStore>();
        window_ = std::make_unique<TForm1>(*store_, std::move(discovery));
        window_->start(options);
        return *window_;
    }
    Session& session() { return window_->session(); }
    template <typename T>
    T* child(const char* name)
    {
        return find_control<T>(*window_, name);
    }
    Lines memo_lines()
    {
        const QString text = child<QPlainTextEdit>("Memo_MP")->toPlainText();
        Lines lines;
        for (const QString& l : text.split('\n'))
            lines.push_back(l.toStdString());
        return lines;
    }
    void form_to_widgets_now() { window_->form_to_widgets(); }
    bool memo_has(const std::string& line)
    {
        const Lines lines = memo_lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton); }
    void connect_to(const std::string& port)
    {
        child<QComboBox>("ComboBox_COM")->setEditText(QString::fromStdString(port));
        click("BitBtn_connect");
    }
    std::map<QString, QString> stored_values()
    {
        QSettings s("TAMBRIX", "ZR45LINK");
        std::map<QString, QString> values;
        for (const QString& key : s.allKeys())
            values[key] = s.value(key).toString();
        return values;
    }

    // After a device is pulled out the window looks as after Disconnect.
    void verify_not_connected_look()
    {
        QCOMPARE(memo_lines().back(), std::string("Device disconnected."));
        QVERIFY(!session().device.connected);
        QVERIFY(!channel_is_open(session().device.channel));
        auto* connect_button = child<QPushButton>("BitBtn_connect");
        QCOMPARE(connect_button->text(), QString("Connect"));
        QVERIFY(connect_button->isEnabled());
        QCOMPARE(window_->focusWidget(), connect_button);
        QVERIFY(child<QComboBox>("ComboBox_COM")->isEnabled());
        QVERIFY(child<QWidget>("Panel1")->isEnabled());
        for (const char* name : {"Button_clearlog", "Button_Power_Off", "Button_off_and_clear"})
            QVERIFY2(!child<QPushButton>(name)->isEnabled(), name);
    }

private slots:
    void init()
    {
        // Nothing of the real home: the settings and the data in a folder of each test's own.
        config_ = std::make_unique<QTemporaryDir>();
        qputenv("HOME", config_->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config_->path().toUtf8());
        qputenv("XDG_DATA_HOME", config_->filePath("data").toUtf8());
        qputenv("ZR45_LOGBOOK", config_->filePath("data/logbook.sqlite").toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config_->path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_->path());
        boxes_ = std::make_unique<ModalWatcher>();
    }
    void cleanup()
    {
        window_.reset();
        store_.reset();
        boxes_.reset();
        drive_roots_ = DriveRoots{};
    }

    void displayBoxesShowTheirWholeText()
    {
        TForm1& w = start_window();
        FormState& f = w.session().form;
        f.Edit_maximumpoints = "262144";
        f.Edit_pointslogged = "262144(100%)";
        f.Edit_ZR38_Ver = "ZR45 V1.1B1021B";
        f.Edit_log_data_gps_ver = "GPS V1.1B1021B";
        w.form_to_widgets();
        for (const char* name : {"Edit_maximumpoints", "Edit_pointslogged", "Edit_ZR38_Ver", "Edit_log_data_gps_ver"}) {
            auto* box = child<QLineEdit>(name);
            // A box too narrow scrolls its text: the cursor at the end then
            // stands less than the text's width right of the cursor at the start.
            auto cursor_x = [box](int position) {
                box->setCursorPosition(position);
                return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
            };
            const int start = cursor_x(0), end = cursor_x(static_cast<int>(box->text().size()));
            QVERIFY2(std::abs(end - start - box->fontMetrics().horizontalAdvance(box->text())) <= 1, name);
        }
    }

    void startUpState()
    {
        TForm1& w = start_window();
        QCOMPARE(w.windowTitle(), QString("ZR45 UTIL V1.1B1021B"));
        QCOMPARE(w.size(), QSize(645, 608));
        QCOMPARE(w.minimumSize(), QSize(645, 608));  // its smallest, and it grows
        QVERIFY(w.maximumWidth() > 4000 && w.maximumHeight() > 4000);
        auto* pages = child<QTabWidget>("PageControl");
        QCOMPARE(pages->count(), 6);
        const char* captions[] = {"Settings", "Log Data", "Browse", "Test", "Device", "Logbook"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(pages->tabText(i), QString(captions[i]));
            QCOMPARE(pages->isTabVisible(i), i < 3 || i == 5);
        }
        QCOMPARE(pages->currentIndex(), 0);

        auto* port = child<QComboBox>("ComboBox_COM");
        QCOMPARE(port->count(), 2);
        QCOMPARE(port->itemText(0), QString("/dev/ttyACM1"));
        QCOMPARE(port->itemText(1), QString("/dev/ttyUSB0"));
        QCOMPARE(port->currentText(), QString("/dev/ttyACM1"));  // nothing stored: the first port
        auto* baud = child<QComboBox>("ComboBox_COM_Baud");
        QCOMPARE(baud->currentIndex(), 8);
        QCOMPARE(baud->currentText(), QString("921600 bps"));
        QVERIFY(!baud->isVisible());

        QCOMPARE(child<QPushButton>("BitBtn_connect")->text(), QString("Connect "));
        QCOMPARE(window_->focusWidget(), child<QPushButton>("BitBtn_connect"));
        QCOMPARE(child<QPushButton>("BitBtn_Exit")->text(), QString("&Exit"));
        QCOMPARE(child<QLabel>("Label_current_sno")->text(), QString("999999999"));
        QCOMPARE(child<QLineEdit>("Edit_pointslogged")->text(), QString("0"));
        QVERIFY(!child<QLineEdit>("Edit_ZR38_Ver")->isEnabled());
        QVERIFY(child<QCheckBox>("CheckBox_sbp_header")->isChecked());
        QVERIFY(child<QCheckBox>("CheckBox_GPX")->isChecked());
        QCOMPARE(child<QComboBox>("ComboBox_utc_offset")->currentText(), QString("+00:00"));
        QCOMPARE(child<QComboBox>("ComboBox_SPEED_AVG")->currentText(), QString("10S"));
        QVERIFY(!child<QLabel>("Image2")->pixmap().isNull());  // the logo's JPEG decoded
        QVERIFY(child<QLabel>("ImageGRAY")->isVisibleTo(child<QWidget>("TabBIT")));
        QVERIFY(!child<QLabel>("ImageGREEN")->isVisibleTo(child<QWidget>("TabBIT")));
        QVERIFY(!child<QLabel>("ImageGREEN")->pixmap().isNull());
        QVERIFY(child<QPushButton>("BitBtn_Test")->isEnabled());
        QCOMPARE(child<QLineEdit>("Edit_batt_std")->text(), QString("423"));
        QCOMPARE(child<QLineEdit>("Edit_batt_vary")->text(), QString("6"));
        QVERIFY(child<QCheckBox>("CheckBox_RTC")->isChecked());
        QVERIFY(!child<QCheckBox>("CheckBox_KEY")->isChecked());
        QVERIFY(!child<QLineEdit>("Edit_abort")->isVisibleTo(child<QWidget>("TabBIT")));
        QVERIFY(child<QPushButton>("Button_update_username_bin")->isEnabled());
        QVERIFY(!child<QPushButton>("Button_Power_Off")->isEnabled());  // the not-connected look

        // The first tick rescans even though nothing changed, and keeps the port.
        QTRY_VERIFY_WITH_TIMEOUT(memo_has("Device changed, com ports rescaned!!!"), kPatientMs);
        QCOMPARE(port->currentText(), QString("/dev/ttyACM1"));
        QCOMPARE(session().form.Memo1, (Lines{"/dev/ttyACM1", "/dev/ttyUSB0"}));
    }

    // zr45util --port PATH FILE, taken as main() takes it: the window opens
    // with the port chosen and the file on "Browse", kept in the logbook as
    // an opened file is; a file that does not load is named with the reason,
    // and the window stays on its first page.
    void aFileGivenAtStartOpensOnBrowse()
    {
        QTemporaryDir work;
        const QString file = work.filePath("ride.sbp");
        testing::write_log(file.toStdString(), testing::ride(120));  // two minutes: one session
        QVERIFY(QFile(work.filePath("empty.sbp")).open(QIODevice::WriteOnly));

        const StartCommand command = parse_start_command({"--port", "/dev/pts/77", file.toStdString()});
        QVERIFY(command.open_window);
        // A logbook of this test's own (the window takes its path when it is made).
        const QByteArray logbook = qgetenv("ZR45_LOGBOOK");
        qputenv("ZR45_LOGBOOK", work.filePath("logbook.sqlite").toUtf8());
        start_window(command.options);
        qputenv("ZR45_LOGBOOK", logbook);
        QCOMPARE(child<QComboBox>("ComboBox_COM")->currentText(), QString("/dev/pts/77"));
        QCOMPARE(child<QTabWidget>("PageControl")->currentWidget(), child<QWidget>("TabSheet_Browse"));
        QCOMPARE(child<QLabel>("Label_browse_file")->text(), QString("File: ride.sbp, 120 records"));
        QCOMPARE(child<QTableView>("StringGrid1")->model()->rowCount(), 120);
        QCOMPARE(child<QLineEdit>("Edit_Filename")->text(), file);
        QVERIFY(memo_has("Logbook: 1 session added, 0 already kept"));
        QVERIFY(boxes_->texts.empty());
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-start-file.png"));

        start_window(parse_start_command({work.filePath("empty.sbp").toStdString()}).options);
        QCOMPARE(boxes_->texts, Lines{"Load SBP failed!"});
        QVERIFY(memo_has(work.filePath("empty.sbp").toStdString() + ": not a log file: it is empty"));
        QCOMPARE(child<QTabWidget>("PageControl")->currentIndex(), 0);
        QCOMPARE(child<QTableView>("StringGrid1")->model()->rowCount(), 0);
    }

    void connectShowsTheDeviceAndDisconnects()
    {
        e2e::Simulator sim({"--firmware", "V1.2G", "--extended", "--settings", "00020130050a00", "--points", "2400"});
        TForm1& w = start_window();
        connect_to(sim.port());
        QVERIFY2(memo_has("Device connected "), memo_lines().back().c_str());
        for (const char* line : {"Device in MTN mode.", "Detecting device...", "Device sync OK.",
                                 "Settings read successfully."})
            QVERIFY2(memo_has(line), line);
        QCOMPARE(w.windowTitle(), QString("ZR45 UTIL V1.1B1021B (000004711::RIDER)"));
        QCOMPARE(child<QLabel>("Label_current_sno")->text(), QString("000004711"));
        QVERIFY(child<QLineEdit>("Edit_pointslogged")->text().startsWith("2400("));
        QCOMPARE(child<QLineEdit>("Edit_ZR38_Ver")->text(), QString("V1.2G"));
        QCOMPARE(child<QComboBox>("ComboBox_LOG")->currentText(), QString("SMART"));
        QCOMPARE(child<QComboBox>("ComboBox_UNIT")->currentText(), QString("MI"));
        QCOMPARE(child<QComboBox>("ComboBox_utc_offset")->currentText(), QString("+01:00"));
        QCOMPARE(child<QComboBox>("ComboBox_MIN_SPEED")->currentText(), QString("0"));
        QCOMPARE(child<QPushButton>("BitBtn_connect")->text(), QString("Disconnect"));
        QVERIFY(child<QPushButton>("BitBtn_connect")->isEnabled());
        QVERIFY(!child<QComboBox>("ComboBox_COM")->isEnabled());
        QVERIFY(boxes_->texts.empty());

        // The picture of the window, connected, on the "Settings" tab.
        QVERIFY(w.grab().save(ZR45_BUILD_DIR "/zr45util-settings.png"));
        child<QTabWidget>("PageControl")->setCurrentIndex(1);
        QVERIFY(w.grab().save(ZR45_BUILD_DIR "/zr45util-logdata.png"));
        child<QTabWidget>("PageControl")->setCurrentIndex(0);

        // Options go out through the window's "Update".
        child<QComboBox>("ComboBox_LOG")->setCurrentIndex(2);
        click("Button_Set_language");
        QCOMPARE(memo_lines().back(), std::string("Settings updated successfully."));

        click("BitBtn_connect");
        QCOMPARE(memo_lines().back(), std::string("Device disconnected."));
        QCOMPARE(child<QPushButton>("BitBtn_connect")->text(), QString("Connect"));
        QVERIFY(child<QComboBox>("ComboBox_COM")->isEnabled());
        QCOMPARE(w.windowTitle(), QString("ZR45 UTIL V1.1B1021B (000004711::RIDER)"));  // disconnecting keeps it
    }

    void failedConnectionShowsItsBox()
    {
        start_window();
        connect_to("/dev/zr45-no-such-port");
        QCOMPARE(boxes_->texts, Lines{"Open COM port error!"});
        QVERIFY(memo_has("Check if the proper com port is selected..."));
        // Then why, with the ports of the port box's table.
        QCOMPARE(memo_lines().back(),
                 std::string("Port /dev/zr45-no-such-port does not exist; the serial ports are /dev/ttyACM1, "
                             "/dev/ttyUSB0."));
        QCOMPARE(child<QPushButton>("BitBtn_connect")->text(), QString("Connect"));
        QCOMPARE(window_->focusWidget(), child<QPushButton>("BitBtn_connect"));
        QVERIFY(child<QComboBox>("ComboBox_COM")->isEnabled());

        // Enter in the port box connects (no button is the window's default).
        QTest::keyClick(child<QComboBox>("ComboBox_COM")->lineEdit(), Qt::Key_Return);
        QCOMPARE(boxes_->texts, (Lines{"Open COM port error!", "Open COM port error!"}));
    }

    void settingsStoreKeepsThePortOfASynchronisedConnection()
    {
        // Exiting without a connection keeps no port.
        start_window();
        click("BitBtn_Exit");
        QVERIFY(!window_->isVisible());
        for (const char* key : {"COM", "BAUD", "PATH"})
            QVERIFY2(!stored_values().count(key), key);

        e2e::Simulator sim;
        start_window();
        connect_to(sim.port());
        QVERIFY(memo_has("Device connected "));
        window_->close();  // exit while connected: disconnect first
        QVERIFY(!window_->isVisible());
        QCOMPARE(memo_lines().back(), std::string("Device disconnected."));
        const auto stored = stored_values();
        QCOMPARE(stored.at("BAUD"), QString("921600"));
        QCOMPARE(stored.at("COM"), QString("0"));  // a device path has no COM number
        QCOMPARE(stored.at("PATH"), QString::fromStdString(sim.port()));

        start_window();
        QCOMPARE(child<QComboBox>("ComboBox_COM")->currentText(), QString::fromStdString(sim.port()));
        QCOMPARE(child<QComboBox>("ComboBox_COM_Baud")->currentIndex(), 8);
    }

    // The first start, with no place stored: about three quarters of the
    // screen, in its middle, never below the smallest size. At the
    // smallest size the pages take most of the height, and the technician's
    // pages keep their layout.
    void theFirstStartFitsTheScreen()
    {
        struct Case {
            QSize available, size;
        };
        const Case cases[] = {
            {{1366, 740}, {1024, 608}},  // a laptop's: never below the smallest height
            {{1920, 1050}, {1440, 787}},
            {{3840, 2110}, {2880, 1582}},
            {{800, 600}, {645, 608}},    // a screen smaller than the window: its smallest size
        };
        for (const Case& c : cases)
            QCOMPARE(first_start_size(c.available), c.size);

        start_window();
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(window_->size(), first_start_size(available.size()));
        QVERIFY((window_->geometry().center() - available.center()).manhattanLength() <= 2);
        // A ride on "Browse", as the window first shows it on this screen.
        const std::vector<uint8_t> ride = sim::generate_ride(4500);
        std::vector<SbpRecord> records;
        for (size_t i = 0; i < ride.size(); i += kSbpRecordSize)
            records.push_back(decode_sbp_record(ride.data() + i));
        const QString file = config_->filePath("ride.sbp");
        testing::write_log(file.toStdString(), records);
        window_->open_log_file(file.toStdString());
        const QString screen = QString("%1x%2").arg(available.width()).arg(available.height());
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-first-start-" + screen + ".png"));

        window_->resize(TForm1::kUsualSize);
        auto* pages = child<QTabWidget>("PageControl");
        QTRY_COMPARE_WITH_TIMEOUT(window_->size(), TForm1::kUsualSize, kPatientMs);
        QVERIFY(pages->height() > window_->height() * 7 / 10);
        QVERIFY(child<QPlainTextEdit>("Memo_MP")->height() >= 3 * child<QPlainTextEdit>("Memo_MP")->fontMetrics().height());
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-smallest.png"));
        auto* views = child<QTabWidget>("PageControl_browse");
        views->setCurrentIndex(views->count() - 2);  // the turns
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-smallest-turns.png"));
        for (const char* name : {"TabSheet_sno", "TabSheet_logdata", "TabBIT", "TabSheet_device"}) {
            QWidget* content = child<QWidget>(name);
            pages->setCurrentWidget(content->parentWidget());
            QCOMPARE(content->size(), TForm1::kPageSize);
            QVERIFY2(content->parentWidget()->rect().contains(content->geometry()), name);
        }
    }

    // The window opens where it was closed, at its size, maximized again
    // when it was (returning to that place).
    void theWindowOpensWhereItWasClosed()
    {
        const QRect place(60, 50, 900, 700);
        start_window();
        window_->setGeometry(place);
        window_->close();
        QCOMPARE(stored_values().at("WINDOW"), QString("60,50,900,700"));
        start_window();
        QCOMPARE(window_->geometry(), place);

        window_->showMaximized();
        QTRY_VERIFY_WITH_TIMEOUT(window_->isMaximized(), kPatientMs);
        window_->close();
        QCOMPARE(stored_values().at("WINDOW"), QString("60,50,900,700,maximized"));
        start_window();
        QVERIFY(window_->isMaximized());
        window_->showNormal();
        QTRY_COMPARE_WITH_TIMEOUT(window_->geometry(), place, kPatientMs);
    }

    // A stored place on no screen (one unplugged since) is not used, nor is
    // one that is no place: the window opens at its first start's size. A stored
    // value that is no place, unit or clock is named in the message log.
    void aStoredPlaceOrChoiceThatCannotBeUsedIsNot_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("line");
        QTest::newRow("off every screen") << "WINDOW" << "5000,4000,900,700" << "";
        // 20 pixels of it on the screen's right edge: too little to reach.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("just off the right") << "WINDOW" << QString("%1,50,900,700").arg(screen.right() - 19) << "";
        QTest::newRow("no place") << "WINDOW" << "middle"
                                  << "the stored WINDOW \"middle\" is not a place and size, so it is not used";
        QTest::newRow("no unit") << "UNIT" << "fast"
                                 << "the stored UNIT \"fast\" is not kts, kmh or mph, so it is not used";
        QTest::newRow("no clock") << "CLOCK" << "GMT"
                                  << "the stored CLOCK \"GMT\" is not local or utc, so it is not used";
    }
    void aStoredPlaceOrChoiceThatCannotBeUsedIsNot()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, line);
        QSettings("TAMBRIX", "ZR45LINK").setValue(key, stored);
        start_window();
        QCOMPARE(window_->size(), first_start_size(QGuiApplication::primaryScreen()->availableGeometry().size()));
        QCOMPARE(window_->view_choices().unit(), SpeedUnit::Knots);
        QVERIFY(!window_->view_choices().utc());
        const Lines memo = memo_lines();
        const bool named = std::any_of(memo.begin(), memo.end(), [&key](const std::string& l) {
            return l.find(key.toStdString()) != std::string::npos;
        });
        QCOMPARE(named, !line.isEmpty());
        if (named)
            QVERIFY(memo_has(store_->location() + ": " + line.toStdString()));
    }

    void storedPortNumberShowsAsComText()
    {
        {
            QSettings s("TAMBRIX", "ZR45LINK");
            s.setValue("COM", "7");
            s.setValue("BAUD", "1152");
        }
        start_window();
        QCOMPARE(child<QComboBox>("ComboBox_COM")->currentText(), QString("COM7"));
        QCOMPARE(child<QComboBox>("ComboBox_COM_Baud")->currentIndex(), 8);
        QTRY_VERIFY_WITH_TIMEOUT(memo_has("Device changed, com ports rescaned!!!"), kPatientMs);
        QCOMPARE(child<QComboBox>("ComboBox_COM")->currentText(), QString("COM7"));
    }

    // Garbage in the settings store: random bytes hold none of our values, a
    // folder in place of the file cannot be read; either is named with the
    // reason, and the window starts on the first port of the list.
    void aGarbageSettingsStoreIsNotUsed_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("random bytes") << false;
        QTest::newRow("a folder in place of the file") << true;
    }
    void aGarbageSettingsStoreIsNotUsed()
    {
        QFETCH(bool, folder);
        const QString file = config_->path() + "/TAMBRIX/ZR45LINK.conf";
        QVERIFY(QDir().mkpath(folder ? file : config_->path() + "/TAMBRIX"));
        if (!folder) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            std::mt19937 random(14);
            QByteArray bytes;
            for (int i = 0; i < 4096; ++i)
                bytes.append(static_cast<char>(random()));
            f.write(bytes);
        }
        start_window();
        QVERIFY(memo_has(file.toStdString() + (folder ? ": it cannot be read as settings: the stored port is not used"
                                                      : ": it holds no settings of this program: the stored port is not used")));
        QCOMPARE(child<QComboBox>("ComboBox_COM")->currentText(), QString("/dev/ttyACM1"));  // the first port
        QCOMPARE(child<QComboBox>("ComboBox_COM_Baud")->currentIndex(), 8);
    }

    void closeDuringAWaitCancelsItThenExits()
    {
        e2e::Simulator sim({"--no-answer", "0C"});  // the settings write is never acknowledged
        start_window();
        connect_to(sim.port());
        QVERIFY(memo_has("Device connected "));

        // The close comes at the first tick that finds the operation running:
        // its wait lets the window handle events, and it waits far longer
        // (2 s) than the window's turns in it (every 0.2 s).
        bool visible_after_close = false, read_enabled = true, connect_enabled = true;
        QTimer close_in_wait;
        connect(&close_in_wait, &QTimer::timeout, window_.get(), [&] {
            if (!window_->operation_running())
                return;
            close_in_wait.stop();
            read_enabled = child<QPushButton>("Button_Read_Config")->isEnabled();
            connect_enabled = child<QPushButton>("BitBtn_connect")->isEnabled();
            window_->close();
            visible_after_close = window_->isVisible();
        });
        close_in_wait.start(0);
        click("Button_Set_language");  // returns once the operation and the exit are over

        QVERIFY(!close_in_wait.isActive());  // it closed during the operation
        QVERIFY(visible_after_close);  // the close waited for the operation to unwind
        QVERIFY(!read_enabled);
        QVERIFY(!connect_enabled);
        QCOMPARE(boxes_->texts, Lines{"Settings updated failed!"});
        QCOMPARE(memo_lines().back(), std::string("Device disconnected."));
        QVERIFY(!window_->isVisible());
        QVERIFY(!session().device.connected);
        QCOMPARE(stored_values().at("PATH"), QString::fromStdString(sim.port()));
    }

    void messageLogScrollsAndDoubleClickClears()
    {
        start_window();
        auto* memo = child<QPlainTextEdit>("Memo_MP");
        for (int i = 0; i < 40; ++i)
            session().log_line("line " + std::to_string(i));
        QVERIFY(memo->verticalScrollBar()->maximum() > 0);
        QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
        QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
        QVERIFY(session().log.lines().empty());
        QCOMPARE(memo->toPlainText(), QString());
        session().log_line("first");
        QCOMPARE(memo_lines(), Lines{"first"});
    }

    void logoDoubleClickTogglesExtraFunctions()
    {
        TForm1& w = start_window();
        auto* logo = child<QLabel>("Image2");
        QCOMPARE(logo->toolTip(), QString("Double click to enable  extra functions!!"));
        auto* reboot = child<QPushButton>("Button_Reboot");
        auto* page = child<QWidget>("TabBIT");
        QVERIFY(!reboot->isVisibleTo(page));
        auto* pages = child<QTabWidget>("PageControl");
        QTest::mouseDClick(logo, Qt::LeftButton);
        QVERIFY(w.extra_functions());
        QVERIFY(reboot->isVisibleTo(page));
        QVERIFY(child<QPushButton>("Button_GPS_ColdStart")->isVisibleTo(page));
        QVERIFY(pages->isTabVisible(3) && pages->isTabVisible(4));
        pages->setCurrentIndex(4);
        QVERIFY(child<QGroupBox>("GroupBox_WPT")->isVisible());
        QTest::mouseDClick(logo, Qt::LeftButton);
        QVERIFY(!w.extra_functions());
        QVERIFY(!reboot->isVisibleTo(page));
        QVERIFY(!pages->isTabVisible(3) && !pages->isTabVisible(4));
        // Off the technician's pages: one of the rider's (the logbook comes after them).
        QVERIFY(pages->currentIndex() < 3 || pages->currentIndex() == 5);
    }

    void f1TogglesTheGreenBackground()
    {
        TForm1& w = start_window();
        auto* panel = child<QWidget>("Panel1");
        const QColor normal = panel->palette().color(QPalette::Window);
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(panel->palette().color(QPalette::Window), QColor(Qt::green));
        QTest::keyClick(&w, Qt::Key_F1);
        QVERIFY(panel->palette().color(QPalette::Window) != QColor(Qt::green));
        QCOMPARE(panel->palette().color(QPalette::Window), w.palette().color(QPalette::Button));
        Q_UNUSED(normal);
    }

    void errorEscapingAHandlerIsShownAndTheWindowStays()
    {
        TForm1& w = start_window();
        QVERIFY(w.run_operation([] { throw std::runtime_error("disk on fire"); }));
        QCOMPARE(boxes_->texts, Lines{"disk on fire"});
        QVERIFY(w.isVisible());
        QVERIFY(!w.operation_running());
        QVERIFY(child<QPushButton>("BitBtn_connect")->isEnabled());
    }

    void unplugMidDownloadLeavesTheNotConnectedLook()
    {
        e2e::Simulator sim({"--unplug-at", "04@2"});
        QTemporaryDir work;
        start_window();
        connect_to(sim.port());
        QVERIFY(memo_has("Device connected "));
        const QString file = work.filePath("ride.sbp");
        child<QLineEdit>("Edit_Filename")->setText(file);
        click("Button_downloadlog");
        QVERIFY(memo_has("Device gone: port " + sim.port() + " hung up (unplugged?)"));
        QVERIFY(memo_has("Failed to download log data!"));
        QVERIFY(memo_has("Incomplete log file kept: " + file.toStdString() + " (8256 bytes)"));
        QCOMPARE(boxes_->texts, Lines{"Download failed!"});
        verify_not_connected_look();
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-unplugged.png"));
    }

    void unplugWhileNothingRunsIsNoticedByTheTimer()
    {
        e2e::Simulator sim;
        start_window();
        connect_to(sim.port());
        QVERIFY(memo_has("Device connected "));
        QCOMPARE(child<QPushButton>("BitBtn_connect")->text(), QString("Disconnect"));
        // The cable goes: the simulator ends, and its port with it.
        sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(memo_has("Device disconnected."), kPatientMs);
        QVERIFY(memo_has("Device gone: port " + sim.port() + " hung up (unplugged?)"));
        QVERIFY(boxes_->texts.empty());
        verify_not_connected_look();
    }

    void downloadMovesTheProgressBarAndFillsTheBrowser()
    {
        e2e::Simulator sim({"--points", "1500"});
        QTemporaryDir work;
        const QString old_dir = QDir::currentPath();
        QDir::setCurrent(work.path());
        start_window();
        connect_to(sim.port());
        QVERIFY(memo_has("Device connected "));
        QVERIFY(QString::fromStdString(session().form.Edit_Filename).endsWith(".sbp"));  // proposed by the connection
        const QString file = work.filePath("ride.sbp");
        child<QLineEdit>("Edit_Filename")->setText(file);

        auto* gauge = child<QProgressBar>("CGauge_uart");
        std::vector<int> positions;
        connect(gauge, &QProgressBar::valueChanged, [&](int v) { positions.push_back(v); });
        click("Button_downloadlog");
        QVERIFY2(memo_has("SBP Log downloaded"), memo_lines().back().c_str());
        QVERIFY(boxes_->texts.empty());
        QVERIFY(std::any_of(positions.begin(), positions.end(), [&](int v) { return v > 0 && v < gauge->maximum(); }));
        QVERIFY(std::is_sorted(positions.begin(), positions.end()));
        QCOMPARE(gauge->value(), gauge->maximum());
        QVERIFY(child<QWidget>("Panel1")->isEnabled());

        auto* grid = child<QTableView>("StringGrid1");
        QCOMPARE(grid->model()->rowCount(), 1500);
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString("SBP-W2"));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QString("Why left out"));
        QCOMPARE(grid->model()->data(grid->model()->index(9, 5)).toString().toStdString(),
                 session().browser.cell(10, 4));  // the UTC column, after the reason

        // A row selected and double-clicked opens its point on the map.
        UrlRecorder browser;
        QDesktopServices::setUrlHandler("https", &browser, "open");
        child<QTabWidget>("PageControl")->setCurrentIndex(2);
        const QModelIndex row = grid->model()->index(2, 0);
        grid->setCurrentIndex(row);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-browse.png"));
        // A double click is a press and release, then the second press.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(row).center());
        QDesktopServices::unsetUrlHandler("https");
        const SbpRecord* r = session().browser.record_at(3);
        QVERIFY(r);
        const QString expected = QString::fromStdString(map_link_for(r->lat, r->lon, session().map_service_host)).trimmed();
        QCOMPARE(browser.urls, (Lines{expected.toStdString()}));

        // The downloaded file converts from the window.
        child<QTabWidget>("PageControl")->setCurrentIndex(1);
        child<QCheckBox>("CheckBox_GPX")->setChecked(false);
        child<QCheckBox>("CheckBox_PLT")->setChecked(true);
        child<QCheckBox>("CheckBox_CSV")->setChecked(true);
        click("BitBtn_offline_convert");
        QVERIFY(QFileInfo::exists(work.filePath("ride.plt")));
        QVERIFY(QFileInfo::exists(work.filePath("ride.csv")));
        QVERIFY(!QFileInfo::exists(work.filePath("ride.gpx")));
        QCOMPARE(child<QLabel>("Label_convert_statistic")->text(), QString("[Total:1500,No Fix:0,Bad:0]"));
        QVERIFY(child<QPushButton>("BitBtn_offline_convert")->isEnabled());
        QDir::setCurrent(old_dir);
    }

    void readSbpFileLoadsTheChosenFile()
    {
        e2e::Simulator sim({"--points", "40"});
        QTemporaryDir work;
        start_window();
        connect_to(sim.port());
        const QString file = work.filePath("short.sbp");
        child<QLineEdit>("Edit_Filename")->setText(file);
        click("Button_downloadlog");
        QVERIFY(memo_has("SBP Log downloaded"));
        click("BitBtn_connect");
        session().browser.reset(0);
        form_to_widgets_now();
        QCOMPARE(child<QTableView>("StringGrid1")->model()->rowCount(), 0);

        child<QLineEdit>("Edit_Filename")->clear();
        boxes_->next_file = file;
        click("Load_SBP");
        QCOMPARE(child<QTableView>("StringGrid1")->model()->rowCount(), 40);
        QCOMPARE(child<QLineEdit>("Edit_Filename")->text(), file);

        // Declining the overwrite question leaves the file as it was.
        connect_to(sim.port());
        child<QLineEdit>("Edit_Filename")->setText(file);  // connecting proposed another name
        const auto size = QFileInfo(file).size();
        click("Button_downloadlog");
        QCOMPARE(boxes_->texts, Lines{(file + " exists!\nOverwrite?").toStdString()});
        QCOMPARE(QFileInfo(file).size(), size);
    }

    void deviceDriveArrivalPresetsTheOpenDialog()
    {
        // The device's USB drive, mounted, as the mount table and sysfs show it.
        QTemporaryDir root;
        const QString disk = root.filePath("sys/devices/usb/block/sdb");
        for (const QString& dir : {disk + "/device", disk + "/sdb1", root.filePath("sys/class/block")})
            QVERIFY(QDir().mkpath(dir));
        auto write = [](const QString& path, const QByteArray& text) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(disk + "/device/vendor", "STM     \n");
        write(disk + "/device/model", "SD FLASH        \n");
        write(disk + "/sdb1/partition", "1\n");
        QVERIFY(QFile::link(disk + "/sdb1", root.filePath("sys/class/block/sdb1")));
        QVERIFY(QDir().mkpath(root.filePath("media/ZR45")));
        // Two minutes of riding: one session for the logbook.
        testing::write_log(root.filePath("media/ZR45/GPSLOG.SBP").toStdString(), testing::ride(120));
        write(root.filePath("mounts"), ("/dev/sdb1 " + root.filePath("media/ZR45") + " vfat rw 0 0\n").toUtf8());
        drive_roots_ = {root.filePath("mounts").toStdString(), root.filePath("sys").toStdString()};

        // A logbook of this test's own.
        const QByteArray logbook = qgetenv("ZR45_LOGBOOK");
        qputenv("ZR45_LOGBOOK", root.filePath("logbook.sqlite").toUtf8());
        start_window();
        qputenv("ZR45_LOGBOOK", logbook);
        const std::string log_path = root.filePath("media/ZR45/GPSLOG.SBP").toStdString();
        device_change(session(), window_->port_discovery(), true);
        QCOMPARE(boxes_->texts, Lines{log_path});
        QVERIFY(memo_has("Logbook: 1 session added, 0 already kept"));
        click("Load_SBP");  // the dialog opens on the device's log file; cancelled here
        QCOMPARE(boxes_->dialog_started_with, Lines{log_path});
        QVERIFY(!memo_has("SBP file loaded"));
    }

    void sbpHeaderClickRebuildsTheHeader()
    {
        start_window();
        session().device.sbp_header = SbpHeader{};
        QTest::mouseClick(child<QCheckBox>("CheckBox_sbp_header"), Qt::LeftButton);
        QVERIFY(!session().form.CheckBox_sbp_header);
        QCOMPARE(session().device.sbp_header.bytes,
                 build_sbp_header(session().device.identity, session().device.settings).bytes);
        QVERIFY(session().device.sbp_header.bytes != SbpHeader{}.bytes);
    }

    void technicianPagesWorkAgainstTheSimulator()
    {
        e2e::Simulator sim;
        QTemporaryDir work;
        const QString old_dir = QDir::currentPath();
        QDir::setCurrent(work.path());
        start_window();
        connect_to(sim.port());
        QVERIFY(memo_has("Device connected "));
        QTest::mouseDClick(child<QLabel>("Image2"), Qt::LeftButton);
        auto* pages = child<QTabWidget>("PageControl");

        // The user name, blanks and all, from the "Settings" page.
        child<QLineEdit>("Edit_username")->setText(" Rider 1 ");
        click("Button_update_username_bin");
        QVERIFY2(memo_has("Username updated successfully."), memo_lines().back().c_str());
        QCOMPARE(child<QLineEdit>("Edit_username")->text(), QString("Rider1"));
        QVERIFY2(window_->windowTitle().endsWith("::Rider1)"), qPrintable(window_->windowTitle()));

        // Top speeds from the "Log Data" page.
        pages->setCurrentIndex(1);
        click("Button_TOP10_Read");
        QVERIFY(memo_has("===TOP 10 MAX AVG SPEED==="));
        QVERIFY(memo_has("History Speed saved to ZR45.SPD"));
        QVERIFY(QFileInfo::exists(work.filePath("ZR45.SPD")));

        // A point of interest up and down again from the "Device" page.
        pages->setCurrentIndex(4);
        for (const char* other : {"CheckBox_POI2", "CheckBox_POI3", "CheckBox_POI4"})
            child<QCheckBox>(other)->setChecked(false);
        child<QLineEdit>("Edit_POI1")->setText("12.3456789,-98.7654321");
        click("Button_POI_upload");
        QVERIFY2(memo_has("POI#1(12.3456789,-98.7654321) uploaded successfully."), memo_lines().back().c_str());
        child<QLineEdit>("Edit_POI1")->clear();
        click("Button_POI_download");
        QCOMPARE(child<QLineEdit>("Edit_POI1")->text(), QString("12.3456789,-98.7654321"));
        // The tracks from the same page: downloaded, converted, their point counts shown.
        click("TRK_Download");
        QVERIFY2(memo_has("TRK data downloaded to ZR45_TRK_64KB.bin"), memo_lines().back().c_str());
        QCOMPARE(child<QLineEdit>("Edit_trk1")->text(), QString("412"));
        QCOMPARE(child<QLineEdit>("Edit_trk4")->text(), QString("0"));
        QCOMPARE(QFileInfo(work.filePath("ZR45_TRK_64KB.bin")).size(), 65536);
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-device.png"));

        // A service command from the "Test" page.
        pages->setCurrentIndex(3);
        click("Button_GPSPWRON");
        QCOMPARE(memo_lines().back(), std::string("GPS PWR On..."));
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-test.png"));

        // Two double clicks on "Common Commands" hide "Power Off" and "Clear Log".
        pages->setCurrentIndex(4);
        auto* commands = child<QGroupBox>("Common_Command");
        auto* power_off = child<QPushButton>("Button_Power_Off");
        QVERIFY(power_off->isVisible() && power_off->isEnabled());
        QTest::mouseDClick(commands, Qt::LeftButton, {}, {5, 5});
        QVERIFY(power_off->isVisible());
        QTest::mouseDClick(commands, Qt::LeftButton, {}, {5, 5});
        QVERIFY(!power_off->isVisible());
        QVERIFY(!child<QPushButton>("Button_clearlog")->isVisibleTo(child<QWidget>("TabSheet_logdata")));
        QTest::mouseDClick(commands, Qt::LeftButton, {}, {5, 5});

        // Power off ends the connection: the not-connected look.
        click("Button_Power_Off");
        QCOMPARE(memo_lines().back(), std::string("Remove USB Cable now."));
        QCOMPARE(child<QPushButton>("BitBtn_connect")->text(), QString("Connect"));
        QVERIFY(child<QComboBox>("ComboBox_COM")->isEnabled());
        QVERIFY(!power_off->isEnabled());
        QVERIFY(!session().device.connected);
        QDir::setCurrent(old_dir);
    }

    void selfTestColoursItsItemsAndShowsItsPicture()
    {
        e2e::Simulator sim({"--test-fail", "8", "--test-result-ms", "100", "--battery", "431"});
        start_window();
        connect_to(sim.port());
        QVERIFY(memo_has("Device connected "));
        QTest::mouseDClick(child<QLabel>("Image2"), Qt::LeftButton);
        child<QTabWidget>("PageControl")->setCurrentIndex(3);
        auto* tab = child<QWidget>("TabBIT");

        // The visual preset ticks its four items on the first click and clears them on the next.
        QTest::mouseClick(child<QLabel>("Label_VIS_TEST"), Qt::LeftButton);
        QVERIFY(child<QCheckBox>("CheckBox_KEY")->isChecked() && child<QCheckBox>("CheckBox_LCD")->isChecked());
        QTest::mouseClick(child<QLabel>("Label_VIS_TEST"), Qt::LeftButton);
        QVERIFY(!child<QCheckBox>("CheckBox_KEY")->isChecked());

        child<QLineEdit>("Edit_batt_vary")->setText("8");  // 431 is within 423 +- 8
        click("BitBtn_Test");
        QVERIFY(boxes_->texts.empty());
        QVERIFY(child<QLabel>("ImageYELLOWx")->isVisibleTo(tab));
        QVERIFY(!child<QLabel>("ImageGRAY")->isVisibleTo(tab));
        // The colour as drawn: a pixel of the box beside its caption.
        auto background = [this](const char* name) {
            auto* box = child<QCheckBox>(name);
            return QColor(box->grab().toImage().pixel(box->width() - 3, box->height() / 2));
        };
        QCOMPARE(background("CheckBox_RTC"), QColor(0, 255, 0));
        QCOMPARE(background("CheckBox_BATT"), QColor(0, 255, 0));
        QCOMPARE(background("CheckBox_FlashMemory"), QColor(255, 0, 0));  // the device failed it
        QCOMPARE(background("CheckBox_Buzzer"), QColor(Qt::white));       // not ticked
        QCOMPARE(child<QLineEdit>("Edit_batt")->text(), QString("431"));
        QCOMPARE(child<QLineEdit>("Edit_GPS_Ver_Read")->text(), QString("GSU-7 V1.0"));
        auto* version = child<QLineEdit>("Edit_GPS_Ver_Read");
        QCOMPARE(QColor(version->grab().toImage().pixel(version->width() - 4, version->height() / 2)), QColor(0, 255, 0));
        QCOMPARE(child<QLineEdit>("Edit_TS_Ver_Read")->text(), QString("TS1.02"));
        QTRY_COMPARE_WITH_TIMEOUT(window_->focusWidget(), child<QPushButton>("BitBtn_connect"), kPatientMs);
        QVERIFY(child<QPushButton>("BitBtn_Test")->isEnabled());
        QVERIFY(window_->grab().save(ZR45_BUILD_DIR "/zr45util-selftest.png"));

        // A typing error in a limit is named in a box, and nothing is sent.
        child<QLineEdit>("Edit_batt_std")->setText("4.23");
        click("BitBtn_Test");
        QCOMPARE(boxes_->texts, Lines{"Battery std: \"4.23\" is not a whole number!"});
        QVERIFY(child<QLabel>("ImageYELLOWx")->isVisibleTo(tab));  // the last run's picture stays
    }

    void dropDownAfterADeviceChangeTakesTheFirstPort()
    {
        start_window();
        auto* port = child<QComboBox>("ComboBox_COM");
        port->setEditText("/dev/pts/9");  // typed: kept by rescans
        const QString device = "STMicroelectronics Virtual COM Port";
        port_table_ = {{"/dev/ttyS0", "", false},
                       {"/dev/ttyUSB3", "FTDI FT232R USB UART", true},
                       {"/dev/ttyACM0", device.toStdString(), true},
                       {"/dev/ttyACM1", "", true}};
        window_->port_discovery().device_changed = false;
        port->showPopup();
        port->hidePopup();
        QCOMPARE(port->currentText(), QString("/dev/pts/9"));  // no change noticed: no rescan
        device_change(session(), window_->port_discovery(), false);
        port->showPopup();
        // The USB ports first, each shown with its hardware in the open
        // list, which is wide enough for it; the item is the port alone.
        QCOMPARE(port->count(), 4);
        QCOMPARE(port->itemText(0), QString("/dev/ttyACM0"));
        QCOMPARE(port->itemData(0).toString(), device);
        QCOMPARE(port->itemText(3), QString("/dev/ttyS0"));
        QVERIFY(port->view()->window()->width() >
                port->view()->fontMetrics().horizontalAdvance("/dev/ttyACM0 - " + device));
        QVERIFY(port->view()->window()->grab().save(ZR45_BUILD_DIR "/zr45util-port-list.png"));
        port->hidePopup();
        QCOMPARE(port->currentText(), QString("/dev/ttyACM0"));
        QCOMPARE(boxes_->texts, (Lines{"New device plugged in port /dev/ttyS0\nPlease check COM port again!",
                                       "New device plugged in port /dev/ttyUSB3\nPlease check COM port again!",
                                       "New device plugged in port /dev/ttyACM0\nPlease check COM port again!"}));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
