// zr45sim's options: every option of its table is taken, anything else is
// refused with the reason, and the usage text lists the table in its column.
#include "sim/options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

namespace zr45 {
namespace {

namespace fs = std::filesystem;

// A value that each option taking one accepts.
const std::map<std::string, std::string> kGoodValues = {
    {"--firmware", "V1.2"},           {"--gps-version", "GPS1"},     {"--gps-nil", "2"},
    {"--touch-version", "T1"},        {"--user", "RIDER"},           {"--serial", "4711"},
    {"--settings", "00010203040506"}, {"--points", "100"},           {"--sessions", "2"},           {"--seed", "7"},
    {"--memory", "4194304"},          {"--log-area", "0x10000:0x400000"}, {"--log-start", "0x10040"},
    {"--log-tail", "3"},              {"--clear-ms", "10"},          {"--dump-log", "log.bin"},
    {"--poi", "1=0,0"},               {"--top-speeds", "1,2,3,4,5,6,7,8,9,10,1,2,3,4,5,6,7,8,9,10"},
    {"--track-points", "1,2,3,0"},    {"--dump-tracks", "tracks.bin"}, {"--test-fail", "3"},
    {"--test-result-ms", "10"},       {"--battery", "400"},          {"--snr", "40:3"},
    {"--ignore-pc-link", "1"},        {"--no-answer", "4B"},         {"--wrong-echo", "05:02"},
    {"--garbage", "3"},               {"--pace", "115200"},          {"--chunk", "8"},
    {"--chunk-gap-ms", "1"},          {"--lose-read", "2:1"},        {"--wrong-length", "2"},
    {"--damage-read", "2"},           {"--lose-erase", "1"},         {"--lose-write", "1"},
    {"--unplug-at-read", "3"},        {"--unplug-at", "05:02@2+10"}, {"--trace", "trace.txt"},
};

// The files that options write go into a folder of the test's own.
struct SimOptionsTest : ::testing::Test {
    // The folder name carries the process id, so separate test processes do not share it; TearDown
    // removes it with everything options wrote.
    fs::path dir = fs::temp_directory_path() / ("sim_options_" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(SimOptionsTest, EveryListedOptionIsTaken)
{
    for (const sim::SimOption& o : sim::sim_options()) {
        // The program answers these two before there is a device.
        if (o.name == "--help" || o.name == "--version")
            continue;
        std::vector<std::string> args{o.name};
        // An option that takes a value must have one in kGoodValues, or the test fails, so every
        // new option needs an entry there.
        if (!o.value.empty()) {
            const auto v = kGoodValues.find(o.name);
            ASSERT_NE(v, kGoodValues.end()) << "no value to try for " << o.name;
            // FILE values are made into paths inside the test's folder, so files the options write
            // land there.
            const bool file = o.value == "FILE";
            args.push_back(file ? (dir / v->second).string() : v->second);
        }
        sim::DeviceModel m;
        // An empty string means the option was accepted; each option gets a fresh model.
        EXPECT_EQ(sim::apply_options(args, m), "") << o.name;
    }
}

TEST_F(SimOptionsTest, OtherWordsAreRefusedWithTheReason)
{
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The cases are an unknown word, a missing value even after a valid option, a malformed or
    // out-of-range value, and a path whose folders do not exist.
    const Case cases[] = {
        {{"--no-such"}, "zr45sim: unknown option: --no-such"},
        {{"points"}, "zr45sim: unknown option: points"},
        {{"--points"}, "zr45sim: --points needs a value (N)"},
        {{"--silent", "--unplug-at"}, "zr45sim: --unplug-at needs a value (ID[:SUB][@K][+MS])"},
        {{"--points", "many"}, "zr45sim: bad value for --points: many"},
        {{"--garbage", "4097"}, "zr45sim: bad value for --garbage: 4097"},
        {{"--lose-read", "0"}, "zr45sim: bad value for --lose-read: 0"},
        {{"--trace", (dir / "no" / "such" / "t.txt").string()},
         "zr45sim: cannot write " + (dir / "no" / "such" / "t.txt").string()},
    };
    for (const Case& c : cases) {
        sim::DeviceModel m;
        EXPECT_EQ(sim::apply_options(c.args, m), c.error) << c.args.front();
    }
}

TEST(SimUsage, EveryOptionThatTakesAValueNamesItsDefault)
{
    for (const sim::SimOption& o : sim::sim_options()) {
        const std::string text = sim::option_text(o);
        // Text is counted as naming a default only if it ends with ")" and contains " (default: ";
        // this must hold exactly for the options that take a value.
        const bool named = text.ends_with(")") && text.find(" (default: ") != std::string::npos;
        EXPECT_EQ(named, !o.value.empty()) << text;
    }
    // The default is the device's own: the records a simulator logs unless told.
    sim::DeviceModel m;
    // The --points entry's default must equal the log_points of a fresh model.
    const auto points = std::find_if(sim::sim_options().begin(), sim::sim_options().end(),
                                     [](const sim::SimOption& o) { return o.name == "--points"; });
    ASSERT_NE(points, sim::sim_options().end());
    EXPECT_TRUE(sim::option_text(*points).ends_with("(default: " + std::to_string(m.state.log_points) + ")"));
}

TEST(SimUsage, ListsEveryOptionWithinEightyColumns)
{
    const std::string usage = sim::usage_text();
    std::istringstream lines(usage);
    std::vector<std::string> starts;
    for (std::string line; std::getline(lines, line);) {
        // 79 characters at most, so each line fits in eighty columns.
        EXPECT_LE(line.size(), 79u) << line;
        // Option lines start with two blanks and "--"; the name runs up to the next blank, and the
        // names must appear in the table's order.
        if (line.rfind("  --", 0) == 0)
            starts.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    std::vector<std::string> names;
    for (const sim::SimOption& o : sim::sim_options())
        names.push_back(o.name);
    EXPECT_EQ(starts, names);
    // A name and value too long for the column stand on a line of their own.
    EXPECT_NE(usage.find("  --unplug-at ID[:SUB][@K][+MS]\n                       pull the cable"), std::string::npos);
}

}  // namespace
}  // namespace zr45
