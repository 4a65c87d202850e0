#include "scene/CharacterAt.h"

#include "geometry/MeshPicking.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvex {
namespace {

// The character of a merged cluster whose glyph holds the point: the smallest glyph box that
// holds it (a mark inside its base letter's box wins), or else the nearest box.
int characterInCluster(const std::vector<ClusterCharacter>& characters, QVector3D local)
{
    const ClusterCharacter* best = nullptr;
    float bestArea = std::numeric_limits<float>::max();
    float bestDistance = std::numeric_limits<float>::max();
    for (const ClusterCharacter& c : characters) {
        const float dx = std::max({c.minX - local.x(), 0.0f, local.x() - c.maxX});
        const float dy = std::max({c.minY - local.y(), 0.0f, local.y() - c.maxY});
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

} // namespace

int characterAt(const TextGeometry& geometry, const FrameSettings& settings, QPointF devicePixel)
{
    if (geometry.empty() || settings.pixelSize.isEmpty() || !std::isfinite(devicePixel.x()) ||
        !std::isfinite(devicePixel.y()))
        return -1;
    const double width = settings.pixelSize.width();
    const double height = settings.pixelSize.height();
    if (devicePixel.x() < 0.0 || devicePixel.y() < 0.0 || devicePixel.x() > width || devicePixel.y() > height)
        return -1;

    // The pixel's line of sight in view space, from the near plane to the far plane. The
    // projection alone is always invertible, whatever the model does (a zero scale included).
    bool invertible = false;
    const QMatrix4x4 unproject = settings.projection.inverted(&invertible);
    if (!invertible)
        return -1;
    const float x = static_cast<float>(2.0 * devicePixel.x() / width - 1.0);
    const float y = static_cast<float>(1.0 - 2.0 * devicePixel.y() / height);
    const QVector4D nearPoint = unproject * QVector4D(x, y, -1.0f, 1.0f);
    const QVector4D farPoint = unproject * QVector4D(x, y, 1.0f, 1.0f);
    if (nearPoint.w() == 0.0f || farPoint.w() == 0.0f)
        return -1;
    Ray ray;
    ray.origin = nearPoint.toVector3DAffine();
    ray.direction = farPoint.toVector3DAffine() - ray.origin;
    ray.tMax = 1.0f;

    const std::optional<PlacementHit> hit = nearestPlacementHit(geometry, settings.modelView, ray);
    if (!hit)
        return -1;
    const GlyphPlacement& placement = geometry.placements[hit->placement];
    return placement.characters ? characterInCluster(*placement.characters, hit->local) : placement.firstCharacter;
}

} // namespace morvex
