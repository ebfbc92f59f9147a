// Processor time for the benchmarks: steadier than the wall clock on a shared machine.
#pragma once

#include <ctime>

// In milliseconds, by aClock: the whole process's, or CLOCK_THREAD_CPUTIME_ID for the calling
// thread's alone.
inline double CpuMs(clockid_t aClock = CLOCK_PROCESS_CPUTIME_ID)
{
    timespec t{};
    clock_gettime(aClock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}
