/*
 * Turns built text geometry into meshes and answers questions about a built text.
 * flattenByCharacter copies every placement's glyph mesh into one vertex and index buffer, moved
 * by the placement's offset, and orders the triangles so each character's caps and sides, and each
 * colour within a character, lie in contiguous index ranges. TextSolid reads its shared Data:
 * mesh() flattens once on first call, the glyph accessors list each distinct glyph mesh once in
 * the same order, characterAt picks with a ray, and save hands the shape and geometry to the
 * exporter, with failures reaching the caller as TextError.
 */
#include "text/TextSolidData.h"

#include "export/TextExport.h"
#include "geometry/MeshPicking.h"

#include <QMatrix4x4>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <unordered_map>

namespace morvex {
namespace {

// Bounds of nothing, as the header says: min > max.
const QVector3D kEmptyMin(1.0f, 1.0f, 1.0f);
const QVector3D kEmptyMax(0.0f, 0.0f, 0.0f);

// Writes the empty-bounds form when no point was added, so callers always see min > max for empty
// bounds rather than the box's own values.
void setBounds(TextMeshData& mesh, const PointBounds& box)
{
    if (box.empty())
        mesh.setBounds(kEmptyMin, kEmptyMax);
    else
        mesh.setBounds(box.min, box.max);
}

// Stands in for a TextSolid whose d is null, so accessors can still return references; made once,
// on first use, and kept for the rest of the program.
const TextSolid::Data& emptyData()
{
    static const auto data = std::make_shared<const TextSolid::Data>();
    return *data;
}

} // namespace

// Copies one glyph mesh into flat arrays without moving it. Faces are the first faceIndexCount
// indices and sides are the rest: for 30 indices with faceIndexCount 18, faces are {0, 18} and
// sides are {18, 12}.
TextMeshData meshData(const TextMesh& mesh)
{
    std::vector<float> positions;
    std::vector<float> normals;
    positions.reserve(mesh.vertices.size() * 3);
    normals.reserve(mesh.vertices.size() * 3);
    for (const MeshVertex& v : mesh.vertices) {
        positions.insert(positions.end(), {v.position.x(), v.position.y(), v.position.z()});
        normals.insert(normals.end(), {v.normal.x(), v.normal.y(), v.normal.z()});
    }
    TextMeshData out;
    out.setPositions(std::move(positions));
    out.setNormals(std::move(normals));
    out.setIndices(mesh.indices);
    out.setFaces({0, static_cast<std::uint32_t>(mesh.faceIndexCount)});
    out.setSides({static_cast<std::uint32_t>(mesh.faceIndexCount),
                  static_cast<std::uint32_t>(mesh.indices.size() - mesh.faceIndexCount)});
    if (mesh.empty())
        out.setBounds(kEmptyMin, kEmptyMax);
    else
        out.setBounds(mesh.boundsMin, mesh.boundsMax);
    return out;
}

TextMeshData flattenByCharacter(const TextGeometry& geometry, int characterCount)
{
    TextMeshData out;
    // A negative count is treated as zero characters.
    const std::size_t characters = static_cast<std::size_t>(std::max(characterCount, 0));
    // Every character gets an entry, even one without triangles, starting with empty ranges and
    // empty bounds.
    std::vector<CharacterMesh> perCharacter(characters, CharacterMesh{{}, {}, kEmptyMin, kEmptyMax});
    // With nothing to place, or no character to give it to, only the empty per-character entries
    // are returned and the mesh keeps its empty bounds.
    if (geometry.empty() || characters == 0) {
        out.setCharacters(std::move(perCharacter));
        return out;
    }

    // Which character each triangle belongs to, placement by placement: a placement of one
    // glyph gives all its triangles to its first character; a merged cluster shares them out
    // by the glyph box nearest each triangle's middle, as picking does.
    struct Triangle {
        std::uint32_t character;
        // Position of the placement's first vertex in the merged arrays; it is added to each of
        // the placement's local indices.
        std::uint32_t vertexBase;
        std::uint32_t placement;
        std::uint32_t first; // index into the placement's indices
        std::uint32_t colour; // 0: the text's own colours; k: colours[k - 1]
    };
    // The colours of the colour glyphs' layers, in order of first use.
    std::vector<std::uint32_t> colours;
    // Gives a placement its colour slot: 0 when it uses the text's colours, otherwise one more
    // than the position of its rgba in colours, adding the colour on first sight. The first two
    // distinct colours get 1 and 2, and a later placement repeating the first colour gets 1 again.
    const auto colourSlot = [&colours](const GlyphPlacement& p) -> std::uint32_t {
        if (!p.colour.own)
            return 0;
        const auto found = std::find(colours.begin(), colours.end(), p.colour.rgba);
        if (found != colours.end())
            return static_cast<std::uint32_t>(found - colours.begin()) + 1;
        colours.push_back(p.colour.rgba);
        return static_cast<std::uint32_t>(colours.size());
    };
    std::vector<Triangle> faces;
    std::vector<Triangle> sides;
    std::vector<std::uint32_t> faceCount(characters, 0);
    std::vector<std::uint32_t> sideCount(characters, 0);
    std::size_t vertexTotal = 0;
    // Summed first so the position and normal arrays are each allocated once.
    for (const GlyphPlacement& p : geometry.placements)
        vertexTotal += p.mesh->mesh.vertices.size();
    std::vector<float> positions;
    std::vector<float> normals;
    positions.reserve(vertexTotal * 3);
    normals.reserve(vertexTotal * 3);
    PointBounds whole;

    std::uint32_t vertexBase = 0;
    for (std::size_t pi = 0; pi < geometry.placements.size(); ++pi) {
        const GlyphPlacement& p = geometry.placements[pi];
        const TextMesh& mesh = p.mesh->mesh;
        const auto dx = static_cast<float>(p.dx);
        const auto dy = static_cast<float>(p.dy);
        for (const MeshVertex& v : mesh.vertices) {
            const QVector3D moved = v.position + QVector3D(dx, dy, 0.0f);
            positions.insert(positions.end(), {moved.x(), moved.y(), moved.z()});
            normals.insert(normals.end(), {v.normal.x(), v.normal.y(), v.normal.z()});
            whole.add(moved);
        }
        // The character every triangle of this placement gets unless cluster picking names
        // another. It is clamped into range so the counts below are never indexed out of bounds:
        // with 5 characters, a firstCharacter of 7 becomes 4.
        const int fallback = std::clamp(p.firstCharacter, 0, static_cast<int>(characters) - 1);
        const std::uint32_t colour = colourSlot(p);
        // Walks whole triangles only; one or two trailing indices are skipped.
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            int character = fallback;
            if (p.characters) {
                // The triangle's centroid, computed from the glyph's unmoved positions, without dx
                // and dy.
                const QVector3D middle = (mesh.vertices[mesh.indices[i]].position +
                                          mesh.vertices[mesh.indices[i + 1]].position +
                                          mesh.vertices[mesh.indices[i + 2]].position) /
                                         3.0f;
                const int hit = clusterCharacterAt(*p.characters, middle.x(), middle.y());
                // A hit outside the text's characters keeps the fallback.
                if (hit >= 0 && hit < static_cast<int>(characters))
                    character = hit;
            }
            const Triangle t{static_cast<std::uint32_t>(character), vertexBase, static_cast<std::uint32_t>(pi),
                             static_cast<std::uint32_t>(i), colour};
            // Triangles that start before faceIndexCount are caps; the rest are sides.
            if (i < mesh.faceIndexCount) {
                faces.push_back(t);
                ++faceCount[character];
            } else {
                sides.push_back(t);
                ++sideCount[character];
            }
        }
        vertexBase += static_cast<std::uint32_t>(mesh.vertices.size());
    }

    // Caps first, then sides, each grouped by character in text order (a counting sort, so
    // triangles keep their order within a character) and, within a character, the text's own
    // colours before each colour of its own.
    if (!colours.empty()) {
        // Runs only when some placement has its own colour, since otherwise every slot is 0.
        // Stable, and the character grouping below is stable too, so the result is by character,
        // then by slot with 0 first, then in original order.
        const auto byColour = [](const Triangle& a, const Triangle& b) { return a.colour < b.colour; };
        std::stable_sort(faces.begin(), faces.end(), byColour);
        std::stable_sort(sides.begin(), sides.end(), byColour);
    }
    std::vector<std::uint32_t> indices((faces.size() + sides.size()) * 3);
    std::vector<PointBounds> boxes(characters);
    // Per character and colour of its own, where its caps and sides went.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<IndexRange, IndexRange>> coloured;
    // Lays out one group of triangles from index start. It first gives each character its range
    // from the counts, then copies each triangle into its character's next free slot, grows that
    // character's box, and records where each character's own-colour run starts and how long it
    // is. range selects which CharacterMesh member is filled. For example, counts {2, 1} from
    // start 0 give the ranges {0, 6} and {6, 3}.
    auto place = [&](const std::vector<Triangle>& triangles, const std::vector<std::uint32_t>& counts,
                     std::uint32_t start, IndexRange CharacterMesh::*range) {
        // The next free index for each character's triangles.
        std::vector<std::uint32_t> next(characters);
        std::uint32_t at = start;
        for (std::size_t c = 0; c < characters; ++c) {
            (perCharacter[c].*range) = {at, counts[c] * 3};
            next[c] = at;
            at += counts[c] * 3;
        }
        for (const Triangle& t : triangles) {
            const TextMesh& mesh = geometry.placements[t.placement].mesh->mesh;
            std::uint32_t& to = next[t.character];
            if (t.colour != 0) {
                auto& ranges = coloured[{t.character, t.colour}];
                IndexRange& r = range == &CharacterMesh::faces ? ranges.first : ranges.second;
                // The first triangle of a character and colour fixes the start of its run. Within
                // a character the triangles arrive sorted by colour, so later triangles of that
                // colour follow on contiguously.
                if (r.count == 0)
                    r.first = to;
                r.count += 3;
            }
            PointBounds& box = boxes[t.character];
            for (int k = 0; k < 3; ++k) {
                // The local index plus the placement's vertex base gives the index into the merged
                // arrays.
                const std::uint32_t index = t.vertexBase + mesh.indices[t.first + k];
                indices[to++] = index;
                // Read from the merged positions, which already include the placement's offset.
                box.add(QVector3D(positions[index * 3], positions[index * 3 + 1], positions[index * 3 + 2]));
            }
        }
    };
    const auto faceIndices = static_cast<std::uint32_t>(faces.size() * 3);
    place(faces, faceCount, 0, &CharacterMesh::faces);
    // Sides start right after all the caps, so their ranges are offset by the total cap index
    // count.
    place(sides, sideCount, faceIndices, &CharacterMesh::sides);
    // A character without triangles keeps the empty bounds it was given when the list was made.
    for (std::size_t c = 0; c < characters; ++c)
        if (!boxes[c].empty()) {
            perCharacter[c].boundsMin = boxes[c].min;
            perCharacter[c].boundsMax = boxes[c].max;
        }
    out.setPositions(std::move(positions));
    out.setNormals(std::move(normals));
    out.setIndices(std::move(indices));
    out.setFaces({0, faceIndices});
    out.setSides({faceIndices, static_cast<std::uint32_t>(sides.size() * 3)});
    out.setCharacters(std::move(perCharacter));
    std::vector<ColourRange> colourRanges;
    colourRanges.reserve(coloured.size());
    // The map is ordered by character and then by slot, so the ranges come out in that order.
    for (const auto& [key, ranges] : coloured) {
        ColourRange range;
        range.setCharacter(static_cast<int>(key.first));
        range.setColour(QColor::fromRgba(colours[key.second - 1]));
        // A range without triangles starts where its character's others end.
        const CharacterMesh& character = out.characters()[key.first];
        range.setFaces(ranges.first.count ? ranges.first
                                          : IndexRange{character.faces.first + character.faces.count, 0});
        range.setSides(ranges.second.count ? ranges.second
                                           : IndexRange{character.sides.first + character.sides.count, 0});
        colourRanges.push_back(std::move(range));
    }
    out.setColourRanges(std::move(colourRanges));
    // The whole mesh's bounds cover every moved vertex, whether or not an index refers to it.
    setBounds(out, whole);
    return out;
}

TextSolid::TextSolid() = default;
TextSolid::TextSolid(std::shared_ptr<const Data> data) : d(std::move(data)) {}
TextSolid::~TextSolid() = default;
TextSolid::TextSolid(const TextSolid&) = default;
TextSolid& TextSolid::operator=(const TextSolid&) = default;
TextSolid::TextSolid(TextSolid&&) noexcept = default;
TextSolid& TextSolid::operator=(TextSolid&&) noexcept = default;

const TextDescription& TextSolid::description() const
{
    // A null d reads the shared empty Data, which holds a default description.
    return (d ? *d : emptyData()).description;
}

bool TextSolid::isEmpty() const
{
    // Empty when there is no Data or when its geometry reports empty.
    return !d || d->geometry->empty();
}

QString TextSolid::faceName() const
{
    return d ? d->faceName : QString();
}

// Flattens on the first call and caches the result under meshOnce, so concurrent first callers
// build it only once and later calls return the same reference. The character count is the size of
// the description's text.
const TextMeshData& TextSolid::mesh() const
{
    const Data& data = d ? *d : emptyData();
    std::call_once(data.meshOnce, [&data] {
        data.mesh = flattenByCharacter(*data.geometry, static_cast<int>(data.description.text().size()));
    });
    return data.mesh;
}

// One mesh for each distinct glyph mesh, in order of first placement; placements that share a
// glyph mesh add it only once. The order matches glyphMeshColours and the mesh numbers in
// glyphInstances.
std::vector<TextMeshData> TextSolid::glyphMeshes() const
{
    std::vector<TextMeshData> meshes;
    if (!d)
        return meshes;
    std::unordered_map<const GlyphMesh*, std::size_t> seen;
    for (const GlyphPlacement& p : d->geometry->placements)
        if (seen.emplace(p.mesh.get(), meshes.size()).second)
            meshes.push_back(meshData(p.mesh->mesh));
    return meshes;
}

// A glyph mesh takes its colour from the first placement that uses it; an invalid QColor means the
// text's own colours.
std::vector<QColor> TextSolid::glyphMeshColours() const
{
    std::vector<QColor> colours;
    if (!d)
        return colours;
    std::unordered_map<const GlyphMesh*, std::size_t> seen;
    for (const GlyphPlacement& p : d->geometry->placements)
        if (seen.emplace(p.mesh.get(), colours.size()).second)
            colours.push_back(p.colour.own ? QColor::fromRgba(p.colour.rgba) : QColor());
    return colours;
}

std::vector<GlyphInstance> TextSolid::glyphInstances() const
{
    std::vector<GlyphInstance> instances;
    if (!d)
        return instances;
    std::unordered_map<const GlyphMesh*, std::size_t> seen;
    instances.reserve(d->geometry->placements.size());
    for (const GlyphPlacement& p : d->geometry->placements) {
        // emplace keeps the number a mesh was first given, so a repeated glyph mesh reuses its
        // number in first-use order, which matches glyphMeshes.
        const std::size_t mesh = seen.emplace(p.mesh.get(), seen.size()).first->second;
        instances.push_back({mesh, static_cast<float>(p.dx), static_cast<float>(p.dy), p.firstCharacter,
                             p.characterCount});
    }
    return instances;
}

// Returns -1 for an empty text, a zero direction, any non-finite coordinate, or a ray that hits
// nothing. The ray has no length limit, and the geometry is picked untransformed, with the
// identity matrix.
int TextSolid::characterAt(const QVector3D& origin, const QVector3D& direction) const
{
    if (isEmpty() || direction.isNull())
        return -1;
    for (float c : {origin.x(), origin.y(), origin.z(), direction.x(), direction.y(), direction.z()})
        if (!std::isfinite(c))
            return -1;
    const Ray ray{origin, direction, std::numeric_limits<float>::max()};
    const std::optional<PlacementHit> hit = nearestPlacementHit(*d->geometry, QMatrix4x4(), ray, d->picking.get());
    return hit ? characterOfHit(*d->geometry, *hit) : -1;
}

// Fills the export options from the file options, chooses the format from the path, and returns
// the files that exportText reports. Every failure, including the empty-text check, reaches the
// caller as TextError.
QStringList TextSolid::save(const QString& path, const TextFileOptions& options) const
{
    return asTextError([&] {
        if (!d)
            throw TextError("cannot write \"" + path.toStdString() + "\": the text is empty");
        TextExportOptions file;
        file.format = exportFormatForPath(path);
        file.capHeightMm = options.capHeightMm();
        file.faceColor = options.faceColor();
        file.sideColor = options.sideColor();
        file.overwrite = options.overwrite();
        return exportText(d->shape, file, path, {nullptr, d->geometry.get()}).files;
    });
}

} // namespace morvex
