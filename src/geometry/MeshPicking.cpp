#include "geometry/MeshPicking.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace morvex {
namespace {

// Whether the ray meets the box for some t in [0, limit] (slabs of Kay and Kajiya).
bool rayMeetsBox(const Ray& ray, QVector3D lo, QVector3D hi, float limit)
{
    float near = 0.0f;
    float far = limit;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.origin[axis];
        const float d = ray.direction[axis];
        if (std::abs(d) < 1e-30f) {
            if (o < lo[axis] || o > hi[axis])
                return false;
            continue;
        }
        float t0 = (lo[axis] - o) / d;
        float t1 = (hi[axis] - o) / d;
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

std::optional<TriangleHit> intersect(const Ray& ray, QVector3D a, QVector3D b, QVector3D c)
{
    const QVector3D edge1 = b - a;
    const QVector3D edge2 = c - a;
    const QVector3D p = QVector3D::crossProduct(ray.direction, edge2);
    const float det = QVector3D::dotProduct(edge1, p);
    // Relative to the sizes involved, so that tiny (em-sized, far away) triangles still count.
    const float scale = edge1.length() * edge2.length() * ray.direction.length();
    if (!(std::abs(det) > 1e-7f * scale))
        return std::nullopt;
    const float inverse = 1.0f / det;
    const QVector3D s = ray.origin - a;
    const float u = QVector3D::dotProduct(s, p) * inverse;
    if (u < 0.0f || u > 1.0f)
        return std::nullopt;
    const QVector3D q = QVector3D::crossProduct(s, edge1);
    const float v = QVector3D::dotProduct(ray.direction, q) * inverse;
    if (v < 0.0f || u + v > 1.0f)
        return std::nullopt;
    const float t = QVector3D::dotProduct(edge2, q) * inverse;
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
    if (mesh.vertices.empty()) {
        boundsMin = QVector3D(1, 1, 1);
        boundsMax = QVector3D(0, 0, 0);
        return;
    }
    // Trust the mesh's own bounds when they are a box that holds its first vertex; a mesh made
    // without them has both at the origin.
    const QVector3D first = mesh.vertices.front().position;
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
    QVector3D lo = first;
    QVector3D hi = first;
    for (const MeshVertex& v : mesh.vertices) {
        lo = QVector3D(std::min(lo.x(), v.position.x()), std::min(lo.y(), v.position.y()),
                       std::min(lo.z(), v.position.z()));
        hi = QVector3D(std::max(hi.x(), v.position.x()), std::max(hi.y(), v.position.y()),
                       std::max(hi.z(), v.position.z()));
    }
    boundsMin = lo;
    boundsMax = hi;
}

std::optional<PlacementHit> nearestPlacementHit(const TextGeometry& geometry, const QMatrix4x4& toRaySpace,
                                                const Ray& ray)
{
    std::optional<PlacementHit> best;
    Ray search = ray;
    std::vector<QVector3D> mapped;
    for (std::size_t i = 0; i < geometry.placements.size(); ++i) {
        const GlyphPlacement& placement = geometry.placements[i];
        if (!placement.mesh)
            continue;
        const TextMesh& mesh = placement.mesh->mesh;
        QVector3D lo, hi;
        meshBounds(mesh, lo, hi);
        if (lo.x() > hi.x())
            continue;
        const QVector3D offset(static_cast<float>(placement.dx), static_cast<float>(placement.dy), 0.0f);
        // The placement's box in ray space: the bounds of its mapped corners.
        QVector3D boxLo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                        std::numeric_limits<float>::max());
        QVector3D boxHi = -boxLo;
        for (int corner = 0; corner < 8; ++corner) {
            const QVector3D p = toRaySpace.map(QVector3D(corner & 1 ? hi.x() : lo.x(), corner & 2 ? hi.y() : lo.y(),
                                                         corner & 4 ? hi.z() : lo.z()) +
                                               offset);
            boxLo = QVector3D(std::min(boxLo.x(), p.x()), std::min(boxLo.y(), p.y()), std::min(boxLo.z(), p.z()));
            boxHi = QVector3D(std::max(boxHi.x(), p.x()), std::max(boxHi.y(), p.y()), std::max(boxHi.z(), p.z()));
        }
        if (!rayMeetsBox(search, boxLo, boxHi, search.tMax))
            continue;

        mapped.resize(mesh.vertices.size());
        for (std::size_t v = 0; v < mesh.vertices.size(); ++v)
            mapped[v] = toRaySpace.map(mesh.vertices[v].position + offset);
        for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
            const std::uint32_t a = mesh.indices[k], b = mesh.indices[k + 1], c = mesh.indices[k + 2];
            if (a >= mapped.size() || b >= mapped.size() || c >= mapped.size())
                continue;
            if (const std::optional<TriangleHit> hit = intersect(search, mapped[a], mapped[b], mapped[c])) {
                const QVector3D local = (1.0f - hit->u - hit->v) * mesh.vertices[a].position +
                                        hit->u * mesh.vertices[b].position + hit->v * mesh.vertices[c].position;
                best = PlacementHit{i, hit->t, local};
                search.tMax = hit->t; // only nearer hits from here on
            }
        }
    }
    return best;
}

int clusterCharacterAt(const std::vector<ClusterCharacter>& characters, float x, float y)
{
    const ClusterCharacter* best = nullptr;
    float bestArea = std::numeric_limits<float>::max();
    float bestDistance = std::numeric_limits<float>::max();
    for (const ClusterCharacter& c : characters) {
        const float dx = std::max({c.minX - x, 0.0f, x - c.maxX});
        const float dy = std::max({c.minY - y, 0.0f, y - c.maxY});
        const float distance = dx * dx + dy * dy;
        const float area = (c.maxX - c.minX) * (c.maxY - c.minY);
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
    const GlyphPlacement& placement = geometry.placements[hit.placement];
    return placement.characters ? clusterCharacterAt(*placement.characters, hit.local.x(), hit.local.y())
                                : placement.firstCharacter;
}

} // namespace morvex
