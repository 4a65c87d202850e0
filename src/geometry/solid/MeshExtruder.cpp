/*
 * Turns filled regions, each placed at a grid-snapped offset, into one mesh with a front cap, a
 * back cap and side walls along every boundary contour. extrude collects offsets and overall
 * bounds, and may centre them. It then groups regions whose bounding boxes touch with a union-find
 * sweep. Each lone region keeps its own fill, and each group is re-merged and re-tessellated. The
 * gathered boundary, cap points and cap triangles are written by addCaps and then addWalls into
 * buffers sized for the worst case and trimmed. The profile overload sets the crease angle for one
 * call and restores the default afterwards.
 */
#include "geometry/solid/MeshExtruder.h"

#include "geometry/GeometryError.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace morvex {
namespace {

// Marks "no next member", "no head yet" and "no tail yet" in the group chains.
constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

// Regions and offsets are on the grid, so the sum is exact and so is its float; snapping again
// only matters for points the tessellator made, and for text beyond 256 em.
Point2 placed(const Point2& p, double dx, double dy)
{
    return snapToGrid(Point2{p.x + dx, p.y + dy});
}

QVector3D position(const Point2& p, float z)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y), z};
}

struct Normal2 {
    double x = 0.0;
    double y = 0.0;
};

// Outward normal of the edge a -> b of a counter-clockwise exterior or clockwise hole contour.
Normal2 edgeNormal(const Point2& a, const Point2& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Needs a != b; addPlacedRegion rejects a region whose placed contour has two equal
    // neighbours.
    return {dy / length, -dx / length};
}

}  // namespace

// The filled region is kept in a member so the pointer in the PlacedRegion stays valid for the
// whole call.
TextMesh MeshExtruder::extrude(const ContourSet& outlines, double depth, Placement placement)
{
    m_singleRegion = fillRegion(outlines, m_tessellator);
    return extrude(std::vector<PlacedRegion>{{&m_singleRegion, 0.0, 0.0}}, depth, placement);
}

TextMesh MeshExtruder::extrude(const std::vector<PlacedRegion>& regions, const ExtrusionProfile& profile,
                               Placement placement)
{
    if (!std::isfinite(profile.smoothAngleDegrees))
        throw GeometryError("MeshExtruder::extrude: the smooth angle must be finite, got " +
                            std::to_string(profile.smoothAngleDegrees));
    // Out-of-range angles are clamped rather than rejected, e.g. 200 becomes 180.
    m_creaseAngleDegrees = std::clamp(profile.smoothAngleDegrees, 0.0, 180.0);
    try {
        TextMesh mesh = extrude(regions, profile.depth, placement);
        // The default is restored on both paths, so a later depth-only call uses
        // kCreaseAngleDegrees again.
        m_creaseAngleDegrees = kCreaseAngleDegrees;
        return mesh;
    } catch (...) {
        m_creaseAngleDegrees = kCreaseAngleDegrees;
        throw;
    }
}

TextMesh MeshExtruder::extrude(const std::vector<PlacedRegion>& regions, double depth, Placement placement)
{
    // Written as !(depth >= 0.0) so a NaN depth is rejected too.
    if (!(depth >= 0.0) || !std::isfinite(depth))
        throw GeometryError("MeshExtruder::extrude: depth must be finite and not negative, got " + std::to_string(depth));

    TextMesh mesh;
    m_boundary.clear();
    m_capPoints.clear();
    m_capTriangles.clear();

    // Offsets go onto the grid first; from then on every sum and comparison below is exact.
    m_offsets.clear();
    // The bounds start inverted; if every region is empty, minX stays above maxX and an empty mesh
    // is returned.
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const PlacedRegion& r : regions) {
        const Point2 offset = snapToGrid(Point2{r.dx, r.dy});
        m_offsets.push_back(offset);
        if (r.region->empty())
            continue;
        minX = std::min(minX, r.region->min.x + offset.x);
        minY = std::min(minY, r.region->min.y + offset.y);
        maxX = std::max(maxX, r.region->max.x + offset.x);
        maxY = std::max(maxY, r.region->max.y + offset.y);
    }
    if (minX > maxX)
        return mesh;
    // Centred to within half a grid step.
    const Point2 shift = placement == Placement::Centred ? snapToGrid(Point2{-0.5 * (minX + maxX), -0.5 * (minY + maxY)})
                                                         : Point2{};
    for (Point2& offset : m_offsets)
        offset = {offset.x + shift.x, offset.y + shift.y};

    groupOverlapping(regions);
    for (std::uint32_t i = 0; i < regions.size(); ++i) {
        // Only a group's head, its lowest index, emits the group; the other members are reached
        // through its chain.
        if (regions[i].region->empty() || m_groupHead[findGroup(i)] != i)
            continue;
        // A lone region keeps its own fill, unless its coordinates are so large that rounding to
        // float folds two of its points together.
        if (m_nextInGroup[i] != kNone || !addPlacedRegion(*regions[i].region, m_offsets[i]))
            addMergedGroup(regions, i);
    }
    if (m_capTriangles.empty())
        return mesh;

    const float halfDepth = static_cast<float>(0.5 * depth);
    // A depth so small that its half rounds to 0 in float gets no walls, only the two caps.
    const std::size_t wallPoints = halfDepth > 0.0f ? m_boundary.points.size() : 0;
    // Sized for the most vertices walls can need (every corner sharp); trimmed afterwards.
    mesh.vertices.resize(2 * m_capPoints.size() + 4 * wallPoints);
    mesh.indices.resize(2 * m_capTriangles.size() + 6 * wallPoints);
    addCaps(mesh, halfDepth);
    // Both caps come before any wall triangle, front cap first.
    mesh.faceIndexCount = 2 * m_capTriangles.size();
    std::size_t vertexCount = 2 * m_capPoints.size();
    if (halfDepth > 0.0f)
        vertexCount = addWalls(mesh, halfDepth, vertexCount, 2 * m_capTriangles.size());
    mesh.vertices.resize(vertexCount);

    vertexBounds(mesh.vertices, mesh.boundsMin, mesh.boundsMax);
    return mesh;
}

void MeshExtruder::groupOverlapping(const std::vector<PlacedRegion>& regions)
{
    // Regions whose bounds touch or overlap join one group. A sweep over the regions sorted by
    // left edge keeps the comparisons to neighbours in x.
    const auto count = static_cast<std::uint32_t>(regions.size());
    m_groupOf.resize(count);
    m_order.resize(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_groupOf[i] = m_order[i] = i;
    const auto left = [&](std::uint32_t i) { return regions[i].region->min.x + m_offsets[i].x; };
    const auto right = [&](std::uint32_t i) { return regions[i].region->max.x + m_offsets[i].x; };
    const auto bottom = [&](std::uint32_t i) { return regions[i].region->min.y + m_offsets[i].y; };
    const auto top = [&](std::uint32_t i) { return regions[i].region->max.y + m_offsets[i].y; };
    std::sort(m_order.begin(), m_order.end(), [&](std::uint32_t a, std::uint32_t b) { return left(a) < left(b); });

    m_active.clear();
    for (std::uint32_t i : m_order) {
        if (regions[i].region->empty())
            continue;
        // Regions are visited by increasing left edge, so one ending left of this region's left
        // edge cannot touch any later region either; the strict < keeps regions that merely touch.
        std::erase_if(m_active, [&](std::uint32_t j) { return right(j) < left(i); });
        for (std::uint32_t j : m_active) {
            // Overlap in x is already given by the active set, so only the y intervals are
            // compared, with touching counted as overlap.
            if (bottom(i) <= top(j) && bottom(j) <= top(i))
                m_groupOf[findGroup(i)] = findGroup(j);
        }
        m_active.push_back(i);
    }

    // Chain each group's members in index order; m_groupHead names each group's first member.
    m_groupHead.assign(count, kNone);
    // From here m_order holds, per root, the last member chained so far.
    m_order.assign(count, kNone);  // reused: last member chained so far, per root
    m_nextInGroup.assign(count, kNone);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t root = findGroup(i);
        if (m_groupHead[root] == kNone)
            m_groupHead[root] = i;
        else
            m_nextInGroup[m_order[root]] = i;
        m_order[root] = i;
    }
}

std::uint32_t MeshExtruder::findGroup(std::uint32_t i)
{
    while (m_groupOf[i] != i) {
        // Path halving: each visited node is pointed at its grandparent, which shortens later
        // lookups.
        m_groupOf[i] = m_groupOf[m_groupOf[i]];
        i = m_groupOf[i];
    }
    return i;
}

bool MeshExtruder::addPlacedRegion(const FilledRegion& region, Point2 offset)
{
    const double ox = offset.x;
    const double oy = offset.y;
    const std::size_t boundaryStart = m_boundary.points.size();
    const std::size_t endsStart = m_boundary.ends.size();
    for (std::size_t c = 0; c < region.boundary.contourCount(); ++c) {
        const std::uint32_t begin = region.boundary.contourBegin(c);
        const std::uint32_t end = region.boundary.contourEnd(c);
        // Starting from the last point also checks the closing edge back to the first point.
        Point2 previous = placed(region.boundary.points[end - 1], ox, oy);
        for (std::uint32_t i = begin; i < end; ++i) {
            const Point2 p = placed(region.boundary.points[i], ox, oy);
            // Snapping can fold two neighbours into one point, which would make a zero-length wall
            // edge. Everything this region appended is rolled back and false is returned, so the
            // caller re-merges it instead.
            if (p == previous) {
                m_boundary.points.resize(boundaryStart);
                m_boundary.ends.resize(endsStart);
                return false;
            }
            m_boundary.points.push_back(p);
            previous = p;
        }
        m_boundary.ends.push_back(static_cast<std::uint32_t>(m_boundary.points.size()));
    }

    // The region's boundary points are copied first, then its extra points; its triangle indices
    // are shifted by the count of cap points already stored.
    const auto base = static_cast<std::uint32_t>(m_capPoints.size());
    m_capPoints.insert(m_capPoints.end(), m_boundary.points.begin() + static_cast<std::ptrdiff_t>(boundaryStart),
                       m_boundary.points.end());
    for (const Point2& p : region.extraPoints)
        m_capPoints.push_back(placed(p, ox, oy));
    for (std::uint32_t index : region.triangles)
        m_capTriangles.push_back(base + index);
    return true;
}

// Appends every chained region's boundary at its offset and merges the overlapping contours. The
// result is triangulated again, with snapping after each step so merged and new points land on the
// grid. If merging leaves no contour, the group adds nothing.
void MeshExtruder::addMergedGroup(const std::vector<PlacedRegion>& regions, std::uint32_t first)
{
    m_groupOutlines.clear();
    for (std::uint32_t i = first; i != kNone; i = m_nextInGroup[i])
        m_groupOutlines.append(regions[i].region->boundary, m_offsets[i].x, m_offsets[i].y);
    m_groupOutlines.snapToGrid();
    m_tessellator.mergeContours(m_groupOutlines, m_groupBoundary);
    m_groupBoundary.snapToGrid();
    if (m_groupBoundary.contourCount() == 0)
        return;
    m_tessellator.triangulate(m_groupBoundary, m_groupExtra, m_groupTriangles);
    for (Point2& p : m_groupExtra)
        p = snapToGrid(p);
    appendFill(m_groupBoundary, m_groupExtra, m_groupTriangles);
}

void MeshExtruder::appendFill(const ContourSet& boundary, const std::vector<Point2>& extraPoints,
                              const std::vector<std::uint32_t>& triangles)
{
    m_boundary.append(boundary, 0.0, 0.0);
    const auto base = static_cast<std::uint32_t>(m_capPoints.size());
    m_capPoints.insert(m_capPoints.end(), boundary.points.begin(), boundary.points.end());
    m_capPoints.insert(m_capPoints.end(), extraPoints.begin(), extraPoints.end());
    for (std::uint32_t index : triangles)
        m_capTriangles.push_back(base + index);
}

// Front vertices take slots 0..n-1 and back vertices n..2n-1 for n cap points. Back triangles swap
// their last two corners to face -Z, e.g. (0,1,2) with n = 10 becomes (10,12,11).
void MeshExtruder::addCaps(TextMesh& mesh, float halfDepth) const
{
    const auto capCount = static_cast<std::uint32_t>(m_capPoints.size());
    MeshVertex* front = mesh.vertices.data();
    MeshVertex* back = front + capCount;
    for (const Point2& p : m_capPoints) {
        *front++ = {position(p, halfDepth), QVector3D(0.0f, 0.0f, 1.0f)};
        *back++ = {position(p, -halfDepth), QVector3D(0.0f, 0.0f, -1.0f)};
    }

    std::uint32_t* out = mesh.indices.data();
    std::uint32_t* outBack = out + m_capTriangles.size();
    // The t + 2 bound leaves out any trailing partial triangle.
    for (std::size_t t = 0; t + 2 < m_capTriangles.size(); t += 3) {
        const std::uint32_t a = m_capTriangles[t], b = m_capTriangles[t + 1], c = m_capTriangles[t + 2];
        *out++ = a;
        *out++ = b;
        *out++ = c;
        *outBack++ = capCount + a;
        *outBack++ = capCount + c;
        *outBack++ = capCount + b;
    }
}

std::size_t MeshExtruder::addWalls(TextMesh& mesh, float halfDepth, std::size_t firstVertex, std::size_t firstIndex) const
{
    // At the default 35 degrees this is about 0.819; neighbouring edge normals with a dot product
    // at least this large share one vertex pair.
    const double creaseCos = std::cos(m_creaseAngleDegrees * std::numbers::pi / 180.0);
    const std::vector<Point2>& pts = m_boundary.points;
    MeshVertex* const vertices = mesh.vertices.data();
    auto next = static_cast<std::uint32_t>(firstVertex);
    std::uint32_t* out = mesh.indices.data() + firstIndex;

    // Writes a front/back pair at p with a horizontal normal; front at even, back at odd index.
    const auto addPair = [&](const Point2& p, const Normal2& n) {
        const QVector3D normal(static_cast<float>(n.x), static_cast<float>(n.y), 0.0f);
        vertices[next] = {position(p, halfDepth), normal};
        vertices[next + 1] = {position(p, -halfDepth), normal};
        next += 2;
        return next - 2;
    };
    // Quad from vertex pair a (earlier along the contour) to pair b, counter-clockwise from outside.
    const auto addQuad = [&](std::uint32_t a, std::uint32_t b) {
        // Pair a is (front a, back a+1) and pair b likewise; the quad is split along the diagonal
        // from a+1 to b.
        const std::uint32_t quad[6] = {a + 1, b + 1, b, a + 1, b, a};
        out = std::copy(quad, quad + 6, out);
    };

    for (std::size_t c = 0; c < m_boundary.contourCount(); ++c) {
        const std::uint32_t begin = m_boundary.contourBegin(c);
        const std::uint32_t count = m_boundary.contourEnd(c) - begin;
        // The modulo lets at(count) wrap to the first point, giving the closing edge.
        const auto at = [&](std::uint32_t k) -> const Point2& { return pts[begin + (k % count)]; };

        // Each contour vertex gets a pair for the edge arriving at it and one for the edge leaving
        // it; at smooth vertices the two are the same pair, with the blended normal.
        std::uint32_t firstArriving = 0;
        std::uint32_t previousLeaving = 0;
        // Normal of the closing edge, from the last point to point 0, which is the edge arriving
        // at point 0.
        Normal2 previous = edgeNormal(at(count - 1), at(0));
        for (std::uint32_t k = 0; k < count; ++k) {
            const Normal2 following = edgeNormal(at(k), at(k + 1));
            const Point2& p = at(k);
            std::uint32_t arriving = 0;
            std::uint32_t leaving = 0;
            if (previous.x * following.x + previous.y * following.y >= creaseCos) {
                const double sx = previous.x + following.x;
                const double sy = previous.y + following.y;
                const double length = std::sqrt(sx * sx + sy * sy);
                // The blend is the normalised sum, e.g. (1,0) and (0.866,0.5), 30 degrees apart,
                // give about (0.966,0.259), halfway between them.
                arriving = leaving = addPair(p, {sx / length, sy / length});
            } else {
                arriving = addPair(p, previous);
                leaving = addPair(p, following);
            }
            // The first vertex's arriving pair is kept for the quad that closes the contour.
            if (k == 0)
                firstArriving = arriving;
            else
                addQuad(previousLeaving, arriving);
            previousLeaving = leaving;
            previous = following;
        }
        // Joins the last vertex back to the first, so a contour of count vertices gets exactly
        // count quads.
        addQuad(previousLeaving, firstArriving);
    }
    // One past the last vertex written; the caller trims the vertex buffer to it.
    return next;
}

}  // namespace morvex
