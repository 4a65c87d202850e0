#include "MeshChecks.h"

#include <QVector3D>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvex::test {
namespace {

struct PositionKey {
    std::array<std::uint32_t, 3> bits{};
    bool operator==(const PositionKey&) const = default;
};

struct PositionKeyHash {
    std::size_t operator()(const PositionKey& k) const
    {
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

std::vector<std::uint32_t> weldedIds(const TextMesh& mesh)
{
    std::unordered_map<PositionKey, std::uint32_t, PositionKeyHash> ids;
    std::vector<std::uint32_t> result;
    result.reserve(mesh.vertices.size());
    for (const MeshVertex& v : mesh.vertices)
        result.push_back(ids.emplace(keyOf(v.position), static_cast<std::uint32_t>(ids.size())).first->second);
    return result;
}

bool isFrontCap(const MeshVertex& v)
{
    return v.normal == QVector3D(0.0f, 0.0f, 1.0f);
}

double cross2(QPointF a, QPointF b, QPointF c)
{
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

QPointF xy(const MeshVertex& v)
{
    return {v.position.x(), v.position.y()};
}

}  // namespace

::testing::AssertionResult isClosedManifold(const TextMesh& mesh, EdgeSharing sharing)
{
    if (mesh.indices.size() % 3 != 0)
        return ::testing::AssertionFailure() << "index count " << mesh.indices.size() << " is not a multiple of 3";
    for (std::uint32_t index : mesh.indices) {
        if (index >= mesh.vertices.size())
            return ::testing::AssertionFailure() << "index " << index << " out of range " << mesh.vertices.size();
    }
    const std::vector<std::uint32_t> ids = weldedIds(mesh);
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    std::size_t collapsed = 0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const std::uint32_t v[3] = {ids[mesh.indices[t]], ids[mesh.indices[t + 1]], ids[mesh.indices[t + 2]]};
        if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
            ++collapsed;
            continue;
        }
        for (int e = 0; e < 3; ++e)
            ++directed[{v[e], v[(e + 1) % 3]}];
    }
    std::size_t open = 0, repeated = 0;
    std::pair<std::uint32_t, std::uint32_t> example{};
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        const int reverseCount = reverse == directed.end() ? 0 : reverse->second;
        if (count > 1 && sharing == EdgeSharing::ExactlyTwo) {
            ++repeated;
            example = edge;
        } else if (reverseCount != count) {
            ++open;
            example = edge;
        }
    }
    if (collapsed != 0 || open != 0 || repeated != 0) {
        return ::testing::AssertionFailure() << collapsed << " collapsed triangles, " << open << " unmatched edges, "
                                             << repeated << " edges used twice in one direction (e.g. welded "
                                             << example.first << "->" << example.second << ") among "
                                             << directed.size() << " directed edges";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult normalsAgreeWithWinding(const TextMesh& mesh)
{
    for (const MeshVertex& v : mesh.vertices) {
        if (std::abs(v.normal.length() - 1.0f) > 1e-4f)
            return ::testing::AssertionFailure() << "normal of length " << v.normal.length();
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
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length < 1e-14)
            continue;  // a sliver has no reliable direction; closedness is checked elsewhere
        const QVector3D unit(float(n[0] / length), float(n[1] / length), float(n[2] / length));
        for (const MeshVertex* vertex : v) {
            const double agreement = QVector3D::dotProduct(unit, vertex->normal);
            worst = std::min(worst, agreement);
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
        return ::testing::AssertionFailure() << disagreeing << " vertex normals point away from their triangle (worst cosine "
                                             << worst << "), e.g. " << example;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult boundsMatchVertices(const TextMesh& mesh)
{
    if (mesh.vertices.empty())
        return ::testing::AssertionFailure() << "no vertices";
    QVector3D lo = mesh.vertices.front().position, hi = lo;
    for (const MeshVertex& v : mesh.vertices) {
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], v.position[axis]);
            hi[axis] = std::max(hi[axis], v.position[axis]);
        }
    }
    if (lo != mesh.boundsMin || hi != mesh.boundsMax)
        return ::testing::AssertionFailure() << "bounds (" << mesh.boundsMin.x() << "," << mesh.boundsMin.y() << ","
                                             << mesh.boundsMin.z() << ")..(" << mesh.boundsMax.x() << ","
                                             << mesh.boundsMax.y() << "," << mesh.boundsMax.z() << ") but vertices span ("
                                             << lo.x() << "," << lo.y() << "," << lo.z() << ")..(" << hi.x() << ","
                                             << hi.y() << "," << hi.z() << ")";
    return ::testing::AssertionSuccess();
}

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

double frontCapArea(const TextMesh& mesh)
{
    double area = 0.0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[t]];
        const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
        const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
        if (isFrontCap(a) && isFrontCap(b) && isFrontCap(c))
            area += 0.5 * cross2(xy(a), xy(b), xy(c));
    }
    return area;
}

int frontCapCoverage(const TextMesh& mesh, QPointF point)
{
    int covered = 0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[t]];
        const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
        const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
        if (!isFrontCap(a) || !isFrontCap(b) || !isFrontCap(c))
            continue;
        const double d0 = cross2(xy(a), xy(b), point);
        const double d1 = cross2(xy(b), xy(c), point);
        const double d2 = cross2(xy(c), xy(a), point);
        if ((d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0))
            ++covered;
    }
    return covered;
}

int maxFrontCapCoverage(const TextMesh& mesh, int columns, int rows)
{
    int worst = 0;
    const QVector3D size = mesh.boundsMax - mesh.boundsMin;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            // Offsets by irrational-looking fractions keep samples off vertices and shared edges.
            const double x = mesh.boundsMin.x() + size.x() * (i + 0.4142) / columns;
            const double y = mesh.boundsMin.y() + size.y() * (j + 0.7071) / rows;
            worst = std::max(worst, frontCapCoverage(mesh, {x, y}));
        }
    }
    return worst;
}

}  // namespace morvex::test
