// show-settings and show-identity: what the device holds, printed so that
// show-settings' lines can be fed back to settings-update.
#include "harness.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// The printed NAME=VALUE lines among the message log's.
Lines printed(const RunResult& r)
{
    Lines v;
    for (const std::string& line : r.out_lines())
        if (line.find('=') != std::string::npos)
            v.push_back(line);
    return v;
}

using ShowSettings = InTempDir<::testing::Test>;

TEST_F(ShowSettings, PrintedAfterAnUpdateTheyWriteTheSameFrameWhenFedBack)
{
    const std::string first_trace = path("first"), second_trace = path("second");
    Simulator first({"--trace", first_trace});
    const RunResult shown =
        run_zr45({"--port", first.port(), "settings-update", "LOGGING=5HZ", "GMT=+01:00", "show-settings"});
    ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
    const Lines settings = printed(shown);
    EXPECT_EQ(settings, (Lines{"LOGGING=5HZ", "MIN_SPEED=0", "UNIT=KM", "GMT=+01:00", "SPEED_AVG=10S", "SPD_GENIE=0",
                               "ACTION_SPD=SPEED", "SPD_FONT=SMALL", "SPD_HISTORY=OFF", "SCROLL_SEC=1SEC",
                               "BUZZER=OFF"}));

    // A device that holds other values in every box takes the same frame.
    Simulator second({"--settings", "0002011F3F8C71", "--trace", second_trace});
    std::vector<std::string> feed = {"--port", second.port(), "settings-update"};
    feed.insert(feed.end(), settings.begin(), settings.end());
    const RunResult fed = run_zr45(feed);
    EXPECT_EQ(fed.status, 0) << fed.out << fed.err;
    const Lines sent = trace_lines(first_trace, "0C"), resent = trace_lines(second_trace, "0C");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(resent, sent);
}

// A device whose every box with blanks in an item holds such an item (SPD
// GENIE "40 ", ACTION SPD "NS AVG", SCROLL SEC "1 SEC   ", "1.5 SEC", "2 SEC"):
// its settings shown quietly and handed back word by word, as
// `settings-update $(cat s.txt)` does, write its own settings bytes to
// another device.
struct RoundTrip {
    const char* settings;  // S0..S6 in hex
    const char* scroll;    // the SCROLL_SEC line
};

class QuietRoundTrip : public InTempDir<::testing::TestWithParam<RoundTrip>> {};

TEST_P(QuietRoundTrip, ShownSettingsFedBackWriteTheSameFrame)
{
    const RoundTrip c = GetParam();
    Simulator first({"--settings", c.settings});
    const RunResult shown = run_zr45({"-q", "--port", first.port(), "show-settings"});
    ASSERT_EQ(shown.status, 0) << shown.out << shown.err;
    EXPECT_EQ(shown.out_lines(), (Lines{"LOGGING=5HZ", "MIN_SPEED=10", "UNIT=KM", "GMT=-01:00", "SPEED_AVG=10S",
                                        "SPD_GENIE=40", "ACTION_SPD=NSAVG", "SPD_FONT=SMALL", "SPD_HISTORY=OFF",
                                        c.scroll, "BUZZER=OFF"}));
    EXPECT_EQ(shown.err, "");

    // The shell splits the file at white space.
    std::vector<std::string> feed = {"--port", "", "settings-update"};
    std::istringstream words(shown.out);
    for (std::string w; words >> w;)
        feed.push_back(w);
    Simulator second({"--settings", "0002011F3F8C71", "--trace", path("trace")});
    feed[1] = second.port();
    const RunResult fed = run_zr45(feed);
    EXPECT_EQ(fed.status, 0) << fed.out << fed.err;
    std::string frame = "0C";
    for (size_t k = 0; k < 14; k += 2)
        frame += std::string(" ") + c.settings[k] + c.settings[k + 1];
    EXPECT_EQ(trace_lines(path("trace"), "0C"), Lines{frame});
}

INSTANTIATE_TEST_SUITE_P(Devices, QuietRoundTrip,
                         ::testing::Values(RoundTrip{"00FE002A280A02", "SCROLL_SEC=1SEC"},
                                           RoundTrip{"00FE002A280A22", "SCROLL_SEC=1.5SEC"},
                                           RoundTrip{"00FE002A280A42", "SCROLL_SEC=2SEC"}));

// An item the box does not have, or a box there is not, is a usage error
// whose line lists what there is; nothing reaches the device.
TEST(SettingsUpdateE2E, AWrongWordListsTheBoxsItemsAndSendsNothing)
{
    const std::string scroll_items = "its items: 1SEC 1.5SEC 2SEC 2.5SEC";
    const struct {
        const char* word;
        std::string line;
    } cases[] = {
        {"SCROLL_SEC=3SEC", "SCROLL_SEC has no item 3SEC; " + scroll_items},
        {"scroll_sec=#4", "SCROLL_SEC has no item #4; " + scroll_items},
        {"ACTION_SPD=NS-AVG", "ACTION_SPD has no item NS-AVG; its items: SPEED NSAVG"},
        {"SCROLL=1SEC", "no option box SCROLL; the boxes: LOGGING MIN_SPEED UNIT GMT SPEED_AVG SPD_GENIE ACTION_SPD "
                        "SPD_FONT SPD_HISTORY SCROLL_SEC BUZZER"},
    };
    const std::string dir = make_temp_dir();
    Simulator sim({"--trace", dir + "/trace"});
    for (const auto& c : cases) {
        const RunResult r = run_zr45({"--port", sim.port(), "settings-update", "LOGGING=5HZ", c.word});
        EXPECT_EQ(r.status, 2) << c.word;
        EXPECT_EQ(r.out, "") << c.word;
        EXPECT_EQ(r.err, "zr45: settings-update: " + c.line + "\nTry 'zr45 --help'.\n");
    }
    EXPECT_EQ(read_bytes(dir + "/trace"), "");
    std::filesystem::remove_all(dir);
}

TEST(ShowE2E, OlderFirmwareShowsOnlyItsFourBoxes)
{
    Simulator sim({"--firmware", "V1.2", "--settings", "00FE0211000000"});
    const RunResult r = run_zr45({"--port", sim.port(), "show-settings"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(printed(r), (Lines{"LOGGING=1HZ", "MIN_SPEED=1", "UNIT=NM", "GMT=-01:00"}));
}

TEST(ShowE2E, IdentityPrintsTheDevicesValues)
{
    Simulator sim({"--serial", "90210", "--user", "KITE", "--points", "777", "--gps-version", "GSU-9 V2.1"});
    const RunResult r = run_zr45({"--port", sim.port(), "show-identity"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(printed(r), (Lines{"FIRMWARE=V2.0G", "GPS_VERSION=GSU-9 V2.1", "SERIAL_NUMBER=90210", "USER_NAME=KITE",
                                 "LOG_POINTS=777", "MAX_POINTS=131072"}));
    EXPECT_EQ(r.out_lines().back(), "Device disconnected.");
}

TEST(ShowE2E, WithoutAPortNothingIsShown)
{
    for (const char* action : {"show-settings", "show-identity"}) {
        const RunResult r = run_zr45({action});
        EXPECT_EQ(r.status, 1) << action;
        EXPECT_EQ(r.out, "") << action;
        EXPECT_EQ(r.err, "Com port not open Error!\n") << action;
    }
}

// The manual page and the completion come from the action table: every action
// that --help lists is in both.
TEST(ShowE2E, ManualPageAndCompletionNameEveryAction)
{
    const RunResult help = run_zr45({"--help"}), man = run_zr45({"--man"}), completion = run_zr45({"--completion"});
    ASSERT_EQ(man.status, 0);
    ASSERT_EQ(completion.status, 0);
    Lines actions;
    bool in_actions = false;
    for (const std::string& line : help.out_lines()) {
        if (line == "Actions:")
            in_actions = true;
        else if (in_actions && line.size() > 2 && line[2] != ' ')
            actions.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    ASSERT_GT(actions.size(), 30u);
    std::string action_words, global_words;
    for (const std::string& line : completion.out_lines()) {
        if (line.starts_with("    local actions='"))
            action_words = " " + line.substr(19, line.size() - 20) + " ";
        if (line.starts_with("    local globals='"))
            global_words = " " + line.substr(19, line.size() - 20) + " ";
    }
    // The global options too, -q among them.
    EXPECT_NE(help.out.find("\n  -q, --quiet "), std::string::npos) << help.out;
    EXPECT_NE(global_words.find(" -q --quiet "), std::string::npos) << global_words;
    EXPECT_NE(man.out.find("\n\\fB\\-q\\fR, \\fB\\-\\-quiet\\fR\n"), std::string::npos);
    for (std::string a : actions) {
        EXPECT_NE(action_words.find(" " + a + " "), std::string::npos) << a;
        for (size_t p = a.find('-'); p != std::string::npos; p = a.find('-', p + 2))
            a.replace(p, 1, "\\-");
        EXPECT_NE(man.out.find("\n\\fB" + a + "\\fR"), std::string::npos) << a;
    }
}

}  // namespace
}  // namespace zr45::e2e
