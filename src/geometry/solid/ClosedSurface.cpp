/*
 * Checks whether a triangle mesh is a closed 2-manifold surface. Vertices with bit-identical
 * positions are first welded to shared ids by sorting their float bits. Each triangle then yields
 * three directed edges packed into 64-bit keys. The surface passes only if no triangle is
 * degenerate, no directed edge repeats, and the sorted edges equal the sorted reversed edges.
 */
#include "geometry/solid/ClosedSurface.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace morvex {

bool isClosedSurface(const TextMesh& mesh)
{
    if (mesh.indices.size() % 3 != 0)
        return false;
    // Vertices at equal positions get one id: sorted by their bits (+ 0.0f makes -0 into 0).
    struct Keyed {
        std::array<std::uint32_t, 3> bits;
        std::uint32_t vertex;
    };
    std::vector<Keyed> keyed(mesh.vertices.size());
    for (std::size_t v = 0; v < mesh.vertices.size(); ++v) {
        const QVector3D& p = mesh.vertices[v].position;
        keyed[v] = {{std::bit_cast<std::uint32_t>(p.x() + 0.0f), std::bit_cast<std::uint32_t>(p.y() + 0.0f),
                     std::bit_cast<std::uint32_t>(p.z() + 0.0f)},
                    static_cast<std::uint32_t>(v)};
    }
    // Lexicographic order on the three bit patterns puts equal positions next to each other, so a
    // new id starts exactly where the bits change.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.bits < b.bits; });
    std::vector<std::uint32_t> welded(mesh.vertices.size());
    std::uint32_t id = 0;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k > 0 && keyed[k].bits != keyed[k - 1].bits)
            ++id;
        welded[keyed[k].vertex] = id;
    }

    // Every directed edge once, and its reverse once: the sorted edges, reversed and sorted
    // again, are the same list.
    std::vector<std::uint64_t> edges;
    std::vector<std::uint64_t> reversed;
    edges.reserve(mesh.indices.size());
    reversed.reserve(mesh.indices.size());
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const std::uint32_t v[3] = {welded[mesh.indices[t]], welded[mesh.indices[t + 1]], welded[mesh.indices[t + 2]]};
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            return false;
        for (int e = 0; e < 3; ++e) {
            const std::uint64_t a = v[e], b = v[(e + 1) % 3];
            // The start vertex goes in the high 32 bits and the end in the low, e.g. edge 3->5 is
            // 3<<32|5 and its reverse 5<<32|3.
            edges.push_back(a << 32 | b);
            reversed.push_back(b << 32 | a);
        }
    }
    std::sort(edges.begin(), edges.end());
    // Two triangles using one edge in the same direction means opposite windings meet there, or
    // more than two faces share it.
    if (std::adjacent_find(edges.begin(), edges.end()) != edges.end())
        return false;
    std::sort(reversed.begin(), reversed.end());
    // With no duplicates in `edges`, equality means each directed edge's reverse appears exactly
    // once.
    return edges == reversed;
}

}  // namespace morvex
