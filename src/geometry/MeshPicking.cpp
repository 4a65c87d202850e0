/*
 * Finds the nearest glyph placement that a ray meets and turns that hit into a character index.
 * NearestHitSearch works on its own copy of the ray. Its tMax shrinks to each hit, so later box
 * and triangle tests reject anything farther. With a matching PlacementTree the search descends
 * from the top-level boxes, each tested after mapping its eight corners into ray space; otherwise
 * every placement is tried in order. The hit's barycentric weights rebuild the point in the mesh's
 * own em coordinates, which clusterCharacterAt uses to choose among a merged cluster's characters.
 */
#include "geometry/MeshPicking.h"

#include "geometry/PlacementTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace morvex {
namespace {

// Whether the ray meets the box for some t in [0, limit] (slabs of Kay and Kajiya).
bool rayMeetsBox(const Ray& ray, QVector3D lo, QVector3D hi, float limit)
{
    // The range of t still inside every slab seen so far starts as [0, limit] and narrows per
    // axis. Once it is empty, the ray misses.
    float near = 0.0f;
    float far = limit;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.origin[axis];
        const float d = ray.direction[axis];
        // A near-zero component means the ray runs parallel to this slab, so it stays inside only
        // if its origin already lies between the two planes; dividing would give infinities.
        if (std::abs(d) < 1e-30f) {
            if (o < lo[axis] || o > hi[axis])
                return false;
            continue;
        }
        float t0 = (lo[axis] - o) / d;
        float t1 = (hi[axis] - o) / d;
        // A negative component reaches the hi plane first. With o = 0, d = -1, lo = -3 and hi =
        // -1, t0 = 3 and t1 = 1, swapped to [1, 3].
        if (t0 > t1)
            std::swap(t0, t1);
        near = std::max(near, t0);
        far = std::min(far, t1);
        if (near > far)
            return false;
    }
    return true;
}

} // namespace

namespace {

struct TriangleHit {
    float t = 0.0f;
    float u = 0.0f; // barycentric weights of b and c
    float v = 0.0f;
};

// det is the triple product of edge1, the direction and edge2. Both signs are accepted, so
// triangles facing away from the ray are hit too.
std::optional<TriangleHit> intersect(const Ray& ray, QVector3D a, QVector3D b, QVector3D c)
{
    const QVector3D edge1 = b - a;
    const QVector3D edge2 = c - a;
    const QVector3D p = QVector3D::crossProduct(ray.direction, edge2);
    const float det = QVector3D::dotProduct(edge1, p);
    // Relative to the sizes involved, so that tiny (em-sized, far away) triangles still count.
    const float scale = edge1.length() * edge2.length() * ray.direction.length();
    // Written as !(x > y), so a NaN det from degenerate input also counts as a miss.
    if (!(std::abs(det) > 1e-7f * scale))
        return std::nullopt;
    const float inverse = 1.0f / det;
    const QVector3D s = ray.origin - a;
    const float u = QVector3D::dotProduct(s, p) * inverse;
    if (u < 0.0f || u > 1.0f)
        return std::nullopt;
    const QVector3D q = QVector3D::crossProduct(s, edge1);
    const float v = QVector3D::dotProduct(ray.direction, q) * inverse;
    // The point is inside only when u >= 0, v >= 0 and u + v <= 1; a then weighs 1 - u - v.
    if (v < 0.0f || u + v > 1.0f)
        return std::nullopt;
    const float t = QVector3D::dotProduct(edge2, q) * inverse;
    // tMax is the bound that NearestHitSearch shrinks, so only hits nearer than the best so far
    // pass.
    if (t < 0.0f || t > ray.tMax)
        return std::nullopt;
    return TriangleHit{t, u, v};
}

} // namespace

std::optional<float> intersectTriangle(const Ray& ray, QVector3D a, QVector3D b, QVector3D c)
{
    const std::optional<TriangleHit> hit = intersect(ray, a, b, c);
    return hit ? std::optional<float>(hit->t) : std::nullopt;
}

void meshBounds(const TextMesh& mesh, QVector3D& boundsMin, QVector3D& boundsMax)
{
    // Lo (1, 1, 1) above hi (0, 0, 0) is the same empty marker that PlacementTree::Box uses.
    if (mesh.vertices.empty()) {
        boundsMin = QVector3D(1, 1, 1);
        boundsMax = QVector3D(0, 0, 0);
        return;
    }
    // Trust the mesh's own bounds when they are a box that holds its first vertex; a mesh made
    // without them has both at the origin.
    const QVector3D first = mesh.vertices.front().position;
    // X and y must strictly increase while z may be flat, so a zero-depth mesh keeps its bounds; a
    // mesh whose bounds are both at the origin fails the x test. Only one vertex is checked,
    // keeping the test constant-time.
    const bool ownBoundsHold = mesh.boundsMin.x() < mesh.boundsMax.x() && mesh.boundsMin.y() < mesh.boundsMax.y() &&
                               mesh.boundsMin.z() <= mesh.boundsMax.z() && first.x() >= mesh.boundsMin.x() &&
                               first.x() <= mesh.boundsMax.x() && first.y() >= mesh.boundsMin.y() &&
                               first.y() <= mesh.boundsMax.y() && first.z() >= mesh.boundsMin.z() &&
                               first.z() <= mesh.boundsMax.z();
    if (ownBoundsHold) {
        boundsMin = mesh.boundsMin;
        boundsMax = mesh.boundsMax;
        return;
    }
    vertexBounds(mesh.vertices, boundsMin, boundsMax);
}

namespace {

// The bounds, in ray space, of a box in em mapped by toRaySpace: those of its eight corners.
PlacementTree::Box mappedBox(const QMatrix4x4& toRaySpace, const PlacementTree::Box& box)
{
    // Starting at +max and -max lets the first corner set both ends.
    PlacementTree::Box out;
    out.lo = QVector3D(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::max());
    out.hi = -out.lo;
    // Bits 0, 1 and 2 of corner pick hi or lo for x, y and z; corner 5 (binary 101) is (hi.x,
    // lo.y, hi.z).
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D p = toRaySpace.map(QVector3D(corner & 1 ? box.hi.x() : box.lo.x(),
                                                     corner & 2 ? box.hi.y() : box.lo.y(),
                                                     corner & 4 ? box.hi.z() : box.lo.z()));
        out.lo = QVector3D(std::min(out.lo.x(), p.x()), std::min(out.lo.y(), p.y()), std::min(out.lo.z(), p.z()));
        out.hi = QVector3D(std::max(out.hi.x(), p.x()), std::max(out.hi.y(), p.y()), std::max(out.hi.z(), p.z()));
    }
    return out;
}

// The search for the nearest hit: the ray's reach shrinks to each hit found, so that farther
// boxes are passed over.
class NearestHitSearch {
public:
    NearestHitSearch(const TextGeometry& geometry, const QMatrix4x4& toRaySpace, const Ray& ray)
        : m_geometry(geometry), m_toRaySpace(toRaySpace), m_search(ray)
    {
    }

    // Empty boxes, from placements with no mesh or leaves holding only such placements, are never
    // entered. The test uses the current, shrinking tMax.
    bool meets(const PlacementTree::Box& box) const
    {
        if (box.empty())
            return false;
        const PlacementTree::Box mapped = mappedBox(m_toRaySpace, box);
        return rayMeetsBox(m_search, mapped.lo, mapped.hi, m_search.tMax);
    }

    void tryPlacement(std::size_t i)
    {
        const GlyphPlacement& placement = m_geometry.placements[i];
        if (!placement.mesh || !meets(PlacementTree::placementBox(placement)))
            return;
        const TextMesh& mesh = placement.mesh->mesh;
        const QVector3D offset(static_cast<float>(placement.dx), static_cast<float>(placement.dy), 0.0f);
        // m_mapped is reused from placement to placement; each placement's vertices are mapped
        // once, then each triangle is tested.
        m_mapped.resize(mesh.vertices.size());
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
            m_mapped[v] = m_toRaySpace.map(mesh.vertices[v].position + offset);
        for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
            const std::uint32_t a = mesh.indices[k], b = mesh.indices[k + 1], c = mesh.indices[k + 2];
            // Triangles with an index past the vertex list are skipped rather than read.
            if (a >= m_mapped.size() || b >= m_mapped.size() || c >= m_mapped.size())
                continue;
            if (const std::optional<TriangleHit> hit = intersect(m_search, m_mapped[a], m_mapped[b], m_mapped[c])) {
                // The same weights applied to the unmapped em positions, without the placement
                // offset, give the local point, so it does not depend on what toRaySpace does to
                // the text.
                const QVector3D local = (1.0f - hit->u - hit->v) * mesh.vertices[a].position +
                                        hit->u * mesh.vertices[b].position + hit->v * mesh.vertices[c].position;
                m_best = PlacementHit{i, hit->t, local};
                // A later hit at equal t also passes and replaces the earlier one.
                m_search.tMax = hit->t; // only nearer hits from here on
            }
        }
    }

    // Looks under box `index` of tree level `level`.
    void descend(const PlacementTree& tree, std::size_t level, std::size_t index)
    {
        if (!meets(tree.levels()[level][index]))
            return;
        if (level == 0) {
            // Leaf index covers placements index*16 up to (index+1)*16, clipped at the end. With
            // 50 placements, leaf 3 covers only 48 and 49.
            const std::size_t end = std::min(m_geometry.placements.size(), (index + 1) * PlacementTree::kLeafRun);
            for (std::size_t i = index * PlacementTree::kLeafRun; i < end; ++i)
                tryPlacement(i);
            return;
        }
        // The children of box index at level k are boxes index*8 to index*8+7 of level k-1,
        // clipped to that level's size.
        const std::size_t end = std::min(tree.levels()[level - 1].size(), (index + 1) * PlacementTree::kFanOut);
        for (std::size_t child = index * PlacementTree::kFanOut; child < end; ++child)
            descend(tree, level - 1, child);
    }

    const std::optional<PlacementHit>& best() const { return m_best; }

private:
    const TextGeometry& m_geometry;
    // The matrix is held by reference, so it must outlive the search; nearestPlacementHit keeps it
    // in scope throughout.
    const QMatrix4x4& m_toRaySpace;
    // This copy is what shrinks, so the caller's ray keeps its tMax.
    Ray m_search;
    std::vector<QVector3D> m_mapped;
    std::optional<PlacementHit> m_best;
};

} // namespace

std::optional<PlacementHit> nearestPlacementHit(const TextGeometry& geometry, const QMatrix4x4& toRaySpace,
                                                const Ray& ray, const PlacementTree* tree)
{
    NearestHitSearch search(geometry, toRaySpace, ray);
    // A tree with a different placement count is taken as another geometry's, and the full scan
    // below runs instead.
    if (tree && tree->placementCount() == geometry.placements.size()) {
        if (!tree->levels().empty()) {
            const std::size_t top = tree->levels().size() - 1;
            // Top-level boxes are descended in order; a hit under an early one already narrows the
            // search for the rest.
            for (std::size_t i = 0; i < tree->levels()[top].size(); ++i)
                search.descend(*tree, top, i);
        }
        return search.best();
    }
    for (std::size_t i = 0; i < geometry.placements.size(); ++i)
        search.tryPlacement(i);
    return search.best();
}

int clusterCharacterAt(const std::vector<ClusterCharacter>& characters, float x, float y)
{
    const ClusterCharacter* best = nullptr;
    float bestArea = std::numeric_limits<float>::max();
    float bestDistance = std::numeric_limits<float>::max();
    for (const ClusterCharacter& c : characters) {
        // The squared gap from the point to each box is zero inside it. Ties, including every box
        // that holds the point, go to the smaller area. For boxes [0,1]×[0,1] and
        // [0.2,0.4]×[0,0.5] and point (0.3, 0.2), both distances are 0 and the second box (area
        // 0.1) wins.
        const float dx = std::max({c.minX - x, 0.0f, x - c.maxX});
        const float dy = std::max({c.minY - y, 0.0f, y - c.maxY});
        const float distance = dx * dx + dy * dy;
        const float area = (c.maxX - c.minX) * (c.maxY - c.minY);
        // The comparisons are strict, so of boxes equal in both distance and area the first in the
        // list is kept.
        if (distance < bestDistance || (distance == bestDistance && area < bestArea)) {
            best = &c;
            bestDistance = distance;
            bestArea = area;
        }
    }
    return best ? best->firstCharacter : -1;
}

int characterOfHit(const TextGeometry& geometry, const PlacementHit& hit)
{
    // hit.placement must index this same geometry's placements. Without cluster boxes, the
    // placement's first character is the answer.
    const GlyphPlacement& placement = geometry.placements[hit.placement];
    return placement.characters ? clusterCharacterAt(*placement.characters, hit.local.x(), hit.local.y())
                                : placement.firstCharacter;
}

} // namespace morvex
