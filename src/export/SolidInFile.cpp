#include "export/SolidInFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

namespace morvex {
namespace {

struct Key {
    float x, y, z;
    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& k) const
    {
        const auto bits = [](float f) { return static_cast<std::size_t>(std::bit_cast<std::uint32_t>(f + 0.0f)); };
        return bits(k.x) * 73856093u ^ bits(k.y) * 19349663u ^ bits(k.z) * 83492791u;
    }
};

// The mesh with each vertex moved to its stored position, for the weld and the checks.
TextMesh storedMesh(const TextMesh& placed, ExportFormat format)
{
    TextMesh stored;
    stored.indices = placed.indices;
    stored.faceIndexCount = placed.faceIndexCount;
    stored.vertices.reserve(placed.vertices.size());
    for (const MeshVertex& v : placed.vertices)
        stored.vertices.push_back({storedPosition(v.position, format), v.normal});
    return stored;
}

std::string describe(const MeshSummary& s)
{
    std::string parts;
    const auto add = [&parts](std::size_t n, const char* what) {
        if (n == 0)
            return;
        if (!parts.empty())
            parts += ", ";
        parts += std::to_string(n) + " " + what;
    };
    add(s.openEdges, "open edges");
    add(s.overusedEdges, "edges shared by more than two triangles");
    add(s.misorientedEdges, "edges between triangles wound against each other");
    add(s.degenerateTriangles, "collapsed triangles");
    add(s.zeroAreaTriangles, "zero-area triangles");
    if (parts.empty())
        parts = "it encloses no volume";
    return parts;
}

}  // namespace

QVector3D storedPosition(const QVector3D& millimetres, ExportFormat format)
{
    if (format != ExportFormat::Glb && format != ExportFormat::Gltf)
        return millimetres;
    return QVector3D(static_cast<float>(millimetres.x() * kMetresPerMillimetre),
                     static_cast<float>(millimetres.y() * kMetresPerMillimetre),
                     static_cast<float>(millimetres.z() * kMetresPerMillimetre));
}

SolidInFile solidInFile(const TextMesh& placed, ExportFormat format)
{
    const TextMesh stored = storedMesh(placed, format);

    // Triangles whose corners the stored numbers weld together: dropped, with the caps' count.
    std::vector<std::uint32_t> weldedOf(stored.vertices.size());
    {
        std::unordered_map<Key, std::uint32_t, KeyHash> welded;
        welded.reserve(stored.vertices.size());
        for (std::size_t i = 0; i < stored.vertices.size(); ++i) {
            const QVector3D& p = stored.vertices[i].position;
            weldedOf[i] = welded.try_emplace(Key{p.x(), p.y(), p.z()}, static_cast<std::uint32_t>(welded.size()))
                              .first->second;
        }
    }
    SolidInFile result;
    std::vector<std::size_t> kept;  // original triangle index of each kept triangle
    kept.reserve(placed.indices.size() / 3);
    for (std::size_t t = 0; t + 2 < placed.indices.size(); t += 3) {
        const std::uint32_t a = weldedOf[placed.indices[t]];
        const std::uint32_t b = weldedOf[placed.indices[t + 1]];
        const std::uint32_t c = weldedOf[placed.indices[t + 2]];
        if (a == b || b == c || a == c)
            ++result.collapsedTriangles;
        else
            kept.push_back(t / 3);
    }

    TextMesh checked;
    if (result.collapsedTriangles == 0) {
        result.mesh = placed;
        checked = stored;
    } else {
        result.mesh.vertices = placed.vertices;
        result.mesh.boundsMin = placed.boundsMin;
        result.mesh.boundsMax = placed.boundsMax;
        checked.vertices = stored.vertices;
        for (const std::size_t t : kept) {
            for (int k = 0; k < 3; ++k) {
                result.mesh.indices.push_back(placed.indices[3 * t + k]);
                checked.indices.push_back(placed.indices[3 * t + k]);
            }
            if (3 * t < placed.faceIndexCount)
                result.mesh.faceIndexCount += 3;
        }
        checked.faceIndexCount = result.mesh.faceIndexCount;
    }

    std::vector<std::size_t> faulty;
    result.summary = summarizeMesh(checked, &faulty);
    result.summary.size = placed.boundsMax - placed.boundsMin;
    if (!result.summary.watertight()) {
        if (result.collapsedTriangles != 0) {
            for (std::size_t& t : faulty)
                t = kept[t];
        }
        throw UnsolidMeshError("the mesh is not a closed solid once rounded to the file's numbers (" +
                                   describe(result.summary) + ")",
                               std::move(faulty));
    }
    return result;
}

}  // namespace morvex
