// bench_clock.h: the clock the Windows benchmarks time their rounds with,
// the system's performance counter, in milliseconds.
#pragma once
#include <windows.h>

inline double BenchMilliseconds()
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) * 1000.0 / double(frequency.QuadPart);
}
