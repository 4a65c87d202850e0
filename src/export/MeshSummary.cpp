#include "export/MeshSummary.h"

#include "geometry/solid/TextMesh.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvex {
namespace {

struct PositionKey {
    float x, y, z;
    friend bool operator==(const PositionKey&, const PositionKey&) = default;
};

struct PositionHash {
    std::size_t operator()(const PositionKey& k) const
    {
        // +0.0f makes -0 and +0 hash alike, as they compare equal.
        const auto bits = [](float f) { return static_cast<std::size_t>(std::bit_cast<std::uint32_t>(f + 0.0f)); };
        return bits(k.x) * 73856093u ^ bits(k.y) * 19349663u ^ bits(k.z) * 83492791u;
    }
};

// Whether the corners lie on one line, judged exactly: the coordinates are floats, whose
// differences and products a double holds without rounding at the sizes a file holds.
bool hasZeroArea(const QVector3D& p0, const QVector3D& p1, const QVector3D& p2)
{
    const double ax = double(p1.x()) - p0.x(), ay = double(p1.y()) - p0.y(), az = double(p1.z()) - p0.z();
    const double bx = double(p2.x()) - p0.x(), by = double(p2.y()) - p0.y(), bz = double(p2.z()) - p0.z();
    return ay * bz - az * by == 0.0 && az * bx - ax * bz == 0.0 && ax * by - ay * bx == 0.0;
}

}  // namespace

namespace {

MeshSummary summarizeSolid(const TextMesh& mesh, std::vector<std::size_t>* faulty)
{
    MeshSummary summary;
    summary.triangles = mesh.indices.size() / 3;
    if (mesh.vertices.empty())
        return summary;

    PointBounds box;
    std::vector<std::uint32_t> weldedOf(mesh.vertices.size());
    std::unordered_map<PositionKey, std::uint32_t, PositionHash> welded;
    welded.reserve(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const QVector3D& p = mesh.vertices[i].position;
        box.add(p);
        const auto [it, added] = welded.try_emplace(PositionKey{p.x(), p.y(), p.z()},
                                                    static_cast<std::uint32_t>(welded.size()));
        weldedOf[i] = it->second;
    }
    summary.size = box.max - box.min;

    // Each edge once per triangle as (low, high, direction); sorting groups the uses of an edge.
    struct EdgeUse {
        std::uint32_t a, b;
        std::uint32_t triangle;
        bool forward;
    };
    std::vector<EdgeUse> uses;
    uses.reserve(mesh.indices.size());
    double volume6 = 0.0;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        std::uint32_t corner[3];
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t index = mesh.indices[t + k];
            corner[k] = index < weldedOf.size() ? weldedOf[index] : UINT32_MAX;
        }
        if (corner[0] == UINT32_MAX || corner[1] == UINT32_MAX || corner[2] == UINT32_MAX ||
            corner[0] == corner[1] || corner[1] == corner[2] || corner[0] == corner[2]) {
            ++summary.degenerateTriangles;
            if (faulty)
                faulty->push_back(t / 3);
            continue;
        }
        const QVector3D& p0 = mesh.vertices[mesh.indices[t]].position;
        const QVector3D& p1 = mesh.vertices[mesh.indices[t + 1]].position;
        const QVector3D& p2 = mesh.vertices[mesh.indices[t + 2]].position;
        volume6 += QVector3D::dotProduct(p0, QVector3D::crossProduct(p1, p2));
        if (hasZeroArea(p0, p1, p2)) {
            ++summary.zeroAreaTriangles;
            if (faulty)
                faulty->push_back(t / 3);
        }
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t a = corner[k];
            const std::uint32_t b = corner[(k + 1) % 3];
            uses.push_back({std::min(a, b), std::max(a, b), static_cast<std::uint32_t>(t / 3), a < b});
        }
    }
    summary.volume = volume6 / 6.0;

    // Grouped by the edge's low end in one counting pass (ends are welded indices, fewer than
    // the vertices), then each vertex's few edges sorted by their high end: linear in the edges
    // where a sort of all of them was most of a file's check.
    {
        std::vector<std::uint32_t> start(welded.size() + 1, 0);
        for (const EdgeUse& use : uses)
            ++start[use.a + 1];
        for (std::size_t v = 1; v < start.size(); ++v)
            start[v] += start[v - 1];
        std::vector<EdgeUse> grouped(uses.size());
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (const EdgeUse& use : uses)
            grouped[next[use.a]++] = use;
        for (std::size_t v = 0; v + 1 < start.size(); ++v) {
            std::sort(grouped.begin() + start[v], grouped.begin() + start[v + 1],
                      [](const EdgeUse& l, const EdgeUse& r) { return l.b < r.b; });
        }
        uses = std::move(grouped);
    }
    for (std::size_t i = 0; i < uses.size();) {
        std::size_t j = i;
        int forward = 0;
        while (j < uses.size() && uses[j].a == uses[i].a && uses[j].b == uses[i].b) {
            forward += uses[j].forward ? 1 : 0;
            ++j;
        }
        const std::size_t count = j - i;
        const bool bad = count != 2 || forward != 1;
        if (count == 1)
            ++summary.openEdges;
        else if (count > 2)
            ++summary.overusedEdges;
        else if (forward != 1)
            ++summary.misorientedEdges;
        if (bad && faulty) {
            for (std::size_t k = i; k < j; ++k)
                faulty->push_back(uses[k].triangle);
        }
        i = j;
    }
    if (faulty) {
        std::sort(faulty->begin(), faulty->end());
        faulty->erase(std::unique(faulty->begin(), faulty->end()), faulty->end());
    }
    return summary;
}

}  // namespace

MeshSummary summarizeMesh(const TextMesh& mesh, std::vector<std::size_t>* faulty)
{
    if (mesh.colourSpans.empty())
        return summarizeSolid(mesh, faulty);
    // The text's own colours and each colour of the colour glyphs' layers are solids of their
    // own, which may touch along a wall: each is checked on its own.
    std::vector<std::pair<std::size_t, std::size_t>> parts{{0, mesh.ownColourEnd()}};
    for (const ColourSpan& span : mesh.colourSpans)
        parts.emplace_back(span.first, span.first + span.count);
    MeshSummary total;
    TextMesh part;
    part.vertices = mesh.vertices;
    for (const auto& [first, end] : parts) {
        const std::size_t from = std::min(first, mesh.indices.size());
        const std::size_t to = std::min(end, mesh.indices.size());
        if (to <= from)
            continue;
        part.indices.assign(mesh.indices.begin() + static_cast<std::ptrdiff_t>(from),
                            mesh.indices.begin() + static_cast<std::ptrdiff_t>(to));
        std::vector<std::size_t> partFaulty;
        const MeshSummary s = summarizeSolid(part, faulty ? &partFaulty : nullptr);
        total.triangles += s.triangles;
        total.openEdges += s.openEdges;
        total.overusedEdges += s.overusedEdges;
        total.misorientedEdges += s.misorientedEdges;
        total.degenerateTriangles += s.degenerateTriangles;
        total.zeroAreaTriangles += s.zeroAreaTriangles;
        total.volume += s.volume;
        if (faulty)
            for (const std::size_t t : partFaulty)
                faulty->push_back(t + from / 3);
    }
    PointBounds box;
    for (const MeshVertex& v : mesh.vertices)
        box.add(v.position);
    total.size = box.empty() ? QVector3D() : box.max - box.min;
    return total;
}

}  // namespace morvex
