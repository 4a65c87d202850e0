#pragma once

// This process's memory, as Linux counts it in /proc/self/status.

#include <cstdint>

namespace morvex::test {

// Resident memory now (VmRSS) and at its peak so far (VmHWM), in bytes; 0 where /proc cannot tell.
std::int64_t residentBytes();
std::int64_t peakResidentBytes();

inline double megabytes(std::int64_t bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

} // namespace morvex::test
