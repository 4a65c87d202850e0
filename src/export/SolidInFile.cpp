#include "export/SolidInFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <unordered_map>

namespace morvex {
namespace {

// The mesh with each vertex moved to its stored position, for the weld and the checks.
TextMesh storedMesh(const TextMesh& placed, ExportFormat format)
{
    TextMesh stored;
    stored.indices = placed.indices;
    stored.faceIndexCount = placed.faceIndexCount;
    stored.colourSpans = placed.colourSpans;
    stored.vertices.reserve(placed.vertices.size());
    for (const MeshVertex& v : placed.vertices)
        stored.vertices.push_back({storedPosition(v.position, format), v.normal});
    return stored;
}

std::string describe(const MeshSummary& s)
{
    std::string parts;
    const auto add = [&parts](std::size_t n, const char* what) {
        if (n == 0)
            return;
        if (!parts.empty())
            parts += ", ";
        parts += std::to_string(n) + " " + what;
    };
    add(s.openEdges, "open edges");
    add(s.overusedEdges, "edges shared by more than two triangles");
    add(s.misorientedEdges, "edges between triangles wound against each other");
    add(s.degenerateTriangles, "collapsed triangles");
    add(s.zeroAreaTriangles, "zero-area triangles");
    if (parts.empty())
        parts = "it encloses no volume";
    return parts;
}

struct Triangle {
    std::uint32_t v[3];
    std::size_t origin;  // index in the mesh given
    bool cap;
    std::size_t span;    // 0: the text's own colours; k: in colour span k - 1
};

// Which colour run holds the triangle at index `t`, as Triangle::span counts them.
std::size_t spanOf(const TextMesh& mesh, std::size_t t)
{
    for (std::size_t k = 0; k < mesh.colourSpans.size(); ++k)
        if (t >= mesh.colourSpans[k].first && t < mesh.colourSpans[k].first + mesh.colourSpans[k].count)
            return k + 1;
    return 0;
}

bool zeroArea(const TextMesh& stored, const Triangle& t)
{
    const QVector3D& p0 = stored.vertices[t.v[0]].position;
    const QVector3D& p1 = stored.vertices[t.v[1]].position;
    const QVector3D& p2 = stored.vertices[t.v[2]].position;
    const double ax = double(p1.x()) - p0.x(), ay = double(p1.y()) - p0.y(), az = double(p1.z()) - p0.z();
    const double bx = double(p2.x()) - p0.x(), by = double(p2.y()) - p0.y(), bz = double(p2.z()) - p0.z();
    return ay * bz - az * by == 0.0 && az * bx - ax * bz == 0.0 && ax * by - ay * bx == 0.0;
}

double squaredDistance(const QVector3D& a, const QVector3D& b)
{
    const double x = double(a.x()) - b.x(), y = double(a.y()) - b.y(), z = double(a.z()) - b.z();
    return x * x + y * y + z * z;
}

// A sliver a-b-c whose corner c the rounding laid on its long edge a-b covers nothing: it is
// dropped, and the triangle across a-b (b-a-d) is split at c into b-c-d and c-a-d, which cover
// exactly what it covered. Every edge keeps its two triangles. c gets a vertex of its own with
// that triangle's normal, so caps and sides keep their shading. Returns the slivers removed.
std::size_t splitAcrossSlivers(std::vector<Triangle>& triangles, TextMesh& mesh, TextMesh& stored,
                               std::vector<std::uint32_t>& weldedOf)
{
    const auto edgeKey = [&weldedOf](std::uint32_t from, std::uint32_t to) {
        return (static_cast<std::uint64_t>(weldedOf[from]) << 32) | weldedOf[to];
    };
    std::unordered_map<std::uint64_t, std::size_t> byEdge;  // directed welded edge -> triangle
    byEdge.reserve(triangles.size() * 3);
    const auto enter = [&](std::size_t t) {
        for (int k = 0; k < 3; ++k)
            byEdge[edgeKey(triangles[t].v[k], triangles[t].v[(k + 1) % 3])] = t;
    };
    const auto leave = [&](std::size_t t) {
        for (int k = 0; k < 3; ++k)
            byEdge.erase(edgeKey(triangles[t].v[k], triangles[t].v[(k + 1) % 3]));
    };
    for (std::size_t t = 0; t < triangles.size(); ++t)
        enter(t);

    std::vector<bool> dropped(triangles.size(), false);
    std::size_t removed = 0;
    const std::size_t count = triangles.size();
    for (std::size_t t = 0; t < count; ++t) {
        if (dropped[t] || !zeroArea(stored, triangles[t]))
            continue;
        // The long edge a-b, with c between a and b.
        int longest = 0;
        double length = -1.0;
        for (int k = 0; k < 3; ++k) {
            const double l = squaredDistance(stored.vertices[triangles[t].v[k]].position,
                                             stored.vertices[triangles[t].v[(k + 1) % 3]].position);
            if (l > length) {
                length = l;
                longest = k;
            }
        }
        const std::uint32_t a = triangles[t].v[longest];
        const std::uint32_t b = triangles[t].v[(longest + 1) % 3];
        const std::uint32_t c = triangles[t].v[(longest + 2) % 3];
        const auto across = byEdge.find(edgeKey(b, a));
        if (across == byEdge.end() || dropped[across->second] || zeroArea(stored, triangles[across->second]))
            continue;
        const std::size_t n = across->second;
        int at = 0;
        while (at < 3 && weldedOf[triangles[n].v[at]] != weldedOf[b])
            ++at;
        if (at == 3)
            continue;
        const std::uint32_t nb = triangles[n].v[at];
        const std::uint32_t na = triangles[n].v[(at + 1) % 3];
        const std::uint32_t nd = triangles[n].v[(at + 2) % 3];
        // The new edge c-d must not be one the mesh has already.
        if (byEdge.count(edgeKey(c, nd)) || byEdge.count(edgeKey(nd, c)))
            continue;

        const auto cn = static_cast<std::uint32_t>(mesh.vertices.size());
        mesh.vertices.push_back({mesh.vertices[c].position, mesh.vertices[nb].normal});
        stored.vertices.push_back({stored.vertices[c].position, stored.vertices[nb].normal});
        weldedOf.push_back(weldedOf[c]);

        leave(t);
        leave(n);
        dropped[t] = true;
        const Triangle split = triangles[n];
        triangles[n] = {{nb, cn, nd}, split.origin, split.cap, split.span};
        triangles.push_back({{cn, na, nd}, split.origin, split.cap, split.span});
        dropped.push_back(false);
        enter(n);
        enter(triangles.size() - 1);
        ++removed;
    }
    if (removed != 0) {
        std::size_t out = 0;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            if (!dropped[t])
                triangles[out++] = triangles[t];
        }
        triangles.resize(out);
    }
    return removed;
}

}  // namespace

QVector3D storedPosition(const QVector3D& millimetres, ExportFormat format)
{
    if (format != ExportFormat::Glb && format != ExportFormat::Gltf)
        return millimetres;
    return QVector3D(static_cast<float>(millimetres.x() * kMetresPerMillimetre),
                     static_cast<float>(millimetres.y() * kMetresPerMillimetre),
                     static_cast<float>(millimetres.z() * kMetresPerMillimetre));
}

SolidInFile solidInFile(const TextMesh& placed, ExportFormat format)
{
    return solidInFile(TextMesh(placed), format);
}

SolidInFile solidInFile(TextMesh&& placed, ExportFormat format)
{
    // The positions as stored: the mesh's own, except glTF's metres.
    const bool metres = storedPosition(QVector3D(1.0f, 1.0f, 1.0f), format) != QVector3D(1.0f, 1.0f, 1.0f);
    TextMesh stored;
    if (metres)
        stored = storedMesh(placed, format);
    const TextMesh& checked = metres ? stored : placed;
    PositionWeld weld = weldPositions(checked.vertices);

    // Most meshes come through as they are: nothing collapses or lies flat once stored, and the
    // mesh is checked and handed on without a copy.
    SolidInFile result;
    std::vector<std::size_t> faulty;
    result.summary = summarizeMesh(checked, weld, &faulty);
    result.summary.size = placed.boundsMax - placed.boundsMin;
    if (result.summary.degenerateTriangles == 0 && result.summary.zeroAreaTriangles == 0) {
        if (!result.summary.watertight())
            throw UnsolidMeshError("the mesh is not a closed solid once rounded to the file's numbers (" +
                                       describe(result.summary) + ")",
                                   std::move(faulty));
        result.mesh = std::move(placed);
        return result;
    }
    faulty.clear();
    result.summary = {};

    TextMesh storedCopy = metres ? std::move(stored) : storedMesh(placed, format);
    std::vector<std::uint32_t> weldedOf = std::move(weld.of);
    std::vector<Triangle> triangles;
    triangles.reserve(placed.indices.size() / 3);
    bool slivers = false;
    for (std::size_t t = 0; t + 2 < placed.indices.size(); t += 3) {
        const Triangle triangle{{placed.indices[t], placed.indices[t + 1], placed.indices[t + 2]}, t / 3,
                                t < placed.faceIndexCount, spanOf(placed, t)};
        const std::uint32_t a = weldedOf[triangle.v[0]], b = weldedOf[triangle.v[1]], c = weldedOf[triangle.v[2]];
        // Corners the stored numbers weld together: the triangle collapsed, and is dropped.
        if (a == b || b == c || a == c) {
            ++result.collapsedTriangles;
            continue;
        }
        slivers = slivers || zeroArea(storedCopy, triangle);
        triangles.push_back(triangle);
    }

    result.mesh.vertices = placed.vertices;
    if (slivers)
        result.flippedSlivers = splitAcrossSlivers(triangles, result.mesh, storedCopy, weldedOf);
    // Caps first, then sides, then each colour's run, as the writers expect.
    std::stable_sort(triangles.begin(), triangles.end(), [](const Triangle& a, const Triangle& b) {
        return a.span != b.span ? a.span < b.span : a.cap && !b.cap;
    });
    result.mesh.colourSpans = placed.colourSpans;
    for (ColourSpan& span : result.mesh.colourSpans)
        span.count = 0;
    for (const Triangle& t : triangles) {
        if (t.span > 0) {
            ColourSpan& span = result.mesh.colourSpans[t.span - 1];
            if (span.count == 0)
                span.first = result.mesh.indices.size();
            span.count += 3;
        }
        result.mesh.indices.insert(result.mesh.indices.end(), t.v, t.v + 3);
        if (t.cap)
            result.mesh.faceIndexCount += 3;
    }
    // A colour that lost every triangle keeps an empty run where the next one starts.
    std::size_t end = result.mesh.indices.size();
    for (auto span = result.mesh.colourSpans.rbegin(); span != result.mesh.colourSpans.rend(); ++span) {
        if (span->count == 0)
            span->first = end;
        end = span->first;
    }
    result.mesh.boundsMin = placed.boundsMin;
    result.mesh.boundsMax = placed.boundsMax;
    storedCopy.indices = result.mesh.indices;
    storedCopy.faceIndexCount = result.mesh.faceIndexCount;
    storedCopy.colourSpans = result.mesh.colourSpans;

    result.summary = summarizeMesh(storedCopy, &faulty);
    result.summary.size = placed.boundsMax - placed.boundsMin;
    if (!result.summary.watertight()) {
        for (std::size_t& t : faulty)
            t = triangles[t].origin;
        throw UnsolidMeshError("the mesh is not a closed solid once rounded to the file's numbers (" +
                                   describe(result.summary) + ")",
                               std::move(faulty));
    }
    return result;
}

}  // namespace morvex
