#include "host/desktop.h"

#include "host/win32.h"

#include <windows.h>
#include <shellapi.h>

namespace zr45 {

// The shell's "open" verb: the handler runs on its own, outside our job.
bool open_with_desktop(const std::string& target)
{
    const HINSTANCE r = ShellExecuteW(nullptr, L"open", utf16(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<intptr_t>(r) > 32;
}

}  // namespace zr45
