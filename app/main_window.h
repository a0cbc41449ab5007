#pragma once
// The main window, TForm1: the controls, their binding to the form state, and
// the start-up, show and exit sequences. The operations themselves live in the
// core; the window copies its widgets into the form state before one runs and
// shows the form state again while it waits and after it ends.
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class QTabWidget;
class QTableView;
class QTimer;

namespace zr45 {

class BrowserTable;
class DeviceMonitor;
class QtFrontEnd;
class SettingsStore;
struct FormState;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // The store keeps the last port and baud rate between runs.
    explicit TForm1(SettingsStore& store, QWidget* parent = nullptr);
    ~TForm1() override;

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

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        std::function<void()> to_form;
        std::function<void()> from_form;
    };
    // A control that starts an operation: enabled when its operation is
    // built, no operation runs, and its own enabled field (if any) is set.
    struct OperationControl {
        QWidget* widget;
        bool FormState::*enabled;
    };

    void build_connection_group(QWidget* panel);
    void build_settings_page(QWidget* page);
    void build_log_page(QWidget* page);
    void build_browse_page(QWidget* page);
    void build_test_page(QWidget* page);
    void start_device_monitor();
    void show_column_widths();

    QPushButton* operation_button(QWidget* parent, const char* name, const char* caption, QRect geometry,
                                  std::function<void()> operation, bool FormState::*enabled = nullptr);
    QPushButton* unbuilt_button(QWidget* parent, const char* name, const char* caption, QRect geometry);
    void bind_text(QLineEdit* edit, std::string FormState::*field);
    // A caption and a grey box that only shows a form-state text.
    void display_row(QWidget* parent, const char* caption, QRect label, const char* name, QRect box,
                     std::string FormState::*field);
    void bind_label(QLabel* label, std::string FormState::*field);
    void bind_check(QCheckBox* box, bool FormState::*field);
    void bind_index(QComboBox* box, int FormState::*field);
    void bind_port_box();
    void apply_enabled();

    void exit_sequence();
    void request_exit();
    void toggle_extra_functions();
    void show_error(const std::exception& error);

    SettingsStore& store_;
    std::unique_ptr<QtFrontEnd> front_end_;
    std::unique_ptr<DeviceMonitor> monitor_;
    std::vector<Binding> bindings_;
    std::vector<OperationControl> operation_controls_;
    std::vector<QWidget*> service_buttons_;

    QWidget* panel_ = nullptr;
    QComboBox* port_box_ = nullptr;
    QPushButton* connect_button_ = nullptr;
    QPushButton* exit_button_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QLabel* logo_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QTableView* grid_ = nullptr;
    BrowserTable* table_ = nullptr;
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
