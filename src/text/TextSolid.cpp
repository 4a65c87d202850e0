#include "text/TextSolidData.h"

#include "export/TextExport.h"
#include "geometry/MeshPicking.h"

#include <QMatrix4x4>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace morvex {
namespace {

void grow(QVector3D& lo, QVector3D& hi, const QVector3D& p)
{
    lo = QVector3D(std::min(lo.x(), p.x()), std::min(lo.y(), p.y()), std::min(lo.z(), p.z()));
    hi = QVector3D(std::max(hi.x(), p.x()), std::max(hi.y(), p.y()), std::max(hi.z(), p.z()));
}

// Bounds of nothing, as the header says: min > max.
const QVector3D kEmptyMin(1.0f, 1.0f, 1.0f);
const QVector3D kEmptyMax(0.0f, 0.0f, 0.0f);
// Where bounds start before they grow.
constexpr float kFar = std::numeric_limits<float>::max();
const QVector3D kGrowMin(kFar, kFar, kFar);
const QVector3D kGrowMax(-kFar, -kFar, -kFar);

// Bounds that grew from nothing are the empty ones.
void settle(QVector3D& lo, QVector3D& hi)
{
    if (lo.x() > hi.x()) {
        lo = kEmptyMin;
        hi = kEmptyMax;
    }
}

const TextSolid::Data& emptyData()
{
    static const auto data = std::make_shared<const TextSolid::Data>();
    return *data;
}

} // namespace

TextMeshData meshData(const TextMesh& mesh)
{
    TextMeshData out;
    out.positions.reserve(mesh.vertices.size() * 3);
    out.normals.reserve(mesh.vertices.size() * 3);
    for (const MeshVertex& v : mesh.vertices) {
        out.positions.insert(out.positions.end(), {v.position.x(), v.position.y(), v.position.z()});
        out.normals.insert(out.normals.end(), {v.normal.x(), v.normal.y(), v.normal.z()});
    }
    out.indices = mesh.indices;
    out.faces = {0, static_cast<std::uint32_t>(mesh.faceIndexCount)};
    out.sides = {static_cast<std::uint32_t>(mesh.faceIndexCount),
                 static_cast<std::uint32_t>(mesh.indices.size() - mesh.faceIndexCount)};
    out.boundsMin = mesh.empty() ? kEmptyMin : mesh.boundsMin;
    out.boundsMax = mesh.empty() ? kEmptyMax : mesh.boundsMax;
    return out;
}

TextMeshData flattenByCharacter(const TextGeometry& geometry, int characterCount)
{
    TextMeshData out;
    const std::size_t characters = static_cast<std::size_t>(std::max(characterCount, 0));
    out.characters.assign(characters, CharacterMesh{{}, {}, kEmptyMin, kEmptyMax});
    out.boundsMin = kEmptyMin;
    out.boundsMax = kEmptyMax;
    if (geometry.empty() || characters == 0)
        return out;
    out.boundsMin = kGrowMin;
    out.boundsMax = kGrowMax;
    for (CharacterMesh& c : out.characters) {
        c.boundsMin = kGrowMin;
        c.boundsMax = kGrowMax;
    }

    // Which character each triangle belongs to, placement by placement: a placement of one
    // glyph gives all its triangles to its first character; a merged cluster shares them out
    // by the glyph box nearest each triangle's middle, as picking does.
    struct Triangle {
        std::uint32_t character;
        std::uint32_t vertexBase;
        std::uint32_t placement;
        std::uint32_t first; // index into the placement's indices
    };
    std::vector<Triangle> faces;
    std::vector<Triangle> sides;
    std::vector<std::uint32_t> faceCount(characters, 0);
    std::vector<std::uint32_t> sideCount(characters, 0);
    std::size_t vertexTotal = 0;
    for (const GlyphPlacement& p : geometry.placements)
        vertexTotal += p.mesh->mesh.vertices.size();
    out.positions.reserve(vertexTotal * 3);
    out.normals.reserve(vertexTotal * 3);

    std::uint32_t vertexBase = 0;
    for (std::size_t pi = 0; pi < geometry.placements.size(); ++pi) {
        const GlyphPlacement& p = geometry.placements[pi];
        const TextMesh& mesh = p.mesh->mesh;
        const auto dx = static_cast<float>(p.dx);
        const auto dy = static_cast<float>(p.dy);
        for (const MeshVertex& v : mesh.vertices) {
            const QVector3D moved = v.position + QVector3D(dx, dy, 0.0f);
            out.positions.insert(out.positions.end(), {moved.x(), moved.y(), moved.z()});
            out.normals.insert(out.normals.end(), {v.normal.x(), v.normal.y(), v.normal.z()});
            grow(out.boundsMin, out.boundsMax, moved);
        }
        const int fallback = std::clamp(p.firstCharacter, 0, static_cast<int>(characters) - 1);
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            int character = fallback;
            if (p.characters) {
                const QVector3D middle = (mesh.vertices[mesh.indices[i]].position +
                                          mesh.vertices[mesh.indices[i + 1]].position +
                                          mesh.vertices[mesh.indices[i + 2]].position) /
                                         3.0f;
                const int hit = clusterCharacterAt(*p.characters, middle.x(), middle.y());
                if (hit >= 0 && hit < static_cast<int>(characters))
                    character = hit;
            }
            const Triangle t{static_cast<std::uint32_t>(character), vertexBase, static_cast<std::uint32_t>(pi),
                             static_cast<std::uint32_t>(i)};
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
    // triangles keep their order within a character).
    out.indices.resize((faces.size() + sides.size()) * 3);
    auto place = [&](const std::vector<Triangle>& triangles, const std::vector<std::uint32_t>& counts,
                     std::uint32_t start, IndexRange CharacterMesh::*range) {
        std::vector<std::uint32_t> next(characters);
        std::uint32_t at = start;
        for (std::size_t c = 0; c < characters; ++c) {
            (out.characters[c].*range) = {at, counts[c] * 3};
            next[c] = at;
            at += counts[c] * 3;
        }
        for (const Triangle& t : triangles) {
            const TextMesh& mesh = geometry.placements[t.placement].mesh->mesh;
            std::uint32_t& to = next[t.character];
            CharacterMesh& character = out.characters[t.character];
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t index = t.vertexBase + mesh.indices[t.first + k];
                out.indices[to++] = index;
                grow(character.boundsMin, character.boundsMax,
                     QVector3D(out.positions[index * 3], out.positions[index * 3 + 1], out.positions[index * 3 + 2]));
            }
        }
    };
    const auto faceIndices = static_cast<std::uint32_t>(faces.size() * 3);
    place(faces, faceCount, 0, &CharacterMesh::faces);
    place(sides, sideCount, faceIndices, &CharacterMesh::sides);
    out.faces = {0, faceIndices};
    out.sides = {faceIndices, static_cast<std::uint32_t>(sides.size() * 3)};
    settle(out.boundsMin, out.boundsMax);
    for (CharacterMesh& c : out.characters)
        settle(c.boundsMin, c.boundsMax);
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
    return (d ? *d : emptyData()).description;
}

bool TextSolid::isEmpty() const
{
    return !d || d->geometry->empty();
}

QString TextSolid::faceName() const
{
    return d ? d->faceName : QString();
}

const TextMeshData& TextSolid::mesh() const
{
    const Data& data = d ? *d : emptyData();
    std::call_once(data.meshOnce, [&data] {
        data.mesh = flattenByCharacter(*data.geometry, static_cast<int>(data.description.text.size()));
    });
    return data.mesh;
}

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

std::vector<GlyphInstance> TextSolid::glyphInstances() const
{
    std::vector<GlyphInstance> instances;
    if (!d)
        return instances;
    std::unordered_map<const GlyphMesh*, std::size_t> seen;
    instances.reserve(d->geometry->placements.size());
    for (const GlyphPlacement& p : d->geometry->placements) {
        const std::size_t mesh = seen.emplace(p.mesh.get(), seen.size()).first->second;
        instances.push_back({mesh, static_cast<float>(p.dx), static_cast<float>(p.dy), p.firstCharacter,
                             p.characterCount});
    }
    return instances;
}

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

QStringList TextSolid::save(const QString& path, const TextFileOptions& options) const
{
    return asTextError([&] {
        if (!d)
            throw TextError("cannot write \"" + path.toStdString() + "\": the text is empty");
        TextExportOptions file;
        file.format = exportFormatForPath(path);
        file.capHeightMm = options.capHeightMm;
        file.faceColor = options.faceColor;
        file.sideColor = options.sideColor;
        file.overwrite = options.overwrite;
        return exportText(d->shape, file, path, {nullptr, d->geometry.get()}).files;
    });
}

} // namespace morvex
