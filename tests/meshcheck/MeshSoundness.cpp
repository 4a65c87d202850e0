/*
 * Checks whether a TextMesh is a sound solid. It tests that the mesh is closed over welded
 * positions, has no zero-area triangles, has vertex normals that agree with the winding and has a
 * positive signed volume; a separate check looks for triangles that cross. Positions are welded by
 * their exact float bits, so corners at one point count as one vertex even when their normals
 * differ. Each check returns an empty string when it finds nothing, and otherwise a count of the
 * faults with the first example, built through Problem. solidProblem combines every check except
 * the crossing one and returns the first message.
 */
#include "MeshSoundness.h"

#include <QVector3D>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvex::test {
namespace {

// A description of what is wrong, streamed together like a test assertion's message.
class Problem {
public:
    // Each value is formatted by the ostringstream's operator<<. Returning *this lets a whole
    // message chain onto one temporary, and the conversion below lets `return Problem() << ...`
    // serve a function that returns std::string.
    template <typename T>
    Problem& operator<<(const T& value)
    {
        m_text << value;
        return *this;
    }
    operator std::string() const { return m_text.str(); }

private:
    std::ostringstream m_text;
};

// Holds the raw bits of the three float coordinates, so two positions weld only when their bits
// match exactly; rounding neighbours stay apart.
struct PositionKey {
    std::array<std::uint32_t, 3> bits{};
    bool operator==(const PositionKey&) const = default;
};

struct PositionKeyHash {
    std::size_t operator()(const PositionKey& k) const
    {
        // Multiplies each word by a large odd constant and XORs the results. A collision only
        // slows the map, because equality still compares all three words.
        return (std::size_t(k.bits[0]) * 73856093u) ^ (std::size_t(k.bits[1]) * 19349663u) ^ (std::size_t(k.bits[2]) * 83492791u);
    }
};

PositionKey keyOf(const QVector3D& p)
{
    PositionKey key;
    const float v[3] = {p.x() + 0.0f, p.y() + 0.0f, p.z() + 0.0f};  // + 0.0f folds -0 into +0
    std::memcpy(key.bits.data(), v, sizeof v);
    return key;
}

// Gives each distinct position a dense id in first-seen order: positions A, B, A give 0, 1, 0.
std::vector<std::uint32_t> weldedIds(const TextMesh& mesh)
{
    std::unordered_map<PositionKey, std::uint32_t, PositionKeyHash> ids;
    std::vector<std::uint32_t> result;
    result.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices)
        result.push_back(ids.emplace(keyOf(v.position), static_cast<std::uint32_t>(ids.size())).first->second);
    return result;
}


struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

Vec3 operator-(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double length(const Vec3& a)
{
    return std::sqrt(dot(a, a));
}

Vec3 toVec3(const QVector3D& p)
{
    return {p.x(), p.y(), p.z()};
}

// Distances below this (in em) count as touching, not crossing. Far below the geometry grid, far
// above double rounding on text-sized meshes.
constexpr double kTouch = 1e-9;

// Holds the corners in double, their welded ids, the unit normal of the p0-p1-p2 winding and the
// axis-aligned bounds used for bucketing.
struct Triangle {
    Vec3 p[3];
    std::uint32_t id[3];
    Vec3 normal;  // unit
    Vec3 lo, hi;
};

// Segment a-b passes through the inside of t, its ends strictly on either side of t's plane.
bool segmentPierces(const Vec3& a, const Vec3& b, const Triangle& t)
{
    // da and db are the signed distances of the segment's ends from t's plane.
    const double da = dot(a - t.p[0], t.normal);
    const double db = dot(b - t.p[0], t.normal);
    // Ends that are within kTouch of the plane, or on one side of it, do not count. A shared
    // corner or edge therefore never reads as a piercing.
    if (!((da > kTouch && db < -kTouch) || (da < -kTouch && db > kTouch)))
        return false;
    // s is the fraction along a-b where the plane is met; da - db is nonzero because the signs
    // differ. With da = 1 and db = -3, s = 0.25.
    const double s = da / (da - db);
    const Vec3 q{a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z)};
    for (int e = 0; e < 3; ++e) {
        const Vec3 edge = t.p[(e + 1) % 3] - t.p[e];
        // Signed distance of q from the edge, inside positive.
        if (dot(cross(edge, q - t.p[e]), t.normal) <= kTouch * length(edge))
            return false;
    }
    return true;
}

double cross2(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Both triangles lie in one plane: do their insides overlap? Tested in the plane's best 2D
// projection: proper edge crossings, or a corner not shared strictly inside the other.
bool coplanarOverlap(const Triangle& a, const Triangle& b)
{
    const Vec3& n = a.normal;
    // Drops the axis of the largest normal component so that the projected triangle keeps the most
    // area. A normal of (0.1, -0.9, 0.3) drops y and projects onto (z, x).
    const int drop = std::abs(n.x) > std::abs(n.y) ? (std::abs(n.x) > std::abs(n.z) ? 0 : 2) : (std::abs(n.y) > std::abs(n.z) ? 1 : 2);
    const auto project = [drop](const Vec3& p) -> std::pair<double, double> {
        return drop == 0 ? std::pair{p.y, p.z} : drop == 1 ? std::pair{p.z, p.x} : std::pair{p.x, p.y};
    };
    std::pair<double, double> pa[3], pb[3];
    for (int k = 0; k < 3; ++k) {
        pa[k] = project(a.p[k]);
        pb[k] = project(b.p[k]);
    }
    const auto orient = [](std::pair<double, double> o, std::pair<double, double> p, std::pair<double, double> q) {
        return cross2(p.first - o.first, p.second - o.second, q.first - o.first, q.second - o.second);
    };
    // orient is a product of two lengths, so its tolerance is kTouch squared.
    const double eps = kTouch * kTouch;
    const auto strictlyInside = [&](const std::pair<double, double>* t, std::pair<double, double> q) {
        // Taking the sign of the triangle's own orientation lets the test work for either
        // projected winding.
        const double sign = orient(t[0], t[1], t[2]) > 0 ? 1.0 : -1.0;
        for (int e = 0; e < 3; ++e) {
            if (sign * orient(t[e], t[(e + 1) % 3], q) <= eps)
                return false;
        }
        return true;
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const auto a0 = pa[i], a1 = pa[(i + 1) % 3], b0 = pb[j], b1 = pb[(j + 1) % 3];
            const double o1 = orient(a0, a1, b0), o2 = orient(a0, a1, b1);
            const double o3 = orient(b0, b1, a0), o4 = orient(b0, b1, a1);
            // Only a proper crossing counts, with each segment's ends strictly on opposite sides
            // of the other's line. Collinear runs and touching ends do not count.
            if (((o1 > eps && o2 < -eps) || (o1 < -eps && o2 > eps)) && ((o3 > eps && o4 < -eps) || (o3 < -eps && o4 > eps)))
                return true;
        }
    }
    for (int k = 0; k < 3; ++k) {
        // A corner welded to a corner of the other triangle lies on that triangle's boundary, so
        // it is not tested for being inside.
        const bool bShares = b.id[0] == a.id[k] || b.id[1] == a.id[k] || b.id[2] == a.id[k];
        const bool aShares = a.id[0] == b.id[k] || a.id[1] == b.id[k] || a.id[2] == b.id[k];
        if ((!bShares && strictlyInside(pb, pa[k])) || (!aShares && strictlyInside(pa, pb[k])))
            return true;
    }
    return false;
}

bool inPlaneOf(const Triangle& t, const Triangle& plane)
{
    for (const Vec3& p : t.p) {
        if (std::abs(dot(p - plane.p[0], plane.normal)) > kTouch)
            return false;
    }
    return true;
}

bool trianglesIntersect(const Triangle& a, const Triangle& b)
{
    // Triangles count as coplanar only when each lies in the other's plane. Otherwise they
    // intersect only if an edge of one pierces the inside of the other.
    if (inPlaneOf(a, b) && inPlaneOf(b, a))
        return coplanarOverlap(a, b);
    for (int e = 0; e < 3; ++e) {
        if (segmentPierces(a.p[e], a.p[(e + 1) % 3], b) || segmentPierces(b.p[e], b.p[(e + 1) % 3], a))
            return true;
    }
    return false;
}

}  // namespace

std::string closedManifoldProblem(const TextMesh& mesh, EdgeSharing sharing)
{
    // Index count and range are checked first, because the welded lookups below read
    // ids[mesh.indices[...]].
    if (mesh.indices.size() % 3 != 0)
        return Problem() << "index count " << mesh.indices.size() << " is not a multiple of 3";
    for (std::uint32_t index : mesh.indices) {
        if (index >= mesh.vertices.size())
            return Problem() << "index " << index << " out of range " << mesh.vertices.size();
    }
    const std::vector<std::uint32_t> ids = weldedIds(mesh);
    // Directed edges packed as (from << 32 | to) and sorted, so that each edge's uses are one
    // run and its reverse is found by a binary search: a fuzzed text's mesh of a million
    // triangles is checked in well under a second, even under the sanitizers.
    const auto pack = [](std::uint32_t from, std::uint32_t to) { return (std::uint64_t{from} << 32) | to; };
    std::vector<std::uint64_t> directed;
    directed.reserve(mesh.indices.size());
    std::size_t collapsed = 0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const std::uint32_t v[3] = {ids[mesh.indices[t]], ids[mesh.indices[t + 1]], ids[mesh.indices[t + 2]]};
        // A triangle with two corners of one welded id is counted as collapsed and adds no edges.
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
            ++collapsed;
            continue;
        }
        for (int e = 0; e < 3; ++e)
            directed.push_back(pack(v[e], v[(e + 1) % 3]));
    }
    std::sort(directed.begin(), directed.end());
    const auto uses = [&directed](std::uint64_t edge) {
        const auto range = std::equal_range(directed.begin(), directed.end(), edge);
        // Counts the uses of one directed edge by taking its equal range in the sorted vector.
        return static_cast<int>(range.second - range.first);
    };
    std::size_t open = 0, repeated = 0, distinct = 0;
    std::pair<std::uint32_t, std::uint32_t> example{};
    for (std::size_t i = 0; i < directed.size();) {
        const std::uint64_t edge = directed[i];
        std::size_t end = i + 1;
        while (end < directed.size() && directed[end] == edge)
            ++end;
        const int count = static_cast<int>(end - i);
        i = end;
        ++distinct;
        const std::uint32_t from = static_cast<std::uint32_t>(edge >> 32), to = static_cast<std::uint32_t>(edge);
        // With ExactlyTwo, a directed edge used more than once is reported as repeated. Otherwise
        // an edge is open unless its reverse is used as many times as it is: 3->7 used twice with
        // 7->3 used once makes both runs open. The example records the last offending edge seen.
        if (count > 1 && sharing == EdgeSharing::ExactlyTwo) {
            ++repeated;
            example = {from, to};
        } else if (uses(pack(to, from)) != count) {
            ++open;
            example = {from, to};
        }
    }
    // Any collapsed triangle, open edge or repeated edge fails the mesh; the message also gives
    // the total of distinct directed edges.
    if (collapsed != 0 || open != 0 || repeated != 0) {
        return Problem() << collapsed << " collapsed triangles, " << open << " unmatched edges, "
                                             << repeated << " edges used twice in one direction (e.g. welded "
                                             << example.first << "->" << example.second << ") among "
                                             << distinct << " directed edges";
    }
    return {};
}

std::string windingProblem(const TextMesh& mesh)
{
    for (const MeshVertex& v : mesh.vertices) {
        // Normals must be unit length within 1e-4, because the agreement below is read as a
        // cosine.
        if (std::abs(v.normal.length() - 1.0f) > 1e-4f)
            return Problem() << "normal of length " << v.normal.length();
    }
    std::size_t disagreeing = 0;
    double worst = 1.0;
    std::string example;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const MeshVertex* v[3] = {&mesh.vertices[mesh.indices[t]], &mesh.vertices[mesh.indices[t + 1]],
                                  &mesh.vertices[mesh.indices[t + 2]]};
        // In double: QVector3D::normalized() returns zero for short vectors.
        const double e1[3] = {double(v[1]->position.x()) - v[0]->position.x(), double(v[1]->position.y()) - v[0]->position.y(),
                              double(v[1]->position.z()) - v[0]->position.z()};
        const double e2[3] = {double(v[2]->position.x()) - v[0]->position.x(), double(v[2]->position.y()) - v[0]->position.y(),
                              double(v[2]->position.z()) - v[0]->position.z()};
        // n is the cross product of the two edges, so its length is twice the triangle's area.
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length < 1e-14)
            continue;  // a sliver has no reliable direction; closedness is checked elsewhere
        const QVector3D unit(float(n[0] / length), float(n[1] / length), float(n[2] / length));
        for (const MeshVertex* vertex : v) {
            const double agreement = QVector3D::dotProduct(unit, vertex->normal);
            worst = std::min(worst, agreement);
            // A cosine under 0.5 means the normal is more than 60 degrees from the winding normal.
            // worst keeps the lowest cosine, starting from 1, and the post-increment records only
            // the first disagreement.
            if (agreement < 0.5 && disagreeing++ == 0) {
                example = "triangle " + std::to_string(t / 3) + " of area " + std::to_string(0.5 * length) + " with winding normal (" + std::to_string(unit.x()) +
                          "," + std::to_string(unit.y()) + "," + std::to_string(unit.z()) + ") has vertex (" +
                          std::to_string(vertex->position.x()) + "," + std::to_string(vertex->position.y()) + "," +
                          std::to_string(vertex->position.z()) + ") with normal (" + std::to_string(vertex->normal.x()) +
                          "," + std::to_string(vertex->normal.y()) + "," + std::to_string(vertex->normal.z()) + ")";
            }
        }
    }
    if (disagreeing != 0)
        return Problem() << disagreeing << " vertex normals point away from their triangle (worst cosine "
                                             << worst << "), e.g. " << example;
    return {};
}

// Sums the signed volumes of the tetrahedra that join the origin to each triangle, each being
// det(a, b, c)/6. For a closed mesh the sum does not depend on the origin, and it is positive when
// the winding normals point outward. The triangle (1,0,0), (0,1,0), (0,0,1) adds 1/6.
double signedVolume(const TextMesh& mesh)
{
    double volume = 0.0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const QVector3D& a = mesh.vertices[mesh.indices[t]].position;
        const QVector3D& b = mesh.vertices[mesh.indices[t + 1]].position;
        const QVector3D& c = mesh.vertices[mesh.indices[t + 2]].position;
        volume += (double(a.x()) * (double(b.y()) * c.z() - double(b.z()) * c.y()) -
                   double(a.y()) * (double(b.x()) * c.z() - double(b.z()) * c.x()) +
                   double(a.z()) * (double(b.x()) * c.y() - double(b.y()) * c.x())) / 6.0;
    }
    return volume;
}

std::string degenerateTriangleProblem(const TextMesh& mesh)
{
    std::size_t degenerate = 0;
    std::string example;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const Vec3 a = toVec3(mesh.vertices[mesh.indices[t]].position);
        const Vec3 b = toVec3(mesh.vertices[mesh.indices[t + 1]].position);
        const Vec3 c = toVec3(mesh.vertices[mesh.indices[t + 2]].position);
        const Vec3 e1 = b - a, e2 = c - a;
        // Exactly collinear corners leave only rounding noise, some 1e-16 of the edge product.
        if (length(cross(e1, e2)) <= 1e-12 * length(e1) * length(e2) && degenerate++ == 0) {
            example = "triangle " + std::to_string(t / 3) + " (" + std::to_string(a.x) + "," + std::to_string(a.y) + "," +
                      std::to_string(a.z) + ") (" + std::to_string(b.x) + "," + std::to_string(b.y) + "," +
                      std::to_string(b.z) + ") (" + std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                      std::to_string(c.z) + ")";
        }
    }
    if (degenerate != 0)
        return Problem() << degenerate << " triangles of zero area, e.g. " << example;
    return {};
}

std::string selfIntersectionProblem(const TextMesh& mesh)
{
    const std::vector<std::uint32_t> ids = weldedIds(mesh);
    std::vector<Triangle> triangles;
    triangles.reserve(mesh.indices.size() / 3);
    Vec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        Triangle tri;
        for (int k = 0; k < 3; ++k) {
            tri.p[k] = toVec3(mesh.vertices[mesh.indices[t + k]].position);
            tri.id[k] = ids[mesh.indices[t + k]];
        }
        const Vec3 n = cross(tri.p[1] - tri.p[0], tri.p[2] - tri.p[0]);
        const double len = length(n);
        // Only exactly zero normals are skipped here, since the unit normal needs a nonzero
        // length.
        if (len == 0.0)
            continue;  // noDegenerateTriangles reports these
        tri.normal = {n.x / len, n.y / len, n.z / len};
        tri.lo = tri.hi = tri.p[0];
        for (const Vec3& p : tri.p) {
            tri.lo = {std::min(tri.lo.x, p.x), std::min(tri.lo.y, p.y), std::min(tri.lo.z, p.z)};
            tri.hi = {std::max(tri.hi.x, p.x), std::max(tri.hi.y, p.y), std::max(tri.hi.z, p.z)};
        }
        lo = {std::min(lo.x, tri.lo.x), std::min(lo.y, tri.lo.y), std::min(lo.z, tri.lo.z)};
        hi = {std::max(hi.x, tri.hi.x), std::max(hi.y, tri.hi.y), std::max(hi.z, tri.hi.z)};
        triangles.push_back(tri);
    }
    if (triangles.empty())
        return {};

    // Buckets on a uniform grid of about as many cells as triangles; a pair is tested only in the
    // cell holding the low corner of the overlap of their bounds, so once.
    const double cellCount = std::max(1.0, static_cast<double>(triangles.size()));
    const Vec3 span = hi - lo;
    // Each span is floored at 1e-6, so flat text with span.z = 0 still gives a positive volume and
    // a finite cell size.
    const double volume = std::max(span.x, 1e-6) * std::max(span.y, 1e-6) * std::max(span.z, 1e-6);
    // For 1000 triangles in a 2 x 1 x 0.5 box, cell is about 0.1, which gives about 21 x 11 x 6
    // cells. The clamp in cellsAlong keeps each axis between 1 and 256.
    const double cell = std::cbrt(volume / cellCount);
    const auto cellsAlong = [&](double extent) { return std::clamp(static_cast<int>(extent / cell) + 1, 1, 256); };
    const int nx = cellsAlong(span.x), ny = cellsAlong(span.y), nz = cellsAlong(span.z);
    const auto index = [&](double v, double origin, double extent, int n) {
        // The 1e-300 floor avoids dividing by a zero span, where every coordinate maps to cell 0.
        // Clamping keeps hi itself in the last cell.
        return std::clamp(static_cast<int>((v - origin) / std::max(extent, 1e-300) * n), 0, n - 1);
    };
    std::vector<std::vector<std::uint32_t>> buckets(static_cast<std::size_t>(nx) * ny * nz);
    const auto bucketOf = [&](int x, int y, int z) { return (static_cast<std::size_t>(z) * ny + y) * nx + x; };
    for (std::uint32_t t = 0; t < triangles.size(); ++t) {
        const Triangle& tri = triangles[t];
        // A triangle is listed in every cell its bounds cover, so one pair may share several
        // buckets.
        for (int z = index(tri.lo.z, lo.z, span.z, nz); z <= index(tri.hi.z, lo.z, span.z, nz); ++z)
            for (int y = index(tri.lo.y, lo.y, span.y, ny); y <= index(tri.hi.y, lo.y, span.y, ny); ++y)
                for (int x = index(tri.lo.x, lo.x, span.x, nx); x <= index(tri.hi.x, lo.x, span.x, nx); ++x)
                    buckets[bucketOf(x, y, z)].push_back(t);
    }

    std::size_t crossing = 0;
    std::string example;
    for (int z = 0; z < nz; ++z) {
        for (int y = 0; y < ny; ++y) {
            for (int x = 0; x < nx; ++x) {
                const std::vector<std::uint32_t>& bucket = buckets[bucketOf(x, y, z)];
                for (std::size_t i = 0; i < bucket.size(); ++i) {
                    for (std::size_t j = i + 1; j < bucket.size(); ++j) {
                        const Triangle& a = triangles[bucket[i]];
                        const Triangle& b = triangles[bucket[j]];
                        const Vec3 overlapLo{std::max(a.lo.x, b.lo.x), std::max(a.lo.y, b.lo.y), std::max(a.lo.z, b.lo.z)};
                        // Pairs whose bounds are apart by more than kTouch on any axis cannot
                        // intersect.
                        if (overlapLo.x > std::min(a.hi.x, b.hi.x) + kTouch || overlapLo.y > std::min(a.hi.y, b.hi.y) + kTouch ||
                            overlapLo.z > std::min(a.hi.z, b.hi.z) + kTouch)
                            continue;
                        // Only the bucket holding the low corner of the bounds overlap goes on to
                        // test the pair, so a pair that shares several buckets is counted once.
                        if (index(overlapLo.x, lo.x, span.x, nx) != x || index(overlapLo.y, lo.y, span.y, ny) != y ||
                            index(overlapLo.z, lo.z, span.z, nz) != z)
                            continue;
                        if (!trianglesIntersect(a, b))
                            continue;
                        // The first crossing pair is kept as the example; later ones are only
                        // counted.
                        if (crossing++ == 0) {
                            example = "(" + std::to_string(a.p[0].x) + "," + std::to_string(a.p[0].y) + "," +
                                      std::to_string(a.p[0].z) + ")-(" + std::to_string(a.p[1].x) + "," +
                                      std::to_string(a.p[1].y) + "," + std::to_string(a.p[1].z) + ")-(" +
                                      std::to_string(a.p[2].x) + "," + std::to_string(a.p[2].y) + "," +
                                      std::to_string(a.p[2].z) + ") and (" + std::to_string(b.p[0].x) + "," +
                                      std::to_string(b.p[0].y) + "," + std::to_string(b.p[0].z) + ")-(" +
                                      std::to_string(b.p[1].x) + "," + std::to_string(b.p[1].y) + "," +
                                      std::to_string(b.p[1].z) + ")-(" + std::to_string(b.p[2].x) + "," +
                                      std::to_string(b.p[2].y) + "," + std::to_string(b.p[2].z) + ")";
                        }
                    }
                }
            }
        }
    }
    if (crossing != 0)
        return Problem() << crossing << " pairs of triangles cross, e.g. " << example;
    return {};
}

std::string solidProblem(const TextMesh& mesh, EdgeSharing sharing)
{
    // All three messages are built when the list is constructed, before the loop starts. The loop
    // then returns the first non-empty one in the order closedness, degeneracy, winding.
    for (const std::string& problem : {closedManifoldProblem(mesh, sharing), degenerateTriangleProblem(mesh),
                                       windingProblem(mesh)}) {
        if (!problem.empty())
            return problem;
    }
    // !(volume > 0) rejects zero and NaN volumes as well as negative ones. An empty index list
    // skips this check, and the volume is computed again for the message.
    if (!mesh.indices.empty() && !(signedVolume(mesh) > 0.0))
        return Problem() << "the mesh faces inward: volume " << signedVolume(mesh);
    return {};
}

}  // namespace morvex::test
