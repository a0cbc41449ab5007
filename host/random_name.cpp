/*
 * Random letters and digits from a per-thread Mersenne Twister, seeded once from
 * std::random_device.
 */
#include "host/random_name.h"

#include <random>

namespace zr45 {

std::string random_letters(size_t count)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    // sizeof counts the closing null, so the range ends at index 61, the last of the 62
    // characters.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string letters(count, ' ');
    for (char& c : letters)
        c = kLetters[pick(random)];
    return letters;
}

}  // namespace zr45
