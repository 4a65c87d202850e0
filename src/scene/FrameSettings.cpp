/*
 * Turns a SceneState into per-frame rendering settings. makeFrameSettings builds the perspective
 * projection and, through modelMatrix, the model-view. When fit is set, it rescales that
 * model-view about the text's position so the box fits the frame, then derives the normal matrix,
 * mirroring and colours. frustumSide classifies a box against the clip volume, and projectedBounds
 * gives its pixel rectangle. cropFrame narrows settings to a sub-rectangle with an off-centre
 * projection, so the part renders exactly as it would within the whole frame.
 */
#include "scene/FrameSettings.h"

#include "scene/FitToFrame.h"

#include <QVector4D>

#include <algorithm>
#include <cmath>

namespace morvex {

float reducedDegrees(double degrees)
{
    // fmod keeps the sign: -370 becomes -10 and 725 becomes 5. Reducing in double before narrowing
    // keeps the float from losing a large angle's fraction.
    return static_cast<float>(std::fmod(degrees, 360.0));
}

QMatrix4x4 modelMatrix(const SceneState& scene, QVector3D centre)
{
    // Text geometry is in em; this factor turns one em into the point size in world units.
    const float em = static_cast<float>(scene.pointSize * ViewLook::kWorldUnitsPerPoint);

    // Each Qt call multiplies on the right, so a vertex goes through these in reverse order. It is
    // shifted by -centre, scaled by em and then scale, rotated about X, then Y, then Z, and
    // finally moved to position.
    QMatrix4x4 m;
    m.translate(scene.position);
    m.rotate(reducedDegrees(scene.angleZ), 0.0f, 0.0f, 1.0f);
    m.rotate(reducedDegrees(scene.angleY), 0.0f, 1.0f, 0.0f);
    m.rotate(reducedDegrees(scene.angleX), 1.0f, 0.0f, 0.0f);
    m.scale(scene.scale);
    m.scale(em);
    m.translate(-centre);
    return m;
}

FrustumSide frustumSide(const std::array<QVector4D, 8>& corners)
{
    // Clip space holds -w <= x, y, z <= w. A box is outside when all its corners fail the same
    // one of the six inequalities; inside when no corner fails any.
    int outsideOf[6] = {0, 0, 0, 0, 0, 0};
    bool anyOut = false;
    for (const QVector4D& c : corners) {
        const float w = c.w();
        const bool out[6] = {c.x() < -w, c.x() > w, c.y() < -w, c.y() > w, c.z() < -w, c.z() > w};
        for (int plane = 0; plane < 6; ++plane) {
            outsideOf[plane] += out[plane] ? 1 : 0;
            anyOut = anyOut || out[plane];
        }
    }
    // Outside requires all eight corners beyond the same plane. Corners beyond different planes
    // give Partial even if the box misses the frustum, which is a conservative answer.
    for (const int count : outsideOf)
        if (count == 8)
            return FrustumSide::Outside;
    return anyOut ? FrustumSide::Partial : FrustumSide::Inside;
}

FrustumSide frustumSide(const QMatrix4x4& emToClip, QVector3D boxMin, QVector3D boxMax)
{
    // An inverted box, with min greater than max on any axis, counts as Outside.
    if (boxMin.x() > boxMax.x() || boxMin.y() > boxMax.y() || boxMin.z() > boxMax.z())
        return FrustumSide::Outside;
    std::array<QVector4D, 8> corners;
    for (int i = 0; i < 8; ++i)
        corners[static_cast<std::size_t>(i)] =
            emToClip * QVector4D(i & 1 ? boxMax.x() : boxMin.x(), i & 2 ? boxMax.y() : boxMin.y(),
                                 i & 4 ? boxMax.z() : boxMin.z(), 1.0f);
    return frustumSide(corners);
}

QRect projectedBounds(const FrameSettings& settings, QVector3D boxMin, QVector3D boxMax)
{
    const QRect frame(QPoint(0, 0), settings.pixelSize);
    // An inverted box gives an empty rectangle.
    if (boxMin.x() > boxMax.x() || boxMin.y() > boxMax.y() || boxMin.z() > boxMax.z())
        return {};
    const QMatrix4x4 toClip = settings.projection * settings.modelView;
    const float width = static_cast<float>(settings.pixelSize.width());
    const float height = static_cast<float>(settings.pixelSize.height());
    float left = width, right = 0.0f, top = height, bottom = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const QVector4D p = toClip * QVector4D(corner & 1 ? boxMax.x() : boxMin.x(), corner & 2 ? boxMax.y() : boxMin.y(),
                                               corner & 4 ? boxMax.z() : boxMin.z(), 1.0f);
        // With the camera at the origin, w is the depth in front of it. A corner this close to the
        // camera, or behind it, cannot be projected meaningfully, so the whole frame is returned.
        if (!(p.w() > static_cast<float>(ViewLook::kNearPlane) * 0.5f))
            return frame; // reaches behind the near plane: no simple bounds
        // Converts normalised device coordinates to pixels with y flipped. For example, x = 0 in a
        // 640-wide frame lands at 320.
        const float x = (p.x() / p.w() + 1.0f) * 0.5f * width;
        const float y = (1.0f - p.y() / p.w()) * 0.5f * height;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Clamp before converting, so huge projections of text near the camera cannot overflow.
    const auto clampTo = [](float v, float hi) { return static_cast<int>(std::clamp(v, -1.0f, hi + 1.0f)); };
    // The rectangle is widened by one pixel on each side; clamping to -1..size+1 keeps that
    // widening inside the final intersection.
    const QRect box(QPoint(clampTo(std::floor(left), width) - 1, clampTo(std::floor(top), height) - 1),
                    QPoint(clampTo(std::ceil(right), width) + 1, clampTo(std::ceil(bottom), height) + 1));
    return box.intersected(frame);
}

FrameSettings makeFrameSettings(const SceneState& scene, QSize logicalSize, double devicePixelRatio, QVector3D centre,
                                const TextBox& box)
{
    FrameSettings s;
    s.devicePixelRatio = devicePixelRatio;
    // lround rounds halves away from zero: 101 logical pixels at ratio 1.5 become 152 device
    // pixels.
    s.pixelSize = QSize(static_cast<int>(std::lround(logicalSize.width() * devicePixelRatio)),
                        static_cast<int>(std::lround(logicalSize.height() * devicePixelRatio)));

    // A zero height falls back to an aspect of 1 to avoid dividing by zero.
    const float aspect =
        logicalSize.height() > 0 ? static_cast<float>(logicalSize.width()) / static_cast<float>(logicalSize.height())
                                 : 1.0f;
    s.projection.perspective(static_cast<float>(ViewLook::kFieldOfViewY), aspect,
                             static_cast<float>(ViewLook::kNearPlane), static_cast<float>(ViewLook::kFarPlane));

    // The camera is at the origin looking down -Z, so the view matrix is the identity.
    s.modelView = modelMatrix(scene, centre);
    if (scene.fit) {
        // fitToFrame returns exactly 1 when no fit exists, and that value leaves the model-view
        // unchanged.
        if (const float k = fitToFrame(s.projection, s.modelView, scene.position, box.min, box.max); k != 1.0f) {
            // Applied on the left, so the scaling acts in view space after the model transform.
            // With k = 2, each point's distance from position doubles.
            QMatrix4x4 aboutPosition;
            aboutPosition.translate(scene.position);
            aboutPosition.scale(k);
            aboutPosition.translate(-scene.position);
            s.modelView = aboutPosition * s.modelView;
        }
    }
    // Taken after the fit, so lighting uses the final transform.
    s.normalMatrix = s.modelView.normalMatrix();
    const QMatrix3x3 linear = s.modelView.toGenericMatrix<3, 3>();
    // The determinant of the upper 3x3 block is negative when an odd number of scale components
    // are negative. For example, a scale of (-1, 1, 1) sets mirrored.
    const double det = linear(0, 0) * (linear(1, 1) * linear(2, 2) - linear(1, 2) * linear(2, 1)) -
                       linear(0, 1) * (linear(1, 0) * linear(2, 2) - linear(1, 2) * linear(2, 0)) +
                       linear(0, 2) * (linear(1, 0) * linear(2, 1) - linear(1, 1) * linear(2, 0));
    s.mirrored = det < 0.0;

    s.lightPosition = scene.lightPosition;
    s.foreColor = colorFromBgr(scene.foreColor);
    s.sideColor = colorFromBgr(scene.sideColor);
    s.backColor = colorFromBgr(scene.backColor);
    s.specular = static_cast<float>(scene.specular);
    s.lighting = scene.lighting;
    s.transparent = scene.transparent;
    // A transparent frame never draws the picture.
    s.drawPicture = !s.transparent && scene.hasPicture;
    return s;
}

FrameSettings cropFrame(const FrameSettings& whole, QRect part)
{
    // The part is clipped to the frame first. frameOrigin accumulates, so cropping a crop keeps
    // the offset from the outermost frame.
    part &= QRect(QPoint(0, 0), whole.pixelSize);
    FrameSettings s = whole;
    s.frameOrigin = whole.frameOrigin + part.topLeft();
    s.pixelSize = part.size();
    // An empty part keeps the whole frame's projection and reports a zero size.
    if (part.isEmpty()) {
        s.pixelSize = QSize(0, 0);
        return s;
    }
    // The part's edges in the whole frame's normalised device coordinates (y up), then the
    // clip-space scale and shift that stretch them to -1..1: an off-centre frustum.
    const float width = static_cast<float>(whole.pixelSize.width());
    const float height = static_cast<float>(whole.pixelSize.height());
    // part.right() is inclusive, hence the +1. For example, with width 100 and a part covering x
    // 25..74: left is -0.5 and right is 0.5, so the x scale is 2 and the shift is 0, stretching
    // that strip to -1..1.
    const float left = 2.0f * static_cast<float>(part.left()) / width - 1.0f;
    const float right = 2.0f * static_cast<float>(part.right() + 1) / width - 1.0f;
    const float top = 1.0f - 2.0f * static_cast<float>(part.top()) / height;
    const float bottom = 1.0f - 2.0f * static_cast<float>(part.bottom() + 1) / height;
    const QMatrix4x4 crop(2.0f / (right - left), 0.0f, 0.0f, -(right + left) / (right - left),
                          0.0f, 2.0f / (top - bottom), 0.0f, -(top + bottom) / (top - bottom),
                          0.0f, 0.0f, 1.0f, 0.0f,
                          0.0f, 0.0f, 0.0f, 1.0f);
    // The crop scales and shifts only x and y, with the shift weighted by w. Depth is untouched,
    // so depth testing is the same as in the whole frame.
    s.projection = crop * whole.projection;
    return s;
}

} // namespace morvex
