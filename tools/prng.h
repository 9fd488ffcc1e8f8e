// A small deterministic generator, so the generated pictures are the same
// on every build and never touch the game's rand().
#pragma once

#include <cstdint>

struct Prng {
    uint32_t state;
    explicit Prng(uint32_t seed) : state(seed) {}
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};
