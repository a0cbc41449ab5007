#include "app/main_window.h"

#include "app/browse_page.h"
#include "app/device_page.h"
#include "app/file_drop.h"
#include "app/link_store.h"
#include "app/log_page.h"
#include "app/logbook_page.h"
#include "app/port_box.h"
#include "app/qt_front_end.h"
#include "app/settings_page.h"
#include "app/test_page.h"
#include "app/widget_helpers.h"
#include "connection/connection.h"
#include "connection/port_list.h"
#include "host/device_monitor.h"
#include "logbook/logbook_ops.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

// The pictures live in the window library; a static library needs its
// resources registered by hand.
static void load_pictures() { Q_INIT_RESOURCE(zr45util); }

namespace zr45 {

namespace {

// The logo and the connection group on one short strip at the top: the
// pages below take the room.
constexpr QRect kLogo{0, 4, 74, 71};
constexpr QRect kConnection{86, 2, 417, 73};
constexpr int kPagesTop = 80;
// The message log: a few lines in a small window, more in a larger one.
constexpr int kMemoLeast = 52, kMemoMost = 89;

}  // namespace

QSize first_start_size(const QSize& available)
{
    return QSize(available.width() * 3 / 4, available.height() * 3 / 4).expandedTo(TForm1::kUsualSize);
}

TForm1::TForm1(SettingsStore& store, PortDiscovery discovery, QWidget* parent)
    : QWidget(parent),
      store_(store),
      view_(store),
      map_(store),
      logbook_path_(default_logbook_path()),
      form_(session_.form),
      binder_(session_, [this](const std::function<void()>& operation) { return run_operation(operation); }),
      discovery_(std::move(discovery))
{
    load_pictures();
    setObjectName("TForm1");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // It never gets smaller than this (resizeEvent lays it out).
    setMinimumSize(kUsualSize);
    resize(kUsualSize);

    panel_ = new QWidget(this);
    panel_->setObjectName("Panel1");
    panel_->setGeometry(QRect(QPoint(0, 0), kUsualSize));
    panel_->setAutoFillBackground(true);

    logo_ = new QLabel(panel_);
    logo_->setObjectName("Image2");
    logo_->setGeometry(kLogo);
    logo_->setPixmap(picture("logo.jpg"));
    logo_->setScaledContents(true);
    logo_->setAlignment(Qt::AlignCenter);
    logo_->setToolTip("Double click to enable  extra functions!!");
    logo_->installEventFilter(this);

    build_connection_group(panel_);

    pages_ = new QTabWidget(panel_);
    pages_->setObjectName("PageControl");

    // A page of fixed layout keeps it in the middle of a larger window; the
    // "Browse" and "Logbook" pages lay themselves out over all of their room.
    auto add_page = [this](const char* name, const char* caption) {
        auto* page = new QWidget;
        auto* centre = new QGridLayout(page);
        centre->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget(page);
        content->setObjectName(name);
        content->setFixedSize(kPageSize);
        centre->addWidget(content, 0, 0, Qt::AlignCenter);
        pages_->addTab(page, caption);
        return content;
    };
    auto add_growing_page = [this](const char* name, const char* caption) {
        auto* page = new QWidget;
        page->setObjectName(name);
        pages_->addTab(page, caption);
        return page;
    };
    QWidget* settings_page = add_page("TabSheet_sno", "Settings");
    pages_->setTabToolTip(0, "start addr");
    settings_ = std::make_unique<SettingsPage>(settings_page, binder_);
    log_ = std::make_unique<LogPage>(
        add_page("TabSheet_logdata", "Log Data"), binder_, [this](const std::string& file) { keep_log_file(file); },
        [this] { pages_->setCurrentIndex(kBrowsePage); });
    browse_ = std::make_unique<BrowsePage>(add_growing_page("TabSheet_Browse", "Browse"), binder_, view_, store_,
                                           map_, [this] { log_->Load_SBPClick(); });
    accept_file_drops(this, [this](const std::string& file) { open_log_file(file); });
    test_ = std::make_unique<TestPage>(add_page("TabBIT", "Test"), binder_);
    device_ = std::make_unique<DevicePage>(add_page("TabSheet_device", "Device"), binder_);
    logbook_ = std::make_unique<LogbookPage>(add_growing_page("TabSheet_logbook", "Logbook"), binder_, view_,
                                             logbook_path_, [this] { pages_->setCurrentIndex(kBrowsePage); });
    // The logbook is read when its page is looked at.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kLogbookPage)
            logbook_->refresh();
    });

    memo_ = new QPlainTextEdit(panel_);
    memo_->setObjectName("Memo_MP");
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->viewport()->installEventFilter(this);

    // The operations report here.
    front_end_ = std::make_unique<QtFrontEnd>(this, log_->gauge());
    session_.set_front_end(front_end_.get());
    session_.serial_ports = [this] { return port_list_items(discovery_.source); };
    MessageLog& log = session_.log;
    for (const std::string& line : log.lines())
        memo_->appendPlainText(qs(line));
    log.on_append = [this](const std::string& line) {
        memo_->appendPlainText(qs(line));
        memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
    };
    log.on_clear = [this] { memo_->clear(); };
    // While an operation waits, the window shows what it has done so far and
    // keeps handling events.
    session_.device.channel.message_pump = [this] {
        form_to_widgets();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    };

    if (const std::string problem = store_.problem(); !problem.empty())
        session_.log_line(problem);
    // The web map service may be another than the default.
    const auto host = store_.read("MAP_HOST");
    if (host && (host->rfind("https://", 0) == 0 || host->rfind("http://", 0) == 0))
        session_.map_service_host = *host;
    else if (host)
        session_.log_line(store_.location() + ": the stored MAP_HOST is not a web address, so it is not used");

    discovery_.on_log_file_found = [this](const std::string& file) { keep_log_file(file); };
    // Start-up: device notices, the port list, the stored port, the baud position.
    start_device_monitor();
    rescan_ports(session_, discovery_);
    std::vector<std::string> unused = link_settings_load(store_, form_);
    unused.insert(unused.end(), view_.unused().begin(), view_.unused().end());
    unused.insert(unused.end(), map_.unused().begin(), map_.unused().end());
    restore_place(unused);
    for (const std::string& line : unused)
        session_.log_line(line);
    form_.ComboBox_COM_Baud = 8;  // every connection uses 921600 bit/s
    form_.BitBtn_connect_enabled = true;
    form_to_widgets();

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { Timer1Timer(); });
    timer_->start();
}

TForm1::~TForm1()
{
    // The widgets reach into the session, which goes before the base class
    // would delete them: they go first.
    timer_->stop();
    delete panel_;
    session_.log.on_append = nullptr;
    session_.log.on_clear = nullptr;
    session_.device.channel.message_pump = nullptr;
    session_.set_front_end(nullptr);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The logo and the connection group stay together in the middle; the
    // pages take the extra room, the message log a little of it.
    panel_->setGeometry(rect());
    const int shift = (width() - kConnection.right()) / 2;
    logo_->move(kLogo.topLeft() + QPoint(shift, 0));
    connection_->move(kConnection.topLeft() + QPoint(shift, 0));
    const int memo_height = std::clamp((height() - kPagesTop) / 8, kMemoLeast, kMemoMost);
    const int memo_top = height() - 15 - memo_height;
    pages_->setGeometry(12, kPagesTop, width() - 24, memo_top - 7 - kPagesTop);
    memo_->setGeometry(13, memo_top, width() - 25, memo_height);
}

void TForm1::restore_place(std::vector<std::string>& unused)
{
    const std::optional<WindowPlace> place = window_place_load(store_, unused);
    // Without a place to use (none stored, or one on no screen, unplugged
    // since), it opens in the middle of the main screen, at a size for it.
    const QRect rect = place ? QRect(place->x, place->y, place->width, place->height) : QRect();
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!place || std::none_of(screens.begin(), screens.end(), [&rect](const QScreen* screen) {
            const QRect seen = screen->availableGeometry().intersected(rect);
            return seen.width() >= kSeenAtLeast.width() && seen.height() >= kSeenAtLeast.height();
        })) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect available = screen->availableGeometry();
            QRect first(QPoint(0, 0), first_start_size(available.size()));
            first.moveCenter(available.center());
            setGeometry(first);
        }
        return;
    }
    setGeometry(rect);
    if (place->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TForm1::start_device_monitor()
{
    monitor_ = std::make_unique<DeviceMonitor>();
    if (monitor_->fd() < 0) {
        session_.log_line("RegisterDeviceNotification failed");
        session_.log_line("DoRegisterDeviceInterface failed\n");
        return;
    }
    notifier_ = new QSocketNotifier(monitor_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        const DeviceMonitor::Notices n = monitor_->read_pending();
        if (n.count > 0)
            handle_outside_operation([this, n] { device_change(session_, discovery_, n.arrival_or_removal); });
    });
}

void TForm1::build_connection_group(QWidget* panel)
{
    QGroupBox* group = group_at(panel, "GroupBox_Port", "Connection", kConnection);
    connection_ = group;

    port_box_ = new PortBox(group, binder_);
    port_box_->setObjectName("ComboBox_COM");
    port_box_->setGeometry(52, 33, 146, 24);
    label_at(group, "Port", {16, 35, 34, 20});
    port_box_->before_popup = [this] { ComboBox_COMDropDown(); };
    // No button is the window's default, so that Enter never connects or
    // disconnects by surprise: Enter in the port box, where a port was just
    // typed or chosen, connects to it (the box is locked while connected).
    on_enter(port_box_, [this] {
        if (connect_button_->isEnabled())
            connect_button_->click();
    });

    // The baud list: never shown; its position is the one every connection uses.
    auto* baud = new QComboBox(group);
    baud->setObjectName("ComboBox_COM_Baud");
    for (int i = 0; i < kBaudPositions; ++i)
        baud->addItem(qs(baud_item_text(i)));
    baud->hide();
    binder_.bind_index(baud, &FormState::ComboBox_COM_Baud);
    binder_.bind(nullptr, [baud](const FormState& f) { baud->setEnabled(f.ComboBox_COM_Baud_enabled); });

    connect_button_ = binder_.operation_button(group, "BitBtn_connect", "Connect ", {212, 25, 90, 40},
                                               [this] { BitBtn_connectClick(); }, &FormState::BitBtn_connect_enabled);
    connect(connect_button_, &QPushButton::clicked, this, [this] {
        if (!session_.device.connected)  // the not-connected look hands the focus back to Connect
            connect_button_->setFocus();
    });
    binder_.bind(nullptr, [this](const FormState& f) { connect_button_->setText(qs(f.BitBtn_connect)); });

    exit_button_ = new QPushButton("&Exit", group);
    exit_button_->setObjectName("BitBtn_Exit");
    exit_button_->setGeometry(312, 25, 90, 40);
    connect(exit_button_, &QPushButton::clicked, this, [this] { request_exit(); });
}

void TForm1::BitBtn_connectClick() { toggle_connection(session_); }

void TForm1::Timer1Timer()
{
    handle_outside_operation([this] {
        // A device pulled out while nothing runs is let go within a tick.
        if (!running_ && session_.device.connected && drop_lost_connection(session_))
            connect_button_->setFocus();
        rescan_after_device_change(session_, discovery_);
    });
}

void TForm1::ComboBox_COMDropDown()
{
    form_.ComboBox_COM = port_box_->currentText().toStdString();
    handle_outside_operation([this] { rescan_before_drop_down(session_, discovery_); });
}

void TForm1::handle_outside_operation(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        show_error(e);
    }
    form_to_widgets();
}

void TForm1::keep_log_file(const std::string& file)
{
    add_to_logbook_quietly(session_, logbook_path_, file);
    if (pages_->currentIndex() == kLogbookPage)
        logbook_->refresh();
}

void TForm1::start(const StartOptions& options)
{
    if (!options.port.empty()) {
        form_.ComboBox_COM = options.port;
        form_to_widgets();
    }
    show();
    if (!options.file.empty())
        open_log_file(options.file);
}

void TForm1::open_log_file(const std::string& file)
{
    bool loaded = false;
    run_operation([this, &file, &loaded] { loaded = log_->open_file(file); });
    if (loaded)
        pages_->setCurrentIndex(kBrowsePage);
}

void TForm1::widgets_to_form() { binder_.widgets_to_form(); }

void TForm1::form_to_widgets()
{
    binder_.form_to_widgets();
    if (!form_.caption.empty() && windowTitle() != qs(form_.caption))
        setWindowTitle(qs(form_.caption));
    panel_->setEnabled(form_.window_enabled);
    // What an operation loads is analysed once, when it has ended (a
    // download is not analysed again at each of its steps).
    if (!running_)
        browse_->show_changes();
    binder_.apply_enabled(running_);
}

bool TForm1::run_operation(const std::function<void()>& operation)
{
    if (running_ || exiting_)
        return false;
    running_ = true;
    session_.device.channel.cancel_wait = false;
    widgets_to_form();
    binder_.apply_enabled(running_);
    bool device_gone = false;
    try {
        operation();
        // A device pulled out under the operation leaves the window as
        // Disconnect would.
        device_gone = drop_lost_connection(session_);
    } catch (const std::exception& e) {
        front_end_->set_busy(false);
        show_error(e);
    }
    front_end_->set_busy(false);  // the arrow again, however the operation ended
    running_ = false;
    form_to_widgets();
    if (device_gone)
        connect_button_->setFocus();
    if (close_pending_) {
        // The window was asked to close while the operation waited: its wait
        // was cancelled, and now that it has unwound the window can go.
        close_pending_ = false;
        session_.device.channel.cancel_wait = false;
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
        session_.device.channel.cancel_wait = true;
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
        if (channel_is_open(session_.device.channel)) {
            widgets_to_form();
            BitBtn_connectClick();
            form_to_widgets();
        }
        sleep_pumping(session_.device.channel, 200);
        link_settings_save(store_, session_.device.link_settings);
        const QRect normal = normalGeometry();
        window_place_save(store_, {normal.x(), normal.y(), normal.width(), normal.height(), isMaximized()});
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
    test_->show_service_controls(extra_functions_);
    // The technician's pages come and go with the extra functions.
    pages_->setTabVisible(kTestPage, extra_functions_);
    pages_->setTabVisible(kDevicePage, extra_functions_);
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_once_)
        return;
    shown_once_ = true;
    for (int i = 0; i < 3; ++i)
        pages_->setTabVisible(i, true);
    pages_->setTabVisible(kTestPage, false);
    pages_->setTabVisible(kDevicePage, false);
    pages_->setCurrentIndex(0);
    connect_button_->setFocus();
    form_.caption = plain_caption();
    setWindowTitle(qs(form_.caption));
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
    QWidget::keyPressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == memo_->viewport()) {
            session_.log.clear();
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
