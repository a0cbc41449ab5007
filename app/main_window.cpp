#include "app/main_window.h"

#include "app/browser_table.h"
#include "app/drive_detect.h"
#include "app/link_store.h"
#include "app/port_list.h"
#include "app/qt_front_end.h"
#include "app/udev_ports.h"
#include "connection/connection.h"
#include "content/settings.h"
#include "core/form_state.h"
#include "core/message_log.h"
#include "link/serial_channel.h"
#include "log/browse.h"
#include "log/browser.h"
#include "log/convert.h"
#include "log/download.h"
#include "log/sbp_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

// The pictures live in the window library; a static library needs its
// resources registered by hand.
static void load_pictures() { Q_INIT_RESOURCE(zr45util); }

namespace zr45 {

namespace {

const char* const kNotBuiltTip = "Not available yet: this operation is not built in this version.";

QString qs(const std::string& s) { return QString::fromStdString(s); }

// The port box tells the window before its list opens, so the list can be
// rescanned first.
class PortBox final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> before_popup;
    void showPopup() override
    {
        if (before_popup)
            before_popup();
        QComboBox::showPopup();
    }
};

QLabel* label_at(QWidget* parent, const char* text, QRect geometry)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    return l;
}

QGroupBox* group_at(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(geometry);
    return g;
}

QLineEdit* edit_at(QWidget* parent, const char* name, QRect geometry)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setGeometry(geometry);
    return e;
}

QCheckBox* check_at(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setGeometry(geometry);
    return c;
}

QPixmap picture(const char* resource) { return QPixmap(QString(":/images/") + resource); }

}  // namespace

TForm1::TForm1(SettingsStore& store, QWidget* parent) : QWidget(parent), store_(store)
{
    load_pictures();
    setObjectName("TForm1");
    title_prefix = "ZR45 UTIL ";
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(645, 608);

    panel_ = new QWidget(this);
    panel_->setObjectName("Panel1");
    panel_->setGeometry(0, 0, 645, 608);
    panel_->setAutoFillBackground(true);

    logo_ = new QLabel(panel_);
    logo_->setObjectName("Image2");
    logo_->setGeometry(24, 8, 177, 169);
    logo_->setPixmap(picture("logo.jpg"));
    logo_->setScaledContents(true);
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setToolTip("Double click to enable  extra functions!!");
    logo_->installEventFilter(this);

    build_connection_group(panel_);

    pages_ = new QTabWidget(panel_);
    pages_->setObjectName("PageControl");
    pages_->setGeometry(12, 184, 621, 313);
    auto add_page = [this](const char* name, const char* caption) {
        auto* page = new QWidget;
        page->setObjectName(name);
        pages_->addTab(page, caption);
        return page;
    };
    QWidget* settings_page = add_page("TabSheet_sno", "Settings");
    pages_->setTabToolTip(0, "start addr");
    build_settings_page(settings_page);
    build_log_page(add_page("TabSheet_logdata", "Log Data"));
    build_browse_page(add_page("TabSheet_Browse", "Browse"));
    build_test_page(add_page("TabBIT", "Test"));

    memo_ = new QPlainTextEdit(panel_);
    memo_->setObjectName("Memo_MP");
    memo_->setGeometry(13, 504, 620, 89);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->viewport()->installEventFilter(this);

    // The operations report here.
    front_end_ = std::make_unique<QtFrontEnd>(this, gauge_);
    set_front_end(front_end_.get());
    MessageLog& log = message_log();
    for (const std::string& line : log.lines())
        memo_->appendPlainText(qs(line));
    log.on_append = [this](const std::string& line) {
        memo_->appendPlainText(qs(line));
        memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
    };
    log.on_clear = [this] { memo_->clear(); };
    // While an operation waits, the window shows what it has done so far and
    // keeps handling events.
    set_message_pump([this] {
        form_to_widgets();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    });

    // The web map service may be another than the default.
    if (const auto host = store_.read("MAP_HOST");
        host && (host->rfind("https://", 0) == 0 || host->rfind("http://", 0) == 0))
        map_service_host = *host;

    // Start-up: device notices, the port list, the stored port, the baud position.
    start_device_monitor();
    rescan_ports();
    link_settings_load(store_);
    form().ComboBox_COM_Baud = 8;  // every connection uses 921600 bit/s
    form().BitBtn_connect_enabled = true;
    form_to_widgets();

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] {
        try {
            Timer1Timer();
        } catch (const std::exception& e) {
            show_error(e);
        }
        form_to_widgets();
    });
    timer_->start();
}

TForm1::~TForm1()
{
    MessageLog& log = message_log();
    log.on_append = nullptr;
    log.on_clear = nullptr;
    set_message_pump(nullptr);
    set_front_end(nullptr);
}

void TForm1::start_device_monitor()
{
    monitor_ = std::make_unique<DeviceMonitor>();
    if (monitor_->fd() < 0) {
        log_line("RegisterDeviceNotification failed");
        log_line("DoRegisterDeviceInterface failed\n");
        return;
    }
    notifier_ = new QSocketNotifier(monitor_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        const DeviceMonitor::Notices n = monitor_->read_pending();
        if (n.count == 0)
            return;
        try {
            device_change(n.arrival_or_removal);
        } catch (const std::exception& e) {
            show_error(e);
        }
        form_to_widgets();
    });
}

void TForm1::build_connection_group(QWidget* panel)
{
    QGroupBox* group = group_at(panel, "GroupBox_Port", "Connection", {216, 4, 417, 165});

    auto* port_box = new PortBox(group);
    port_box_ = port_box;
    port_box->setObjectName("ComboBox_COM");
    port_box->setGeometry(21, 70, 122, 23);
    label_at(group, "Port", {21, 48, 100, 20});
    port_box->setEditable(true);
    port_box->setInsertPolicy(QComboBox::NoInsert);
    port_box->before_popup = [this] {
        form().ComboBox_COM = port_box_->currentText().toStdString();
        try {
            ComboBox_COMDropDown();
        } catch (const std::exception& e) {
            show_error(e);
        }
        form_to_widgets();
    };
    bind_port_box();

    // The baud list: never shown; its position is the one every connection uses.
    auto* baud = new QComboBox(group);
    baud->setObjectName("ComboBox_COM_Baud");
    for (int i = 0; i < kBaudPositions; ++i)
        baud->addItem(qs(baud_item_text(i)));
    baud->hide();
    bind_index(baud, &FormState::ComboBox_COM_Baud);
    bindings_.push_back({nullptr, [baud] { baud->setEnabled(form().ComboBox_COM_Baud_enabled); }});

    connect_button_ = operation_button(group, "BitBtn_connect", "Connect ", {152, 56, 90, 50},
                                       [] { BitBtn_connectClick(); }, &FormState::BitBtn_connect_enabled);
    connect(connect_button_, &QPushButton::clicked, this, [this] {
        if (!connected)  // the not-connected look hands the focus back to Connect
            connect_button_->setFocus();
    });
    bindings_.push_back({nullptr, [this] { connect_button_->setText(qs(form().BitBtn_connect)); }});

    exit_button_ = new QPushButton("&Exit", group);
    exit_button_->setObjectName("BitBtn_Exit");
    exit_button_->setGeometry(272, 56, 90, 48);
    connect(exit_button_, &QPushButton::clicked, this, [this] { request_exit(); });
}

void TForm1::build_settings_page(QWidget* page)
{
    QGroupBox* info = group_at(page, "Device_Info", "Device Info", {8, 6, 250, 120});
    display_row(info, "ZR45 Ver.", {10, 24, 70, 22}, "Edit_ZR38_Ver", {84, 24, 156, 22}, &FormState::Edit_ZR38_Ver);
    display_row(info, "GPS Ver.", {10, 52, 70, 22}, "Edit_log_data_gps_ver", {84, 52, 156, 22},
                &FormState::Edit_log_data_gps_ver);
    label_at(info, "Serial No", {10, 84, 70, 22});
    auto* sno = new QLabel(info);
    sno->setObjectName("Label_current_sno");
    sno->setGeometry(84, 80, 156, 30);
    QFont bold = sno->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    sno->setFont(bold);
    sno->setStyleSheet("color: #008000;");
    bind_label(sno, &FormState::Label_current_sno);

    QGroupBox* user = group_at(page, "Username", "Username", {8, 132, 250, 64});
    QLineEdit* name = edit_at(user, "Edit_username", {10, 28, 150, 24});
    name->setToolTip("CHAR(15)");
    bind_text(name, &FormState::Edit_username);
    unbuilt_button(user, "Button_update_username_bin", "Update", {168, 26, 72, 28});

    QGroupBox* options = group_at(page, "GroupBox_options", "Options", {266, 6, 343, 272});
    const auto& boxes = option_boxes();
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int column = i < 6 ? 0 : 1;
        const int row = static_cast<int>(i < 6 ? i : i - 6);
        const int x = 10 + column * 168;
        const int y = 24 + row * 32;
        label_at(options, boxes[i].label, {x, y, 82, 24});
        auto* box = new QComboBox(options);
        box->setObjectName(boxes[i].control);
        box->setGeometry(x + 82, y, 72, 24);
        box->setMaxVisibleItems(16);
        for (const std::string& item : boxes[i].items)
            box->addItem(qs(item));
        bind_index(box, boxes[i].index);
    }
    operation_button(options, "Button_Set_language", "Update", {10, 226, 100, 32}, [] { Button_Set_languageClick(); });
    operation_button(options, "Button_Read_Config", "Read ", {120, 226, 100, 32}, [] { Button_Read_ConfigClick(); });
    operation_button(options, "Button_Factory_Reset", "Reset", {230, 226, 100, 32},
                     [] { Button_Factory_ResetClick(); }, &FormState::Button_Factory_Reset_enabled);
}

void TForm1::build_log_page(QWidget* page)
{
    QGroupBox* info = group_at(page, "GroupBox3", "Log Info", {8, 6, 200, 84});
    display_row(info, "Maximum Points ", {10, 24, 110, 22}, "Edit_maximumpoints", {118, 24, 74, 22},
                &FormState::Edit_maximumpoints);
    display_row(info, "Points Logged", {10, 52, 110, 22}, "Edit_pointslogged", {118, 52, 74, 22},
                &FormState::Edit_pointslogged);

    QGroupBox* commands = group_at(page, "GroupBox4", "Log Commands", {8, 96, 200, 138});
    bind_check(check_at(commands, "CheckBox_auto_log_clear_after_download", "Auto clear", {10, 22, 90, 22}),
               &FormState::CheckBox_auto_log_clear_after_download);
    QCheckBox* header = check_at(commands, "CheckBox_sbp_header", "SBP Header", {100, 22, 96, 22});
    bind_check(header, &FormState::CheckBox_sbp_header);
    connect(header, &QCheckBox::clicked, this, [this] { run_operation([] { CheckBox_sbp_headerClick(); }); });
    operation_button(commands, "Button_downloadlog", "Download Log", {10, 50, 180, 36},
                     [] { Button_downloadlogClick(); });
    operation_button(commands, "Button_clearlog", "Clear Log", {10, 92, 180, 36}, [] { Button_clearlogClick(); },
                     &FormState::Button_clearlog_enabled);

    QGroupBox* conversion = group_at(page, "GroupBox5", "File Conversion", {216, 6, 250, 138});
    bind_check(check_at(conversion, "CheckBox_Google_Earth_View", "Google Earth View(KML)", {10, 22, 230, 22}),
               &FormState::CheckBox_Google_Earth_View);
    bind_check(check_at(conversion, "CheckBox_PLT", "*.PLT", {10, 50, 66, 22}), &FormState::CheckBox_PLT);
    bind_check(check_at(conversion, "CheckBox_CSV", "*.CSV", {80, 50, 66, 22}), &FormState::CheckBox_CSV);
    bind_check(check_at(conversion, "CheckBox_KML", "*.KML", {10, 78, 66, 22}), &FormState::CheckBox_KML);
    bind_check(check_at(conversion, "CheckBox_GPX", "*.GPX", {80, 78, 66, 22}), &FormState::CheckBox_GPX);
    operation_button(conversion, "BitBtn_offline_convert", "Convert Log", {148, 46, 92, 36},
                     [] { BitBtn_offline_convertClick(); }, &FormState::BitBtn_offline_convert_enabled)
        ->setToolTip("convert SBP to GPX,KML,NMEA,PLT");
    operation_button(conversion, "Load_SBP", "Read SBP file", {148, 92, 92, 36}, [] { Load_SBPClick(); });

    QGroupBox* top = group_at(page, "GroupBox2", "Top 10 Speeds", {474, 6, 135, 138});
    unbuilt_button(top, "Button_TOP10_Read", "Download", {10, 30, 115, 36});
    unbuilt_button(top, "Button_TOP10_Clear", "Clear", {10, 80, 115, 36});

    QGroupBox* files = group_at(page, "GroupBox1", "File Selection", {216, 150, 393, 84});
    bind_text(edit_at(files, "Edit_Filename", {10, 34, 290, 24}), &FormState::Edit_Filename);
    operation_button(files, "Button_Browse", "Browse", {308, 30, 75, 32}, [] { Button_BrowseClick(); });

    gauge_ = new QProgressBar(page);
    gauge_->setObjectName("CGauge_uart");
    gauge_->setGeometry(7, 240, 600, 14);
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    gauge_->setTextVisible(false);

    auto* statistic = new QLabel(page);
    statistic->setObjectName("Label_convert_statistic");
    statistic->setGeometry(7, 258, 600, 20);
    bind_label(statistic, &FormState::Label_convert_statistic);
}

void TForm1::build_browse_page(QWidget* page)
{
    grid_ = new QTableView(page);
    grid_->setObjectName("StringGrid1");
    grid_->setGeometry(4, 4, 609, 276);
    grid_->setToolTip("Double click to view point on map!");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->hide();
    // Rows of one height let the grid show a full log without measuring it.
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    table_ = new BrowserTable(record_browser(), grid_);
    grid_->setModel(table_);
    show_column_widths();
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [](const QModelIndex& current) {
                if (current.isValid())
                    StringGrid1SelectCell(BrowserTable::model_row(current.row()));
            });
    connect(grid_, &QTableView::doubleClicked, this, [this] { run_operation([] { StringGrid1DblClick(); }); });
}

void TForm1::show_column_widths()
{
    // The table's widths are a minimum; a column is widened to its heading and
    // the first rows, so that what it holds shows in this window's font.
    const BrowserModel& table = record_browser();
    const QFontMetrics metrics(grid_->font());
    const QFontMetrics header_metrics(grid_->horizontalHeader()->font());
    const size_t sample_end = std::min<size_t>(table.rows(), 33);
    for (int c = 0; c < table.columns(); ++c) {
        int width = std::max(table.column_width(c), header_metrics.horizontalAdvance(qs(table.cell(0, c))) + 16);
        for (size_t row = 1; row < sample_end; ++row)
            width = std::max(width, metrics.horizontalAdvance(qs(table.cell(row, c))) + 12);
        grid_->setColumnWidth(c, width);
    }
}

void TForm1::build_test_page(QWidget* page)
{
    QGroupBox* group = group_at(page, "GroupBoxTestItems", "Auto Test ", {4, 4, 605, 276});
    unbuilt_button(group, "BitBtn_Test", "Start ", {10, 26, 90, 40});

    const std::pair<const char*, const char*> pictures[] = {{"ImageGRAY", "result_gray.jpg"},
                                                            {"ImageGREEN", "result_green.jpg"},
                                                            {"ImageRED", "result_red.jpg"},
                                                            {"ImageYELLOWx", "result_yellow.jpg"}};
    for (const auto& [name, file] : pictures) {
        auto* image = new QLabel(group);
        image->setObjectName(name);
        image->setGeometry(500, 26, 90, 73);
        image->setPixmap(picture(file));
        image->setVisible(std::string(name) == "ImageGRAY");
    }

    auto* ttff = check_at(group, "CheckBox_TTFF", "TTFF", {10, 200, 80, 22});
    ttff->setEnabled(false);
    ttff->setToolTip(kNotBuiltTip);
    service_buttons_.push_back(ttff);
    const std::pair<const char*, const char*> service[] = {
        {"Button_Reboot", "Reboot"},          {"Button_VCON_ON", "Enable NMEA"}, {"Button_GPSVCOM_OFF", "Disable NMEA"},
        {"Button_GPSPWRON", "GPS PWR ON"},    {"Button_GPSPWROFF", "GPS PWR OFF"},
        {"Button_GPS_ColdStart", "Cold Start"},
    };
    int x = 10;
    for (const auto& [name, caption] : service) {
        service_buttons_.push_back(unbuilt_button(group, name, caption, {x, 230, 92, 32}));
        x += 98;
    }
    for (QWidget* w : service_buttons_)
        w->setVisible(false);
}

QPushButton* TForm1::operation_button(QWidget* parent, const char* name, const char* caption, QRect geometry,
                                      std::function<void()> operation, bool FormState::*enabled)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    connect(b, &QPushButton::clicked, this, [this, operation = std::move(operation)] { run_operation(operation); });
    operation_controls_.push_back({b, enabled});
    return b;
}

QPushButton* TForm1::unbuilt_button(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    b->setEnabled(false);
    b->setToolTip(kNotBuiltTip);
    return b;
}

void TForm1::display_row(QWidget* parent, const char* caption, QRect label, const char* name, QRect box,
                         std::string FormState::*field)
{
    label_at(parent, caption, label);
    QLineEdit* edit = edit_at(parent, name, box);
    // Only shows a value: disabled, grey.
    edit->setReadOnly(true);
    edit->setEnabled(false);
    bind_text(edit, field);
}

void TForm1::bind_text(QLineEdit* edit, std::string FormState::*field)
{
    // Only a value the form state changed is written back, so a box the user
    // edits while an operation waits keeps what was typed.
    auto shown = std::make_shared<std::optional<std::string>>();
    bindings_.push_back({[edit, field, shown] {
                             form().*field = edit->text().toStdString();
                             *shown = form().*field;
                         },
                         [edit, field, shown] {
                             if (*shown != form().*field) {
                                 edit->setText(qs(form().*field));
                                 *shown = form().*field;
                             }
                         }});
}

void TForm1::bind_label(QLabel* label, std::string FormState::*field)
{
    bindings_.push_back({nullptr, [label, field] {
                             const QString text = qs(form().*field);
                             if (label->text() != text)
                                 label->setText(text);
                         }});
}

void TForm1::bind_check(QCheckBox* box, bool FormState::*field)
{
    auto shown = std::make_shared<std::optional<bool>>();
    bindings_.push_back({[box, field, shown] {
                             form().*field = box->isChecked();
                             *shown = form().*field;
                         },
                         [box, field, shown] {
                             if (*shown != form().*field) {
                                 box->setChecked(form().*field);
                                 *shown = form().*field;
                             }
                         }});
}

void TForm1::bind_index(QComboBox* box, int FormState::*field)
{
    auto shown = std::make_shared<std::optional<int>>();
    bindings_.push_back({[box, field, shown] {
                             form().*field = box->currentIndex();
                             *shown = form().*field;
                         },
                         [box, field, shown] {
                             if (*shown != form().*field) {
                                 box->setCurrentIndex(form().*field);
                                 *shown = form().*field;
                             }
                         }});
}

void TForm1::bind_port_box()
{
    auto shown_items = std::make_shared<std::optional<std::vector<std::string>>>();
    auto shown_text = std::make_shared<std::optional<std::string>>();
    bindings_.push_back(
        {[this, shown_text] {
             form().ComboBox_COM = port_box_->currentText().toStdString();
             *shown_text = form().ComboBox_COM;
         },
         [this, shown_items, shown_text] {
             const FormState& f = form();
             if (*shown_items != f.ComboBox_COM_items) {
                 // New items would replace the text; the box keeps what it shows.
                 const QString text = port_box_->currentText();
                 const QSignalBlocker block(port_box_);
                 port_box_->clear();
                 for (const std::string& item : f.ComboBox_COM_items)
                     port_box_->addItem(qs(item));
                 port_box_->setCurrentIndex(-1);
                 port_box_->setEditText(text);
                 *shown_items = f.ComboBox_COM_items;
             }
             if (*shown_text != f.ComboBox_COM) {
                 const int at = port_box_->findText(qs(f.ComboBox_COM));
                 port_box_->setCurrentIndex(at);
                 port_box_->setEditText(qs(f.ComboBox_COM));
                 *shown_text = f.ComboBox_COM;
             }
             port_box_->setEnabled(f.ComboBox_COM_enabled);
         }});
}

void TForm1::widgets_to_form()
{
    for (const Binding& b : bindings_)
        if (b.to_form)
            b.to_form();
}

void TForm1::form_to_widgets()
{
    const FormState& f = form();
    for (const Binding& b : bindings_)
        if (b.from_form)
            b.from_form();
    if (!f.caption.empty() && windowTitle() != qs(f.caption))
        setWindowTitle(qs(f.caption));
    panel_->setEnabled(f.window_enabled);
    if (table_->refresh())
        show_column_widths();
    apply_enabled();
}

void TForm1::apply_enabled()
{
    for (const OperationControl& c : operation_controls_)
        c.widget->setEnabled(!running_ && (!c.enabled || form().*c.enabled));
}

bool TForm1::run_operation(const std::function<void()>& operation)
{
    if (running_ || exiting_)
        return false;
    running_ = true;
    clear_wait_cancel();
    widgets_to_form();
    apply_enabled();
    try {
        operation();
    } catch (const std::exception& e) {
        front_end_->set_busy(false);
        show_error(e);
    }
    front_end_->set_busy(false);  // the arrow again, however the operation ended
    running_ = false;
    form_to_widgets();
    if (close_pending_) {
        // The window was asked to close while the operation waited: its wait
        // was cancelled, and now that it has unwound the window can go.
        close_pending_ = false;
        clear_wait_cancel();
        request_exit();
    }
    return true;
}

void TForm1::show_error(const std::exception& error)
{
    QMessageBox::critical(this, kBoxTitle, QString::fromLocal8Bit(error.what()));
}

void TForm1::request_exit()
{
    if (exiting_ || exited_)
        return;
    if (running_) {
        // Never close the channel under a waiting operation: end its wait first.
        close_pending_ = true;
        request_wait_cancel();
        return;
    }
    close();  // the exit sequence runs in the close event
}

void TForm1::exit_sequence()
{
    exiting_ = true;
    setEnabled(false);
    running_ = true;  // nothing else starts meanwhile
    try {
        if (active_channel) {
            widgets_to_form();
            BitBtn_connectClick();
            form_to_widgets();
        }
        sleep_pumping(200);
        link_settings_save(store_);
    } catch (const std::exception& e) {
        show_error(e);
    }
    running_ = false;
    exiting_ = false;
    exited_ = true;
    setEnabled(true);
}

void TForm1::toggle_extra_functions()
{
    extra_functions_ = !extra_functions_;
    for (QWidget* w : service_buttons_)
        w->setVisible(extra_functions_);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_once_)
        return;
    shown_once_ = true;
    for (int i = 0; i < 3; ++i)
        pages_->setTabVisible(i, true);
    pages_->setTabVisible(3, false);
    pages_->setCurrentIndex(0);
    title_prefix = "ZR45 UTIL ";
    connect_button_->setFocus();
    form().caption = title_prefix + kVersionText;
    setWindowTitle(qs(form().caption));
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (exited_) {
        event->accept();
        return;
    }
    if (running_ || exiting_) {
        event->ignore();
        request_exit();
        return;
    }
    // A close request is always granted, after the exit sequence.
    exit_sequence();
    event->accept();
}

void TForm1::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        green_background_ = !green_background_;
        QPalette p = palette();
        p.setColor(QPalette::Window, green_background_ ? QColor(Qt::green) : p.color(QPalette::Button));
        panel_->setPalette(p);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && connect_button_->isEnabled()) {
        // The Connect button is the window's default button.
        connect_button_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == memo_->viewport()) {
            message_log().clear();
            return true;
        }
        if (watched == logo_) {
            toggle_extra_functions();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zr45
