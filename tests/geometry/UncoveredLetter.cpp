/*
 * Finds a letter that no installed font family covers, for tests that need text no face can draw.
 * It takes the first Letter_Other code point of each script above Script_Common in the scanned
 * range and sorts these by direction. It loads a QRawFont for every family in QFontDatabase, then
 * returns the first candidate none of them supports, trying left-to-right scripts before
 * right-to-left ones. It returns nullopt if every candidate is covered.
 */
#include "UncoveredLetter.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>

#include <algorithm>
#include <set>
#include <vector>

namespace morvex::test {

std::optional<char32_t> letterNoFaceHas()
{
    // One letter of each script Unicode assigns, left-to-right scripts first, each in code
    // point order (so the Basic Multilingual Plane comes first).
    std::vector<char32_t> leftToRight;
    std::vector<char32_t> rightToLeft;
    std::set<QChar::Script> seen;
    for (char32_t c = 0x80; c < 0x32000; ++c) {
        const auto code = static_cast<uint>(c);
        const QChar::Script script = QChar::script(code);
        // Skips code points whose script is at or below Script_Common, those that are not
        // Letter_Other, and any script already seen, because set::insert reports false for a
        // duplicate.
        if (script <= QChar::Script_Common || QChar::category(code) != QChar::Letter_Other || !seen.insert(script).second)
            continue;
        const QChar::Direction direction = QChar::direction(code);
        (direction == QChar::DirR || direction == QChar::DirAL ? rightToLeft : leftToRight).push_back(c);
    }
    std::vector<QRawFont> faces;
    for (const QString& family : QFontDatabase::families()) {
        // The point size only matters for loading the face's character map. Families that yield no
        // valid raw font are left out.
        QRawFont face = QRawFont::fromFont(QFont(family, 12));
        if (face.isValid())
            faces.push_back(std::move(face));
    }
    for (const std::vector<char32_t>* letters : {&leftToRight, &rightToLeft})
        for (char32_t letter : *letters) {
            const bool held = std::any_of(faces.begin(), faces.end(), [letter](const QRawFont& face) {
                return face.supportsCharacter(static_cast<uint>(letter));
            });
            if (!held)
                return letter;
        }
    return std::nullopt;
}

}  // namespace morvex::test
