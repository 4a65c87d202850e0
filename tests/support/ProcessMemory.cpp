/*
 * Scans /proc/self/status for the line starting with the field and returns its kB figure in bytes,
 * so "VmRSS:   1234 kB" gives 1263616; no file or no such line gives 0.
 */
#include "support/ProcessMemory.h"

#include <fstream>
#include <string>

namespace morvex::test {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::int64_t statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(field.size())) * 1024;
    }
    return 0;
}

} // namespace

std::int64_t residentBytes()
{
    return statusBytes("VmRSS:");
}

std::int64_t peakResidentBytes()
{
    return statusBytes("VmHWM:");
}

} // namespace morvex::test
