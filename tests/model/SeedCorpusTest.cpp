#include "model/Errors.h"
#include "model/SavedState.h"
#include "SeedCorpus.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace morvex;

namespace {

bool reads(const std::vector<std::uint8_t>& bytes)
{
    try {
        readSavedStateStream(bytes);
        return true;
    } catch (const SavedStateError&) {
    }
    try {
        readSavedState(bytes);
        return true;
    } catch (const SavedStateError&) {
    }
    return false;
}

// The committed seeds are what make_seed_corpus writes today (run it into fuzz/corpus/
// after changing the record layout), and the well-formed ones read.
TEST(SeedCorpus, CommittedFilesMatchTheBuilderAndReadAsExpected)
{
    const std::filesystem::path dir = morvex::test::sourcePath(QStringLiteral("fuzz/corpus")).toStdString();
    for (const auto& seed : test::seedCorpus()) {
        SCOPED_TRACE(seed.name);
        std::ifstream in(dir / seed.name, std::ios::binary);
        ASSERT_TRUE(in) << "missing " << (dir / seed.name);
        const std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(committed, seed.bytes);
        EXPECT_EQ(reads(seed.bytes), seed.reads);
    }
}

} // namespace
