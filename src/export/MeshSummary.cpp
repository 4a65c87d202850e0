#include "export/MeshSummary.h"

#include "geometry/solid/TextMesh.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace morvex {
namespace {

std::uint32_t hashOf(const QVector3D& p)
{
    // +0.0f makes -0 and +0 hash alike, as they compare equal.
    const auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f + 0.0f); };
    std::uint32_t h = bits(p.x()) * 0x9e3779b1u;
    h = (h ^ (h >> 15) ^ bits(p.y())) * 0x85ebca77u;
    h = (h ^ (h >> 13) ^ bits(p.z())) * 0xc2b2ae3du;
    return h ^ (h >> 16);
}

bool samePosition(const QVector3D& a, const QVector3D& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
}

// Whether the corners lie on one line, judged exactly: the coordinates are floats, whose
// differences and products a double holds without rounding at the sizes a file holds.
bool hasZeroArea(const QVector3D& p0, const QVector3D& p1, const QVector3D& p2)
{
    const double ax = double(p1.x()) - p0.x(), ay = double(p1.y()) - p0.y(), az = double(p1.z()) - p0.z();
    const double bx = double(p2.x()) - p0.x(), by = double(p2.y()) - p0.y(), bz = double(p2.z()) - p0.z();
    return ay * bz - az * by == 0.0 && az * bx - ax * bz == 0.0 && ax * by - ay * bx == 0.0;
}

}  // namespace

PositionWeld weldPositions(const std::vector<MeshVertex>& vertices)
{
    // Open addressing: a table of welded numbers + 1 (0: empty) half again the vertices' count,
    // each number standing for the first vertex at its position: filled two thirds at most, a
    // quarter for a text's mesh, whose caps and walls share each position. No node per entry,
    // as a hash map of positions would allocate; this was most of a large file's check.
    PositionWeld weld;
    weld.of.resize(vertices.size());
    std::size_t capacity = 16;
    while (capacity < vertices.size() + vertices.size() / 2)
        capacity *= 2;
    const std::size_t mask = capacity - 1;
    std::vector<std::uint32_t> table(capacity, 0u);
    std::vector<std::uint32_t> first;
    first.reserve(vertices.size() / 2);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const QVector3D& p = vertices[i].position;
        std::size_t slot = hashOf(p) & mask;
        for (;;) {
            const std::uint32_t entry = table[slot];
            if (entry == 0) {
                table[slot] = weld.count + 1;
                first.push_back(static_cast<std::uint32_t>(i));
                weld.of[i] = weld.count++;
                break;
            }
            if (samePosition(vertices[first[entry - 1]].position, p)) {
                weld.of[i] = entry - 1;
                break;
            }
            slot = (slot + 1) & mask;
        }
    }
    return weld;
}

namespace {

MeshSummary summarizeSolid(const TextMesh& mesh, const PositionWeld& weld, std::vector<std::size_t>* faulty)
{
    MeshSummary summary;
    summary.triangles = mesh.indices.size() / 3;
    if (mesh.vertices.empty())
        return summary;

    PointBounds box;
    for (const MeshVertex& v : mesh.vertices)
        box.add(v.position);
    summary.size = box.max - box.min;

    // Each triangle's welded corners; UINT32_MAX marks a triangle that is skipped (an index
    // out of range or two corners welded into one).
    const std::size_t triangleCount = mesh.indices.size() / 3;
    const auto corners = [&](std::size_t t, std::uint32_t (&corner)[3]) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t index = mesh.indices[3 * t + k];
            corner[k] = index < weld.of.size() ? weld.of[index] : UINT32_MAX;
        }
        return corner[0] != UINT32_MAX && corner[1] != UINT32_MAX && corner[2] != UINT32_MAX &&
               corner[0] != corner[1] && corner[1] != corner[2] && corner[0] != corner[2];
    };

    // Every edge use grouped by its lower end, in one counting pass and one placing pass: linear
    // in the edges where a sort of all of them was most of a file's check.
    std::vector<std::uint32_t> start(static_cast<std::size_t>(weld.count) + 1, 0u);
    double volume6 = 0.0;
    for (std::size_t t = 0; t < triangleCount; ++t) {
        std::uint32_t corner[3];
        if (!corners(t, corner)) {
            ++summary.degenerateTriangles;
            if (faulty)
                faulty->push_back(t);
            continue;
        }
        const QVector3D& p0 = mesh.vertices[mesh.indices[3 * t]].position;
        const QVector3D& p1 = mesh.vertices[mesh.indices[3 * t + 1]].position;
        const QVector3D& p2 = mesh.vertices[mesh.indices[3 * t + 2]].position;
        volume6 += QVector3D::dotProduct(p0, QVector3D::crossProduct(p1, p2));
        if (hasZeroArea(p0, p1, p2)) {
            ++summary.zeroAreaTriangles;
            if (faulty)
                faulty->push_back(t);
        }
        for (int k = 0; k < 3; ++k)
            ++start[std::min(corner[k], corner[(k + 1) % 3]) + 1];
    }
    summary.volume = volume6 / 6.0;
    for (std::size_t v = 1; v < start.size(); ++v)
        start[v] += start[v - 1];

    // An edge use: its upper end, and its triangle with whether it runs from lower to upper.
    struct EdgeUse {
        std::uint32_t high;
        std::uint32_t triangleAndForward;
    };
    // Every entry is written before it is read: left uninitialised, not cleared first.
    const std::unique_ptr<EdgeUse[]> uses(new EdgeUse[start.back()]);
    {
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        for (std::size_t t = 0; t < triangleCount; ++t) {
            std::uint32_t corner[3];
            if (!corners(t, corner))
                continue;
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t a = corner[k], b = corner[(k + 1) % 3];
                uses[next[std::min(a, b)]++] = {std::max(a, b), static_cast<std::uint32_t>(t << 1) | (a < b ? 1u : 0u)};
            }
        }
    }
    for (std::size_t v = 0; v + 1 < start.size(); ++v) {
        // A position's few edges, by their upper end: a handful each, sorted by insertion, but a
        // fan's centre may have many.
        if (start[v + 1] - start[v] > 16) {
            std::sort(uses.get() + start[v], uses.get() + start[v + 1],
                      [](const EdgeUse& l, const EdgeUse& r) { return l.high < r.high; });
        } else {
            for (std::uint32_t i = start[v] + 1; i < start[v + 1]; ++i) {
                const EdgeUse use = uses[i];
                std::uint32_t j = i;
                for (; j > start[v] && uses[j - 1].high > use.high; --j)
                    uses[j] = uses[j - 1];
                uses[j] = use;
            }
        }
        for (std::uint32_t i = start[v]; i < start[v + 1];) {
            std::uint32_t j = i;
            int forward = 0;
            while (j < start[v + 1] && uses[j].high == uses[i].high) {
                forward += static_cast<int>(uses[j].triangleAndForward & 1u);
                ++j;
            }
            const std::uint32_t count = j - i;
            const bool bad = count != 2 || forward != 1;
            if (count == 1)
                ++summary.openEdges;
            else if (count > 2)
                ++summary.overusedEdges;
            else if (forward != 1)
                ++summary.misorientedEdges;
            if (bad && faulty) {
                for (std::uint32_t k = i; k < j; ++k)
                    faulty->push_back(uses[k].triangleAndForward >> 1);
            }
            i = j;
        }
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
    return summarizeMesh(mesh, weldPositions(mesh.vertices), faulty);
}

MeshSummary summarizeMesh(const TextMesh& mesh, const PositionWeld& weld, std::vector<std::size_t>* faulty)
{
    if (mesh.colourSpans.empty())
        return summarizeSolid(mesh, weld, faulty);
    // The text's own colours and each colour of the colour glyphs' layers are solids of their
    // own, which may touch along a wall: each is checked on its own, over the same vertices.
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
        const MeshSummary s = summarizeSolid(part, weld, faulty ? &partFaulty : nullptr);
        total.addCounts(s);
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
