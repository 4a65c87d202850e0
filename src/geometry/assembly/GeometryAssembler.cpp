#include "geometry/assembly/GeometryAssembler.h"

#include "geometry/GeometryError.h"
#include "geometry/GeometryLog.h"
#include "geometry/assembly/GlyphContacts.h"
#include "geometry/assembly/GlyphGrouping.h"
#include "geometry/assembly/GlyphRegions.h"
#include "geometry/assembly/MergeSize.h"
#include "geometry/assembly/PageItem.h"
#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/cache/GlyphMeshCache.h"
#include "geometry/colour/ColourLayers.h"
#include "geometry/outline/ContourSet.h"
#include "geometry/outline/FilledRegion.h"
#include "geometry/outline/OutlineContact.h"
#include "geometry/print/OutlineBoolean.h"
#include "geometry/solid/GlyphSolid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace morvex {
namespace {

// Glyphs closer than this are one solid: joins and kerned pairs that touch may come out a
// grid step apart or overlapping.
constexpr double kContactGap = 1.0 / 1024.0;
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

std::int64_t gridSteps(double v)
{
    return std::llround(v * kGridSteps);
}

struct KnownGlyph {
    FilledRegionPtr region;
    GlyphMeshPtr mesh;
};

// The layers of one colour of a colour glyph on the page: a solid of its own, never merged
// with another glyph.
struct LayerItem {
    FilledRegionPtr region;  // each layer cut where the glyph's later layers cover it
    FaceId faceId = 0;
    std::uint32_t glyph = 0; // the colour glyph
    std::shared_ptr<const std::vector<std::uint32_t>> layers;  // by index, in drawing order
    PlacementColour colour;
    Point2 offset;           // on the grid
    int firstCharacter = 0;
    int characterCount = 0;
};

}  // namespace

// What a build learns about its glyphs: their fills and meshes, and which faces and glyphs
// have colour layers.
struct AssemblyMemo {
    std::unordered_map<std::uint64_t, KnownGlyph> known;
    std::unordered_map<FaceId, bool> colourFaces;
    std::unordered_map<std::uint64_t, ColourLayersPtr> colourGlyphs;
};

namespace {

class GeometryAssembler {
public:
    GeometryAssembler(const TextShape& shape, const QString& text, const BuildCancel& cancel, GlyphFailures failures,
                      AssemblyMemo& memo)
        : m_known(memo.known), m_memo(memo), m_text(text), m_quality(shape.quality),
          m_profile(shape.extrusionProfile()), m_cancel(cancel), m_failures(failures),
          m_underline(shape.font.underline), m_strike(shape.font.strikethrough), m_colours(!shape.monochrome),
          m_palette(shape.palette)
    {
    }

    TextGeometry build(std::span<const LaidLine> lines, const LineDecoration& decoration)
    {
        collectItems(lines, decoration);
        placeGroups();
        placeLayers();
        return std::move(m_geometry);
    }

    // Lowest and highest outline point of every glyph and bar collected, em.
    double bottom() const { return m_bottom; }
    double top() const { return m_top; }

private:
    void checkCancelled() const
    {
        if (m_cancel.requested())
            throw BuildCancelledError("buildTextGeometry: cancelled");
    }

    KnownGlyph& known(const QRawFont& face, FaceId faceId, std::uint32_t glyph)
    {
        const std::uint64_t id = (static_cast<std::uint64_t>(faceId) << 32) | glyph;
        auto found = m_known.find(id);
        if (found != m_known.end())
            return found->second;
        KnownGlyph entry;
        entry.region = m_cache.region(glyphRegionKey(faceId, glyph, m_quality),
                                      [&] { return glyphRegion(face, glyph, m_quality); });
        return m_known.emplace(id, std::move(entry)).first->second;
    }

    void collectItems(std::span<const LaidLine> lines, const LineDecoration& d)
    {
        std::size_t glyphs = 0;
        for (const LaidLine& line : lines) {
            for (const GlyphRun& run : line.runs)
                glyphs += run.glyphs.size();
        }
        const std::size_t bars = (m_underline ? 1 : 0) + (m_strike ? 1 : 0);
        m_items.reserve(glyphs + bars * lines.size());
        m_geometry.placements.reserve(m_items.capacity());
        for (const LaidLine& line : lines) {
            checkCancelled();
            for (const GlyphRun& run : line.runs) {
                const bool colourRun = m_colours && hasColours(run);
                for (const LaidGlyph& g : run.glyphs) {
                    if (colourRun && addColourGlyph(run, g, line))
                        continue;
                    const KnownGlyph* k = made([&] { return &known(run.face, run.faceId, g.glyph); }, g.firstCharacter,
                                               g.characterCount);
                    if (!k || k->region->empty())
                        continue;
                    PageItem item;
                    item.region = k->region;
                    item.face = &run.face;
                    item.faceId = run.faceId;
                    item.glyph = g.glyph;
                    item.position = Point2{line.x + g.x, line.baseline + g.y};
                    item.offset = snapToGrid(item.position);
                    item.firstCharacter = g.firstCharacter;
                    item.characterCount = g.characterCount;
                    m_items.push_back(std::move(item));
                }
            }
            if (m_underline)
                addBar(line, line.baseline + d.underlineCentre, d.underlineThickness);
            if (m_strike)
                addBar(line, line.baseline + d.strikeCentre, d.strikeThickness);
        }
        for (const PageItem& item : m_items) {
            m_bottom = std::min(m_bottom, item.bottom());
            m_top = std::max(m_top, item.top());
        }
        for (const LayerItem& item : m_layers) {
            m_bottom = std::min(m_bottom, item.region->min.y + item.offset.y);
            m_top = std::max(m_top, item.region->max.y + item.offset.y);
        }
    }

    bool hasColours(const GlyphRun& run)
    {
        const auto [it, added] = m_memo.colourFaces.try_emplace(run.faceId, false);
        if (added)
            it->second = hasColourLayers(run.face, run.faceId);
        return it->second;
    }

    // Adds the layers of a colour glyph as items of their own; false for a plain glyph, or one
    // whose layers cannot be used (drawn as its plain outline).
    bool addColourGlyph(const GlyphRun& run, const LaidGlyph& g, const LaidLine& line)
    {
        const std::uint64_t id = (static_cast<std::uint64_t>(run.faceId) << 32) | g.glyph;
        auto found = m_memo.colourGlyphs.find(id);
        if (found == m_memo.colourGlyphs.end())
            found = m_memo.colourGlyphs.emplace(id, colourLayers(run.face, run.faceId, g.glyph, m_palette)).first;
        const ColourLayersPtr layers = found->second;
        if (!layers)
            return false;
        const Point2 offset = snapToGrid(Point2{line.x + g.x, line.baseline + g.y});
        // Layers of one colour are one solid: where they touch they share no wall.
        std::vector<std::pair<PlacementColour, std::vector<std::uint32_t>>> byColour;
        for (std::uint32_t i = 0; i < layers->size(); ++i) {
            const ColourLayer& layer = (*layers)[i];
            const PlacementColour colour = layer.textColour ? PlacementColour{} : PlacementColour{true, layer.colour};
            auto group = std::find_if(byColour.begin(), byColour.end(),
                                      [&](const auto& g) { return g.first == colour; });
            if (group == byColour.end())
                byColour.push_back({colour, {i}});
            else
                group->second.push_back(i);
        }
        for (const auto& group : byColour) {
            const PlacementColour& colour = group.first;
            const auto& members = group.second;
            const FilledRegionPtr region =
                made([&] { return colourRegion(run, g.glyph, *layers, members); }, g.firstCharacter, g.characterCount);
            if (!region || region->empty())
                continue;
            LayerItem item;
            item.region = region;
            item.faceId = run.faceId;
            item.glyph = g.glyph;
            item.layers = std::make_shared<const std::vector<std::uint32_t>>(std::move(members));
            item.colour = colour;
            item.offset = offset;
            item.firstCharacter = g.firstCharacter;
            item.characterCount = g.characterCount;
            m_layers.push_back(std::move(item));
        }
        return true;
    }

    // Layer `index` of a colour glyph less what its later layers cover, so that no two layers
    // share volume and the later one shows where they overlap.
    FilledRegionPtr layerRegion(const GlyphRun& run, std::uint32_t glyph, const ColourLayers& layers,
                                std::uint32_t index)
    {
        return m_cache.region(colourLayerRegionKey(run.faceId, glyph, {index}, m_quality), [&] {
            const FilledRegion& own = *known(run.face, run.faceId, layers[index].glyph).region;
            ContourSet above;
            for (std::size_t k = index + 1; k < layers.size(); ++k)
                above.append(known(run.face, run.faceId, layers[k].glyph).region->boundary, 0.0, 0.0);
            if (above.points.empty() || own.empty())
                return own;
            return fillRegion(subtractOutline(own.boundary, above), threadTessellator());
        });
    }

    // The layers `members` of one colour, each cut by the later ones, as one region.
    FilledRegionPtr colourRegion(const GlyphRun& run, std::uint32_t glyph, const ColourLayers& layers,
                                 const std::vector<std::uint32_t>& members)
    {
        if (members.size() == 1)
            return layerRegion(run, glyph, layers, members.front());
        return m_cache.region(colourLayerRegionKey(run.faceId, glyph, members, m_quality), [&] {
            ContourSet pieces;
            for (const std::uint32_t index : members)
                pieces.append(layerRegion(run, glyph, layers, index)->boundary, 0.0, 0.0);
            return fillRegion(uniteOutlines(pieces), threadTessellator());
        });
    }

    void placeLayers()
    {
        for (const LayerItem& item : m_layers) {
            checkCancelled();
            const GlyphMeshPtr mesh = made(
                [&] {
                    return m_cache.mesh(colourLayerMeshKey(item.faceId, item.glyph, *item.layers, m_quality, m_profile),
                                        [&] { return GlyphMesh{buildGlyphSolid(*item.region, m_profile)}; });
                },
                item.firstCharacter, item.characterCount);
            if (!mesh || mesh->mesh.empty())
                continue;
            addPlacement({mesh, item.offset.x, item.offset.y, item.firstCharacter, item.characterCount, nullptr,
                          item.colour});
        }
    }

    void addBar(const LaidLine& line, double centre, double thickness)
    {
        // Segments of a long bar end to end; equal ones share their mesh.
        for (double from = 0.0; from < line.width; from += kBarSegment) {
            const double width = std::min(kBarSegment, line.width - from);
            auto region =
                std::make_shared<const FilledRegion>(rectangleRegion(0.0, -0.5 * thickness, width, 0.5 * thickness));
            if (region->empty())
                continue;
            PageItem item;
            item.region = std::move(region);
            item.barWidth = width;
            item.barThickness = thickness;
            item.position = Point2{line.x + from, centre};
            item.offset = snapToGrid(item.position);
            item.firstCharacter = line.firstCharacter;
            m_items.push_back(std::move(item));
        }
    }

    // Whether two glyphs whose bounds overlap really touch, and so must be one solid. Bars are
    // rectangles: their bounds are their outline.
    bool meet(const PageItem& a, const PageItem& b)
    {
        if (!a.face || !b.face)
            return true;
        const ContactKey key{a.faceId, a.glyph, b.faceId, b.glyph, m_quality, gridSteps(a.offset.x - b.offset.x),
                             gridSteps(a.offset.y - b.offset.y)};
        if (const std::optional<bool> known = knownContact(key))
            return *known;
        const bool meets = outlinesMeet(*a.region, a.offset.x - b.offset.x, a.offset.y - b.offset.y, *b.region,
                                        kContactGap);
        rememberContact(key, meets);
        return meets;
    }

    void placeGroups()
    {
        const auto count = static_cast<std::uint32_t>(m_items.size());
        Grouping grouping(m_items, [this](const PageItem& a, const PageItem& b) { return meet(a, b); });
        // Members of each group chained in layout order.
        std::vector<std::uint32_t> head(count, kNone);
        std::vector<std::uint32_t> tail(count, kNone);
        std::vector<std::uint32_t> next(count, kNone);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t root = grouping.find(i);
            if (head[root] == kNone)
                head[root] = i;
            else
                next[tail[root]] = i;
            tail[root] = i;
        }

        std::vector<std::uint32_t> members;
        for (std::uint32_t i = 0; i < count; ++i) {
            if ((i & 255u) == 0)
                checkCancelled();
            if (head[grouping.find(i)] != i)
                continue;
            members.clear();
            for (std::uint32_t m = i; m != kNone; m = next[m])
                members.push_back(m);
            if (fitsOneMerge(m_items, members))
                placeCluster(members);
            else
                placeLargeGroup(members);
        }
    }

    // Merges consecutive members in parts that each fit one merge.
    void placeInParts(const std::vector<std::uint32_t>& members)
    {
        std::vector<std::uint32_t> part;
        MergeSize size(m_items);
        for (std::uint32_t m : members) {
            if (!size.admits(m)) {
                placeCluster(part);
                part.clear();
                size = MergeSize(m_items);
            }
            part.push_back(m);
            size.add(m);
        }
        if (!part.empty())
            placeCluster(part);
    }

    // A group too large for one merge is usually a long underlined or struck-through line,
    // where the bar joins every descender and every glyph touching those. Its glyphs keep their
    // own (small, cached) clusters, and the bar's segments (equal ones share one mesh) overlap
    // them as solids of their own: merging them would make every stretch of the line a merge
    // of its own, which no other line shares.
    void placeLargeGroup(const std::vector<std::uint32_t>& members)
    {
        std::vector<std::uint32_t> bars;
        std::vector<std::uint32_t> glyphs;
        for (std::uint32_t m : members)
            (m_items[m].face ? glyphs : bars).push_back(m);
        if (bars.empty()) {
            placeInParts(members);
            return;
        }

        std::vector<PageItem> glyphItems;
        glyphItems.reserve(glyphs.size());
        for (std::uint32_t m : glyphs)
            glyphItems.push_back(m_items[m]);
        Grouping sub(glyphItems, [this](const PageItem& a, const PageItem& b) { return meet(a, b); });
        const auto count = static_cast<std::uint32_t>(glyphs.size());
        std::vector<std::uint32_t> head(count, kNone);
        std::vector<std::uint32_t> tail(count, kNone);
        std::vector<std::uint32_t> next(count, kNone);
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t root = sub.find(k);
            if (head[root] == kNone)
                head[root] = k;
            else
                next[tail[root]] = k;
            tail[root] = k;
        }

        std::vector<std::uint32_t> cluster;
        for (std::uint32_t k = 0; k < count; ++k) {
            if (head[sub.find(k)] != k)
                continue;
            cluster.clear();
            for (std::uint32_t c = k; c != kNone; c = next[c])
                cluster.push_back(glyphs[c]);
            if (fitsOneMerge(m_items, cluster))
                placeCluster(cluster);
            else
                placeInParts(cluster);
        }
        for (std::uint32_t bar : bars)
            placeCluster({bar});
    }

    void placeCluster(const std::vector<std::uint32_t>& members)
    {
        const PageItem& anchor = m_items[members.front()];
        int first = std::numeric_limits<int>::max();
        int end = std::numeric_limits<int>::min();
        for (std::uint32_t m : members) {
            first = std::min(first, m_items[m].firstCharacter);
            end = std::max(end, m_items[m].firstCharacter + m_items[m].characterCount);
        }
        if (members.size() == 1) {
            const GlyphMeshPtr mesh = made([&] { return singleMesh(anchor); }, first, end - first);
            if (mesh && !mesh->mesh.empty())
                addPlacement({mesh, anchor.offset.x, anchor.offset.y, first, end - first, nullptr, {}});
            return;
        }
        const std::vector<Point2> at = memberOffsets(members);
        const GlyphMeshPtr mesh = made([&] { return mergedMesh(members, at); }, first, end - first);
        if (!mesh || mesh->mesh.empty())
            return;
        addPlacement({mesh, anchor.offset.x, anchor.offset.y, first, end - first, clusterCharacters(members, at), {}});
    }

    // Where the members of a merge sit, from the first one, on the grid. They are snapped from
    // the layout's own positions: the difference of two snapped offsets would depend on where
    // on the page the cluster is, by a grid step either way, and a long joined run would make a
    // different merge (and pay for its solid again) at every place it is cut.
    std::vector<Point2> memberOffsets(const std::vector<std::uint32_t>& members) const
    {
        const Point2 origin = m_items[members.front()].position;
        std::vector<Point2> at;
        at.reserve(members.size());
        for (std::uint32_t m : members) {
            const Point2& p = m_items[m].position;
            at.push_back(snapToGrid(Point2{p.x - origin.x, p.y - origin.y}));
        }
        return at;
    }

    // The glyphs of a merged cluster, where its mesh has them; bars draw no character of their own.
    std::shared_ptr<const std::vector<ClusterCharacter>> clusterCharacters(const std::vector<std::uint32_t>& members,
                                                                          const std::vector<Point2>& at) const
    {
        auto characters = std::make_shared<std::vector<ClusterCharacter>>();
        for (std::size_t i = 0; i < members.size(); ++i) {
            const PageItem& item = m_items[members[i]];
            if (!item.face || item.region->empty())
                continue;
            const FilledRegion& r = *item.region;
            characters->push_back({static_cast<float>(r.min.x + at[i].x), static_cast<float>(r.min.y + at[i].y),
                                   static_cast<float>(r.max.x + at[i].x), static_cast<float>(r.max.y + at[i].y),
                                   item.firstCharacter, item.characterCount});
        }
        if (characters->empty())
            return nullptr;
        return characters;
    }

    // What `make` returns; where it cannot make a glyph's outline or solid, that GeometryError
    // ends the build or, with GlyphFailures::Skip, the characters are noted and logged and
    // nothing (a null pointer) is returned.
    template <typename Make>
    auto made(const Make& make, int firstCharacter, int characterCount) -> decltype(make())
    {
        try {
            return make();
        } catch (const BuildCancelledError&) {
            throw;
        } catch (const GeometryError& e) {
            if (m_failures == GlyphFailures::Throw)
                throw;
            m_geometry.skippedCharacters.push_back(firstCharacter);
            reportSkippedGlyph(m_text.mid(firstCharacter, std::max(characterCount, 1)), e.what());
            return nullptr;
        }
    }

    GlyphMeshPtr singleMesh(const PageItem& item)
    {
        if (!item.face) {
            return m_cache.mesh(barMeshKey(item.barWidth, item.barThickness, m_profile),
                                [&] { return GlyphMesh{buildGlyphSolid(*item.region, m_profile)}; });
        }
        KnownGlyph& k = known(*item.face, item.faceId, item.glyph);
        if (!k.mesh) {
            k.mesh = m_cache.mesh(glyphMeshKey(item.faceId, item.glyph, m_quality, m_profile),
                                  [&] { return GlyphMesh{buildGlyphSolid(*item.region, m_profile)}; });
        }
        return k.mesh;
    }

    // Members sit at their offsets from the first one, so the same cluster anywhere on the page
    // is the same entry.
    GlyphMeshPtr mergedMesh(const std::vector<std::uint32_t>& members, const std::vector<Point2>& at)
    {
        ClusterKey key(m_quality, m_profile);
        for (std::size_t i = 0; i < members.size(); ++i) {
            const PageItem& item = m_items[members[i]];
            if (item.face)
                key.addGlyph(item.faceId, item.glyph, at[i].x, at[i].y);
            else
                key.addBar(item.barWidth, item.barThickness, at[i].x, at[i].y);
        }
        return m_cache.mesh(key.key(), [&] {
            ContourSet outlines;
            for (std::size_t i = 0; i < members.size(); ++i)
                outlines.append(m_items[members[i]].region->boundary, at[i].x, at[i].y);
            const FilledRegion merged = fillRegion(outlines, threadTessellator());
            return GlyphMesh{buildGlyphSolid(merged, m_profile)};
        });
    }

    void addPlacement(GlyphPlacement placement)
    {
        const TextMesh& mesh = placement.mesh->mesh;
        const QVector3D offset(static_cast<float>(placement.dx), static_cast<float>(placement.dy), 0.0f);
        growBounds(m_geometry.boundsMin, m_geometry.boundsMax, mesh.boundsMin + offset, mesh.boundsMax + offset);
        m_geometry.placements.push_back(std::move(placement));
    }

    std::unordered_map<std::uint64_t, KnownGlyph>& m_known;
    AssemblyMemo& m_memo;
    GlyphMeshCache& m_cache = GlyphMeshCache::shared();
    QString m_text;
    int m_quality = 5;
    ExtrusionProfile m_profile;
    BuildCancel m_cancel;
    GlyphFailures m_failures = GlyphFailures::Throw;
    bool m_underline = false;
    bool m_strike = false;
    bool m_colours = true;
    int m_palette = 0;
    std::vector<PageItem> m_items;
    std::vector<LayerItem> m_layers;
    TextGeometry m_geometry;
    double m_bottom = std::numeric_limits<double>::infinity();
    double m_top = -std::numeric_limits<double>::infinity();
};

}  // namespace

TextGeometry assembleTextGeometry(const TextShape& shape, const TextLayout& layout, const BuildCancel& cancel,
                                  GlyphFailures failures)
{
    boundThreadContacts();
    AssemblyMemo memo;
    return GeometryAssembler(shape, shape.text, cancel, failures, memo).build(layout.lines, layout.decoration);
}

LineAssembler::LineAssembler(const TextShape& shape, const LineDecoration& decoration, const BuildCancel& cancel,
                             GlyphFailures failures)
    : m_shape(shape), m_decoration(decoration), m_cancel(cancel), m_failures(failures),
      m_memo(std::make_unique<AssemblyMemo>())
{
    boundThreadContacts();
}

LineAssembler::~LineAssembler() = default;

PlacedLine LineAssembler::assemble(QStringView paragraph, const LaidLine& line)
{
    GeometryAssembler assembler(m_shape, paragraph.toString(), m_cancel, m_failures, *m_memo);
    TextGeometry geometry = assembler.build(std::span<const LaidLine>(&line, 1), m_decoration);
    PlacedLine placed;
    placed.x = line.x;
    placed.baseline = line.baseline;
    placed.width = line.width;
    placed.bottom = assembler.bottom();
    placed.top = assembler.top();
    placed.boundsMin = geometry.boundsMin;
    placed.boundsMax = geometry.boundsMax;
    placed.placements = std::move(geometry.placements);
    placed.skippedCharacters = std::move(geometry.skippedCharacters);
    return placed;
}

}  // namespace morvex
