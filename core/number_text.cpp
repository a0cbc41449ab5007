/*
 * Writes numbers as text into a caller's buffer, each function returning the pointer just past the
 * last character written. Integers are built in reverse into a small local buffer and then copied
 * in order; fixed-point values come from std::to_chars, and pad_to right-aligns either kind. No
 * function checks the room left or adds a terminating zero, so the caller must leave space for the
 * widest result.
 */
#include "core/number_text.h"

#include <charconv>
#include <cstring>

namespace zr45 {

namespace {

// Digits of v, least significant first, into tmp; returns their count.
int reversed_digits(uint64_t v, char* tmp)
{
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return n;
}

// The text of [from, to) right-aligned in width, padded with spaces, or with
// zeros after a leading '-'.
char* pad_to(char* p, const char* from, const char* to, int width, char pad)
{
    const int length = static_cast<int>(to - from);
    if (length >= width) {
        std::memmove(p, from, static_cast<size_t>(length));
        return p + length;
    }
    const int fill = width - length;
    // With zero padding the sign goes first: -5 in width 4 gives "-005", not "00-5".
    if (pad == '0' && length > 0 && *from == '-') {
        *p++ = '-';
        ++from;
    }
    std::memmove(p + fill, from, static_cast<size_t>(to - from));
    std::memset(p, pad, static_cast<size_t>(fill));
    return p + fill + (to - from);
}

template <typename Float>
char* put_fixed_of(char* p, Float v, int precision, int width, char pad)
{
    char tmp[96];
    // Exactly precision digits follow the point, so 2.5 at precision 2 is "2.50".
    const auto result = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, precision);
    return pad_to(p, tmp, result.ptr, width, pad);
}

}  // namespace

char* put_int(char* p, int64_t v)
{
    uint64_t magnitude = static_cast<uint64_t>(v);
    if (v < 0) {
        *p++ = '-';
        // Negating in unsigned arithmetic keeps INT64_MIN valid: its magnitude 2^63 fits in
        // uint64_t, though not in int64_t.
        magnitude = 0 - magnitude;
    }
    // 20 places hold the largest uint64_t value, which has 20 digits.
    char tmp[20];
    for (int n = reversed_digits(magnitude, tmp); n > 0;)
        *p++ = tmp[--n];
    return p;
}

char* put_zero_padded(char* p, uint32_t v, int width)
{
    char tmp[20];
    int n = reversed_digits(v, tmp);
    // A value wider than width is written in full, never cut: 12345 in width 3 stays "12345".
    for (int i = n; i < width; ++i)
        *p++ = '0';
    while (n > 0)
        *p++ = tmp[--n];
    return p;
}

char* put_space_padded(char* p, int64_t v, int width)
{
    char tmp[24];
    char* end = put_int(tmp, v);
    return pad_to(p, tmp, end, width, ' ');
}

char* put_fixed(char* p, double v, int precision, int width, char pad)
{
    return put_fixed_of(p, v, precision, width, pad);
}

char* put_fixed(char* p, long double v, int precision, int width, char pad)
{
    return put_fixed_of(p, v, precision, width, pad);
}

}  // namespace zr45
