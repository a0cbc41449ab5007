/*
 * Both functions hand UTF-8 names to Windows as UTF-16, so any name works; a temporary file gets
 * the prefix plus six random letters, tried up to 100 times.
 */
#include "host/path.h"

#include "host/random_name.h"
#include "host/win32.h"

#include <windows.h>

namespace zr45 {

std::FILE* open_file(const std::string& utf8, const char* mode)
{
    return ::_wfopen(native_path(utf8).c_str(), utf16(mode).c_str());
}

std::string make_temporary_file(const std::string& prefix)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path name = folder / native_path(prefix + random_letters(6));
        // CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name, which leads to another try; any
        // other error gives up at once.
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                                     nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return utf8_path(name);
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return {};
    }
    return {};
}

}  // namespace zr45
