#include "geometry/GeometryLog.h"

#include <mutex>
#include <unordered_set>

namespace morvex {

Q_LOGGING_CATEGORY(lcGeometry, "morvex.geometry")

void reportBoxedCharacter(char32_t codePoint, const char* why)
{
    // Bounded, so a hostile text of a million distinct code points cannot grow it for ever.
    static std::mutex mutex;
    static std::unordered_set<char32_t> reported;
    {
        const std::lock_guard lock(mutex);
        if (reported.size() >= 4096 || !reported.insert(codePoint).second)
            return;
    }
    qCWarning(lcGeometry, "U+%04X is drawn as a box: %s", static_cast<unsigned>(codePoint), why);
}

}  // namespace morvex
