#include "geometry/solid/ClosedSurface.h"

#include <bit>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace morvex {
namespace {

struct PositionHash {
    std::size_t operator()(const QVector3D& p) const
    {
        std::uint64_t h = 0;
        for (int axis = 0; axis < 3; ++axis)
            h = (h ^ std::bit_cast<std::uint32_t>(p[axis] + 0.0f)) * 0x9E3779B97F4A7C15ull;  // + 0.0f: -0 is 0
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

}  // namespace

bool isClosedSurface(const TextMesh& mesh)
{
    std::unordered_map<QVector3D, std::uint32_t, PositionHash> ids;
    ids.reserve(mesh.vertices.size());
    std::vector<std::uint32_t> welded;
    welded.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices)
        welded.push_back(ids.try_emplace(v.position, static_cast<std::uint32_t>(ids.size())).first->second);

    // +1 per use in one direction, -1 per use in the other, both counted under the lower id
    // first; a second use in the same direction is caught on its own.
    std::unordered_map<std::uint64_t, int> balance;
    std::unordered_map<std::uint64_t, bool> directed;
    balance.reserve(mesh.indices.size());
    directed.reserve(mesh.indices.size());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t v[3] = {welded[mesh.indices[t]], welded[mesh.indices[t + 1]], welded[mesh.indices[t + 2]]};
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0])
            return false;
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t a = v[e], b = v[(e + 1) % 3];
            if (!directed.try_emplace((std::uint64_t{a} << 32) | b, true).second)
                return false;
            const bool forward = a < b;
            balance[forward ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a] += forward ? 1 : -1;
        }
    }
    for (const auto& [edge, count] : balance) {
        if (count != 0)
            return false;
    }
    return mesh.indices.size() % 3 == 0;
}

}  // namespace morvex
