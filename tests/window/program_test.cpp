// zr45util answers --help, --version and a usage error by itself, display or
// not; without a display it says so in a line and ends, rather than abort in
// Qt. Run here with no display of any kind.
#include "e2e/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>

namespace zr45::e2e {
namespace {

struct ProgramCase {
    const char* legend;
    std::vector<std::string> args;
    int status;
    std::string out;  // how standard output starts
    std::string err;  // all of standard error
};
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.legend; }

const std::string kNoDisplay = "zr45util: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                               "set); zr45 is the command line\n";

// No display of any kind, for every zr45util that these tests start.
class NoDisplay : public ::testing::Environment {
    void SetUp() override
    {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            ::unsetenv(name);
    }
};
const auto* const no_display = ::testing::AddGlobalTestEnvironment(new NoDisplay);

class WindowProgram : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(WindowProgram, AnswersWithoutADisplay)
{
    const ProgramCase& c = GetParam();
    const RunResult r = run_program(ZR45UTIL_BIN, c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    if (c.out.empty()) {
        EXPECT_EQ(r.out, "");
    } else {
        EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
    }
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowProgram,
    ::testing::Values(
        ProgramCase{"help", {"--help"}, 0, "usage: zr45util [--port PATH] [FILE]\n", ""},
        ProgramCase{"help_after_a_file", {"ride.sbp", "-h"}, 0, "usage: zr45util", ""},
        ProgramCase{"no_display", {}, 1, "", kNoDisplay},
        ProgramCase{"no_display_for_a_file", {"--port", "/dev/ttyACM0", "ride.sbp"}, 1, "", kNoDisplay},
        ProgramCase{"port_without_a_path", {"--port"}, 2, "",
                    "zr45util: --port needs a value\nTry 'zr45util --help'.\n"},
        ProgramCase{"unknown_option", {"--verbose"}, 2, "",
                    "zr45util: unknown option: --verbose\nTry 'zr45util --help'.\n"},
        ProgramCase{"two_files", {"a.sbp", "b.sbp"}, 2, "", "zr45util: one file at a time: b.sbp\nTry 'zr45util --help'.\n"}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.legend); });

// The usage names every option; the version is the one zr45 prints.
TEST(WindowProgramText, HelpNamesItsOptionsAndTheVersionIsTheCommandLines)
{
    const RunResult help = run_program(ZR45UTIL_BIN, {"--help"});
    for (const char* option : {"\n  -p, --port PATH ", "\n  FILE ", "\n  -h, --help ", "\n  --version "})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << "\n" << help.out;

    const RunResult version = run_program(ZR45UTIL_BIN, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "zr45util " + command_line_version() + "\n");
    EXPECT_EQ(version.err, "");
}

// Sets environment variables for a scope and puts them back after it.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::pair<const char*, const char*>>& values)
    {
        for (const auto& [name, value] : values) {
            const char* was = std::getenv(name);
            kept_.emplace_back(name, was ? std::optional<std::string>(was) : std::nullopt);
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : kept_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// An X display where no server answers (a display number nobody runs, its
// socket in no folder), named to Qt's X platform or left for Qt to choose:
// a line names it and the program ends with 1, where Qt would abort.
TEST(WindowProgramDisplay, AnXDisplayThatDoesNotOpenIsNamed)
{
    struct Case {
        const char *display, *platform, *err;
    };
    const Case cases[] = {
        {":64999", nullptr,
         "zr45util: cannot open the display \":64999\" (no X server answers there, or it refused this user); "
         "zr45 is the command line\n"},
        {":64999", "xcb",
         "zr45util: cannot open the display \":64999\" (no X server answers there, or it refused this user); "
         "zr45 is the command line\n"},
        {"no display at all", nullptr,
         "zr45util: cannot open the display \"no display at all\" (no display has that name); "
         "zr45 is the command line\n"},
        {nullptr, "xcb", "zr45util: no X display to open the window on (DISPLAY is not set); zr45 is the command line\n"},
    };
    for (const Case& c : cases) {
        const ScopedEnvironment env({{"DISPLAY", c.display}, {"QT_QPA_PLATFORM", c.platform}});
        const RunResult r = run_program(ZR45UTIL_BIN, {});
        EXPECT_EQ(r.status, 1) << c.display << " " << (c.platform ? c.platform : "-") << "\n" << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

}  // namespace
}  // namespace zr45::e2e
