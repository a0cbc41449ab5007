#pragma once
// The main window, TForm1: the connection group, the pages, the message
// memo, and the start-up, show and exit sequences. The operations themselves
// live in the core; the window copies its widgets into the form state before
// one runs and shows the form state again while it waits and after it ends.
#include "app/form_binder.h"
#include "app/start_options.h"
#include "app/tile_map.h"
#include "app/view_choices.h"
#include "connection/port_list.h"
#include "core/session.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSocketNotifier;
class QTabWidget;
class QTimer;

namespace zr45 {

class BrowsePage;
class DeviceMonitor;
class DevicePage;
class LogPage;
class LogbookPage;
class SettingsPage;
class TestPage;
class PortBox;
class QtFrontEnd;
class SettingsStore;

// The window's size at its first start, with no stored place: about three
// quarters of the screen's available room, never below its smallest size.
QSize first_start_size(const QSize& available);

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The store keeps the last port and baud rate between runs; discovery
    // says where the port list and the device's drive are looked for.
    explicit TForm1(SettingsStore& store, PortDiscovery discovery = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The window's one session with a device.
    Session& session() { return session_; }
    PortDiscovery& port_discovery() { return discovery_; }
    ViewChoices& view_choices() { return view_; }
    TileMap& tile_map() { return map_; }

    // Runs one operation started by a control: widgets into the form state,
    // every operation control disabled while it runs, the form state back into
    // the widgets afterwards. An operation started while another runs is
    // refused (false). An error escaping the operation is shown in a box.
    bool run_operation(const std::function<void()>& operation);
    bool operation_running() const { return running_; }
    bool extra_functions() const { return extra_functions_; }

    // The two directions of the binding.
    void widgets_to_form();
    void form_to_widgets();

    // Program start (main): the port of --port chosen in place of the stored
    // one, the window shown, then the log file given opened.
    void start(const StartOptions& options);
    // Opens a log file as "Read SBP file" does with it chosen, and shows it on
    // "Browse"; a file that does not load is named with the reason and the
    // page stays.
    void open_log_file(const std::string& file);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
public:
    // The window's smallest size; the room of a page of fixed layout.
    static constexpr QSize kUsualSize{645, 608};
    static constexpr QSize kPageSize{615, 285};

private:
    // How much of a stored place must be on a screen for the window to open there.
    static constexpr QSize kSeenAtLeast{100, 50};
    // Tab positions of the technician's pages.
    static constexpr int kBrowsePage = 2;
    static constexpr int kTestPage = 3;
    static constexpr int kDevicePage = 4;
    static constexpr int kLogbookPage = 5;

    void build_connection_group(QWidget* panel);
    // Puts the window where the store says it stood, when that is on a
    // screen, else in the middle of the main screen at its first start's
    // size; a stored value that is no place gets its line in unused.
    void restore_place(std::vector<std::string>& unused);
    void start_device_monitor();

    // The handlers of the connection group's controls and of the timer.
    void BitBtn_connectClick();
    void Timer1Timer();
    void ComboBox_COMDropDown();
    // A handler that runs beside the operations (timer, device notices, the
    // port list): an error escaping it is shown, then the widgets.
    void handle_outside_operation(const std::function<void()>& handler);

    // A log file downloaded, opened or found on the device's drive goes into
    // the logbook, with a line saying what was added.
    void keep_log_file(const std::string& file);

    void exit_sequence();
    void request_exit();
    void toggle_extra_functions();
    void show_error(const std::exception& error);

    SettingsStore& store_;
    // The unit and clock that every page shows speeds and times in.
    ViewChoices view_;
    // The map under the track, which its views share.
    TileMap map_;
    Session session_;
    std::string logbook_path_;  // the logbook file, chosen at start
    FormState& form_;  // the session's, which the widgets are bound to
    FormBinder binder_;
    PortDiscovery discovery_;
    std::unique_ptr<QtFrontEnd> front_end_;
    std::unique_ptr<DeviceMonitor> monitor_;
    std::unique_ptr<SettingsPage> settings_;
    std::unique_ptr<LogPage> log_;
    std::unique_ptr<BrowsePage> browse_;
    std::unique_ptr<TestPage> test_;
    std::unique_ptr<DevicePage> device_;
    std::unique_ptr<LogbookPage> logbook_;

    QWidget* panel_ = nullptr;
    QWidget* connection_ = nullptr;
    PortBox* port_box_ = nullptr;
    QPushButton* connect_button_ = nullptr;
    QPushButton* exit_button_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QLabel* logo_ = nullptr;
    QTimer* timer_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;

    bool running_ = false;
    bool close_pending_ = false;
    bool exiting_ = false;
    bool exited_ = false;
    bool shown_once_ = false;
    bool extra_functions_ = false;
    bool green_background_ = false;
};

}  // namespace zr45
