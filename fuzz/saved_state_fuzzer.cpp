// libFuzzer target for the saved-state reader: every input is read as a stream and as a
// bare record, and a record that reads is restored into a property set. A ComponentError is
// the only acceptable failure; any other exception ends in std::terminate, which the fuzzer
// reports as a crash, as do the invariant checks below.

#include "model/Errors.h"
#include "model/SavedState.h"
#include "model/TextViewProperties.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

using namespace morvex;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A record that reads has its values in order inside the record, after the 12-byte header
// and before the 8-byte repeated extents.
void checkShape(const SavedState& state, std::size_t recordSize)
{
    check(recordSize >= 20);
    std::size_t previous = 0;
    for (const TaggedValue& tagged : state.values) {
        check(tagged.offset >= 12 && tagged.offset + 2 <= recordSize - 8);
        check(previous == 0 || tagged.offset > previous);
        previous = tagged.offset;
    }
}

void restore(const SavedState& state)
{
    TextViewProperties view;
    try {
        view.restore(state);
    } catch (const ComponentError&) {
        return;
    }
    // What was restored reads back through the typed getters.
    check(view.font().pointSize() > 0.0);
    check(view.text().size() < 0x80000000u);
}

void readRecord(std::span<const std::uint8_t> record)
{
    try {
        const SavedState state = readSavedState(record);
        checkShape(state, record.size());
        restore(state);
    } catch (const ComponentError&) {
    }
}

void readStream(std::span<const std::uint8_t> stream)
{
    try {
        const SavedState state = readSavedStateStream(stream);
        checkShape(state, stream.size() - 4);
        restore(state);
    } catch (const ComponentError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    readStream(input);
    readRecord(input);
    return 0;
}
