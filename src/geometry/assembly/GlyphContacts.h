#pragma once

// Which glyphs touch at which offset. Whether two glyphs' fills meet depends only on the two
// fills (face, glyph, quality) and the offset between them, so each thread remembers its
// answers from build to build: an edit lays out one line again, and nearly every pair of
// neighbours in it was asked about before.

#include "geometry/layout/FaceIdentity.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace morvex {

// Two glyphs of one quality and the offset of the first from the second, in grid steps.
struct ContactKey {
    FaceId faceA = 0;
    std::uint32_t glyphA = 0;
    FaceId faceB = 0;
    std::uint32_t glyphB = 0;
    int quality = 0;
    std::int64_t dx = 0;
    std::int64_t dy = 0;
    friend bool operator==(const ContactKey&, const ContactKey&) = default;
};

// What this thread found for key, if it asked before.
std::optional<bool> knownContact(const ContactKey& key);
void rememberContact(const ContactKey& key, bool meets);
// Called as a build starts: a thread holding more than kMaxThreadContacts answers starts
// again. A build itself keeps every answer it finds, however many, as it always did.
void boundThreadContacts();
// Forgets this thread's answers (clearThreadTextCaches).
void forgetThreadContacts();

// Answers a thread keeps from build to build (about 80 bytes each: 5 MB).
inline constexpr std::size_t kMaxThreadContacts = std::size_t{1} << 16;

}  // namespace morvex
