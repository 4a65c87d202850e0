// Writes the saved-state fuzzer's seed inputs: make_seed_corpus DIR
#include "SeedCorpus.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

// Writes every seed into DIR, creating it first. It returns 2 on a wrong argument count, 1 on the
// first failed write, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    for (const auto& seed : morvex::test::seedCorpus()) {
        // trunc makes a rerun replace an older, longer file wholly; binary keeps the bytes
        // unchanged.
        std::ofstream out(dir / seed.name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(seed.bytes.data()), static_cast<std::streamsize>(seed.bytes.size()));
        // Checked after the write, so a file that failed to open and a failed write both end the
        // run.
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / seed.name).c_str());
            return 1;
        }
    }
    return 0;
}
