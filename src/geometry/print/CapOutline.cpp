#include "geometry/print/CapOutline.h"

#include "geometry/print/OutlineBoolean.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvex {
namespace {

using Key = std::pair<float, float>;

}  // namespace

ContourSet frontCapOutline(const TextMesh& mesh)
{
    if (mesh.empty())
        return {};
    float top = mesh.vertices.front().position.z();
    for (const MeshVertex& v : mesh.vertices)
        top = std::max(top, v.position.z());

    // Weld the front-cap corners by position, then keep the directed edges whose reverse no other
    // cap triangle has: they run around the filled area counter-clockwise.
    std::map<Key, std::uint32_t> ids;
    std::vector<Point2> points;
    auto idOf = [&](const QVector3D& p) {
        const auto [it, added] = ids.try_emplace(Key{p.x(), p.y()}, static_cast<std::uint32_t>(points.size()));
        if (added)
            points.push_back({p.x(), p.y()});
        return it->second;
    };
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> edges;
    const std::size_t capEnd = std::min(mesh.faceIndexCount, mesh.indices.size());
    for (std::size_t t = 0; t + 2 < capEnd; t += 3) {
        const QVector3D& a = mesh.vertices[mesh.indices[t]].position;
        const QVector3D& b = mesh.vertices[mesh.indices[t + 1]].position;
        const QVector3D& c = mesh.vertices[mesh.indices[t + 2]].position;
        if (a.z() != top || b.z() != top || c.z() != top)
            continue;
        const std::uint32_t ia = idOf(a), ib = idOf(b), ic = idOf(c);
        for (const auto& [from, to] : {std::pair{ia, ib}, std::pair{ib, ic}, std::pair{ic, ia}}) {
            auto reverse = edges.find({to, from});
            if (reverse != edges.end() && reverse->second > 0) {
                if (--reverse->second == 0)
                    edges.erase(reverse);
            } else {
                ++edges[{from, to}];
            }
        }
    }

    // Chain the boundary edges into loops. Every corner has as many boundary edges leaving as
    // arriving, so following any leaving edge closes a loop; the union below parts loops that
    // touch themselves.
    std::unordered_multimap<std::uint32_t, std::uint32_t> next;
    for (const auto& [edge, count] : edges) {
        for (int i = 0; i < count; ++i)
            next.emplace(edge.first, edge.second);
    }
    ContourSet loops;
    while (!next.empty()) {
        auto it = next.begin();
        const std::uint32_t start = it->first;
        std::uint32_t at = start;
        do {
            loops.points.push_back(points[at]);
            const std::uint32_t to = it->second;
            next.erase(it);
            at = to;
            it = next.find(at);
        } while (at != start && it != next.end());
        loops.closeContour();
    }
    return uniteOutlines(loops);
}

}  // namespace morvex
