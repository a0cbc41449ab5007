#pragma once
// Numbers written straight into a character buffer, the way printf would write
// them with the conversions the log writers use, but without parsing a format
// for every field: the writers of a full log format millions of numbers.
// Each function writes at p and returns the position after what it wrote.
#include <cstdint>

namespace zr45 {

// "%d" / "%u".
char* put_int(char* p, int64_t v);
// "%0Nd" of a value that is not negative.
char* put_zero_padded(char* p, uint32_t v, int width);
// "%Nd": right-aligned in width characters, the sign included.
char* put_space_padded(char* p, int64_t v, int width);
// "%N.Pf" (space-padded) and "%0N.Pf" (zero-padded after the sign): rounded
// exactly as printf rounds, from the shortest exact decimal of the value.
char* put_fixed(char* p, double v, int precision, int width = 0, char pad = ' ');
char* put_fixed(char* p, long double v, int precision, int width = 0, char pad = ' ');

}  // namespace zr45
