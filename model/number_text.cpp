#include "model/number_text.h"

#include <charconv>

namespace zr45 {

namespace {

// "00" to "99", for two digits at a time.
constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of v written so that they end at `end`; returns where they start.
char* digits_ending_at(char* end, uint64_t v)
{
    while (v >= 100) {
        const unsigned pair = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        *--end = kPairs[pair + 1];
        *--end = kPairs[pair];
    }
    if (v >= 10) {
        *--end = kPairs[v * 2 + 1];
        *--end = kPairs[v * 2];
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

// The text of [from, to) right-aligned in width, padded with spaces, or with
// zeros after a leading '-'.
char* pad_to(char* p, const char* from, const char* to, int width, char pad)
{
    const int length = static_cast<int>(to - from);
    if (pad == '0' && length < width && length > 0 && *from == '-') {
        *p++ = '-';
        ++from;
    }
    for (int i = length; i < width; ++i)
        *p++ = pad;
    while (from != to)
        *p++ = *from++;
    return p;
}

template <typename Float>
char* put_fixed_of(char* p, Float v, int precision, int width, char pad)
{
    char tmp[96];
    const auto result = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, precision);
    return pad_to(p, tmp, result.ptr, width, pad);
}

}  // namespace

char* put_int(char* p, int64_t v)
{
    uint64_t magnitude = static_cast<uint64_t>(v);
    if (v < 0) {
        *p++ = '-';
        magnitude = 0 - magnitude;
    }
    char tmp[20];
    const char* end = tmp + sizeof tmp;
    // A handful of characters: a plain loop beats a call to memcpy.
    for (const char* c = digits_ending_at(tmp + sizeof tmp, magnitude); c != end;)
        *p++ = *c++;
    return p;
}

char* put_zero_padded(char* p, uint32_t v, int width)
{
    if (width == 2 && v < 100) {  // the common case: times and dates
        *p++ = kPairs[v * 2];
        *p++ = kPairs[v * 2 + 1];
        return p;
    }
    char tmp[10];
    const char* end = tmp + sizeof tmp;
    const char* c = digits_ending_at(tmp + sizeof tmp, v);
    for (int i = static_cast<int>(end - c); i < width; ++i)
        *p++ = '0';
    while (c != end)
        *p++ = *c++;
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
