// fuzz_check.h: what the fuzz targets share: a check that reports a broken
// expectation as a finding (libFuzzer keeps the input that caused it), and
// a terminated copy of an input for the routines that read to a NUL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition)                                                                        \
    do {                                                                                             \
        if (!(condition)) {                                                                          \
            fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);   \
            abort();                                                                                 \
        }                                                                                            \
    } while (0)

// The input as a string; c_str() is the terminated text (cut at a NUL it holds).
inline std::string InputText(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A small deterministic choice drawn from the input, so that the same input
// always takes the same path (FNV-1a over the bytes, then a step per call).
struct InputChoices {
    uint64_t state;
    InputChoices(const uint8_t* data, size_t size) : state(1469598103934665603ull)
    {
        for (size_t i = 0; i < size; ++i)
            state = (state ^ data[i]) * 1099511628211ull;
    }
    uint32_t Below(uint32_t n)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return n == 0 ? 0 : uint32_t((state >> 33) % n);
    }
};
