#pragma once
// A file written whole or not at all: the bytes go to a temporary file beside
// the target (same folder, so that putting it in place is one rename), and
// only a commit puts it where the target was. Until then, and after any
// failure, whatever stood at the target stays as it was and no temporary file
// is left: the temporary has no name while it is written (where the file
// system allows it), so even a killed process leaves none behind.
//
// A target that is a link is written through: the file it leads to is
// replaced, the link stays. A folder, a device, a pipe or a socket is never
// replaced. A new file gets the usual permissions (0666 less the umask); a
// replaced one keeps its own.
#include <cstddef>
#include <string>

namespace zr45 {

// What stands at a path, links followed.
enum class PathKind { Free, File, Folder, Device, Pipe, Socket, Unknown };
PathKind path_kind(const std::string& path);

class ReplacingFile {
public:
    // Unnamed: the temporary has no name until the commit. Named: it has a
    // hidden name (".NAME.zr45-PID-XXXXXX", temporary_path()) for another
    // program to write. Opening a file removes the named temporaries that
    // killed runs left in its folder (their process gone, none holding
    // them); a live run's stay.
    enum class Temporary { Unnamed, Named };

    // Looks at the target and opens the temporary. Not open when the target
    // is anything but a file or a free name (refused() says what), or when the
    // temporary cannot be made (error() says why).
    explicit ReplacingFile(const std::string& target, Temporary temporary = Temporary::Unnamed);
    // Without a commit the temporary is removed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool is_open() const { return fd_ >= 0; }
    // What stands at the target: Free or File for one that may be written,
    // anything else for a refused one.
    PathKind target_kind() const { return kind_; }
    bool refused() const { return kind_ != PathKind::Free && kind_ != PathKind::File; }
    // The errno value of the first failure (0 while there was none).
    int error() const { return error_; }
    const std::string& temporary_path() const { return temporary_path_; }
    // The bytes written so far.
    size_t size() const { return size_; }

    // Appends the bytes; false (and error()) when they could not all be
    // written. Once a write failed, later ones do nothing.
    bool write(const void* bytes, size_t count);
    // Flushes the temporary to the disk and puts it in place of the target;
    // false (and error()) when that failed: the target is then as it was.
    bool commit();
    // Drops the temporary; the target stays as it was.
    void discard();

private:
    void fail(int error);
    bool link_into_place();

    std::string target_;  // links resolved
    std::string folder_;
    std::string temporary_path_;  // Named, or an Unnamed one while it is linked
    PathKind kind_ = PathKind::Free;
    unsigned old_mode_ = 0;
    int fd_ = -1;
    int error_ = 0;
    size_t size_ = 0;
    bool named_ = false;
};

}  // namespace zr45
