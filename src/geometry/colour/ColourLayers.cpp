/*
 * Reads a colour font's layered glyphs through FreeType, so that each glyph can be drawn as a
 * stack of outline layers, each filled with one colour. colourLayers() and hasColourLayers() both
 * take one process-wide lock. Then faceFor() opens, once per FaceId, the font file whose head
 * table matches Qt's face, and layersOf() reads one glyph's layers per palette and memoises them.
 * Layer lists (colour table version 0) are accepted, and so are version 1 paints made only of
 * glyphs filled with one solid colour. Anything else gives a refusal, warned about once per face,
 * and a null result. Faces with no colour table or no file found are remembered as null entries,
 * so they are not probed again.
 */
#include "geometry/colour/ColourLayers.h"

#include "geometry/GeometryLog.h"
#include "geometry/layout/FontResolver.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <QByteArray>
#include <QtEndian>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace morvex {
namespace {

// The palette index by which a layer asks for the text's own colour.
constexpr FT_UInt16 kTextColourIndex = 0xFFFF;

// Calls FreeType twice: first with a null buffer to learn the table's length, then to fill it. A
// failure or an empty table gives an empty array.
QByteArray sfntTable(FT_Face face, FT_ULong tag)
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0)
        return {};
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length) != 0)
        return {};
    return bytes;
}

// Why a glyph's layers are not used; empty when they are.
using Refusal = std::string;

// One face's FreeType handle and what was learned of its glyphs.
struct ColourFace {
    FT_Face face = nullptr;
    QString name;
    bool warned = false;
    FT_Palette_Data palettes{};
    // The key holds the palette in its high 32 bits and the glyph in its low 32. A null value
    // records a glyph that was refused or has no layers, so it is not read again.
    std::unordered_map<std::uint64_t, ColourLayersPtr> glyphs;  // (palette, glyph)
};

class ColourFaces {
public:
    // The body past the lookup runs only on a face's first call, so the search for its file and
    // both warnings happen once per FaceId.
    ColourFace* faceFor(const QRawFont& raw, FaceId id)
    {
        auto found = m_faces.find(id);
        if (found != m_faces.end())
            return found->second.get();
        std::unique_ptr<ColourFace> entry;
        // Faces that isBoxDrawer reports are treated as having no colour table.
        const QByteArray colr = isBoxDrawer(raw) ? QByteArray() : raw.fontTable("COLR");
        if (!colr.isEmpty()) {
            if (FT_Face face = openFace(raw)) {
                entry = std::make_unique<ColourFace>();
                entry->face = face;
                entry->name = faceNameOf(raw);
                // On failure the palette data is zeroed, so num_palettes is 0: layersOf then maps
                // every palette to 0, and readLayers selects no palette.
                if (FT_Palette_Data_Get(face, &entry->palettes) != 0)
                    entry->palettes = FT_Palette_Data{};
                // The face is still kept when its paints are unread, so hasColourLayers stays true
                // for it; its glyphs are then refused or come back with no layers.
                if (paintsUnread(face, colr)) {
                    FT_Int major = 0, minor = 0, patch = 0;
                    FT_Library_Version(library(), &major, &minor, &patch);
                    qCWarning(lcGeometry,
                              "the colour font \"%s\" is drawn in one colour: its colour glyphs are paints (colour "
                              "table version 1), which the FreeType this runs with (%d.%d.%d) does not read",
                              qPrintable(entry->name), major, minor, patch);
                }
            } else {
                qCWarning(lcGeometry, "the colour font \"%s\" is drawn in one colour: its file was not found",
                          qPrintable(faceNameOf(raw)));
            }
        }
        // The entry is null when the face has no colour table or its file was not found; storing
        // it still memoises that answer.
        return m_faces.emplace(id, std::move(entry)).first->second.get();
    }

    ColourLayersPtr layersOf(ColourFace& entry, std::uint32_t glyph, int palette)
    {
        // A palette out of range falls back to 0, as does every palette when the face has none.
        if (palette < 0 || palette >= static_cast<int>(entry.palettes.num_palettes))
            palette = 0;
        // For example, palette 2 and glyph 37 give (2 << 32) | 37 = 8589934629.
        const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(palette)) << 32) | glyph;
        auto found = entry.glyphs.find(key);
        if (found != entry.glyphs.end())
            return found->second;
        ColourLayers layers;
        Refusal why = readLayers(entry, glyph, palette, layers);
        ColourLayersPtr result;
        // Only the face's first refusal is logged; later ones are cached as null without a
        // message. A glyph with no layers at all (not a colour glyph) is also cached as null, with
        // no warning.
        if (!why.empty()) {
            if (!entry.warned) {
                entry.warned = true;
                qCWarning(lcGeometry, "the colour font \"%s\": glyph %u is drawn as its plain outline: %s",
                          qPrintable(entry.name), glyph, why.c_str());
            }
        } else if (!layers.empty()) {
            result = std::make_shared<const ColourLayers>(std::move(layers));
        }
        entry.glyphs.emplace(key, result);
        return result;
    }

    std::mutex mutex;

private:
    // Created lazily; when FT_Init_FreeType fails, it stays null and is tried again on the next
    // call.
    FT_Library library()
    {
        if (!m_library && FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
        return m_library;
    }

    // The font file Qt loaded `raw` from, found through fontconfig (which Qt's font database
    // reads, application fonts included) and told apart by its header table.
    FT_Face openFace(const QRawFont& raw)
    {
        // Tries fonts of the same family first, then every font fontconfig knows, opening each in
        // turn, so a face whose file is not found costs a full scan, once.
        FT_Library lib = library();
        if (!lib)
            return nullptr;
        const QByteArray head = raw.fontTable("head");
        if (head.isEmpty())
            return nullptr;
        const QByteArray family = raw.familyName().toUtf8();
        if (FT_Face face = openMatching(lib, head, family.constData()))
            return face;
        return openMatching(lib, head, nullptr);
    }

    static FT_Face openMatching(FT_Library lib, const QByteArray& head, const char* family)
    {
        // An empty pattern from FcPatternCreate matches every font. The loop stops at the first
        // face whose head table equals `head` byte for byte and closes every face it opened that
        // did not match. When a font lists no FC_INDEX, index stays 0.
        FcPattern* pattern = family ? FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, nullptr)
                                    : FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
        FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
        FT_Face match = nullptr;
        for (int i = 0; fonts && i < fonts->nfont && !match; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
            FT_Face face = nullptr;
            if (FT_New_Face(lib, reinterpret_cast<const char*>(file), index, &face) != 0)
                continue;
            if (sfntTable(face, TTAG_head) == head)
                match = face;
            else
                FT_Done_Face(face);
        }
        if (fonts)
            FcFontSetDestroy(fonts);
        if (objects)
            FcObjectSetDestroy(objects);
        if (pattern)
            FcPatternDestroy(pattern);
        return match;
    }

    // Whether the face's colour glyphs are paints this FreeType does not read: some builds
    // (Debian's 2.12) leave version 1 of the colour table out and answer as for a plain glyph.
    // Told by asking for the paint of the first glyph the table lists as made of paints.
    static bool paintsUnread(FT_Face face, const QByteArray& colr)
    {
        // The header's version (16 bits) and, at byte 14, where the list of such glyphs starts
        // (32 bits); the list has their count (32 bits), then a glyph (16 bits) and its paint's
        // place (32 bits) for each.
        if (colr.size() < 18 || qFromBigEndian<quint16>(colr.constData()) < 1)
            return false;
        const quint32 list = qFromBigEndian<quint32>(colr.constData() + 14);
        // Since the table has at least 18 bytes, size - 6 cannot wrap, and list <= size - 6 keeps
        // the count and the first glyph inside the table. A count of zero means no glyph is made
        // of paints, so there is nothing to test.
        if (list == 0 || list > static_cast<quint32>(colr.size()) - 6 || qFromBigEndian<quint32>(colr.constData() + list) == 0)
            return false;
        FT_OpaquePaint paint{nullptr, 0};
        // True when FreeType returns no paint for a glyph that the table itself lists as made of
        // paints.
        return !FT_Get_Color_Glyph_Paint(face, qFromBigEndian<quint16>(colr.constData() + list + 4),
                                         FT_COLOR_NO_ROOT_TRANSFORM, &paint);
    }

    static bool hasOutline(FT_Face face, FT_UInt glyph)
    {
        // Loads the glyph unscaled and unhinted, with no bitmaps, so a glyph that is only a
        // bitmap, or an outline with no points, counts as having none.
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return false;
        return face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0;
    }

    // True when the glyph has either a layer list or a root paint; addLayer refuses such a glyph
    // as a layer.
    static bool isColourGlyph(FT_Face face, FT_UInt glyph)
    {
        FT_UInt layerGlyph = 0;
        FT_UInt colourIndex = 0;
        FT_LayerIterator it{};
        if (FT_Get_Color_Glyph_Layer(face, glyph, &layerGlyph, &colourIndex, &it))
            return true;
        FT_OpaquePaint paint{nullptr, 0};
        return FT_Get_Color_Glyph_Paint(face, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &paint);
    }

    // Adds one layer; a refusal when it cannot be drawn.
    static Refusal addLayer(const ColourFace& entry, FT_UInt glyph, FT_UInt16 paletteIndex, double alpha,
                            const FT_Color* colours, ColourLayers& layers)
    {
        FT_Face face = entry.face;
        // Checked before adding, so a glyph never gets more than kMaxColourLayers layers.
        if (layers.size() >= kMaxColourLayers)
            return "it has more than " + std::to_string(kMaxColourLayers) + " layers";
        if (glyph >= static_cast<FT_UInt>(face->num_glyphs))
            return "a layer names glyph " + std::to_string(glyph) + ", past the font's " +
                   std::to_string(face->num_glyphs) + " glyphs";
        if (isColourGlyph(face, glyph))
            return "a layer is itself a colour glyph (" + std::to_string(glyph) + ")";
        if (!hasOutline(face, glyph))
            return "a layer (glyph " + std::to_string(glyph) + ") has no outline";
        ColourLayer layer;
        layer.glyph = glyph;
        // A text-colour layer needs no palette entry, so it is accepted even when no palette could
        // be selected.
        if (paletteIndex == kTextColourIndex) {
            layer.textColour = true;
        } else if (!colours || paletteIndex >= entry.palettes.num_palette_entries) {
            return "a layer's colour " + std::to_string(paletteIndex) + " is past the palette's " +
                   std::to_string(colours ? entry.palettes.num_palette_entries : 0) + " colours";
        } else {
            const FT_Color& c = colours[paletteIndex];
            // Multiplies the palette colour's alpha by the paint's alpha, clamped to 0..1, and
            // rounds: a palette alpha of 200 at 0.5 gives 200 * 0.5 + 0.5 = 100.5, so 100.
            const int a = static_cast<int>(c.alpha * std::clamp(alpha, 0.0, 1.0) + 0.5);
            layer.colour = qRgba(c.red, c.green, c.blue, a);
        }
        layers.push_back(layer);
        return {};
    }

    static Refusal readLayers(ColourFace& entry, std::uint32_t glyph, int palette, ColourLayers& layers)
    {
        FT_Face face = entry.face;
        FT_Color* colours = nullptr;
        // If no palette could be selected, colours stays null, and addLayer then refuses every
        // layer that is not text-coloured.
        if (entry.palettes.num_palettes > 0 && FT_Palette_Select(face, static_cast<FT_UShort>(palette), &colours) != 0)
            colours = nullptr;

        FT_OpaquePaint root{nullptr, 0};
        // A version 1 paint is tried first; only a glyph without one falls through to the version
        // 0 layer list.
        if (FT_Get_Color_Glyph_Paint(face, glyph, FT_COLOR_NO_ROOT_TRANSFORM, &root))
            return readPaintLayers(entry, root, colours, layers);

        FT_UInt layerGlyph = 0;
        FT_UInt colourIndex = 0;
        FT_LayerIterator it{};
        while (FT_Get_Color_Glyph_Layer(face, glyph, &layerGlyph, &colourIndex, &it)) {
            // num_layers is known only after the first call, so the limit is checked inside the
            // loop, before any layer is added.
            if (it.num_layers > kMaxColourLayers)
                return "it claims " + std::to_string(it.num_layers) + " layers, more than " +
                       std::to_string(kMaxColourLayers);
            Refusal why = addLayer(entry, layerGlyph, static_cast<FT_UInt16>(colourIndex), 1.0, colours, layers);
            if (!why.empty())
                return why;
        }
        // FreeType reads no layer at all when a glyph's layers run past the table, but keeps
        // their count.
        if (!it.p && it.num_layers > 0)
            return "it claims " + std::to_string(it.num_layers) + " layers, past the end of the font's table of layers";
        // FreeType stops early at a layer whose glyph or colour is past the font's.
        if (it.p && it.layer < it.num_layers)
            return "layer " + std::to_string(it.layer + 1) + " of " + std::to_string(it.num_layers) +
                   " names a glyph or a colour past the font's (" + std::to_string(entry.palettes.num_palette_entries) +
                   " colours in the palette)";
        return {};
    }

    // A version 1 glyph: a list of layers (or one layer), each a glyph filled with one solid
    // colour. Anything else is not a solid fill.
    static Refusal readPaintLayers(ColourFace& entry, FT_OpaquePaint root, const FT_Color* colours,
                                   ColourLayers& layers)
    {
        // Accepts a root that is either a single glyph paint or a layer list in which every member
        // is a glyph paint, each filled with one solid colour.
        FT_Face face = entry.face;
        FT_COLR_Paint paint{};
        if (!FT_Get_Paint(face, root, &paint))
            return "its paint cannot be read";
        auto addGlyphPaint = [&](const FT_COLR_Paint& glyphPaint) -> Refusal {
            if (glyphPaint.format != FT_COLR_PAINTFORMAT_GLYPH)
                return "a layer is not a glyph filled with one colour";
            FT_COLR_Paint fill{};
            if (!FT_Get_Paint(face, glyphPaint.u.glyph.paint, &fill) || fill.format != FT_COLR_PAINTFORMAT_SOLID)
                return "a layer is filled with something other than one colour";
            // The solid fill's alpha is FreeType's 2.14 fixed-point value, where 16384 is 1.0, so
            // 8192 gives 0.5.
            const double alpha = fill.u.solid.color.alpha / 16384.0;
            return addLayer(entry, glyphPaint.u.glyph.glyphID, fill.u.solid.color.palette_index, alpha, colours,
                            layers);
        };
        if (paint.format == FT_COLR_PAINTFORMAT_GLYPH)
            return addGlyphPaint(paint);
        if (paint.format != FT_COLR_PAINTFORMAT_COLR_LAYERS)
            return "its paint is not a list of layers filled with one colour each";
        FT_LayerIterator it = paint.u.colr_layers.layer_iterator;
        // The count is checked before the walk, so an over-long list is refused without reading
        // any of its layers.
        if (it.num_layers > kMaxColourLayers)
            return "it claims " + std::to_string(it.num_layers) + " layers, more than " +
                   std::to_string(kMaxColourLayers);
        FT_OpaquePaint layer{nullptr, 0};
        while (FT_Get_Paint_Layers(face, &it, &layer)) {
            FT_COLR_Paint glyphPaint{};
            if (!FT_Get_Paint(face, layer, &glyphPaint))
                return "a layer's paint cannot be read";
            Refusal why = addGlyphPaint(glyphPaint);
            if (!why.empty())
                return why;
        }
        return {};
    }

    FT_Library m_library = nullptr;
    std::unordered_map<FaceId, std::unique_ptr<ColourFace>> m_faces;
};

ColourFaces& colourFaces()
{
    // Never destroyed: threads may still ask while the process ends.
    static auto* faces = new ColourFaces;
    return *faces;
}

}  // namespace

ColourLayersPtr colourLayers(const QRawFont& face, FaceId faceId, std::uint32_t glyph, int palette)
{
    ColourFaces& faces = colourFaces();
    // The one lock covers the file search, every FreeType call on the shared faces and both maps,
    // since an FT_Face must not be used by two threads at once.
    const std::lock_guard lock(faces.mutex);
    ColourFace* entry = faces.faceFor(face, faceId);
    if (!entry)
        return nullptr;
    return faces.layersOf(*entry, glyph, palette);
}

bool hasColourLayers(const QRawFont& face, FaceId faceId)
{
    ColourFaces& faces = colourFaces();
    const std::lock_guard lock(faces.mutex);
    // True for any face that has a colour table and whose file was found, even one whose paints
    // this FreeType cannot read.
    return faces.faceFor(face, faceId) != nullptr;
}

}  // namespace morvex
