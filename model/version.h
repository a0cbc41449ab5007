#pragma once
// The version the three programs print for --version (zr45, zr45util,
// zr45sim) and the window's caption carries.
namespace zr45 {

constexpr const char* kVersionText = "V1.1B1021B";

}  // namespace zr45
