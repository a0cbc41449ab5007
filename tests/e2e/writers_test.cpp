// zr45's writers never lose a user's file: a folder or a device at the
// target is never replaced, an existing file named by download-log, csv or
// logbook-export is replaced only when the question is answered Yes, and a
// writer killed midway leaves the old file as it was and no temporary file.
#include "harness.h"
#include "log_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zr45::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

bool has_line(const RunResult& r, const std::string& line)
{
    const Lines out = r.out_lines();
    return std::find(out.begin(), out.end(), line) != out.end();
}

size_t count_lines(const RunResult& r, const std::string& line)
{
    const Lines out = r.out_lines();
    return static_cast<size_t>(std::count(out.begin(), out.end(), line));
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// What a folder holds: each name with its bytes ("<folder>" for a folder,
// its own listing after it).
std::map<std::string, std::string> contents(const fs::path& dir)
{
    std::map<std::string, std::string> v;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        v[fs::relative(e.path(), dir).string()] =
            e.is_symlink() ? "-> " + fs::read_symlink(e.path()).string()
                           : e.is_directory() ? "<folder>" : read_bytes(e.path().string());
    return v;
}

// A writer as a user runs it; "@" in its words stands for its file.
struct Writer {
    const char* legend;
    const char* file;  // in the test's folder
    bool names_its_file;  // the file is a word of the command line (convert names its outputs itself)
    Lines words;
    const char* made_line;
};

const Writer kCsv{"csv", "t.csv", true, {"load", "ride.sbp", "csv", "@"}, " CSV file created."};
const Writer kExport{"logbook_export", "t.sbp", true, {"--logbook", "book.sqlite", "logbook-export", "1", "@"},
                     "Session 1 written to t.sbp (600 records)"};
const Writer kDownload{"download_log", "t.sbp", true, {"download-log", "@"}, "SBP Log downloaded"};
const Writer kConvert{"convert", "ride.plt", false, {"convert", "ride.sbp", "--plt"}, "ride.*files generated"};

// The test's folder holds "ride.sbp", the simulator's log of one session,
// and "book.sqlite", a logbook that keeps it as session 1.
template <class Base>
class WriterTest : public InTempDir<Base> {
protected:
    void SetUp() override
    {
        InTempDir<Base>::SetUp();
        sim_ = std::make_unique<Simulator>(Lines{"--points", "600", "--dump-log", this->path("ride.sbp")});
        const RunResult add = run_zr45({"-C", this->dir, "--logbook", "book.sqlite", "logbook-add", "ride.sbp"});
        ASSERT_EQ(add.status, 0) << add.out << add.err;
    }
    // zr45 with these options, then the writer's words for `file`, then `after`.
    RunResult run(const Writer& w, const Lines& options, const std::string& file, const Lines& after = {})
    {
        Lines args{"-C", this->dir, "--port", sim_->port()};
        args.insert(args.end(), options.begin(), options.end());
        for (const std::string& word : w.words)
            args.push_back(word == "@" ? file : word);
        args.insert(args.end(), after.begin(), after.end());
        return run_zr45(args);
    }
    std::unique_ptr<Simulator> sim_;
};

// ---- A target that is not a file ----

struct Target {
    const char* legend;
    // Makes it at the writer's file; returns the name to give and what it is.
    std::function<std::string(const fs::path& dir, const Writer& w)> make;
    const char* what;
};

const Target kTargets[] = {
    {"empty_folder",
     [](const fs::path& d, const Writer& w) {
         fs::create_directory(d / w.file);
         return std::string(w.file);
     },
     "a folder"},
    {"folder_with_a_file",
     [](const fs::path& d, const Writer& w) {
         fs::create_directory(d / w.file);
         write_text(d / w.file / "keep", "keep");
         return std::string(w.file);
     },
     "a folder"},
    {"device",
     [](const fs::path& d, const Writer& w) {
         if (w.names_its_file)
             return std::string("/dev/null");
         fs::create_symlink("/dev/null", d / w.file);
         return std::string(w.file);
     },
     "a device"},
};

class NotAFile : public WriterTest<::testing::TestWithParam<std::tuple<Writer, Target>>> {};

INSTANTIATE_TEST_SUITE_P(Writers, NotAFile,
                         ::testing::Combine(::testing::Values(kCsv, kExport, kDownload, kConvert),
                                            ::testing::ValuesIn(kTargets)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).legend) + "_" +
                                    std::get<1>(info.param).legend;
                         });

TEST_P(NotAFile, IsNeverReplacedAndTheRunFails)
{
    const auto& [writer, target] = GetParam();
    const std::string name = target.make(dir, writer);
    const auto before = contents(dir);
    const RunResult r = run(writer, {"-y"}, name);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(has_line(r, name + " not made: it is " + target.what + ", not a file")) << r.out << r.err;
    EXPECT_FALSE(has_line(r, writer.made_line)) << r.out;
    EXPECT_EQ(r.err.find("Overwrite?"), std::string::npos) << r.err;
    EXPECT_FALSE(has_line(r, "Downloadng SBP log to file " + name + " ...")) << r.out;
    EXPECT_EQ(contents(dir), before);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// ---- An existing file ----

struct Answer {
    const char* legend;
    Lines options;
    bool replaced;
};

const Answer kAnswers[] = {
    {"no", {"-n"}, false},
    {"not_asked_standard_input_no_terminal", {}, false},
    {"yes", {"-y"}, true},
};

class ExistingFile : public WriterTest<::testing::TestWithParam<std::tuple<Writer, Answer>>> {};

INSTANTIATE_TEST_SUITE_P(Writers, ExistingFile,
                         ::testing::Combine(::testing::Values(kCsv, kExport, kDownload), ::testing::ValuesIn(kAnswers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).legend) + "_" +
                                    std::get<1>(info.param).legend;
                         });

TEST_P(ExistingFile, IsReplacedOnlyWhenTheQuestionIsAnsweredYes)
{
    const auto& [writer, answer] = GetParam();
    write_text(path(writer.file), "old");
    // A later action runs only when this one made its file.
    const RunResult r = run(writer, answer.options, writer.file, {"load", "ride.sbp"});
    const std::string question = std::string(writer.file) + " exists!\r\nOverwrite? -> ";
    const std::string loaded = "Loading SBP file ride.sbp ...";
    const size_t own_loads = writer.legend == kCsv.legend ? 1 : 0;
    if (answer.replaced) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.err, question + "Yes\n");
        EXPECT_TRUE(has_line(r, writer.made_line)) << r.out;
        EXPECT_EQ(count_lines(r, loaded), own_loads + 1) << r.out;
        const std::string made = read_bytes(path(writer.file));
        EXPECT_GT(made.size(), 600u * 32);
        if (writer.legend != kCsv.legend) {  // a header, then the records of the simulator's log
            EXPECT_EQ(made.substr(made.size() - 600 * 32), read_bytes(path("ride.sbp")));
        }
    } else {
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.err, question + "No\n");
        EXPECT_TRUE(has_line(r, std::string(writer.file) + " kept: not overwritten")) << r.out;
        EXPECT_FALSE(has_line(r, writer.made_line)) << r.out;
        EXPECT_EQ(count_lines(r, loaded), own_loads) << r.out;
        EXPECT_EQ(read_bytes(path(writer.file)), "old");
    }
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file was left: " << e.path();
}

using ConvertOutput = WriterTest<::testing::Test>;

TEST_F(ConvertOutput, ReplacesItsOwnOutputWithoutAQuestion)
{
    write_text(path("ride.plt"), "old");
    const RunResult r = run(kConvert, {"-n"}, "");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_bytes(path("ride.plt")).rfind("OziExplorer Track Point File", 0), 0u);
}

// ---- A writer killed midway ----

// The process's open file in `dir` other than `except`, that has grown: the
// temporary it writes (unnamed, so its link reads "DIR/#INODE (deleted)", or
// a hidden name).
bool writing_in(int pid, const std::string& dir, const std::string& except)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fds, ec)) {
        char link[PATH_MAX];
        const ssize_t n = ::readlink(e.path().c_str(), link, sizeof link - 1);
        if (n <= 0)
            continue;
        const std::string to(link, static_cast<size_t>(n));
        struct stat st {};
        if (to.rfind(dir + "/", 0) == 0 && to != except && ::stat(e.path().c_str(), &st) == 0 && st.st_size > 0)
            return true;
    }
    return false;
}

TEST(WriterKilled, MidwayThroughTheLargestLogsCsvLeavesTheOldFileAndNoTemporary)
{
    const fs::path dir = fs::canonical(make_temp_dir());
    testing::write_log((dir / "big.sbp").string(), testing::ride(262144), false);
    const std::string old = "an older table, not to be lost\r\n";
    write_text(dir / "out.csv", old);
    fs::permissions(dir / "out.csv", fs::perms::owner_read | fs::perms::owner_write);
    // A run that ends before it is seen writing (a busy machine) is run again.
    bool killed = false;
    for (int attempt = 0; attempt < 20 && !killed; ++attempt) {
        RunOptions options;
        options.kill_when = [&](int pid) {
            killed = writing_in(pid, dir.string(), (dir / "big.sbp").string());
            return killed;
        };
        const RunResult r =
            run_program_with(ZR45_BIN, {"-y", "-C", dir.string(), "load", "big.sbp", "csv", "out.csv"}, options);
        if (!killed) {
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            write_text(dir / "out.csv", old);
            fs::permissions(dir / "out.csv", fs::perms::owner_read | fs::perms::owner_write);
        } else {
            EXPECT_EQ(r.status, -1);
        }
    }
    ASSERT_TRUE(killed) << "the csv was never seen being written";
    EXPECT_EQ(read_bytes((dir / "out.csv").string()), old);
    EXPECT_EQ(fs::status(dir / "out.csv").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    Lines names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"big.sbp", "out.csv"}));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zr45::e2e
