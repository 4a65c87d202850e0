#include "scene/CharacterAt.h"

#include "geometry/MeshPicking.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvex {


int characterAt(const TextGeometry& geometry, const FrameSettings& settings, QPointF devicePixel,
                const PlacementTree* tree)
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

    const std::optional<PlacementHit> hit = nearestPlacementHit(geometry, settings.modelView, ray, tree);
    if (!hit)
        return -1;
    return characterOfHit(geometry, *hit);
}

} // namespace morvex
