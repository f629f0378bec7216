// fuzz_check.h: what the fuzz targets share: a check that reports a broken
// expectation as a finding (libFuzzer keeps the input that caused it), and
// a terminated copy of an input for the routines that read to a NUL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Whether the name's stem (before its first dot, trailing blanks left out)
// is a Windows device name: CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9,
// LPT0-9, in any letter case.
inline bool IsDeviceStem(const char* name)
{
    size_t stem = strcspn(name, ".");
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    std::string upper(name, stem);
    for (char& c : upper)
        c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (upper == device)
            return true;
    }
    return upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '0' && upper[3] <= '9';
}
