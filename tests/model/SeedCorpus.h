#pragma once

// The seed inputs of the saved-state fuzzer (fuzz/corpus/), made from RecordBuilder so that
// they stay in step with the record layout. make_seed_corpus writes them; a test checks
// that the committed files are these bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace morvex::test {

struct Seed {
    std::string name;               // file name in fuzz/corpus/
    std::vector<std::uint8_t> bytes;
    bool reads = true;               // whether readSavedStateStream or readSavedState accepts it
};

std::vector<Seed> seedCorpus();

} // namespace morvex::test
