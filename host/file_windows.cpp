// The file writer on Windows. The temporary is ".NAME.XXXXXX" beside the
// target. One of our own (Unnamed) is marked for deletion while it is
// written, so that a killed run leaves none: Windows removes it when its
// handle goes. The mark is lifted at the commit, which then puts it in
// place: ReplaceFileW over a file (which keeps the file's permissions and
// attributes), MoveFileExW with write-through onto a free name. One that
// another program writes (Named) stays shared and unmarked; one that a killed
// run left behind is removed by the next write of the same target.
#include "host/file.h"

#include "host/path.h"
#include "host/random_name.h"
#include "host/win32.h"

#include <cerrno>
#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace zr45 {

namespace fs = std::filesystem;

namespace {

constexpr size_t kSuffixLength = 6;

std::string folder_of(const std::string& path)
{
    const fs::path folder = native_path(path).parent_path();
    return folder.empty() ? "." : utf8_path(folder);
}

std::string name_of(const std::string& path) { return utf8_path(native_path(path).filename()); }

std::string temporary_name(const std::string& folder, const std::string& name)
{
    return utf8_path(native_path(folder) / native_path("." + name + "." + random_letters(kSuffixLength)));
}

bool mark_for_deletion(HANDLE h, bool on)
{
    FILE_DISPOSITION_INFO info{};
    info.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

// Removes the temporaries of `name` that nobody holds open: an open with no
// sharing succeeds only on those.
void remove_left_temporaries(const std::string& folder, const std::string& name)
{
    const std::wstring pattern = (native_path(folder) / native_path("." + name + ".*")).wstring();
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    const size_t length = utf16("." + name + ".").size() + kSuffixLength;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || std::wcslen(found.cFileName) != length)
            continue;
        const std::wstring path = (native_path(folder) / found.cFileName).wstring();
        const HANDLE h = CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

PathKind path_kind(const std::string& path)
{
    // Links followed; no access asked, so a port or a file in use is looked at too.
    const HANDLE h = CreateFileW(native_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return PathKind::Free;
        // Held without sharing (a port in use): it is there, and no file of ours.
        const DWORD attributes = GetFileAttributesW(native_path(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? PathKind::Device : PathKind::Free;
        return attributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::File;
    }
    PathKind kind = PathKind::Unknown;
    switch (GetFileType(h)) {
    case FILE_TYPE_DISK: {
        BY_HANDLE_FILE_INFORMATION info{};
        if (GetFileInformationByHandle(h, &info))
            kind = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? PathKind::Folder : PathKind::File;
        break;
    }
    case FILE_TYPE_CHAR: kind = PathKind::Device; break;
    case FILE_TYPE_PIPE: kind = PathKind::Pipe; break;
    default: break;
    }
    CloseHandle(h);
    return kind;
}

ReplacingFile::ReplacingFile(const std::string& target, Temporary temporary)
{
    target_ = target;
    // A link is written through: the file it leads to is replaced.
    std::error_code ec;
    if (fs::is_symlink(native_path(target), ec)) {
        const fs::path to = fs::canonical(native_path(target), ec);
        if (ec) {
            fail(ec.value() == 0 ? EIO : errno_from_windows(static_cast<unsigned long>(ec.value())));
            return;
        }
        target_ = utf8_path(to);
    }
    kind_ = path_kind(target_);
    if (refused())
        return;
    folder_ = folder_of(target_);
    const std::string name = name_of(target_);
    remove_left_temporaries(folder_, name);
    named_ = temporary == Temporary::Named;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temporary_path_ = temporary_name(folder_, name);
        // Ours alone is marked for deletion (which needs DELETE access); one
        // for another program is shared with it.
        h = named_ ? CreateFileW(native_path(temporary_path_).c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)
                   : CreateFileW(native_path(temporary_path_).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        temporary_path_.clear();
        fail(errno_from_windows(error));
        return;
    }
    if (!named_)
        mark_for_deletion(h, true);
    fd_ = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) {
        CloseHandle(h);
        fail(EMFILE);
    }
}

bool ReplacingFile::write(const void* bytes, size_t count)
{
    if (fd_ < 0 || error_ != 0)
        return false;
    const char* p = static_cast<const char*>(bytes);
    while (count > 0) {
        const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD n = 0;
        if (!WriteFile(handle_of(fd_), p, chunk, &n, nullptr) || n == 0) {
            fail(errno_from_windows(GetLastError()));
            return false;
        }
        p += n;
        count -= n;
        size_ += n;
    }
    return true;
}

bool ReplacingFile::link_into_place()
{
    const std::wstring from = native_path(temporary_path_).wstring();
    const std::wstring to = native_path(target_).wstring();
    if (kind_ == PathKind::File &&
        ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return true;
    // A free name, or a file that went meanwhile.
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool ReplacingFile::commit()
{
    if (fd_ < 0 || error_ != 0) {
        discard();
        fail(EBADF);
        return false;
    }
    const HANDLE h = handle_of(fd_);
    if ((!named_ && !mark_for_deletion(h, false)) || !FlushFileBuffers(h)) {
        fail(errno_from_windows(GetLastError()));
        discard();
        return false;
    }
    ::_close(fd_);
    fd_ = -1;
    if (!link_into_place()) {
        fail(errno_from_windows(GetLastError()));
        discard();
        return false;
    }
    temporary_path_.clear();
    return true;
}

void ReplacingFile::discard()
{
    if (fd_ >= 0)
        ::_close(fd_);  // ours goes with its handle
    fd_ = -1;
    if (!temporary_path_.empty())
        DeleteFileW(native_path(temporary_path_).c_str());
    temporary_path_.clear();
}

}  // namespace zr45
