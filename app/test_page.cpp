/*
 * Builds the Test page's self-test group and ties each control to the session through the
 * FormBinder. Check boxes and edits bind to form-state fields. Colours and result pictures are
 * refreshed by callbacks that the binder runs, which read the session's self-test results. The
 * preset labels and the buttons pass their clicks on to the session's commands. Hidden test items
 * and the service buttons are collected in service_controls_, so show_service_controls shows or
 * hides them together; the constructor starts them hidden.
 */
#include "app/test_page.h"

#include "app/form_binder.h"
#include "app/widget_helpers.h"
#include "core/session.h"
#include "service/commands.h"
#include "service/self_test.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zr45 {

namespace {

// A label that tells of a click on itself (the presets).
class ClickLabel final : public QLabel {
public:
    // The callback runs on a left-button release over the label, and the pointing-hand cursor
    // marks the label as clickable.
    ClickLabel(const QString& text, QWidget* parent, std::function<void()> on_click)
        : QLabel(text, parent), on_click_(std::move(on_click))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release after dragging off the label is outside its rect, so it does not count as a
        // click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            on_click_();
        // The release is accepted either way, so it is not passed on to the parent group.
        event->accept();
    }

private:
    std::function<void()> on_click_;
};

// The RGB value of each result colour. paint handles Normal before it calls this; any other value
// yields an invalid QColor.
QColor colour_value(TestColour c)
{
    switch (c) {
    case TestColour::White:
        return Qt::white;
    case TestColour::Grey:
        return QColor(192, 192, 192);
    case TestColour::Green:
        return QColor(0, 255, 0);
    case TestColour::Red:
        return QColor(255, 0, 0);
    case TestColour::Yellow:
        return QColor(255, 255, 0);
    default:
        return {};
    }
}

// Shows a colour of the run as a widget's background (behind a check box's
// caption, inside an edit); the normal colour is the window's own.
void paint(QWidget* w, TestColour c)
{
    if (c == TestColour::Normal) {
        // An empty style sheet returns the widget to the window's palette.
        w->setStyleSheet({});
        return;
    }
    // Dark text on the bright colours, whatever the desktop's theme; a
    // disabled box keeps its greyed caption.
    w->setStyleSheet(QString("%1 { background-color: %2; } %1:enabled { color: black; }")
                         .arg(w->metaObject()->className(), colour_value(c).name()));
}

// Keeps a widget in the colour that a field of the run's result gives it.
void bind_colour(FormBinder& binder, QWidget* w, std::function<TestColour()> colour)
{
    // Shared by the copies of the callback, so they all see the last painted colour. It starts
    // empty, so the first call always paints.
    auto shown = std::make_shared<std::optional<TestColour>>();
    binder.bind(nullptr, [w, colour = std::move(colour), shown](const FormState&) {
        const TestColour c = colour();
        // Repainting only on a change means an unchanged colour does not reset the style sheet on
        // each refresh.
        if (*shown != c) {
            paint(w, c);
            *shown = c;
        }
    });
}

// Item rows are 18 px high and sit 18 px apart, as in the places table below.
constexpr int kRowHeight = 18;

}  // namespace

TestPage::TestPage(QWidget* page, FormBinder& binder) : page_(page), s_(binder.session())
{
    QGroupBox* group = group_at(page, "GroupBoxTestItems", "Auto Test ", {4, 4, 605, 276});
    // The Start button's enabled state follows FormState::BitBtn_Test_enabled.
    binder.operation_button(group, "BitBtn_Test", "Start ", {10, 26, 90, 40}, [this] { BitBtn_TestClick(); },
                            &FormState::BitBtn_Test_enabled);
    build_items(group, binder);
    build_edits(group, binder);
    build_pictures(group, binder);
    build_service_buttons(group, binder);
    // The service controls stay hidden until the extra functions ask for them.
    show_service_controls(false);
}

void TestPage::build_items(QGroupBox* group, FormBinder& binder)
{
    // Two columns under their preset labels; "GPS SNR" under the visual items.
    // The hidden items are kept in the form state only; "GPS_TTFF" shows with
    // the extra functions but is never enabled.
    auto* board = new ClickLabel(QString::fromUtf8("單板檢測項目") + QString(10, ' '), group,
                                 [this, &binder] { binder.run([this] { Label_PCBA_TestClick(); }); });
    board->setObjectName("Label_PCBA_Test");
    board->setGeometry(110, 20, 150, kRowHeight);
    board->setToolTip("Click to clear or tick the board items");
    auto* visual = new ClickLabel(QString::fromUtf8("目視檢測項目") + QString(13, ' '), group,
                                  [this, &binder] { binder.run([this] { Label_VIS_TESTClick(); }); });
    visual->setObjectName("Label_VIS_TEST");
    visual->setGeometry(265, 20, 150, kRowHeight);
    visual->setToolTip("Click to tick or clear the visual items");

    // Each caption is looked up with test_item_by_caption. Its tag indexes both test_items and the
    // self-test's item colours.
    const std::pair<const char*, QPoint> places[] = {
        {"RTC", {110, 38}},         {"SFM ID", {110, 56}},   {"M-sensor ID", {110, 74}}, {"G-sensor ID", {110, 92}},
        {"Battery", {110, 110}},    {"GPS RMC", {110, 128}}, {"BUZZER", {265, 38}},      {"LCD+BK Lite", {265, 56}},
        {"VIBRATOR", {265, 74}},    {"Touch Keys", {265, 92}}, {"GPS SNR", {265, 128}},  {"GPS_TTFF", {10, 128}},
    };
    for (const auto& [caption, at] : places) {
        const int tag = *test_item_by_caption(caption);
        const TestItem& item = test_items[static_cast<size_t>(tag)];
        // The left column, under "Start ", is the narrower.
        QCheckBox* box = check_at(group, item.control, item.caption, {at, QSize(at.x() < 110 ? 95 : 130, kRowHeight)});
        binder.bind_check(box, item.ticked);
        bind_colour(binder, box, [this, tag] { return s_.self_test.item_colour[static_cast<size_t>(tag)]; });
        // Hidden items are disabled and join the service controls, so they appear only alongside
        // the service buttons.
        if (item.hidden) {
            box->setEnabled(false);
            service_controls_.push_back(box);
        }
    }
}

void TestPage::build_edits(QGroupBox* group, FormBinder& binder)
{
    struct Edit {
        const char* name;
        std::string FormState::*field;
        QRect geometry;
        const char* tooltip;
        bool shows_a_value;  // written by the run, not by the operator
    };
    const Edit edits[] = {
        {"Edit_batt", &FormState::Edit_batt, {62, 152, 50, 22}, "batt voltage(0.01v)", true},
        {"Edit_batt_std", &FormState::Edit_batt_std, {144, 152, 44, 22}, "batt-std(in 0.01v, typ 423)", false},
        {"Edit_batt_vary", &FormState::Edit_batt_vary, {234, 152, 36, 22}, "batt-range(typ 6)", false},
        {"Edit_GPS_SNR_min", &FormState::Edit_GPS_SNR_min, {382, 152, 36, 22}, "SNR threshold(typ 40)", false},
        {"Edit_GPS_SNR_Read", &FormState::Edit_GPS_SNR_Read, {454, 152, 36, 22}, "max SNR read ", true},
        {"Edit_MAX_SNR_SID", &FormState::Edit_MAX_SNR_SID, {522, 152, 36, 22}, "max SNR SID", true},
        {"Edit_GPS_Ver_expectx", &FormState::Edit_GPS_Ver_expectx, {105, 178, 60, 22}, "GPS version expect", false},
        {"Edit_GPS_Ver_Read", &FormState::Edit_GPS_Ver_Read, {203, 178, 300, 22}, "GPS version read", true},
        {"Edit_TS_Ver_expectx", &FormState::Edit_TS_Ver_expectx, {105, 204, 60, 22}, "TS ver exptect", false},
        {"Edit_TS_Ver_Read", &FormState::Edit_TS_Ver_Read, {203, 204, 120, 22}, "TS ver read", true},
    };
    for (const Edit& e : edits) {
        QLineEdit* edit = edit_at(group, e.name, e.geometry);
        edit->setToolTip(e.tooltip);
        // Edits that the run writes are read-only; the expected values and thresholds stay
        // editable.
        edit->setReadOnly(e.shows_a_value);
        binder.bind_text(edit, e.field);
        // Only the two version readouts take a colour, from the self-test's version colours.
        if (e.field == &FormState::Edit_GPS_Ver_Read)
            bind_colour(binder, edit, [this] { return s_.self_test.gps_version_colour; });
        if (e.field == &FormState::Edit_TS_Ver_Read)
            bind_colour(binder, edit, [this] { return s_.self_test.ts_version_colour; });
    }
    const std::pair<const char*, QRect> captions[] = {
        {"Battery", {10, 152, 52, 22}},        {"std", {118, 152, 26, 22}},      {"range", {194, 152, 40, 22}},
        {"SNR min", {324, 152, 56, 22}},       {"max", {424, 152, 30, 22}},      {"SID", {496, 152, 26, 22}},
        {"GPS ver expect", {10, 178, 95, 22}}, {"read", {171, 178, 32, 22}},     {"TS ver expect", {10, 204, 95, 22}},
        {"read", {171, 204, 32, 22}},
    };
    for (const auto& [text, geometry] : captions)
        label_at(group, text, geometry);
    // The result wait: never shown, it keeps its 12 seconds.
    QLineEdit* wait = edit_at(group, "Edit_abort", {10, 70, 40, 22});
    wait->hide();
    binder.bind_text(wait, &FormState::Edit_abort);
}

void TestPage::build_pictures(QGroupBox* group, FormBinder& binder)
{
    const std::pair<const char*, const char*> pictures[] = {{"ImageGRAY", "result_gray.jpg"},
                                                            {"ImageGREEN", "result_green.jpg"},
                                                            {"ImageRED", "result_red.jpg"},
                                                            {"ImageYELLOWx", "result_yellow.jpg"}};
    // All four pictures share one place. At most one is visible: the one whose index equals the
    // self-test's picture value. The array order therefore has to follow that value's order, and
    // any value of 4 or more hides them all.
    std::array<QLabel*, 4> images{};
    for (size_t kind = 0; kind < images.size(); ++kind) {
        auto* image = new QLabel(group);
        image->setObjectName(pictures[kind].first);
        image->setGeometry(500, 26, 90, 73);
        image->setPixmap(picture(pictures[kind].second));
        images[kind] = image;
    }
    binder.bind(nullptr, [this, images](const FormState&) {
        for (size_t kind = 0; kind < images.size(); ++kind)
            images[kind]->setVisible(static_cast<size_t>(s_.self_test.picture) == kind);
    });
}

void TestPage::build_service_buttons(QGroupBox* group, FormBinder& binder)
{
    struct Service {
        const char* name;
        const char* caption;
        void (TestPage::*handler)();
    };
    const Service service[] = {
        {"Button_Reboot", "Reboot", &TestPage::Button_RebootClick},
        {"Button_VCON_ON", "Enable NMEA", &TestPage::Button_VCON_ONClick},
        {"Button_GPSVCOM_OFF", "Disable NMEA", &TestPage::Button_GPSVCOM_OFFClick},
        {"Button_GPSPWRON", "GPS PWR ON", &TestPage::Button_GPSPWRONClick},
        {"Button_GPSPWROFF", "GPS PWR OFF", &TestPage::Button_GPSPWROFFClick},
        {"Button_GPS_ColdStart", "Cold Start", &TestPage::Button_GPS_ColdStartClick},
    };
    // Buttons run left to right, 98 px apart: x is 10, 108, 206, 304, 402, 500.
    int x = 10;
    for (const Service& c : service) {
        // The member-function pointer is copied into the lambda and called on this page.
        const auto handler = c.handler;
        service_controls_.push_back(binder.operation_button(group, c.name, c.caption, {x, 236, 92, 30},
                                                            [this, handler] { (this->*handler)(); }));
        x += 98;
    }
}

void TestPage::show_service_controls(bool shown)
{
    for (QWidget* w : service_controls_)
        w->setVisible(shown);
}

void TestPage::BitBtn_TestClick()
{
    run_self_test(s_);
    // A run that reached the device hands the keyboard to Connect, once the
    // window has enabled it again.
    if (s_.self_test.test_mask != 0)
        QTimer::singleShot(0, page_, [this] {
            if (QWidget* connect = page_->window()->findChild<QWidget*>("BitBtn_connect"))
                connect->setFocus();
        });
}

// The presets change the form state only; the bound check boxes show the change when the binder
// next refreshes them.
void TestPage::Label_PCBA_TestClick() { toggle_board_items(s_.form); }
void TestPage::Label_VIS_TESTClick() { toggle_visual_items(s_.form); }

// Each service handler passes the session to its command.
void TestPage::Button_RebootClick() { reboot_device(s_); }
void TestPage::Button_VCON_ONClick() { enable_nmea(s_); }
void TestPage::Button_GPSVCOM_OFFClick() { disable_nmea(s_); }
void TestPage::Button_GPSPWRONClick() { gps_power_on(s_); }
void TestPage::Button_GPSPWROFFClick() { gps_power_off(s_); }
void TestPage::Button_GPS_ColdStartClick() { gps_cold_start(s_); }

}  // namespace zr45
