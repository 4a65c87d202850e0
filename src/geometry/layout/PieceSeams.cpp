#include "geometry/layout/PieceSeams.h"

#include <QChar>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace morvex {
namespace {

constexpr int kMinPiece = 64;            // lines shorter than two of these are never split
constexpr int kPreferredPiece = 256;     // past this, the next safe space ends the piece
// Past this, any space or character boundary ends the piece. Qt finds a piece's glyphs for
// each character cluster from the piece's start, so a piece costs the square of its length.
constexpr int kMaxPiece = 1024;
constexpr int kMaxClusterPiece = 4096;   // a piece may grow to this to keep a cluster whole

// Strong direction of a code point: +1 left-to-right, -1 right-to-left, 0 neither.
int strongDirection(char32_t cp)
{
    switch (QChar::direction(cp)) {
    case QChar::DirL: return 1;
    case QChar::DirR:
    case QChar::DirAL: return -1;
    default: return 0;
    }
}

bool isExplicitBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::vector<int> pieceSeams(QStringView line, int paragraphDirection, double letterSpacing)
{
    std::vector<int> seams;
    const int n = static_cast<int>(line.size());
    if (n < 2 * kMinPiece)
        return seams;
    // Very wide letters make pieces short enough for Qt's coordinates.
    const int maxPiece = std::clamp(static_cast<int>(16000.0 / (4.0 + std::abs(letterSpacing))), kMinPiece, kMaxPiece);
    const bool bidiSafe = std::none_of(line.begin(), line.end(), [](QChar c) { return isExplicitBidiControl(c.unicode()); });

    // Strong direction before each position and from each position on.
    std::vector<signed char> before(static_cast<std::size_t>(n) + 1, 0);
    std::vector<signed char> after(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        const int d = strongDirection(line[i].unicode());
        before[i + 1] = static_cast<signed char>(d != 0 ? d : before[i]);
    }
    for (int i = n - 1; i >= 0; --i) {
        const int d = strongDirection(line[i].unicode());
        after[i] = static_cast<signed char>(d != 0 ? d : after[i + 1]);
    }

    int start = 0;
    std::uint32_t hash = 0;
    int lastSpace = -1;
    for (int i = 1; i < n; ++i) {
        hash = hash * 31u + line[i - 1].unicode();
        const bool space = line[i].isSpace() && line[i] != u'\t';
        const int length = i - start;
        if (space)
            lastSpace = i;
        bool cut = false;
        if (space && bidiSafe && length >= kMinPiece && n - i >= kMinPiece && before[i] == paragraphDirection &&
            after[i] == paragraphDirection) {
            // Chosen by the letters before the space, so the same words give the same seams.
            cut = length >= kPreferredPiece || (hash & 3u) == 0;
        }
        if (!cut && length >= maxPiece) {
            // No safe space in reach: any space, else any character boundary.
            if (lastSpace > start) {
                i = lastSpace;
            } else {
                const auto inCluster = [&](int at) { return line[at].isLowSurrogate() || line[at].isMark(); };
                int at = i;
                while (at > start + 1 && inCluster(at))
                    --at;
                if (inCluster(at)) {
                    // One cluster as long as a piece (a letter under many marks): the piece
                    // grows to its end. A run of marks longer still has no boundary to keep;
                    // it is cut between code points, not stepped back through on every cut,
                    // which would make the line quadratic.
                    at = i;
                    while (at < n && inCluster(at) && at - start < kMaxClusterPiece)
                        ++at;
                    if (at == n)
                        break;
                    if (inCluster(at) && line[at].isLowSurrogate())
                        --at;
                }
                i = at;
            }
            cut = true;
        }
        if (cut) {
            seams.push_back(i);
            start = i;
            lastSpace = -1;
            hash = 0;
        }
        if (space)
            hash = 0;
    }
    return seams;
}

}  // namespace morvex
