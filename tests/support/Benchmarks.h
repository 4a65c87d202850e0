#pragma once

// Running Google Benchmark programs (the benchmarks link benchmark::benchmark).

#include <benchmark/benchmark.h>

namespace morvex::test {

// Reads Google Benchmark's flags and runs every registered benchmark; returns main's result,
// 1 for an argument neither Qt nor Google Benchmark knows. Call after the application is made,
// which takes Qt's own arguments.
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace morvex::test
