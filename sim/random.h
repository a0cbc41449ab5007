#pragma once
// A small fixed generator for the simulated device's data: the same numbers
// on every run, so generated logs and tracks are the same everywhere.
#include <cstdint>

namespace zr45::sim {

struct Lcg {
    uint32_t state = 12345;
    double next()  // in [0, 1)
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    }
};

}  // namespace zr45::sim
