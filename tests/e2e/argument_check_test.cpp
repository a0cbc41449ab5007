// A value the device would refuse is a usage error found before anything is
// sent; a setting the connected firmware lacks is written to no device.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// Each case is one run of zr45. Status 2 means the arguments were refused before any port was
// touched. Status 1 means they were accepted, and the run then failed only because the port does
// not exist.
struct ArgumentCase {
    const char* name;
    Lines words;    // the action and its arguments
    int status;     // against a port that does not exist: 2 refused, 1 taken (the connection then fails)
    std::string error;  // the start of the usage error's line
};

class ArgumentCheck : public ::testing::TestWithParam<ArgumentCase> {};

// Puts a port path that never exists in front of the case's words. A status other than 2 therefore
// proves the words passed validation and zr45 went on to open the port.
TEST_P(ArgumentCheck, IsMadeBeforeConnecting)
{
    const ArgumentCase& c = GetParam();
    Lines args = {"--port", "/dev/zr45-no-such-port"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const RunResult r = run_zr45(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Only refused cases check their text: standard output stays empty, and standard error starts
    // with "zr45: " and the expected prefix. An accepted case's error comes from the failed open
    // and is not compared.
    if (c.status == 2) {
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.starts_with("zr45: " + c.error)) << r.err;
    }
}

// FifteenLetters is accepted with 16 characters including one blank, while BlanksOnly is refused.
// So the 1 to 15 limit counts the name without its blanks. SerialLargest (nine nines) passes where
// ten nines fail, and PoiEdges shows that -90, 90, -180 and 180 themselves are accepted.
INSTANTIATE_TEST_SUITE_P(
    Values, ArgumentCheck,
    ::testing::Values(
        ArgumentCase{"EmptyName", {"username", ""}, 2, "username: NAME must have 1 to 15 characters"},
        ArgumentCase{"BlanksOnly", {"username", "   "}, 2, "username: NAME must have 1 to 15 characters"},
        ArgumentCase{"LongName", {"username", "averyveryverylongname"}, 2, "username: NAME must have 1 to 15"},
        ArgumentCase{"FifteenLetters", {"username", "ABCDEFG HIJKLMNO"}, 1, ""},
        ArgumentCase{"SerialTooLarge", {"set-serial", "9999999999"}, 2, "set-serial: N must be a whole number"},
        ArgumentCase{"SerialLetters", {"set-serial", "abc"}, 2, "set-serial: N must be a whole number"},
        ArgumentCase{"SerialNegative", {"set-serial", "-1"}, 2, "set-serial: N must be a whole number"},
        ArgumentCase{"SerialFraction", {"set-serial", "1.5"}, 2, "set-serial: N must be a whole number"},
        ArgumentCase{"SerialLargest", {"set-serial", "999999999"}, 1, ""},
        ArgumentCase{"PoiOutside", {"poi-upload", "1=95,200"}, 2, "poi-upload: slot 1: 95,200 is not LAT,LON"},
        ArgumentCase{"PoiLatitude", {"poi-upload", "2=-90.5,0"}, 2, "poi-upload: slot 2: -90.5,0 is not"},
        ArgumentCase{"PoiLongitude", {"poi-upload", "3=0,180.0000001"}, 2, "poi-upload: slot 3:"},
        ArgumentCase{"PoiNoPair", {"poi-upload", "4=45"}, 2, "poi-upload: slot 4: 45 is not"},
        ArgumentCase{"PoiEdges", {"poi-upload", "1=-90,-180", "2=90,180"}, 1, ""},
        ArgumentCase{"PoiSlot", {"poi-upload", "5=1,2"}, 2, "poi-upload: expected N=LAT,LON with N 1-4"},
        ArgumentCase{"PoiDownloadSlot", {"poi-download", "0"}, 2, "poi-download: expected a slot number 1-4"},
        ArgumentCase{"PoiDeleteSlot", {"poi-delete", "5"}, 2, "poi-delete: expected a slot number 1-4"},
        ArgumentCase{"TrackErase", {"tracks-erase", "5"}, 2, "tracks-erase: not a track number (1-4)"},
        ArgumentCase{"TrackInvalidate", {"tracks-invalidate", "0"}, 2, "tracks-invalidate: not a track number"},
        // A later action's refusal stops the earlier ones too.
        ArgumentCase{"AfterAnother", {"show-identity", "username", ""}, 2, "username: NAME must have"}),
    [](const auto& info) { return std::string(info.param.name); });

// sim holds the simulator's arguments and settings the NAME=VALUE words for settings-update.
// writes is compared with the number of traced requests starting with 0C.
struct FirmwareCase {
    const char* name;
    Lines sim;
    Lines settings;
    int status;
    int writes;        // settings writes the device received
    std::string line;  // a line of the run's output
};

// InTempDir supplies path(), which names files in the test's own temporary folder, so parallel
// cases never share a trace file.
class SettingsForFirmware : public InTempDir<::testing::TestWithParam<FirmwareCase>> {};

// Checks that the update is all or nothing. If the firmware lacks any named setting, the run fails
// and the trace holds no 0C request at all, not even for the settings it does have.
TEST_P(SettingsForFirmware, AreWrittenOnlyWhenItHasThemAll)
{
    const FirmwareCase& c = GetParam();
    Lines sim_args = c.sim;
    // The trace records every request the simulator receives, so trace_lines with "0C" below
    // counts the settings writes that actually reached the device.
    sim_args.insert(sim_args.end(), {"--trace", path("trace")});
    Simulator sim(sim_args);
    Lines args = {"--port", sim.port(), "settings-update"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const RunResult r = run_zr45(args);
    sim.stop();
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const Lines lines = r.out_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << r.out;
    EXPECT_EQ(trace_lines(path("trace"), "0C").size(), static_cast<size_t>(c.writes));
}

// The first two cases use firmware V1.2. UNIT alone is written once, but UNIT with SPEED_AVG is
// refused whole with status 1 and 0 writes. The default firmware takes both in a single write.
INSTANTIATE_TEST_SUITE_P(
    Firmware, SettingsForFirmware,
    ::testing::Values(
        FirmwareCase{"OldLacksAnExtended",
                     {"--firmware", "V1.2"},
                     {"UNIT=KM", "SPEED_AVG=2S"},
                     1,
                     0,
                     "settings-update: firmware V1.2 has no setting SPEED_AVG; nothing written"},
        FirmwareCase{"OldHasTheFirstFour", {"--firmware", "V1.2"}, {"UNIT=KM"}, 0, 1, "Settings updated successfully."},
        FirmwareCase{"CurrentHasThemAll", {}, {"UNIT=KM", "SPEED_AVG=2S"}, 0, 1, "Settings updated successfully."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zr45::e2e
