#pragma once
// printf-style formatting into a std::string, for the fixed texts of the
// message log and the controls.
#include <string>

namespace zr45 {

// MinGW takes "printf" for Microsoft's format; the GNU one is the one the
// runtime is built to follow (__USE_MINGW_ANSI_STDIO) and that %zu and %Lf need.
#if defined(__MINGW32__)
#define ZR45_PRINTF_LIKE __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
#define ZR45_PRINTF_LIKE __attribute__((format(printf, 1, 2)))
#else
#define ZR45_PRINTF_LIKE
#endif

std::string format(const char* fmt, ...) ZR45_PRINTF_LIKE;

// The text at p, up to its terminating zero, the end of the buffer, or max
// characters, whichever comes first.
std::string bounded_text(const unsigned char* p, int available, int max);

}  // namespace zr45
