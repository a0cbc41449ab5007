/*
 * Builds printf-style text in a std::string sized by a measuring pass, and copies zero-ended bytes
 * up to a bound.
 */
#include "model/text.h"

#include <cstdarg>
#include <cstdio>

namespace zr45 {

std::string format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    // This pass only measures and spends ap, so ap2 feeds the real write; an error result yields
    // an empty string.
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(out.data(), out.size() + 1, fmt, ap2);
    va_end(ap2);
    return out;
}

std::string bounded_text(const unsigned char* p, int available, int max)
{
    std::string s;
    for (int i = 0; i < available && i < max && p[i] != 0; ++i)
        s.push_back(static_cast<char>(p[i]));
    return s;
}

}  // namespace zr45
