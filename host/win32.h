#pragma once
// What the Windows files of host/ share: UTF-8 and UTF-16 texts, and the
// errno value that a Windows error stands for (the layers above speak errno).
#include <string>

namespace zr45 {

std::wstring utf16(const std::string& utf8);
std::string utf8(const std::wstring& utf16);
std::string utf8(const wchar_t* utf16);
// The errno value for a Windows error code (GetLastError()); EIO for one
// without an equivalent.
int errno_from_windows(unsigned long error);

}  // namespace zr45
