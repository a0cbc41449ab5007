#include "host/file.h"

#include "host/random_name.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr45 {

namespace {

constexpr int kMaxLinks = 40;       // as the kernel follows them
constexpr size_t kSuffixLength = 6;  // letters and digits at the end of a temporary's name

PathKind kind_of(mode_t mode)
{
    if (S_ISREG(mode))
        return PathKind::File;
    if (S_ISDIR(mode))
        return PathKind::Folder;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return PathKind::Device;
    if (S_ISFIFO(mode))
        return PathKind::Pipe;
    if (S_ISSOCK(mode))
        return PathKind::Socket;
    return PathKind::Unknown;
}

std::string folder_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every link at its end followed; empty (and errno) on a loop.
std::string resolve_links(std::string path)
{
    for (int hops = 0; hops < kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string to(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096), '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n < 0)
            return path;
        to.resize(static_cast<size_t>(n));
        path = !to.empty() && to[0] == '/' ? to : folder_of(path) + "/" + to;
    }
    errno = ELOOP;
    return {};
}

// What marks a temporary as ours, with the id of the process that made it:
// ".NAME.zr45-PID-XXXXXX".
constexpr char kMark[] = ".zr45-";

// A hidden name beside the target that nothing holds yet.
std::string temporary_name(const std::string& folder, const std::string& name)
{
    return folder + "/." + name + kMark + std::to_string(::getpid()) + "-" + random_letters(kSuffixLength);
}

// The id of the process that made a temporary of ours of that name, 0 for
// any other name.
pid_t maker_of(const std::string& entry)
{
    const size_t dash = entry.size() > kSuffixLength ? entry.size() - kSuffixLength - 1 : 0;
    if (entry.size() < 2 || entry[0] != '.' || dash == 0 || entry[dash] != '-')
        return 0;
    for (size_t i = dash + 1; i < entry.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(entry[i])))
            return 0;
    const size_t mark = entry.rfind(kMark, dash);
    const size_t digits = mark + sizeof kMark - 1;
    if (mark == std::string::npos || mark == 0 || digits >= dash || dash - digits > 9)
        return 0;
    pid_t pid = 0;
    for (size_t i = digits; i < dash; ++i) {
        if (entry[i] < '0' || entry[i] > '9')
            return 0;
        pid = pid * 10 + (entry[i] - '0');
    }
    return pid;
}

// Removes the temporaries of ours in the folder that a killed run left
// behind: their maker is gone, and no writer holds them (a writer keeps its
// temporary locked until it is in place). Another live run's stay.
void remove_left_temporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const std::string entry = e->d_name;
        const pid_t maker = maker_of(entry);
        if (maker <= 0 || maker == ::getpid() || ::kill(maker, 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folder + "/" + entry;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// An unnamed file in the folder can be given a name through /proc.
bool unnamed_files_can_be_linked()
{
    static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    return proc;
}

std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

PathKind path_kind(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return PathKind::Free;
    return kind_of(st.st_mode);
}

ReplacingFile::ReplacingFile(const std::string& target, Temporary temporary)
{
    target_ = resolve_links(target);
    if (target_.empty()) {
        fail(errno);
        return;
    }
    struct stat st {};
    if (::stat(target_.c_str(), &st) == 0) {
        kind_ = kind_of(st.st_mode);
        old_mode_ = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        fail(errno);
        return;
    }
    if (refused())
        return;
    folder_ = folder_of(target_);
    const std::string name = name_of(target_);
    remove_left_temporaries(folder_);
    if (temporary == Temporary::Unnamed && unnamed_files_can_be_linked())
        fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        // A named one: asked for, or the file system has no unnamed files.
        named_ = true;
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            temporary_path_ = temporary_name(folder_, name);
            fd_ = ::open(temporary_path_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            temporary_path_.clear();
            fail(errno);
            return;
        }
    }
    // Held until the file is in place: no other writer takes it for a left one.
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

bool ReplacingFile::write(const void* bytes, size_t count)
{
    if (fd_ < 0 || error_ != 0)
        return false;
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(fd_, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        count -= static_cast<size_t>(n);
        size_ += static_cast<size_t>(n);
    }
    return true;
}

bool ReplacingFile::link_into_place()
{
    if (named_)
        return ::rename(temporary_path_.c_str(), target_.c_str()) == 0;
    // A free name takes the file at once; a file there is replaced by a
    // rename from a hidden name, which is held only for that moment.
    const std::string from = fd_path(fd_);
    if (kind_ == PathKind::Free &&
        ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (kind_ == PathKind::Free && errno != EEXIST)
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary_path_ = temporary_name(folder_, name_of(target_));
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, temporary_path_.c_str(), AT_SYMLINK_FOLLOW) == 0)
            break;
        const int error = errno;
        temporary_path_.clear();
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
    if (temporary_path_.empty())
        return false;
    if (::rename(temporary_path_.c_str(), target_.c_str()) == 0) {
        temporary_path_.clear();
        return true;
    }
    const int error = errno;
    ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
    errno = error;
    return false;
}

bool ReplacingFile::commit()
{
    if (fd_ < 0 || error_ != 0) {
        discard();
        fail(EBADF);
        return false;
    }
    if ((kind_ == PathKind::File && ::fchmod(fd_, old_mode_) != 0) || ::fsync(fd_) != 0 || !link_into_place()) {
        fail(errno);
        discard();
        return false;
    }
    temporary_path_.clear();
    ::close(fd_);
    fd_ = -1;
    // The new name itself reaches the disk with its folder.
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

void ReplacingFile::discard()
{
    if (named_ && !temporary_path_.empty())
        ::unlink(temporary_path_.c_str());
    temporary_path_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace zr45
