#pragma once
// One session with one device and the front end that drives it: everything an
// operation reads or changes. The window owns one, the command line owns one,
// every test builds its own; operations take it as their first parameter and
// touch nothing else, so two sessions in one process never meet.
#include "analysis/log_sessions.h"
#include "analysis/speed_results.h"
#include "core/form_state.h"
#include "core/front_end.h"
#include "core/message_log.h"
#include "link/serial_channel.h"
#include "model/browser.h"
#include "model/convert_statistic.h"
#include "model/device_settings.h"
#include "model/identity.h"
#include "model/link_settings.h"
#include "model/log_area.h"
#include "model/sbp_file.h"
#include "model/self_test_result.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zr45 {

// The web map service unless the settings store names another.
constexpr const char* kDefaultMapServiceHost = "https://maps.google.com";

// What the PC knows of the device and the link to it.
struct DeviceSide {
    SerialChannel channel;  // closed while no connection stands
    // True while a connection stands (from the open of the port to its close).
    bool connected = false;
    LinkSettings link_settings;  // of the last connection that synchronised
    DeviceIdentity identity;
    LoggerStatus status;
    DeviceSettings settings;
    bool settings_read = false;  // settings holds what the device answered
    LogArea log_area;
    SbpHeader sbp_header;  // the header the next downloaded log file starts with
};

class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    DeviceSide device;

    // The front part: the control values, the message log, the record
    // browser's table and what the conversion last counted.
    FormState form;
    MessageLog log;
    BrowserModel browser;
    ConvertStatistic convert_statistic;
    // What the last self-test left: its colours, picture and measured values.
    SelfTestResult self_test;
    // The browser's log cut into sessions, in the order of its records, and
    // the one chosen: the records, results, turns and runs shown are of that
    // session alone.
    std::vector<LogSession> log_sessions;
    size_t chosen_session = 0;
    // The browser's records as the analysis takes them.
    std::vector<GpsPoint> points;
    // The speed results of the chosen session of the browser's log (or of
    // the last session the results were printed for).
    SpeedAnalysis analysis;
    // "TRK Tag Del" clicks made with a port open, wrapping at 256.
    uint8_t track_tag_clicks = 0;
    std::string map_service_host = kDefaultMapServiceHost;
    // Where the local date and time of file names come from; empty: the PC's clock.
    std::function<std::tm()> local_time;
    // The serial ports there are, as the port list shows them (nothing when
    // they cannot be listed); empty: not known. A port that does not open is
    // answered with them.
    std::function<std::optional<std::vector<std::string>>()> serial_ports;

    // Boxes, questions, the busy cursor and the progress bar go here.
    FrontEnd& ui() const { return *front_end_; }
    // nullptr restores the silent front end, which shows nothing and answers No.
    void set_front_end(FrontEnd* front_end) { front_end_ = front_end ? front_end : &silent_; }

    void log_line(const std::string& text) { log.append(text); }

    // A line of what a printing operation prints (a table, a list): to the
    // front end's printer when it has one, which shows it apart from the
    // message log, else into the message log.
    std::function<void(const std::string&)> on_print;
    void print_line(const std::string& text)
    {
        if (on_print)
            on_print(text);
        else
            log.append(text);
    }

private:
    SilentFrontEnd silent_;
    FrontEnd* front_end_ = &silent_;
};

}  // namespace zr45
