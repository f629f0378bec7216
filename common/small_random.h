// small_random.h: a small pseudo-random generator (xorshift32) for the
// values of generated texts: MIME boundaries and the "User unknown" report.
// Seeded once per text; nothing here needs to be unpredictable, only spread
// wider than the C library's rand(), which gives 15 bits on some systems.
#pragma once
#include <cstdint>

struct SmallRandom {
    uint32_t state;

    // A generator seeded with seed (0 is replaced: xorshift never leaves 0).
    static SmallRandom Seeded(uint32_t seed)
    {
        SmallRandom random = {seed * 2654435761u + 1u};
        if (random.state == 0)
            random.state = 1;
        return random;
    }

    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // first + (a number modulo count): a value in [first, first + count).
    uint32_t From(uint32_t first, uint32_t count) { return first + Next() % count; }
};
