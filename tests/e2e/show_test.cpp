// show-settings and show-identity: what the device holds, printed so that
// show-settings' lines can be fed back to settings-update.
#include "harness.h"

#include <gtest/gtest.h>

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
                               "ACTION_SPD=SPEED", "SPD_FONT=SMALL", "SPD_HISTORY=OFF", "SCROLL_SEC=1 SEC",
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
    std::string action_words;
    for (const std::string& line : completion.out_lines())
        if (line.starts_with("    local actions='"))
            action_words = " " + line.substr(19, line.size() - 20) + " ";
    for (std::string a : actions) {
        EXPECT_NE(action_words.find(" " + a + " "), std::string::npos) << a;
        for (size_t p = a.find('-'); p != std::string::npos; p = a.find('-', p + 2))
            a.replace(p, 1, "\\-");
        EXPECT_NE(man.out.find("\n\\fB" + a + "\\fR"), std::string::npos) << a;
    }
}

}  // namespace
}  // namespace zr45::e2e
