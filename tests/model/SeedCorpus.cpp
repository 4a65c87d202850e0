/*
 * Builds the fuzzer seeds from RecordBuilder: the design record as a stream and as bytes, a stream
 * whose font is replaced, one with an empty text, and a stream cut short that must fail to read.
 */
#include "SeedCorpus.h"

#include "RecordBuilder.h"

namespace morvex::test {

std::vector<Seed> seedCorpus()
{
    FontFields italic{1, 0, 0x02 | 0x04, 400, 120000, "Times New Roman"};
    RecordBuilder italicRecord;
    italicRecord.version().extents(kDesignExtent.width, kDesignExtent.height);
    // Copies the design values in order, writing the font fields in place of index 17 (value 18,
    // the font).
    for (std::size_t i = 0; i < designValues().size(); ++i) {
        if (i == 17)
            italicRecord.font(italic);
        else
            italicRecord.value(designValues()[i].value);
    }
    italicRecord.extents(kDesignExtent.width, kDesignExtent.height);

    std::vector<std::uint8_t> truncated = designRecord().stream();
    truncated.resize(4 + 200); // cut inside the font's name

    return {
        {"design-stream", designRecord().stream(), true},
        {"design-record", designRecord().bytes(), true},
        {"italic-font-stream", italicRecord.stream(), true},
        {"empty-string-stream", designRecord({{17, Variant::string(u"")}}).stream(), true},
        {"truncated-stream", truncated, false},
    };
}

} // namespace morvex::test
