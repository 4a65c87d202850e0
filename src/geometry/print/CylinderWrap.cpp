#include "geometry/print/CylinderWrap.h"

#include "geometry/GeometryError.h"

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

namespace morvex {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Triangles are halved only beyond this share over the contours' step, so that an outline edge
// the contour split left just short of the step (in doubles) is never split again once its ends
// are floats: faces and walls keep the same points.
constexpr double kStepSlack = 1.0 + 1e-5;

void appendSubdivided(ContourSet& out, const Point2& a, const Point2& b, double maxStepX, int depth)
{
    // a itself is already in `out`; the points strictly between a and b follow it.
    if (depth > 40 || !(std::abs(b.x - a.x) > maxStepX))
        return;
    const Point2 m{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
    appendSubdivided(out, a, m, maxStepX, depth + 1);
    out.points.push_back(m);
    appendSubdivided(out, m, b, maxStepX, depth + 1);
}

}  // namespace

double CylinderWrap::radius() const
{
    return (seamRight - seamLeft) / kTwoPi;
}

CylinderWrap cylinderWrapAround(double middleX, double radius, double outerExtent, double chordError)
{
    const auto check = [](double v, const char* what) {
        if (!std::isfinite(v) || !(v > 0.0))
            throw GeometryError(std::string("cylinder: ") + what + " must be a positive length, got " + std::to_string(v));
    };
    check(radius, "the radius");
    check(chordError, "the chord error");
    if (!std::isfinite(outerExtent) || outerExtent < 0.0)
        throw GeometryError("cylinder: the height above the surface must be a length, got " + std::to_string(outerExtent));
    CylinderWrap wrap;
    const double half = std::numbers::pi * radius;
    wrap.seamLeft = snapToGrid(middleX - half);
    wrap.seamRight = snapToGrid(middleX + half);
    // A chord over an angle a strays r (1 - cos(a / 2)) from a circle of radius r.
    const double outer = radius + outerExtent;
    const double angle = 2.0 * std::acos(std::max(-1.0, 1.0 - std::min(chordError, outer) / outer));
    wrap.maxStepX = std::min(angle * radius, 0.25 * (wrap.seamRight - wrap.seamLeft));
    return wrap;
}

ContourSet subdividedAlongX(const ContourSet& contours, double maxStepX)
{
    ContourSet out;
    out.points.reserve(contours.points.size());
    for (std::size_t c = 0; c < contours.contourCount(); ++c) {
        const std::uint32_t begin = contours.contourBegin(c), end = contours.contourEnd(c);
        for (std::uint32_t i = begin; i < end; ++i) {
            const Point2& a = contours.points[i];
            const Point2& b = contours.points[i + 1 < end ? i + 1 : begin];
            out.points.push_back(a);
            appendSubdivided(out, a, b, maxStepX, 0);
        }
        out.ends.push_back(static_cast<std::uint32_t>(out.points.size()));
    }
    return out;
}

void wrapOntoCylinder(TextMesh& mesh, const CylinderWrap& wrap)
{
    const double limit = wrap.maxStepX * kStepSlack;

    // Face triangles halved along their longest run in x until every edge is short enough. An
    // edge's midpoint is one vertex however many triangles halve it.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> midpoints;
    const auto midpoint = [&](std::uint32_t a, std::uint32_t b) {
        const auto key = std::minmax(a, b);
        const auto [it, added] = midpoints.try_emplace({key.first, key.second}, 0u);
        if (added) {
            const MeshVertex& va = mesh.vertices[a];
            const MeshVertex& vb = mesh.vertices[b];
            it->second = static_cast<std::uint32_t>(mesh.vertices.size());
            mesh.vertices.push_back({(va.position + vb.position) * 0.5f, va.normal});
        }
        return it->second;
    };
    std::vector<std::uint32_t> faces;
    std::vector<std::array<std::uint32_t, 3>> work;
    for (std::size_t t = 0; t + 2 < mesh.faceIndexCount; t += 3)
        work.push_back({mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]});
    while (!work.empty()) {
        const std::array<std::uint32_t, 3> tri = work.back();
        work.pop_back();
        int longest = -1;
        double run = limit;
        for (int k = 0; k < 3; ++k) {
            const double dx = std::abs(static_cast<double>(mesh.vertices[tri[k]].position.x()) -
                                       mesh.vertices[tri[(k + 1) % 3]].position.x());
            if (dx > run) {
                run = dx;
                longest = k;
            }
        }
        if (longest < 0) {
            faces.insert(faces.end(), tri.begin(), tri.end());
            continue;
        }
        const std::uint32_t a = tri[longest], b = tri[(longest + 1) % 3], c = tri[(longest + 2) % 3];
        const std::uint32_t m = midpoint(a, b);
        work.push_back({a, m, c});
        work.push_back({m, b, c});
    }

    // Walls on the seam: every corner at the seam's left x, or every corner at its right.
    const auto seamX = [&](std::uint32_t i) {
        const double x = mesh.vertices[i].position.x();
        return x == static_cast<float>(wrap.seamLeft) ? -1 : x == static_cast<float>(wrap.seamRight) ? 1 : 0;
    };
    std::vector<std::uint32_t> walls;
    for (std::size_t t = mesh.faceIndexCount; t + 2 < mesh.indices.size(); t += 3) {
        const int s = seamX(mesh.indices[t]);
        if (s != 0 && seamX(mesh.indices[t + 1]) == s && seamX(mesh.indices[t + 2]) == s)
            continue;
        walls.insert(walls.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(t),
                     mesh.indices.begin() + static_cast<std::ptrdiff_t>(t) + 3);
    }
    mesh.faceIndexCount = faces.size();
    mesh.indices = std::move(faces);
    mesh.indices.insert(mesh.indices.end(), walls.begin(), walls.end());

    // Round the axis: x to the angle (the seam at the back, both its sides on one line), z to the
    // distance from the axis, y along it.
    const double radius = wrap.radius();
    const double span = wrap.seamRight - wrap.seamLeft;
    const float left = static_cast<float>(wrap.seamLeft), right = static_cast<float>(wrap.seamRight);
    for (MeshVertex& v : mesh.vertices) {
        const QVector3D p = v.position;
        double s = 0.0, c = -1.0;
        if (p.x() != left && p.x() != right) {
            const double theta = kTwoPi * ((p.x() - wrap.seamLeft) / span) - std::numbers::pi;
            s = std::sin(theta);
            c = std::cos(theta);
        }
        const double r = radius + (p.z() - wrap.surfaceZ);
        v.position = QVector3D(static_cast<float>(r * s), static_cast<float>(-r * c), p.y());
        // The flat normal's x runs along the circumference, its z outward, its y up the axis.
        const QVector3D n = v.normal;
        v.normal = QVector3D(static_cast<float>(n.x() * c + n.z() * s), static_cast<float>(n.x() * s - n.z() * c), n.y());
    }
    if (!mesh.vertices.empty())
        vertexBounds(mesh.vertices, mesh.boundsMin, mesh.boundsMax);
}

}  // namespace morvex
