#include "geometry/layout/OutlineFallback.h"

#include "geometry/GeometryLog.h"
#include "geometry/layout/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QPainterPath>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace morvex {
namespace {

// Faces of fontconfig's fallback order tried for one set of characters; the first few that
// have any of them are what Qt's own fallback would reach.
constexpr int kMaxFacesTried = 16;

// Characters whose fallback family is remembered; past this many the memory starts again.
constexpr std::size_t kMaxRemembered = 1u << 14;

const char* readBitmapOnlyKind(const QRawFont& face)
{
    if (!face.isValid() || isBoxDrawer(face))
        return nullptr;
    // TrueType outlines are indexed by 'loca'; CFF-flavoured fonts say so in 'maxp' (version
    // 0.5). Both are small, unlike the outline and bitmap tables themselves.
    if (!face.fontTable("loca").isEmpty())
        return nullptr;
    const QByteArray maxp = face.fontTable("maxp");
    if (maxp.size() >= 4 && qFromBigEndian<quint32>(maxp.constData()) == 0x00005000u)
        return nullptr;
    if (!face.fontTable("CBLC").isEmpty())
        return "CBDT";
    if (!face.fontTable("sbix").isEmpty())
        return "sbix";
    return nullptr;
}

bool sameFamily(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool containsFamily(const QStringList& families, const QString& family)
{
    return families.contains(family, Qt::CaseInsensitive);
}

// Whether `face` draws `c` with an outline of its own.
bool hasOutlineFor(const QRawFont& face, char32_t c)
{
    if (!face.supportsCharacter(static_cast<uint>(c)))
        return false;
    const QList<quint32> glyphs = face.glyphIndexesForString(QString::fromUcs4(&c, 1));
    return !glyphs.isEmpty() && glyphs.front() != 0 && !face.pathForGlyph(glyphs.front()).isEmpty();
}

// The face Qt loads for `family` in the style of `font`, when it is that family's and has
// outlines.
std::optional<QRawFont> outlineFaceOf(const QFont& font, const QString& family)
{
    QFont probe = font;
    probe.setFamilies({family});
    probe.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    probe.setLetterSpacing(QFont::AbsoluteSpacing, 0.0);
    const QRawFont raw = QRawFont::fromFont(probe);
    if (!raw.isValid() || isBoxDrawer(raw) || !sameFamily(raw.familyName(), family) ||
        bitmapOnlyKind(raw, faceIdOf(raw)))
        return std::nullopt;
    return raw;
}

// For each character of `needed`, the first family in fontconfig's fallback order for `font`'s
// family (the order Qt's per-character fallback follows) that has an outline for it; empty
// when none has. `skipped` families are left out.
std::vector<QString> findOutlineFamilies(const QFont& font, const std::vector<char32_t>& needed,
                                         const QStringList& skipped)
{
    std::vector<QString> found(needed.size());
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* characters = FcCharSetCreate();
    if (!pattern || !characters) {
        if (pattern)
            FcPatternDestroy(pattern);
        if (characters)
            FcCharSetDestroy(characters);
        return found;
    }
    const QByteArray family = font.families().value(0, font.family()).toUtf8();
    if (!family.isEmpty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    for (const char32_t c : needed)
        FcCharSetAddChar(characters, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcCharSetDestroy(characters);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);

    QStringList tried;
    std::size_t left = needed.size();
    for (int i = 0; sorted && i < sorted->nfont && left > 0 && tried.size() < kMaxFacesTried; ++i) {
        FcChar8* name = nullptr;
        FcCharSet* charset = nullptr;
        if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch ||
            FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch)
            continue;
        const QString candidate = QString::fromUtf8(reinterpret_cast<const char*>(name));
        if (containsFamily(skipped, candidate) || containsFamily(tried, candidate))
            continue;
        bool adds = false;
        for (std::size_t k = 0; k < needed.size() && !adds; ++k)
            adds = found[k].isEmpty() && FcCharSetHasChar(charset, needed[k]);
        if (!adds)
            continue;
        tried << candidate;
        const std::optional<QRawFont> face = outlineFaceOf(font, candidate);
        for (std::size_t k = 0; face && k < needed.size(); ++k) {
            if (found[k].isEmpty() && hasOutlineFor(*face, needed[k])) {
                found[k] = candidate;
                --left;
            }
        }
    }
    if (sorted)
        FcFontSetDestroy(sorted);
    return found;
}

class FallbackMemory {
public:
    const char* bitmapOnlyKind(const QRawFont& face, FaceId id)
    {
        {
            const std::lock_guard lock(m_mutex);
            const auto found = m_kinds.find(id);
            if (found != m_kinds.end())
                return found->second;
        }
        const char* kind = readBitmapOnlyKind(face);
        const std::lock_guard lock(m_mutex);
        m_kinds.emplace(id, kind);
        return kind;
    }

    // Says once per face why it is passed over.
    void warnPassedOver(const QRawFont& face)
    {
        const FaceId id = faceIdOf(face);
        const char* kind = bitmapOnlyKind(face, id);
        {
            const std::lock_guard lock(m_mutex);
            if (!m_warned.insert(id).second)
                return;
        }
        qCWarning(lcGeometry,
                  "the font \"%s\" is passed over: it has colour bitmaps (%s) and no outlines to build solids from; "
                  "the characters it would draw are drawn with installed fonts that have outlines for them, or as "
                  "boxes where none has",
                  qPrintable(faceNameOf(face)), kind ? kind : "no outline table");
    }

    // The families that have outlines for the characters of `needed` (sorted), each once, in the
    // order of the characters that need them. Remembered per character.
    QStringList outlineFamilies(const QFont& font, const std::vector<char32_t>& needed, const QStringList& skipped)
    {
        const QString prefix = font.families().join(QLatin1Char(',')) +
                               QStringLiteral("|%1|%2|").arg(font.weight()).arg(font.italic() ? 1 : 0) +
                               skipped.join(QLatin1Char(',')) + QLatin1Char('|');
        auto keyOf = [&](char32_t c) { return prefix + QString::number(static_cast<unsigned>(c), 16); };
        std::vector<QString> families(needed.size());
        std::vector<char32_t> unknown;
        {
            const std::lock_guard lock(m_mutex);
            for (std::size_t k = 0; k < needed.size(); ++k) {
                const auto found = m_familyOf.find(keyOf(needed[k]));
                if (found != m_familyOf.end())
                    families[k] = found->second;
                else
                    unknown.push_back(needed[k]);
            }
        }
        if (!unknown.empty()) {
            const std::vector<QString> learned = findOutlineFamilies(font, unknown, skipped);
            const std::lock_guard lock(m_mutex);
            if (m_familyOf.size() + unknown.size() > kMaxRemembered)
                m_familyOf.clear();
            for (std::size_t k = 0; k < unknown.size(); ++k) {
                m_familyOf.emplace(keyOf(unknown[k]), learned[k]);
                const auto at = std::lower_bound(needed.begin(), needed.end(), unknown[k]);
                families[static_cast<std::size_t>(at - needed.begin())] = learned[k];
            }
        }
        QStringList list;
        for (const QString& family : families)
            if (!family.isEmpty() && !containsFamily(list, family))
                list << family;
        return list;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<FaceId, const char*> m_kinds;
    std::unordered_set<FaceId> m_warned;
    std::unordered_map<QString, QString> m_familyOf;  // a character's family with its outline, or none
};

FallbackMemory& memory()
{
    // Never destroyed: build threads may still ask while the process ends.
    static auto* instance = new FallbackMemory;
    return *instance;
}

}  // namespace

bool drawsInk(char32_t c)
{
    const bool variationSelector = (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    return !variationSelector && !QChar::isSpace(c) && QChar::category(c) != QChar::Other_Format;
}

const char* bitmapOnlyKind(const QRawFont& face, FaceId faceId)
{
    return memory().bitmapOnlyKind(face, faceId);
}

std::optional<QFont> outlineFallbackFont(const QFont& font, const std::vector<char32_t>& needed,
                                         const std::vector<QRawFont>& passedOver)
{
    QStringList skipped;
    for (const QRawFont& face : passedOver) {
        memory().warnPassedOver(face);
        if (!containsFamily(skipped, face.familyName()))
            skipped << face.familyName();
    }
    const QStringList outlines = memory().outlineFamilies(font, needed, skipped);
    if (outlines.isEmpty())
        return std::nullopt;
    QStringList families;
    for (const QString& family : font.families())
        if (!containsFamily(skipped, family) && !containsFamily(families, family))
            families << family;
    for (const QString& family : outlines)
        if (!containsFamily(families, family))
            families << family;
    QFont result = font;
    result.setFamilies(families);
    return result;
}

}  // namespace morvex
