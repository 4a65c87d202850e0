#include "scene/FitToFrame.h"

#include "scene/FrameSettings.h"

#include <QVector4D>

#include <array>
#include <cmath>

namespace morvex {
namespace {

// Whether every corner, scaled by k about position, shows within the fitted part of the frame.
bool fits(const QMatrix4x4& projection, const std::array<QVector3D, 8>& offsets, QVector3D position, float k)
{
    for (const QVector3D& offset : offsets) {
        const QVector3D p = position + k * offset;
        if (!(-p.z() > static_cast<float>(ViewLook::kNearPlane)))
            return false;
        const QVector4D clip = projection * QVector4D(p, 1.0f);
        if (!(std::abs(clip.x()) <= kFitShare * clip.w() && std::abs(clip.y()) <= kFitShare * clip.w()))
            return false;
    }
    return true;
}

} // namespace

float fitToFrame(const QMatrix4x4& projection, const QMatrix4x4& modelView, QVector3D position, QVector3D boxMin,
                 QVector3D boxMax)
{
    if (!(boxMin.x() <= boxMax.x() && boxMin.y() <= boxMax.y() && boxMin.z() <= boxMax.z()))
        return 1.0f;
    std::array<QVector3D, 8> offsets;
    float reach = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const QVector3D p(corner & 1 ? boxMax.x() : boxMin.x(), corner & 2 ? boxMax.y() : boxMin.y(),
                          corner & 4 ? boxMax.z() : boxMin.z());
        offsets[corner] = modelView.map(p) - position;
        reach = std::max(reach, offsets[corner].length());
    }
    if (!(reach > 0.0f) || !std::isfinite(reach) || !fits(projection, offsets, position, 0.0f))
        return 1.0f;
    // Grow until the text no longer fits, then halve the step between the last fit and the first
    // overflow: the frame's edges are planes through the camera, so once a corner leaves the
    // fitted part it stays out as the text grows.
    float low = 0.0f;
    float high = 1.0f;
    while (fits(projection, offsets, position, high)) {
        low = high;
        high *= 2.0f;
        if (high > 1e12f)
            return 1.0f; // a box that never leaves the frame: seen exactly edge-on
    }
    for (int step = 0; step < 40; ++step) {
        const float middle = 0.5f * (low + high);
        (fits(projection, offsets, position, middle) ? low : high) = middle;
    }
    return low > 0.0f ? low : 1.0f;
}

} // namespace morvex
