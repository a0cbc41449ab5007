// Files that are not what they should be, through `zr45` as a script meets
// them: every action that reads a log file names the file and the reason it
// was refused, and an output that cannot be made is never called made. The
// tests run as root, so "unreadable" and "full" come from paths nobody can
// use: a name under a regular file, /proc/self/mem, a limit on the size of
// the files it writes.
#include "harness.h"
#include "log_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

namespace zr45::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using zr45::testing::log_bytes;
using zr45::testing::ride;
using zr45::testing::write_file;
using zr45::testing::write_log;

bool has_line(const RunResult& r, const std::string& line)
{
    const Lines out = r.out_lines();
    return std::find(out.begin(), out.end(), line) != out.end();
}

bool has_line_starting(const RunResult& r, const std::string& start)
{
    const Lines out = r.out_lines();
    return std::any_of(out.begin(), out.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

std::vector<uint8_t> random_bytes(size_t n)
{
    std::mt19937 random(14);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

struct BadLog {
    const char* legend;
    std::function<std::string(const fs::path& dir)> make;  // the file's name as given to zr45
    std::string reason;                                      // after "<name>: "
    bool exists = true;  // "convert" first looks whether the file is there
};

void PrintTo(const BadLog& c, std::ostream* os) { *os << c.legend; }

const BadLog kBadLogs[] = {
    {"random_bytes",
     [](const fs::path& d) {
         write_file((d / "noise.sbp").string(), random_bytes(4096));
         return std::string("noise.sbp");
     },
     "not a log file: 76 of its 128 records hold no position on Earth"},
    {"empty",
     [](const fs::path& d) {
         write_file((d / "empty.sbp").string(), {});
         return std::string("empty.sbp");
     },
     "not a log file: it is empty"},
    {"shorter_than_a_record",
     [](const fs::path& d) {
         std::vector<uint8_t> bytes = log_bytes(ride(1), false);
         bytes.resize(31);
         write_file((d / "short.sbp").string(), bytes);
         return std::string("short.sbp");
     },
     "not a log file: 31 bytes are less than one 32-byte record"},
    {"a_folder",
     [](const fs::path& d) {
         fs::create_directory(d / "folder.sbp");
         return std::string("folder.sbp");
     },
     "it cannot be opened (Is a directory)"},
    {"under_a_regular_file",
     [](const fs::path& d) {
         write_log((d / "plain").string(), ride(2));
         return std::string("plain/x.sbp");
     },
     "it cannot be opened (Not a directory)", false},
    {"a_read_that_fails", [](const fs::path&) { return std::string("/proc/self/mem"); },
     "it cannot be read (Input/output error)"},
};

class BadLogFile : public InTempDir<::testing::TestWithParam<BadLog>> {};

INSTANTIATE_TEST_SUITE_P(Files, BadLogFile, ::testing::ValuesIn(kBadLogs),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_P(BadLogFile, EveryReaderNamesTheFileAndTheReason)
{
    const std::string name = GetParam().make(dir);
    const std::string line = name + ": " + GetParam().reason;
    struct Reader {
        Lines args;
        std::string box;
    };
    const bool exists = GetParam().exists;
    const std::string convert_box = exists ? " Failed to generate KML file!\n" : name + " not exist!\n";
    for (const Reader& reader : {Reader{{"load", name}, "Load SBP failed!\n"},
                                 Reader{{"convert", name, "--plt"}, convert_box},
                                 Reader{{"convert", name, "--split"}, convert_box}}) {
        Lines args{"-C", dir};
        args.insert(args.end(), reader.args.begin(), reader.args.end());
        const RunResult r = run_zr45(args);
        EXPECT_EQ(r.status, 1) << reader.args[0] << r.out << r.err;
        EXPECT_EQ(has_line(r, line), exists || reader.args[0] == "load") << reader.args[0] << "\n" << r.out;
        EXPECT_EQ(r.err, reader.box) << reader.args[0];
    }
    const RunResult results = run_zr45({"-C", dir, "results", name});
    EXPECT_EQ(results.status, 1);
    EXPECT_EQ(results.err, line + "\n");
    // Nothing was made from it.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().extension(), ".plt") << e.path();
}

TEST(LargeLogFile, TheFirstEightMebibytesAreReadAndTheRestIsNamedAsLeftOut)
{
    const fs::path dir = make_temp_dir();
    write_log((dir / "big.sbp").string(), ride(kLogFileLimit / kSbpRecordSize + 1), false);
    const RunResult load = run_zr45({"-C", dir.string(), "load", "big.sbp"});
    EXPECT_EQ(load.status, 0) << load.err;
    EXPECT_TRUE(has_line(load, "big.sbp: only its first 8388608 bytes are read")) << load.out;
    EXPECT_TRUE(has_line_starting(load, "Total SBP file size=8388608, points=262144,")) << load.out;
    const RunResult split = run_zr45({"-C", dir.string(), "convert", "big.sbp", "--split"});
    EXPECT_EQ(split.status, 0) << split.err;
    EXPECT_TRUE(has_line(split, "big.sbp: only its first 8388608 bytes are read")) << split.out;
    EXPECT_EQ(fs::file_size(dir / "big_X000.SBP"), kLogFileLimit);
    fs::remove_all(dir);
}

// An output that cannot be made: its line names it and says why, the run
// fails, the outputs that were made are not claimed and no temporary file is
// left. A full disk is a limit on the size of the files zr45 writes.
struct BadOutput {
    const char* legend;
    Lines action;  // after "-C DIR"
    std::function<void(const fs::path& dir)> prepare;
    std::string said;  // the start of a line of standard output, or with box set the whole of standard error
    bool box;
    long long file_size_limit = 0;
};

void PrintTo(const BadOutput& c, std::ostream* os) { *os << c.legend; }

void folder_with_a_file(const fs::path& folder)
{
    fs::create_directories(folder);
    write_file((folder / "keep").string(), {1});
}

void nothing(const fs::path&) {}

constexpr long long kFullDisk = 1000;  // bytes a file may hold

const BadOutput kBadOutputs[] = {
    {"nmea_on_a_full_disk", {"convert", "ride.sbp", "--gpx"}, nothing,
     "ride.NMEA not made: it could not be written (File too large)", false, kFullDisk},
    {"gpx_not_made_when_nmea_was_not", {"convert", "ride.sbp", "--gpx"}, nothing,
     "ride.gpx not made: ride.NMEA was not written", false, kFullDisk},
    {"plt_on_a_full_disk", {"convert", "ride.sbp", "--plt"}, nothing,
     "ride.plt not made: it could not be written (File too large)", false, kFullDisk},
    {"plt_on_a_device", {"convert", "ride.sbp", "--plt"},
     [](const fs::path& d) { fs::create_symlink("/dev/full", d / "ride.plt"); },
     "ride.plt not made: it is a device, not a file", false},
    {"plt_where_a_folder_stands", {"convert", "ride.sbp", "--plt"},
     [](const fs::path& d) { folder_with_a_file(d / "ride.plt"); }, "ride.plt not made: it is a folder, not a file",
     false},
    {"converted_csv_on_a_full_disk", {"convert", "ride.sbp", "--plt", "--csv"}, nothing,
     "ride.csv not made: it could not be written (File too large)", false, kFullDisk},
    {"split_piece_where_a_folder_stands", {"convert", "ride.sbp", "--split"},
     [](const fs::path& d) { folder_with_a_file(d / "ride_X000.SBP"); },
     "ride_X000.SBP not made: it is a folder, not a file", false},
    {"gpx_where_a_folder_stands", {"convert", "ride.sbp", "--gpx"},
     [](const fs::path& d) { folder_with_a_file(d / "ride.gpx"); }, "ride.gpx not made: it is a folder, not a file",
     false},
    {"table_csv_on_a_full_disk", {"load", "ride.sbp", "csv", "x.csv"}, nothing,
     "x.csv not made: it could not be written (File too large)\n", true, kFullDisk},
    {"table_csv_under_a_regular_file", {"load", "ride.sbp", "csv", "ride.sbp/x.csv"}, nothing,
     "ride.sbp/x.csv not made: it cannot be created (Not a directory)\n", true},
};

class BadOutputFile : public InTempDir<::testing::TestWithParam<BadOutput>> {};

INSTANTIATE_TEST_SUITE_P(Files, BadOutputFile, ::testing::ValuesIn(kBadOutputs),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_P(BadOutputFile, IsNamedWithTheReasonAndNotCalledMade)
{
    const BadOutput& c = GetParam();
    write_log(path("ride.sbp"), ride(300));
    c.prepare(dir);
    Lines args{"-C", dir};
    args.insert(args.end(), c.action.begin(), c.action.end());
    RunOptions options;
    options.file_size_limit = c.file_size_limit;
    const RunResult r = run_program_with(ZR45_BIN, args, options);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    if (c.box) {
        EXPECT_EQ(r.err, c.said);
    } else {
        EXPECT_TRUE(has_line_starting(r, c.said)) << r.out;
    }
    EXPECT_FALSE(has_line(r, "ride.*files generated")) << r.out;
    EXPECT_FALSE(has_line(r, " CSV file created.")) << r.out;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));  // a device is never replaced
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file was left: " << e.path();
}

TEST(DownloadedLogFile, ThatCannotBeCreatedIsNamedWithTheReasonAndNothingIsRead)
{
    const fs::path dir = make_temp_dir();
    write_log((dir / "plain").string(), ride(2));
    Simulator sim({"--points", "20", "--trace", (dir / "trace").string()});
    const RunResult r = run_zr45({"--port", sim.port(), "-C", dir.string(), "download-log", "plain/x.sbp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(r, "plain/x.sbp not made: it cannot be created (Not a directory)")) << r.out;
    EXPECT_EQ(r.err, "Create file plain/x.sbp failed!\n");
    EXPECT_TRUE(trace_lines((dir / "trace").string(), "04").empty());  // no memory read
    fs::remove_all(dir);
}

// A download onto a full disk goes no further than the failed write and says
// why; the log and the track image alike. What was written is not kept.
TEST(DownloadedFile, OnAFullDiskSaysTheWriteFailedAndWhy)
{
    struct Case {
        std::vector<std::string> actions;
        const char* name;
        const char* failed;
        const char* not_kept;
    };
    const Case cases[] = {
        {{"download-log", "x.sbp"}, "x.sbp", "Failed to download log data!",
         "Incomplete log file not kept: x.sbp (File too large)"},
        {{"tracks-download"}, "ZR45_TRK_64KB.bin", "Failed to download TRK data!",
         "Incomplete TRK file not kept: ZR45_TRK_64KB.bin (File too large)"},
    };
    for (const Case& c : cases) {
        const fs::path dir = make_temp_dir();
        Simulator sim({"--points", "400"});
        std::vector<std::string> args = {"--port", sim.port(), "-y", "-C", dir.string()};
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        RunOptions options;
        options.file_size_limit = 4096;
        const RunResult r = run_program_with(ZR45_BIN, args, options);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_TRUE(has_line(r, "Write to file " + std::string(c.name) + " failed! (File too large)")) << r.out;
        EXPECT_TRUE(has_line(r, c.failed)) << r.out;
        EXPECT_TRUE(has_line(r, c.not_kept)) << r.out;
        EXPECT_TRUE(fs::is_empty(dir)) << c.name;
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace zr45::e2e
