// The number writers give exactly what printf gives for the conversions the
// log writers use.
#include "model/number_text.h"
#include "model/text.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <random>
#include <string>

namespace zr45 {
namespace {

// The attribute macro sits on a separate declaration, and the definition follows on its own.
std::string printed(const char* fmt, ...) ZR45_PRINTF_LIKE;
std::string printed(const char* fmt, ...)
{
    // The return value n is used as the count of bytes in buf, which holds only while each printed
    // result stays under 128 characters; every case here does, the longest being 1e20 with two
    // decimals at 24.
    char buf[128];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return std::string(buf, static_cast<size_t>(n));
}

// The writer gets the buffer and returns how many characters it wrote; the string is built from
// that count, so no terminating NUL is needed.
template <typename Writer>
std::string written(Writer w)
{
    char buf[128];
    return std::string(buf, w(buf));
}

TEST(NumberText, IntegersAsPrintfWritesThem)
{
    // The values cover zero, both signs, the 32-bit bounds and the 64-bit bounds, where INT64_MIN
    // has no positive counterpart in int64_t.
    for (int64_t v : {int64_t{0}, int64_t{7}, int64_t{-7}, int64_t{42}, int64_t{-100}, int64_t{2147483647},
                      int64_t{-2147483648LL}, INT64_MIN, INT64_MAX}) {
        EXPECT_EQ(written([&](char* p) { return put_int(p, v); }), printed("%" PRId64, v)) << v;
        // Widths 2 and 3 are narrower than most of these values, so this checks that a width only
        // pads and never cuts.
        for (int width : {2, 3, 8})
            EXPECT_EQ(written([&](char* p) { return put_space_padded(p, v, width); }),
                      printed("%*" PRId64, width, v))
                << v << " width " << width;
    }
    // Width 4 is filled exactly by 2024, padded for 5 ("0005") and exceeded by 4294967295.
    for (uint32_t v : {0u, 5u, 31u, 99u, 100u, 2024u, 4294967295u})
        for (int width : {2, 3, 4})
            EXPECT_EQ(written([&](char* p) { return put_zero_padded(p, v, width); }), printed("%0*u", width, v))
                << v << " width " << width;
}

// A pad of '0' selects printf's zero flag and any other character plain space padding; a width of
// 0 pads nothing.
struct FixedCase {
    double value;
    int precision;
    int width;
    char pad;
};

std::string fixed_printf(const FixedCase& c)
{
    return c.pad == '0' ? printed("%0*.*f", c.width, c.precision, c.value)
                        : printed("%*.*f", c.width, c.precision, c.value);
}

TEST(NumberText, FixedRoundsAsPrintfIncludingTies)
{
    // 0.125, 0.375, 2.5 and 3.5 are exact binary ties, so the tie rule itself must match; 59.99996
    // at four decimals carries into 60.0000, -0.0 keeps its minus sign, and 1e20 lies beyond any
    // 64-bit integer.
    const FixedCase cases[] = {
        {0.125, 2, 0, ' '},   {0.375, 2, 0, ' '},  {2.5, 0, 0, ' '},       {3.5, 0, 0, ' '},
        {1.0625, 3, 0, ' '},  {-0.125, 2, 6, ' '}, {59.99996, 4, 7, '0'},  {59.99994, 4, 7, '0'},
        {0.0, 4, 7, '0'},     {-0.0, 6, 10, ' '},  {-121.5, 6, 10, ' '},   {214.7483647, 6, 10, ' '},
        {-3.5, 4, 8, '0'},    {1e20, 2, 0, ' '},   {38000.6041667, 7, 15, ' '},
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(written([&](char* p) { return put_fixed(p, c.value, c.precision, c.width, c.pad); }),
                  fixed_printf(c))
            << c.value << " precision " << c.precision;
}

TEST(NumberText, FixedMatchesPrintfOnTheWritersValues)
{
    // Degrees of every 1e-7 step size, minutes, date values and speeds, as
    // the log writers produce them.
    std::mt19937_64 random(12345);
    std::uniform_int_distribution<int32_t> e7(INT32_MIN, INT32_MAX);
    std::uniform_real_distribution<double> minutes(0.0, 60.0);
    std::uniform_real_distribution<double> days(36000.0, 60000.0);
    for (int i = 0; i < 200000; ++i) {
        // The product is formed in long double and rounded to double only once.
        const double deg = static_cast<double>(static_cast<long double>(e7(random)) * 1e-7L);
        for (const FixedCase& c : {FixedCase{deg, 6, 10, ' '}, FixedCase{minutes(random), 4, 7, '0'},
                                   FixedCase{days(random), 7, 15, ' '}}) {
            const std::string ours = written([&](char* p) { return put_fixed(p, c.value, c.precision, c.width, c.pad); });
            // ASSERT stops the loop at the first mismatch rather than reporting up to 600000 of
            // them.
            ASSERT_EQ(ours, fixed_printf(c)) << c.value;
        }
        // This drives the long double overload, with its default width and padding, against %.2Lf
        // over 65536 steps.
        const long double knots = static_cast<long double>(i % 65536) * 36 * (1.0L / 1852.0L);
        ASSERT_EQ(written([&](char* p) { return put_fixed(p, knots, 2); }), printed("%.2Lf", knots)) << i;
    }
}

}  // namespace
}  // namespace zr45
