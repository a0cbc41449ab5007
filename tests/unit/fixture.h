#pragma once
// A simulated device on a fake clock, with the process-wide state reset and
// the front end recorded, for tests of the operations.
#include "connection/connection.h"
#include "connection/identity.h"
#include "content/settings.h"
#include "core/form_state.h"
#include "core/front_end.h"
#include "core/message_log.h"
#include "link/frame.h"
#include "log/browse.h"
#include "log/browser.h"
#include "log/download.h"
#include "sim/memory_port.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace zr45::testing {

// Records what an operation showed and answers its questions from a script.
class RecordingFrontEnd : public FrontEnd {
public:
    void message_box(const std::string& text) override { boxes.push_back(text); }
    bool ask_yes_no(const std::string& question) override
    {
        questions.push_back(question);
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void set_busy(bool b) override { busy = b; }
    void set_progress(long position, long maximum) override { progress.push_back({position, maximum}); }
    std::optional<std::string> choose_open_file(const std::string& filter, const std::string& initial) override
    {
        dialogs.push_back(filter + "|" + initial);
        auto f = next_file;
        next_file.reset();
        return f;
    }
    bool open_with_desktop(const std::string& target) override
    {
        opened.push_back(target);
        return true;
    }

    std::vector<std::string> boxes;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    bool busy = false;
    std::vector<std::pair<long, long>> progress;
    std::vector<std::string> dialogs;
    std::optional<std::string> next_file;
    std::vector<std::string> opened;
};

// A fresh folder for one test's files, named after the test, removed afterwards.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& prefix)
        : path(std::filesystem::temp_directory_path() /
               (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() { std::filesystem::remove_all(path); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path path;
};

// Puts every process-wide record back to its state at start-up.
inline void reset_process_state()
{
    if (active_channel)
        channel_close(active_channel);
    active_channel = nullptr;
    connected = false;
    link_settings = LinkSettings{};
    form() = FormState{};
    message_log() = MessageLog{};
    device_identity = DeviceIdentity{};
    logger_status = LoggerStatus{};
    device_settings = DeviceSettings{};
    log_area = LogArea{};
    record_browser() = BrowserModel{};
    map_service_host = kDefaultMapServiceHost;
    sbp_header = SbpHeader{};
    reset_receiver();
    clear_wait_cancel();
    set_message_pump(nullptr);
    set_local_time_source(nullptr);
}

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_process_state();
        set_front_end(&ui);
        form().ComboBox_COM = "/dev/sim";
    }
    void TearDown() override
    {
        reset_process_state();
        set_front_end(nullptr);
    }

    const std::vector<std::string>& lines() { return message_log().lines(); }
    sim::DeviceModel& model() { return device.model; }
    int64_t now_ms() { return device.fake_clock.now_us() / 1000; }

    // Connects through the button, as the window does.
    void connect_ok()
    {
        ASSERT_EQ(BitBtn_connectClick(), 0) << ::testing::PrintToString(lines());
        ASSERT_TRUE(connected);
    }

    sim::InProcessDevice device;
    RecordingFrontEnd ui;
};

}  // namespace zr45::testing
