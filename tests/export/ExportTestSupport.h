#pragma once

#include "geometry/solid/TextMesh.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <gtest/gtest.h>

#include <vector>

namespace morvex::test {

// The extruded mesh of `text` in Lato Black, em units, as export builds it.
TextMesh sampleTextMesh(const QString& text, double depthEm = 0.3);

struct ReadMaterial {
    QString name;
    QColor diffuse;           // as assimp reports it, channels 0..1
    std::size_t triangles = 0; // triangles of the meshes that use it
};

// A file as an independent reader (assimp) sees it, with no post-processing.
struct ReadBack {
    std::size_t triangles = 0;
    bool onlyTriangles = true;
    bool hasNormals = true;   // every mesh has them, all of unit length
    QVector3D boundsMin;
    QVector3D boundsMax;
    std::vector<ReadMaterial> materials;
    std::vector<QVector3D> corners;  // three per triangle, in file order
};

// Fails the calling test (and returns an empty result) when assimp cannot read the file.
ReadBack readWithAssimp(const QString& path);

// Welds bit-identical positions with an ordered map (not the library's hash) and checks that
// every directed edge is used once and its reverse once: closed, 2-manifold and consistently
// wound. Also checks the enclosed volume is positive (outward winding).
::testing::AssertionResult isWatertight(const std::vector<QVector3D>& corners);

// Every entry of `dir`, hidden ones included, sorted.
QStringList directoryEntries(const QString& dir);

}  // namespace morvex::test
