#pragma once
// The version of the programs and of their package: the project's version in
// CMakeLists.txt, the one place it is written.
namespace zr45 {

const char* program_version();

}  // namespace zr45
