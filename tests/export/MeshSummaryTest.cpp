#include "export/MeshSummary.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace morvex {
namespace {

// A unit tetrahedron, wound counter-clockwise seen from outside. Its four faces each get their
// own vertices (as caps and sides do), so closing it needs the weld.
TextMesh tetrahedron(std::initializer_list<int> faces = {0, 1, 2, 3}, bool inward = false)
{
    const QVector3D corner[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int face[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    TextMesh mesh;
    for (const int f : faces) {
        for (int k = 0; k < 3; ++k) {
            const int c = face[f][inward ? 2 - k : k];
            mesh.indices.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
            mesh.vertices.push_back({corner[c], QVector3D(0, 0, 1)});
        }
    }
    return mesh;
}

TextMesh joined(const TextMesh& a, const TextMesh& b, const QVector3D& shiftB)
{
    TextMesh out = a;
    const auto base = static_cast<std::uint32_t>(out.vertices.size());
    for (const MeshVertex& v : b.vertices)
        out.vertices.push_back({v.position + shiftB, v.normal});
    for (const std::uint32_t i : b.indices)
        out.indices.push_back(base + i);
    return out;
}

TEST(MeshSummary, Cases)
{
    struct Row {
        const char* name;
        TextMesh mesh;
        bool closed;
        bool watertight;
        std::size_t openEdges;
        std::size_t overusedEdges;
    };
    TextMesh doubledFace = tetrahedron({0, 1, 2, 3, 3});
    TextMesh collapsed = tetrahedron();
    collapsed.indices.insert(collapsed.indices.end(), {0, 0, 1});
    // The face 0-2-1 split at the middle of 0-1, closed by a sliver 0-m-1 of no area.
    TextMesh sliver = tetrahedron({1, 2, 3});
    for (const QVector3D& p : {QVector3D(0, 0, 0), QVector3D(0, 1, 0), QVector3D(0.5f, 0, 0), QVector3D(0.5f, 0, 0),
                               QVector3D(0, 1, 0), QVector3D(1, 0, 0), QVector3D(0, 0, 0), QVector3D(0.5f, 0, 0),
                               QVector3D(1, 0, 0)}) {
        sliver.indices.push_back(static_cast<std::uint32_t>(sliver.vertices.size()));
        sliver.vertices.push_back({p, QVector3D(0, 0, 1)});
    }
    const Row rows[] = {
        {"closed_tetrahedron", tetrahedron(), true, true, 0, 0},
        {"missing_face_leaves_three_open_edges", tetrahedron({0, 1, 2}), false, false, 3, 0},
        {"inward_winding_is_closed_but_negative", tetrahedron({0, 1, 2, 3}, true), true, false, 0, 0},
        {"face_twice_overuses_its_edges", doubledFace, false, false, 0, 3},
        // Glyphs of one text that meet at a corner stay closed solids.
        {"solids_touching_at_a_point", joined(tetrahedron(), tetrahedron(), QVector3D(1, 0, 0)), true, true, 0, 0},
        {"collapsed_triangle", collapsed, true, false, 0, 0},
        // A corner on the far edge of its triangle: closed, but not a printable solid.
        {"sliver_on_an_edge", sliver, true, false, 0, 0},
        {"empty", TextMesh{}, false, false, 0, 0},
    };
    for (const Row& row : rows) {
        const MeshSummary s = summarizeMesh(row.mesh);
        EXPECT_EQ(s.closed(), row.closed) << row.name;
        EXPECT_EQ(s.watertight(), row.watertight) << row.name;
        EXPECT_EQ(s.openEdges, row.openEdges) << row.name;
        EXPECT_EQ(s.overusedEdges, row.overusedEdges) << row.name;
    }
}

TEST(MeshSummary, VolumeAndSize)
{
    const MeshSummary s = summarizeMesh(tetrahedron());
    EXPECT_EQ(s.triangles, 4u);
    EXPECT_NEAR(s.volume, 1.0 / 6.0, 1e-9);
    EXPECT_EQ(s.size, QVector3D(1, 1, 1));
    EXPECT_NEAR(summarizeMesh(tetrahedron({0, 1, 2, 3}, true)).volume, -1.0 / 6.0, 1e-9);
}

}  // namespace
}  // namespace morvex
