// The programs answer --version for themselves, with one version: zr45sim's
// is zr45's, and its --help names the option.
#include "harness.h"

#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

TEST(VersionE2E, TheSimulatorPrintsTheCommandLinesVersion)
{
    const RunResult sim = run_program(ZR45SIM_BIN, {"--version"});
    EXPECT_EQ(sim.status, 0);
    EXPECT_EQ(sim.out, "zr45sim " + command_line_version() + "\n");
    EXPECT_EQ(sim.err, "");

    const RunResult help = run_program(ZR45SIM_BIN, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("\n  --version "), std::string::npos) << help.out;
}

}  // namespace
}  // namespace zr45::e2e
