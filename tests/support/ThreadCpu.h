#pragma once

// CPU time of the calling thread, for benchmarks that tell work of their own from waiting for a
// core on a loaded machine.

#include <ctime>

namespace morvex::test {

inline double threadCpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

} // namespace morvex::test
