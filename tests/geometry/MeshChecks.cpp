/*
 * Wraps the problem-finding functions of MeshSoundness.h as gtest assertion results, and measures
 * the front cap of an extruded mesh. Each of the four soundness wrappers passes when the problem
 * string is empty and otherwise fails with that string as its message. boundsMatchVertices
 * recomputes the box itself. The front-cap measures pick only triangles whose three vertex normals
 * are exactly +Z and work in x and y alone: frontCapArea sums their signed areas, frontCapCoverage
 * counts the triangles strictly containing a point, and maxFrontCapCoverage samples that count on
 * a grid over the mesh's stored bounds.
 */
#include "MeshChecks.h"

#include "support/Bounds.h"

#include <QVector3D>

#include <algorithm>
#include <string>

namespace morvex::test {
namespace {

bool isFrontCap(const MeshVertex& v)
{
    // This is an exact float comparison, so a normal that is only close to +Z does not count as
    // front cap.
    return v.normal == QVector3D(0.0f, 0.0f, 1.0f);
}

double cross2(QPointF a, QPointF b, QPointF c)
{
    // Twice the signed area of triangle abc, positive when a, b, c turn counter-clockwise:
    // a=(0,0), b=(1,0), c=(0,1) gives 1*1 - 0*0 = 1.
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

QPointF xy(const MeshVertex& v)
{
    return {v.position.x(), v.position.y()};
}

::testing::AssertionResult asAssertion(const std::string& problem)
{
    // An empty problem string means the check found nothing.
    if (problem.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << problem;
}

}  // namespace

::testing::AssertionResult isClosedManifold(const TextMesh& mesh, EdgeSharing sharing)
{
    return asAssertion(closedManifoldProblem(mesh, sharing));
}

::testing::AssertionResult normalsAgreeWithWinding(const TextMesh& mesh)
{
    return asAssertion(windingProblem(mesh));
}

::testing::AssertionResult noDegenerateTriangles(const TextMesh& mesh)
{
    return asAssertion(degenerateTriangleProblem(mesh));
}

::testing::AssertionResult noSelfIntersections(const TextMesh& mesh)
{
    return asAssertion(selfIntersectionProblem(mesh));
}

::testing::AssertionResult boundsMatchVertices(const TextMesh& mesh)
{
    // An empty mesh fails here instead of being compared against whatever default bounds it holds.
    if (mesh.vertices.empty())
        return ::testing::AssertionFailure() << "no vertices";
    Bounds span;
    for (const MeshVertex& v : mesh.vertices)
        span.add(v.position);
    const QVector3D lo = span.min, hi = span.max;
    // Bounds must equal the vertex extremes exactly, with no tolerance.
    if (lo != mesh.boundsMin || hi != mesh.boundsMax)
        return ::testing::AssertionFailure() << "bounds (" << mesh.boundsMin.x() << "," << mesh.boundsMin.y() << ","
                                             << mesh.boundsMin.z() << ")..(" << mesh.boundsMax.x() << ","
                                             << mesh.boundsMax.y() << "," << mesh.boundsMax.z() << ") but vertices span ("
                                             << lo.x() << "," << lo.y() << "," << lo.z() << ")..(" << hi.x() << ","
                                             << hi.y() << "," << hi.z() << ")";
    return ::testing::AssertionSuccess();
}

double frontCapArea(const TextMesh& mesh)
{
    double area = 0.0;
    // Triangles are read as consecutive triples of indices.
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const MeshVertex& a = mesh.vertices[mesh.indices[t]];
        const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
        const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
        // The area is signed, so a clockwise front triangle subtracts. A unit square split into
        // two counter-clockwise triangles gives 0.5 + 0.5 = 1.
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
        // All three signs must be strictly equal, so a point on an edge or corner counts for no
        // triangle. Accepting both signs makes the test ignore winding.
        if ((d0 > 0 && d1 > 0 && d2 > 0) || (d0 < 0 && d1 < 0 && d2 < 0))
            ++covered;
    }
    return covered;
}

int maxFrontCapCoverage(const TextMesh& mesh, int columns, int rows)
{
    int worst = 0;
    // Samples span the stored bounds, not bounds recomputed from the vertices.
    const QVector3D size = mesh.boundsMax - mesh.boundsMin;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            // Offsets by irrational-looking fractions keep samples off vertices and shared edges.
            const double x = mesh.boundsMin.x() + size.x() * (i + 0.4142) / columns;
            // With rows = 29, row 0 samples at 0.7071/29 of the height above boundsMin.
            const double y = mesh.boundsMin.y() + size.y() * (j + 0.7071) / rows;
            worst = std::max(worst, frontCapCoverage(mesh, {x, y}));
        }
    }
    return worst;
}

}  // namespace morvex::test
