#include "geometry/solid/BevelExtruder.h"

#include "geometry/GeometryError.h"
#include "geometry/solid/ClosedSurface.h"
#include "geometry/outline/OutlineOffset.h"
#include "geometry/outline/PlanarTriangulation.h"
#include "geometry/outline/StrictContours.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <unordered_map>

namespace morvex {
namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;
// Rings closer than this would meet once Clipper's arcs and the grid have rounded them.
constexpr double kMinRingGap = BevelExtruder::kArcTolerance + 4.0 / kGridSteps;
// A bevel triangle whose corner normal leans further than this from its own face (a flat top
// left where a thin stroke lost its inner rings) is shaded with the face's normal instead.
const double kFaceFallbackCos = std::cos(40.0 * kDegrees);

void requireFinite(double value, const char* name)
{
    if (!std::isfinite(value))
        throw GeometryError(std::string("BevelExtruder::extrude: ") + name + " must be finite, got " + std::to_string(value));
}

struct Step {
    double inset = 0.0;
    double z = 0.0;
    double tilt = 0.0;
};

// The profile from the cap (step 0) to the top of the wall (last step): a straight chamfer, or a
// quarter ellipse with radii bevelSize across and bevelDepth along.
std::vector<Step> profileSteps(double size, double depth, int segments, double halfDepth, double smoothRadians)
{
    std::vector<Step> steps;
    if (segments == 1) {
        // Rings inside the chamfer's plane change nothing where strokes are wide, but where one is
        // thinner than twice the bevel they let the chamfer rise to a ridge instead of dropping
        // the whole stroke to the wall's height.
        constexpr int kChamferRings = 4;
        // At a joint softer than the smooth angle the chamfer takes the normal of the flat face it
        // meets, so the two shade as one; caps keep exactly +Z.
        const double tilt = std::atan2(depth, size);
        steps.push_back({size, halfDepth, tilt < smoothRadians ? 0.0 : tilt});
        for (int i = 1; i < kChamferRings; ++i) {
            const double t = static_cast<double>(i) / kChamferRings;
            steps.push_back({size * (1.0 - t), halfDepth - depth * t, tilt});
        }
        steps.push_back({0.0, halfDepth - depth, 0.5 * std::numbers::pi - tilt < smoothRadians ? 0.5 * std::numbers::pi : tilt});
        return steps;
    }
    for (int i = 0; i <= segments; ++i) {
        const double theta = 0.5 * std::numbers::pi * i / segments;
        // The last step exactly at the wall: where the bevels take the whole depth, the front's
        // and the back's last rings must meet at z = 0, not a rounding error apart.
        const bool last = i == segments;
        const double inset = last ? 0.0 : size * (1.0 - std::sin(theta));
        const double z = last ? halfDepth - depth : halfDepth - depth + depth * std::cos(theta);
        steps.push_back({inset, z, std::atan2(depth * std::sin(theta), size * std::cos(theta))});
    }
    return steps;
}

struct Box {
    double left = 0.0, bottom = 0.0, right = 0.0, top = 0.0;
    bool holds(const Point2& p) const { return p.x >= left && p.x <= right && p.y >= bottom && p.y <= top; }
};

Box boxOf(const ContourSet& set, std::size_t contour)
{
    const Point2& p0 = set.points[set.contourBegin(contour)];
    Box box{p0.x, p0.y, p0.x, p0.y};
    for (std::uint32_t i = set.contourBegin(contour); i < set.contourEnd(contour); ++i) {
        const Point2& p = set.points[i];
        box = {std::min(box.left, p.x), std::min(box.bottom, p.y), std::max(box.right, p.x), std::max(box.top, p.y)};
    }
    return box;
}

// Whether `p`, which lies on no edge, is inside the contour (crossing number).
bool contains(const ContourSet& set, std::size_t contour, const Point2& p)
{
    bool inside = false;
    const std::uint32_t begin = set.contourBegin(contour), end = set.contourEnd(contour);
    for (std::uint32_t i = begin, j = end - 1; i < end; j = i++) {
        const Point2& a = set.points[i];
        const Point2& b = set.points[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// Whether every part of `outline` (each counter-clockwise contour with the holes inside it)
// keeps some of the inset outline `cap`. A part's inset lies inside that part's own contour
// and inside no smaller counter-clockwise contour of the outline, which lie in holes or apart.
bool keepsEveryPart(const ContourSet& outline, const ContourSet& cap)
{
    struct Part {
        std::size_t contour;
        double area;
        Box box;
        bool kept = false;
    };
    std::vector<Part> parts;
    for (std::size_t c = 0; c < outline.contourCount(); ++c) {
        const double area = outline.signedArea(c);
        if (area > 0.0)
            parts.push_back({c, area, boxOf(outline, c)});
    }
    for (std::size_t c = 0; c < cap.contourCount(); ++c) {
        if (!(cap.signedArea(c) > 0.0))
            continue;
        const Point2& p = cap.points[cap.contourBegin(c)];
        Part* owner = nullptr;
        for (Part& part : parts) {
            if ((!owner || part.area < owner->area) && part.box.holds(p) && contains(outline, part.contour, p))
                owner = &part;
        }
        if (owner)
            owner->kept = true;
    }
    return std::all_of(parts.begin(), parts.end(), [](const Part& part) { return part.kept; });
}

QVector3D toVector(double x, double y, double z)
{
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

struct VertexKey {
    std::uint32_t point = 0;
    std::uint32_t normal[3] = {0, 0, 0};
    bool operator==(const VertexKey& o) const
    {
        return point == o.point && normal[0] == o.normal[0] && normal[1] == o.normal[1] && normal[2] == o.normal[2];
    }
};

struct VertexKeyHash {
    std::size_t operator()(const VertexKey& k) const
    {
        std::size_t h = k.point;
        for (std::uint32_t n : k.normal)
            h = h * 0x9E3779B97F4A7C15ull + n;
        return h;
    }
};

}  // namespace

TextMesh BevelExtruder::extrude(const ContourSet& boundary, const ExtrusionProfile& profile)
{
    requireFinite(profile.depth, "depth");
    requireFinite(profile.bevelSize, "bevelSize");
    requireFinite(profile.bevelDepth, "bevelDepth");
    requireFinite(profile.smoothAngleDegrees, "smoothAngleDegrees");
    if (profile.depth < 0.0)
        throw GeometryError("BevelExtruder::extrude: depth must not be negative, got " + std::to_string(profile.depth));
    if (profile.bevelSegments < 1 || profile.bevelSegments > kMaxBevelSegments)
        throw GeometryError("BevelExtruder::extrude: bevelSegments must be within 1.." + std::to_string(kMaxBevelSegments) +
                            ", got " + std::to_string(profile.bevelSegments));
    for (const Point2& p : boundary.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            throw GeometryError("BevelExtruder::extrude: the outline has a point that is not finite");
    }

    ContourSet outline = boundary;
    outline.snapToGrid();
    makeStrict(outline);
    m_scale = 1.0;
    TextMesh mesh;
    if (outline.contourCount() == 0)
        return mesh;

    const double smoothRadians = std::clamp(profile.smoothAngleDegrees, 0.0, 180.0) * kDegrees;
    m_smoothCos = std::cos(smoothRadians);
    const double halfDepth = 0.5 * profile.depth;
    if (!profile.bevelled() || !(halfDepth > 0.0) || profile.bevelSize < kMinRingGap) {
        m_scale = 0.0;
        build(outline, profile, halfDepth, 0.0, mesh);
        return mesh;
    }

    // Every part of the outline must keep some of its cap. That takes one inset per try, so the
    // largest bevel that allows it is found first: halved until it does, then bisected.
    const auto keepsCaps = [&](double scale) {
        return keepsEveryPart(outline, insetOutline(outline, profile.bevelSize * scale, kArcTolerance));
    };
    double largest = 1.0;
    if (!keepsCaps(1.0)) {
        largest = fittingScale(1.0, profile.bevelSize, keepsCaps);
        if (largest == 0.0) {
            m_scale = 0.0;
            build(outline, profile, halfDepth, 0.0, mesh);
            return mesh;
        }
    }
    // Then the whole solid, the same way from there: rings that cross or touch are rarer.
    if (build(outline, profile, halfDepth, largest, mesh)) {
        m_scale = largest;
        return mesh;
    }
    TextMesh fitted;
    m_scale = fittingScale(largest, profile.bevelSize, [&](double scale) {
        TextMesh candidate;
        if (!build(outline, profile, halfDepth, scale, candidate))
            return false;
        fitted = std::move(candidate);
        return true;
    });
    if (m_scale > 0.0)
        return fitted;
    // Not even the smallest bevel fits: the plain prism, which always does.
    build(outline, profile, halfDepth, 0.0, mesh);
    return mesh;
}

template <typename Fits>
double BevelExtruder::fittingScale(double failed, double size, const Fits& fits)
{
    double fitted = 0.0;
    for (double scale = 0.5 * failed; size * scale >= kMinRingGap; scale *= 0.5) {
        if (fits(scale)) {
            fitted = scale;
            break;
        }
        failed = scale;
    }
    if (fitted == 0.0)
        return 0.0;
    // Each scale that fits is larger than the one before, so the last call that fitted is the
    // answer's, and `fits` may keep what it made.
    for (int step = 0; step < kRefineSteps; ++step) {
        const double scale = 0.5 * (fitted + failed);
        if (fits(scale))
            fitted = scale;
        else
            failed = scale;
    }
    return fitted;
}

bool BevelExtruder::build(const ContourSet& outline, const ExtrusionProfile& profile, double halfDepth, double scale,
                          TextMesh& mesh)
{
    mesh = {};
    if (!buildRings(outline, profile, halfDepth, scale))
        return false;
    computeNormals(m_smoothCos);
    m_bevelCorners.clear();
    for (std::size_t i = 0; i + 1 < m_rings.size(); ++i) {
        if (!stitch(i))
            return false;
    }
    if (!addCaps(mesh))
        return false;
    addBevelSides(mesh);
    addWalls(mesh);
    // Rings that touch where Clipper and the grid rounded them onto each other leave edges
    // that files, whose readers weld equal positions, see used more than twice.
    if (scale > 0.0 && !isClosedSurface(mesh))
        return false;

    vertexBounds(mesh.vertices, mesh.boundsMin, mesh.boundsMax);
    return true;
}

bool BevelExtruder::buildRings(const ContourSet& outline, const ExtrusionProfile& profile, double halfDepth, double scale)
{
    m_rings.clear();
    const double size = profile.bevelSize * scale;
    const double depth = std::min(profile.bevelDepth, halfDepth) * scale;
    if (!(scale > 0.0) || !(depth > 0.0) || size < kMinRingGap) {
        m_rings.push_back({outline, halfDepth, 0.0, 0});
        m_wallTop = halfDepth;
        return true;
    }
    m_wallTop = halfDepth - depth;

    const double smoothRadians = std::acos(std::clamp(m_smoothCos, -1.0, 1.0));
    const std::vector<Step> steps = profileSteps(size, depth, profile.bevelSegments, halfDepth, smoothRadians);
    // Profile steps too close to their neighbours in inset are skipped; the cap's and the wall's
    // always stay.
    std::vector<Step> kept{steps.front()};
    for (std::size_t i = 1; i + 1 < steps.size(); ++i) {
        if (kept.back().inset - steps[i].inset >= kMinRingGap && steps[i].inset >= kMinRingGap)
            kept.push_back(steps[i]);
    }
    kept.push_back(steps.back());

    // Each ring is its own offset of the original outline, so rounding never accumulates. The
    // cap's ring comes first: every part of the outline must keep some of it, or that part
    // would stop short of the front and, mirrored, lift off the back.
    std::uint32_t first = 0;
    for (const Step& step : kept) {
        Ring ring;
        ring.contours = step.inset > 0.0 ? insetOutline(outline, step.inset, kArcTolerance) : outline;
        if (m_rings.empty() && !keepsEveryPart(outline, ring.contours))
            return false;
        ring.z = step.z;
        ring.tilt = step.tilt;
        ring.firstPoint = first;
        first += static_cast<std::uint32_t>(ring.contours.points.size());
        m_rings.push_back(std::move(ring));
    }
    return true;
}

void BevelExtruder::computeNormals(double smoothCos)
{
    m_normals.clear();
    for (const Ring& ring : m_rings) {
        const ContourSet& set = ring.contours;
        for (std::size_t c = 0; c < set.contourCount(); ++c) {
            const std::uint32_t begin = set.contourBegin(c);
            const std::uint32_t count = set.contourEnd(c) - begin;
            const auto at = [&](std::uint32_t k) -> const Point2& { return set.points[begin + (k % count)]; };
            for (std::uint32_t k = 0; k < count; ++k) {
                const Point2& previous = at(k + count - 1);
                const Point2& p = at(k);
                const Point2& next = at(k + 1);
                const double inLength = std::hypot(p.x - previous.x, p.y - previous.y);
                const double outLength = std::hypot(next.x - p.x, next.y - p.y);
                // Filled area on the left of every edge: outward is to the right.
                PointNormals n;
                n.inX = (p.y - previous.y) / inLength;
                n.inY = -(p.x - previous.x) / inLength;
                n.outX = (next.y - p.y) / outLength;
                n.outY = -(next.x - p.x) / outLength;
                if (n.inX * n.outX + n.inY * n.outY >= smoothCos) {
                    const double sx = n.inX + n.outX, sy = n.inY + n.outY;
                    const double length = std::hypot(sx, sy);
                    n.inX = sx / length;
                    n.inY = sy / length;
                    n.smooth = true;
                }
                m_normals.push_back(n);
            }
        }
    }
}

bool BevelExtruder::stitch(std::size_t inner)
{
    const Ring& innerRing = m_rings[inner];
    const Ring& outerRing = m_rings[inner + 1];
    // The flat area between the rings: the outer ring as it runs plus the inner one reversed.
    m_stitchInput.clear();
    m_stitchSource.clear();
    for (std::uint32_t i = 0; i < outerRing.contours.points.size(); ++i) {
        m_stitchInput.points.push_back(outerRing.contours.points[i]);
        m_stitchSource.push_back({static_cast<std::uint32_t>(inner + 1), i});
    }
    m_stitchInput.ends = outerRing.contours.ends;
    for (std::size_t c = 0; c < innerRing.contours.contourCount(); ++c) {
        for (std::uint32_t i = innerRing.contours.contourEnd(c); i-- > innerRing.contours.contourBegin(c);) {
            m_stitchInput.points.push_back(innerRing.contours.points[i]);
            m_stitchSource.push_back({static_cast<std::uint32_t>(inner), i});
        }
        m_stitchInput.ends.push_back(static_cast<std::uint32_t>(m_stitchInput.points.size()));
    }

    // Rings that cross (Clipper's arcs and the grid round neighbouring offsets differently)
    // make the tessellator add points where they meet.
    m_tessellator.triangulate(m_stitchInput, m_extra, m_triangles);
    if (!m_extra.empty())
        return false;
    flipToDelaunay(m_stitchInput.points, m_triangles);
    for (std::uint32_t index : m_triangles)
        m_bevelCorners.push_back(m_stitchSource[index]);
    return true;
}

bool BevelExtruder::addCaps(TextMesh& mesh)
{
    const Ring& cap = m_rings.front();
    m_tessellator.triangulate(cap.contours, m_extra, m_capTriangles);
    if (!m_extra.empty() && m_rings.size() > 1)
        return false;  // the inset cap outline crosses itself

    const auto count = static_cast<std::uint32_t>(cap.contours.points.size() + m_extra.size());
    const float z = static_cast<float>(cap.z);
    mesh.vertices.reserve(2 * count);
    for (int side = 0; side < 2; ++side) {
        const float sign = side == 0 ? 1.0f : -1.0f;
        for (const Point2& p : cap.contours.points)
            mesh.vertices.push_back({toVector(p.x, p.y, sign * z), QVector3D(0.0f, 0.0f, sign)});
        for (const Point2& p : m_extra)
            mesh.vertices.push_back({toVector(p.x, p.y, sign * z), QVector3D(0.0f, 0.0f, sign)});
    }
    mesh.indices.reserve(2 * m_capTriangles.size());
    mesh.indices.insert(mesh.indices.end(), m_capTriangles.begin(), m_capTriangles.end());
    for (std::size_t t = 0; t + 2 < m_capTriangles.size(); t += 3) {
        mesh.indices.push_back(count + m_capTriangles[t]);
        mesh.indices.push_back(count + m_capTriangles[t + 2]);
        mesh.indices.push_back(count + m_capTriangles[t + 1]);
    }
    mesh.faceIndexCount = mesh.indices.size();
    return true;
}

void BevelExtruder::addBevelSides(TextMesh& mesh)
{
    if (m_bevelCorners.empty())
        return;
    const auto frontBegin = static_cast<std::uint32_t>(mesh.vertices.size());
    const std::size_t indicesBegin = mesh.indices.size();
    std::unordered_map<VertexKey, std::uint32_t, VertexKeyHash> made;
    made.reserve(m_bevelCorners.size());

    const auto pointOf = [&](const RingPoint& c) -> const Point2& { return m_rings[c.ring].contours.points[c.point]; };
    for (std::size_t t = 0; t + 2 < m_bevelCorners.size(); t += 3) {
        double p[3][3];
        for (int k = 0; k < 3; ++k) {
            const RingPoint& c = m_bevelCorners[t + k];
            p[k][0] = pointOf(c).x;
            p[k][1] = pointOf(c).y;
            p[k][2] = m_rings[c.ring].z;
        }
        const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double faceLength = std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
        for (double& f : face)
            f /= faceLength;
        const double centroid[2] = {(p[0][0] + p[1][0] + p[2][0]) / 3.0, (p[0][1] + p[1][1] + p[2][1]) / 3.0};

        for (int k = 0; k < 3; ++k) {
            const RingPoint& c = m_bevelCorners[t + k];
            const Ring& ring = m_rings[c.ring];
            const PointNormals& n = m_normals[ring.firstPoint + c.point];
            // At a crease the corner takes the side of the mitre its triangle lies on.
            double nx = n.inX, ny = n.inY;
            if (!n.smooth) {
                const double ux = centroid[0] - p[k][0], uy = centroid[1] - p[k][1];
                if (-ux * (n.inY + n.outY) + uy * (n.inX + n.outX) > 0.0)
                    nx = n.outX, ny = n.outY;
            }
            double normal[3] = {std::sin(ring.tilt) * nx, std::sin(ring.tilt) * ny, std::cos(ring.tilt)};
            if (normal[0] * face[0] + normal[1] * face[1] + normal[2] * face[2] < kFaceFallbackCos)
                std::copy(face, face + 3, normal);
            const QVector3D n3 = toVector(normal[0], normal[1], normal[2]).normalized();
            VertexKey key{ring.firstPoint + c.point, {std::bit_cast<std::uint32_t>(n3.x()), std::bit_cast<std::uint32_t>(n3.y()),
                                                      std::bit_cast<std::uint32_t>(n3.z())}};
            const auto [found, inserted] = made.try_emplace(key, static_cast<std::uint32_t>(mesh.vertices.size()));
            if (inserted)
                mesh.vertices.push_back({toVector(p[k][0], p[k][1], p[k][2]), n3});
            mesh.indices.push_back(found->second);
        }
    }

    // The back bevel mirrors the front through z = 0.
    const auto frontEnd = static_cast<std::uint32_t>(mesh.vertices.size());
    for (std::uint32_t v = frontBegin; v < frontEnd; ++v) {
        const MeshVertex front = mesh.vertices[v];
        mesh.vertices.push_back({QVector3D(front.position.x(), front.position.y(), -front.position.z()),
                                 QVector3D(front.normal.x(), front.normal.y(), -front.normal.z())});
    }
    const std::uint32_t shift = frontEnd - frontBegin;
    const std::size_t indicesEnd = mesh.indices.size();
    for (std::size_t i = indicesBegin; i + 2 < indicesEnd; i += 3) {
        const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        mesh.indices.insert(mesh.indices.end(), {a + shift, c + shift, b + shift});
    }
}

void BevelExtruder::addWalls(TextMesh& mesh)
{
    if (!(m_wallTop > 0.0))
        return;
    const Ring& ring = m_rings.back();
    const ContourSet& set = ring.contours;
    const float top = static_cast<float>(m_wallTop);
    // Writes a top/bottom pair with a horizontal normal; top at even, bottom at odd index.
    const auto addPair = [&](const Point2& p, double nx, double ny) {
        const QVector3D normal = toVector(nx, ny, 0.0);
        mesh.vertices.push_back({toVector(p.x, p.y, top), normal});
        mesh.vertices.push_back({toVector(p.x, p.y, -top), normal});
        return static_cast<std::uint32_t>(mesh.vertices.size() - 2);
    };
    // Quad from pair a (earlier along the contour) to pair b, counter-clockwise from outside.
    const auto addQuad = [&](std::uint32_t a, std::uint32_t b) {
        mesh.indices.insert(mesh.indices.end(), {a + 1, b + 1, b, a + 1, b, a});
    };

    for (std::size_t c = 0; c < set.contourCount(); ++c) {
        const std::uint32_t begin = set.contourBegin(c);
        const std::uint32_t count = set.contourEnd(c) - begin;
        std::uint32_t firstArriving = 0;
        std::uint32_t previousLeaving = 0;
        for (std::uint32_t k = 0; k < count; ++k) {
            const Point2& p = set.points[begin + k];
            const PointNormals& n = m_normals[ring.firstPoint + begin + k];
            std::uint32_t arriving = 0;
            std::uint32_t leaving = 0;
            if (n.smooth) {
                arriving = leaving = addPair(p, n.inX, n.inY);
            } else {
                arriving = addPair(p, n.inX, n.inY);
                leaving = addPair(p, n.outX, n.outY);
            }
            if (k == 0)
                firstArriving = arriving;
            else
                addQuad(previousLeaving, arriving);
            previousLeaving = leaving;
        }
        addQuad(previousLeaving, firstArriving);
    }
}

TextMesh extrudeBevelled(const ContourSet& boundary, const ExtrusionProfile& profile)
{
    BevelExtruder extruder;
    return extruder.extrude(boundary, profile);
}

}  // namespace morvex
