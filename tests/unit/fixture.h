#pragma once
// A session joined to a simulated device on a fake clock, with the front end
// recorded, for tests of the operations.
#include "connection/connection.h"
#include "core/session.h"
#include "link/frame.h"
#include "sim/memory_port.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// Sets PATH for one test.
class ScopedPath {
public:
    explicit ScopedPath(const std::string& path) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") { set(path); }
    ~ScopedPath() { set(old_); }
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

private:
    static void set(const std::string& path)
    {
#ifdef _WIN32
        ::_putenv_s("PATH", path.c_str());
#else
        ::setenv("PATH", path.c_str(), 1);
#endif
    }

    std::string old_;
};

// A session joined to a simulated device on a fake clock, its front end recorded.
class DeviceTest : public ::testing::Test {
protected:
    DeviceTest()
    {
        device.attach(s.device.channel);
        s.set_front_end(&ui);
        s.form.ComboBox_COM = "/dev/sim";
    }

    const std::vector<std::string>& lines() { return s.log.lines(); }
    sim::DeviceModel& model() { return device.model; }
    int64_t now_ms() { return device.fake_clock.now_us() / 1000; }

    // Connects through the button, as the window does.
    void connect_ok()
    {
        ASSERT_EQ(toggle_connection(s), 0) << ::testing::PrintToString(lines());
        ASSERT_TRUE(s.device.connected);
    }

    sim::InProcessDevice device;
    RecordingFrontEnd ui;
    Session s;
};

}  // namespace zr45::testing
