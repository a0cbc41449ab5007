#pragma once
// File names are UTF-8 text everywhere above host/; the system's file
// functions take them through here (on Windows as UTF-16, so a name such as
// "Fahrt Müller.sbp" works whatever the system's code page).
#include <cstdio>
#include <filesystem>
#include <string>

namespace zr45 {

std::filesystem::path native_path(const std::string& utf8);
std::string utf8_path(const std::filesystem::path& path);

// std::fopen for a UTF-8 name.
std::FILE* open_file(const std::string& utf8, const char* mode);

// A new empty file of our own in the system's temporary folder, its name
// starting with `prefix`; empty when none could be made.
std::string make_temporary_file(const std::string& prefix);

}  // namespace zr45
