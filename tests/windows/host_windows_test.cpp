// host/'s Windows files under Wine: starting programs (quoting, outcomes,
// several at once), the file writer, UTF-8 names, the drive letters and the
// serial port's refusals. tests/windows/run.sh runs it with the stand-in
// gpsbabel.exe on the PATH and a drive letter linked to a folder.
#include "host/drives.h"
#include "host/file.h"
#include "host/path.h"
#include "host/process.h"
#include "host/serial_port.h"
#include "unit/fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zr45 {
namespace {

namespace fs = std::filesystem;

// Reads the file as raw bytes; a file that cannot be opened yields an empty string, which later
// checks treat the same as an empty file.
std::string read_all(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode keeps the bytes unchanged, with no CRLF translation, so byte-for-byte comparisons
// against read_all hold on Windows.
void write_all(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The names in a folder, as UTF-8.
std::vector<std::string> entries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        names.push_back(utf8_path(e.path().filename()));
    // Sorting makes the comparisons independent of the order in which the file system lists a
    // folder.
    std::sort(names.begin(), names.end());
    return names;
}

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) { ::_putenv_s(name, value.c_str()); }
    ~ScopedEnv() { ::_putenv_s(name_, ""); }

private:
    // Only the pointer is kept, so the name must outlive the object; every use passes a string
    // literal.
    const char* name_;
};

class WindowsHostTest : public ::testing::Test {
protected:
    zr45::testing::ScratchDir dir{"zr45_windows_"};
    fs::path log = dir.path / "standin.log";
    ScopedEnv log_env{"ZR45_STANDIN_LOG", utf8_path(log)};

    // The arguments of each run the stand-in recorded.
    std::vector<std::vector<std::string>> recorded_runs()
    {
        // Starts with one open run, and each "--" closes it and opens the next. For example,
        // "<a>\n--\n" gives [["a"], []], and pop_back drops the trailing empty run. An absent log
        // gives [[]], which becomes no runs.
        std::vector<std::vector<std::string>> runs(1);
        std::istringstream lines(read_all(log));
        std::string line;
        while (std::getline(lines, line)) {
            if (line == "--")
                runs.emplace_back();
            else
                runs.back().push_back(line.substr(1, line.size() - 2));
        }
        runs.pop_back();
        return runs;
    }
};

TEST_F(WindowsHostTest, EveryArgumentReachesTheProgramAsItWasGiven)
{
    const std::vector<std::string> args = {
        "plain",        "with blank",  "",           "quote\"inside", "trailing\\",      "two\\\\",
        "a\\\"b",       "tab\there",   "C:\\Program Files\\x\\", "Fahrt Müller.sbp", "\\\\server\\share",
        "-F",           "%PATH%",      "a & b | c",  "\"quoted\"",
    };
    const ProcessResult r = run_program_and_wait(ZR45_STANDIN, args, ProcessOptions{});
    ASSERT_TRUE(r.succeeded()) << r.describe();
    const auto runs = recorded_runs();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], args);
}

TEST_F(WindowsHostTest, OutcomesOfARun)
{
    // A name not found on the PATH must report NotFound, not a failed exit.
    const ProcessResult missing = run_program_and_wait("no-such-program-zr45", {}, ProcessOptions{});
    EXPECT_EQ(missing.outcome, ProcessResult::Outcome::NotFound);
    EXPECT_EQ(missing.describe(), "was not found on the PATH");

    ScopedEnv fail{"ZR45_STANDIN_EXIT", "3"};
    const ProcessResult refused = run_program_and_wait(ZR45_STANDIN, {"-F", "x"}, ProcessOptions{});
    EXPECT_EQ(refused.outcome, ProcessResult::Outcome::Exited);
    EXPECT_EQ(refused.exit_status, 3);
    EXPECT_EQ(refused.describe(), "failed (exit status 3): stand-in refused the file");
}

// The stand-in writes only after its delay: outputs that are all there show
// that every run was waited for to its end.
TEST_F(WindowsHostTest, SeveralRunsAreWaitedForTogether)
{
    ScopedEnv delay{"ZR45_STANDIN_DELAY_MS", "300"};
    std::vector<ProgramRun> runs;
    // The third name is non-ASCII, so it checks UTF-8 passing through both the arguments and the
    // file system.
    for (const char* name : {"one.gpx", "two.kml", "drei ä.gpx"})
        runs.push_back({ZR45_STANDIN, {"-f", "in.nmea", "-o", "gpx", "-F", utf8_path(dir.path / native_path(name))}});
    const std::vector<ProcessResult> results = run_programs_and_wait(runs, ProcessOptions{});
    ASSERT_EQ(results.size(), 3u);
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_TRUE(results[i].succeeded()) << results[i].describe();
        // The last argument of each run is the path given after "-F".
        EXPECT_EQ(read_all(native_path(runs[i].args.back())), "stand-in: in.nmea as gpx\n");
    }
}

TEST_F(WindowsHostTest, AProgramStillRunningAtTheBoundIsKilled)
{
    ScopedEnv delay{"ZR45_STANDIN_DELAY_MS", "60000"};
    ProcessOptions options;
    options.bound = std::chrono::milliseconds(200);
    const fs::path out = dir.path / "late.gpx";
    const ProcessResult r = run_program_and_wait(ZR45_STANDIN, {"-F", utf8_path(out)}, options);
    EXPECT_EQ(r.outcome, ProcessResult::Outcome::TimedOut);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(WindowsHostTest, AFileIsWrittenWholeOrNotAtAll)
{
    // before is the target's content before the writer opens, and after is the expected content
    // once the writer is destroyed.
    struct Case {
        const char* name;
        const char* before;  // nullptr: no file there
        bool commit;
        const char* after;   // nullptr: no file there
    };
    const Case cases[] = {
        {"new.sbp", nullptr, true, "new bytes"},
        {"old.sbp", "old bytes", true, "new bytes"},
        {"kept.sbp", "old bytes", false, "old bytes"},
        {"never.sbp", nullptr, false, nullptr},
        {"Fahrt Müller.sbp", "old bytes", true, "new bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir.path / native_path(c.name);
        if (c.before)
            write_all(target, c.before);
        {
            ReplacingFile f(utf8_path(target));
            ASSERT_TRUE(f.is_open()) << f.error();
            ASSERT_TRUE(f.write("new bytes", 9));
            // Until commit, the target must still show its old content; an absent target reads as
            // "".
            EXPECT_EQ(read_all(target), c.before ? c.before : "");
            if (c.commit) {
                EXPECT_TRUE(f.commit()) << f.error();
            }
        }
        if (c.after) {
            // The inner block has ended here, so an uncommitted writer is expected to have left
            // the old file, or none at all.
            EXPECT_EQ(read_all(target), c.after);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        fs::remove(target);
        EXPECT_EQ(entries(dir.path), std::vector<std::string>{}) << "a temporary was left behind";
    }
}

TEST_F(WindowsHostTest, AFolderOrADeviceIsNeverReplaced)
{
    fs::create_directory(dir.path / "folder");
    EXPECT_EQ(path_kind(utf8_path(dir.path / "folder")), PathKind::Folder);
    // NUL is the Windows null device.
    EXPECT_EQ(path_kind("NUL"), PathKind::Device);
    EXPECT_EQ(path_kind(utf8_path(dir.path / "free")), PathKind::Free);
    for (const std::string& target : {utf8_path(dir.path / "folder"), std::string("NUL")}) {
        ReplacingFile f(target);
        EXPECT_FALSE(f.is_open());
        EXPECT_TRUE(f.refused());
    }
    EXPECT_TRUE(fs::is_directory(dir.path / "folder"));
}

// GPSBabel writes the named temporary; a temporary that a killed run left
// is removed by the next write of the same target.
TEST_F(WindowsHostTest, ANamedTemporaryIsWrittenByAnotherProgramAndALeftOneRemoved)
{
    const fs::path target = dir.path / "ride.gpx";
    // The name imitates a temporary that an earlier write of ride.gpx left behind; the final
    // listing expects it to be gone.
    write_all(dir.path / ".ride.gpx.Abc123", "left by a killed run");
    ReplacingFile f(utf8_path(target), ReplacingFile::Temporary::Named);
    ASSERT_TRUE(f.is_open());
    const ProcessResult r = run_program_and_wait(ZR45_STANDIN, {"-f", "x.nmea", "-o", "gpx", "-F", f.temporary_path()},
                                                 ProcessOptions{});
    ASSERT_TRUE(r.succeeded()) << r.describe();
    ASSERT_TRUE(f.commit()) << f.error();
    EXPECT_EQ(read_all(target), "stand-in: x.nmea as gpx\n");
    EXPECT_EQ(entries(dir.path), (std::vector<std::string>{"ride.gpx", "standin.log"}));
}

TEST_F(WindowsHostTest, UnicodeNamesReachTheFileSystem)
{
    // The snowman lies outside any single-byte code page, so the name survives only if it travels
    // as Unicode.
    const std::string name = "Fahrt Müller ☃.sbp";
    std::FILE* f = open_file(utf8_path(dir.path / native_path(name)), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(entries(dir.path), (std::vector<std::string>{name}));
    const std::string temporary = make_temporary_file("zr45-test-");
    // An empty result is treated as failure to create the temporary.
    ASSERT_FALSE(temporary.empty());
    EXPECT_TRUE(fs::is_regular_file(native_path(temporary)));
    fs::remove(native_path(temporary));
}

// run.sh links a drive letter to a folder; Wine's drives answer no vendor, so
// the search is checked, not the device's signature.
TEST(WindowsDrives, TheLinkedDriveLetterIsLookedAt)
{
    const char* letter = std::getenv("ZR45_TEST_DRIVE");
    // run.sh exports the letter only when it linked a drive.
    if (!letter)
        GTEST_SKIP() << "no drive letter linked for the test";
    const std::vector<MountedVolume> volumes = mounted_volumes(DriveRoots{});
    // Mount points are compared in the form "X:\".
    const std::string root = std::string(letter) + ":\\";
    EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(), [&](const MountedVolume& v) { return v.mount_point == root; }))
        << root;
}

TEST(WindowsSerialPort, AMissingPortIsRefusedAsAbsent)
{
    // Cleared first, so that ENOENT can come only from the failed open.
    errno = 0;
    EXPECT_EQ(open_serial_port("COM219", 921600), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace zr45
