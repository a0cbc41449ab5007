// The one writer of every output: a file is put in place whole or not at
// all, a folder or a device is never replaced, a replaced file keeps its
// permissions, and no temporary file is left behind.
#include "fixture.h"

#include "host/file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zr45 {
namespace {

namespace fs = std::filesystem;
using Temporary = ReplacingFile::Temporary;

// Reads the whole file as bytes; a missing file gives an empty string.
std::string read(const fs::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The permission bits, including setuid, setgid and sticky, or 0 when stat fails.
unsigned mode_of(const fs::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Writes to regular files stop at `bytes` with EFBIG while it lives, as on a
// full disk.
class FileSizeLimit {
public:
    // Only the soft limit is lowered and the hard limit is kept. SIGXFSZ is ignored first, because
    // passing the limit would otherwise end the process; with the signal ignored, the write fails
    // with EFBIG instead.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        const rlimit limit{bytes, old_.rlim_max};
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the handler, so no write can raise SIGXFSZ while the default
    // action is back in force.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    // Copying is deleted so the old limit and handler are restored only once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

class ReplacingFileTest : public ::testing::Test {
protected:
    // The names in the folder.
    std::set<std::string> names() const
    {
        std::set<std::string> v;
        for (const auto& e : fs::directory_iterator(dir))
            v.insert(e.path().filename().string());
        return v;
    }
    std::string target() const { return (dir / "out.csv").string(); }

    testing::ScratchDir scratch{"zr45_replace_"};
    // scratch is declared first, so it exists before this reference binds to its path.
    const fs::path& dir = scratch.path;
};

TEST_F(ReplacingFileTest, ANewFileAppearsOnlyAtTheCommitWithTheUsualPermissions)
{
    // With umask 027, a new file asked for as 0666 comes out as 0666 & ~027 = 0640; the old umask
    // is put back at the end.
    const mode_t umask = ::umask(027);
    for (Temporary temporary : {Temporary::Unnamed, Temporary::Named}) {
        fs::remove(target());
        ReplacingFile out(target(), temporary);
        ASSERT_TRUE(out.is_open()) << out.error();
        EXPECT_EQ(out.target_kind(), PathKind::Free);
        ASSERT_TRUE(out.write("new", 3));
        // Before the commit the target does not exist with either kind of temporary.
        EXPECT_FALSE(fs::exists(target()));
        ASSERT_TRUE(out.commit()) << out.error();
        EXPECT_EQ(read(target()), "new");
        EXPECT_EQ(mode_of(target()), 0640u);
        EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
    }
    ::umask(umask);
}

TEST_F(ReplacingFileTest, AReplacedFileStaysUntilTheCommitAndKeepsItsPermissions)
{
    write(target(), "old");
    // The old file gets 0640, so the 0640 checked after the commit comes from the file that was
    // replaced.
    fs::permissions(target(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ReplacingFile out(target());
    ASSERT_TRUE(out.is_open());
    EXPECT_EQ(out.target_kind(), PathKind::File);
    ASSERT_TRUE(out.write("new", 3));
    EXPECT_EQ(read(target()), "old");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(read(target()), "new");
    EXPECT_EQ(mode_of(target()), 0640u);
    EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
}

// Whatever goes wrong before the commit ends, the old file is as it was and
// no temporary is left.
TEST_F(ReplacingFileTest, AFailureMidwayLeavesTheOldFileAndNoTemporary)
{
    // 64 KiB is far past the 4096-byte limit, so the write must fail partway.
    const std::string big(64 * 1024, 'x');
    for (Temporary temporary : {Temporary::Unnamed, Temporary::Named}) {
        write(target(), "old");
        {
            FileSizeLimit full(4096);
            ReplacingFile out(target(), temporary);
            ASSERT_TRUE(out.is_open());
            EXPECT_FALSE(out.write(big.data(), big.size()));
            EXPECT_EQ(out.error(), EFBIG);
            // After a failure, further writes and the commit are refused, and error() keeps the
            // first errno.
            EXPECT_FALSE(out.write("more", 4));  // nothing more after a failure
            EXPECT_FALSE(out.commit());
            EXPECT_EQ(out.error(), EFBIG);
        }
        EXPECT_EQ(read(target()), "old");
        EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
        {
            // Destroying the writer without a commit must discard what it wrote.
            ReplacingFile out(target(), temporary);
            out.write("never committed", 15);
        }
        EXPECT_EQ(read(target()), "old");
        EXPECT_EQ(names(), std::set<std::string>{"out.csv"});
    }
}

struct Refused {
    const char* legend;
    // Builds the target inside the scratch folder and returns its path.
    std::function<std::string(const fs::path& dir)> make;  // the target
    PathKind kind;
};

// Lets gtest show a parameter by its legend in failure output.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.legend; }

class RefusedTarget : public ReplacingFileTest, public ::testing::WithParamInterface<Refused> {};

INSTANTIATE_TEST_SUITE_P(
    Targets, RefusedTarget,
    ::testing::Values(
        Refused{"empty_folder",
                [](const fs::path& d) {
                    fs::create_directory(d / "f");
                    return (d / "f").string();
                },
                PathKind::Folder},
        Refused{"folder_with_a_file",
                [](const fs::path& d) {
                    fs::create_directory(d / "f");
                    write(d / "f" / "keep", "keep");
                    return (d / "f").string();
                },
                PathKind::Folder},
        Refused{"device", [](const fs::path&) { return std::string("/dev/null"); }, PathKind::Device},
        Refused{"link_to_a_device",
                [](const fs::path& d) {
                    fs::create_symlink("/dev/null", d / "l");
                    return (d / "l").string();
                },
                PathKind::Device},
        Refused{"pipe",
                [](const fs::path& d) {
                    ::mkfifo((d / "p").c_str(), 0600);
                    return (d / "p").string();
                },
                PathKind::Pipe}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST_P(RefusedTarget, IsNeverOpenedNorReplaced)
{
    const std::string name = GetParam().make(dir);
    const std::set<std::string> before = names();
    // A link to a device is classified as Device, so path_kind follows links; the writer must
    // report the same kind.
    EXPECT_EQ(path_kind(name), GetParam().kind);
    {
        ReplacingFile out(name);
        EXPECT_FALSE(out.is_open());
        EXPECT_TRUE(out.refused());
        EXPECT_EQ(out.target_kind(), GetParam().kind);
        EXPECT_FALSE(out.write("x", 1));
        EXPECT_FALSE(out.commit());
    }
    // The folder holds the same names as before, so nothing was created in it.
    EXPECT_EQ(names(), before);
    EXPECT_EQ(path_kind(name), GetParam().kind);
    // Only the folder_with_a_file case has this file; its content must be unchanged.
    if (fs::exists(dir / "f" / "keep")) {
        EXPECT_EQ(read(dir / "f" / "keep"), "keep");
    }
}

TEST_F(ReplacingFileTest, ANameUnderAFileCannotBeCreated)
{
    write(dir / "plain", "p");
    // A path under a plain file cannot exist: the open fails with ENOTDIR, and refused() stays
    // false because it covers only targets of a kind the writer will not replace.
    ReplacingFile out((dir / "plain" / "x").string());
    EXPECT_FALSE(out.is_open());
    EXPECT_FALSE(out.refused());
    EXPECT_EQ(out.error(), ENOTDIR);
}

TEST_F(ReplacingFileTest, ALinkIsWrittenThroughAndStaysALink)
{
    fs::create_directory(dir / "real");
    write(dir / "real" / "file", "old");
    // The link target is relative to the link's own folder.
    fs::create_symlink("real/file", dir / "link");
    ReplacingFile out((dir / "link").string());
    ASSERT_TRUE(out.write("new", 3));
    ASSERT_TRUE(out.commit());
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(read(dir / "real" / "file"), "new");
    // The link is still a link and the real file holds the new bytes, so the write went through
    // the link instead of replacing it.
    EXPECT_EQ(names(), (std::set<std::string>{"link", "real"}));
}

// The id of a process that has ended.
pid_t ended_process()
{
    // The child exits at once and waitpid reaps it, so the returned id belongs to a process that
    // has ended.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A named temporary is for another program to write by name: what a killed
// run left of one, of any file in the folder, goes at the next write there;
// one that a running writer holds, or whose maker still runs, stays.
TEST_F(ReplacingFileTest, ANamedTemporaryLeftByAKilledRunIsRemovedButNotOneInUse)
{
    ReplacingFile running(target(), Temporary::Named);
    ASSERT_TRUE(running.is_open());
    const fs::path held = running.temporary_path();
    EXPECT_EQ(held.parent_path(), dir);
    // A named temporary is a dot, the target's name, ".zr45-", the pid, a dash and six characters.
    const std::string ours = ".out.csv.zr45-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(held.filename().string().rfind(ours, 0), 0u);
    EXPECT_EQ(held.filename().string().size(), ours.size() + 6);
    const std::string gone = std::to_string(ended_process());
    // The parent of the test process is still running.
    const std::string live = std::to_string(::getppid());
    // Both files carry a dead pid and a six-character suffix; the second belongs to another target
    // name but is removed all the same.
    for (const std::string& name : {".out.csv.zr45-" + gone + "-Ab12Cd", ".ride.gpx.zr45-" + gone + "-Xy34Zw"})
        write(dir / name, "left by a killed run");
    // Each name breaks one part of the pattern: the wrong marker, a suffix that is not six
    // characters, the pid of a live process, or no leading dot.
    const std::set<std::string> stay = {".out.csv.not-one", ".out.csv.zr45-" + gone + "-short",
                                        ".out.csv.zr45-" + live + "-Ab12Cd", "x.zr45-" + gone + "-Ab12Cd"};
    for (const std::string& name : stay)
        write(dir / name, "another file");

    // Opening another named writer in the folder removes what the killed run left, but the
    // temporary held by running stays, since its pid is our own.
    ReplacingFile next((dir / "other.sbp").string(), Temporary::Named);
    ASSERT_TRUE(next.is_open());
    EXPECT_TRUE(fs::exists(held));
    // Another program writes the temporary by name, and the commit puts those bytes in place at
    // the target.
    write(next.temporary_path(), "by another program");
    ASSERT_TRUE(next.commit());
    EXPECT_EQ(read(dir / "other.sbp"), "by another program");
    // Discarding removes running's temporary, so only the names that were meant to stay and the
    // new target remain.
    running.discard();
    std::set<std::string> left = stay;
    left.insert("other.sbp");
    EXPECT_EQ(names(), left);
}

}  // namespace
}  // namespace zr45
