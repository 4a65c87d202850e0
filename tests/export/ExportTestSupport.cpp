/*
 * Helpers the export tests share: a standard bold Lato text mesh, a read-back through assimp that
 * totals triangles, bounds, normals and per-material triangle counts, a closed-solid check, and a
 * full directory listing. readWithAssimp stores three corners per triangle in face order, the form
 * isWatertight takes. Failures are reported through gtest, with ADD_FAILURE or an AssertionResult.
 */
#include "ExportTestSupport.h"

#include "support/TextMeshes.h"
#include "geometry/layout/TextShape.h"
#include "support/Bounds.h"

#include <QDir>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cmath>
#include <map>
#include <tuple>

namespace morvex::test {

// Weight 900 and left alignment are fixed so every test measures the same layout; depthEm becomes
// the extrusion, in em.
TextMesh sampleTextMesh(const QString& text, double depthEm)
{
    TextShape shape;
    shape.text = text;
    shape.font.family = QStringLiteral("Lato");
    shape.font.weight = 900;
    shape.extrusion = depthEm;
    shape.alignment = TextAlignment::Left;
    return exportTextMesh(shape);
}

ReadBack readWithAssimp(const QString& path)
{
    ReadBack result;
    Assimp::Importer importer;
    // Flags 0 ask for no post-processing: assimp neither triangulates nor generates normals, so
    // the counts reflect what the file holds.
    const aiScene* scene = importer.ReadFile(path.toStdString(), 0);
    if (!scene || !scene->mRootNode) {
        ADD_FAILURE() << "assimp cannot read " << path.toStdString() << ": " << importer.GetErrorString();
        return result;
    }
    for (unsigned m = 0; m < scene->mNumMaterials; ++m) {
        const aiMaterial* material = scene->mMaterials[m];
        ReadMaterial read;
        aiString name;
        if (material->Get(AI_MATKEY_NAME, name) == AI_SUCCESS)
            read.name = QString::fromUtf8(name.C_Str());
        aiColor4D colour(0, 0, 0, 1);
        // glTF gives a base colour and OBJ a diffuse one, so the diffuse key is read only when no
        // base colour is found.
        if (material->Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS)
            material->Get(AI_MATKEY_COLOR_DIFFUSE, colour);
        read.diffuse = QColor::fromRgbF(colour.r, colour.g, colour.b);
        result.materials.push_back(read);
    }

    Bounds bounds;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        // mPrimitiveTypes is a bit mask; any mix besides triangles alone clears onlyTriangles.
        if (mesh->mPrimitiveTypes != aiPrimitiveType_TRIANGLE)
            result.onlyTriangles = false;
        if (!mesh->HasNormals())
            result.hasNormals = false;
        // A material index beyond the read materials is skipped, not counted.
        if (mesh->mMaterialIndex < result.materials.size())
            result.materials[mesh->mMaterialIndex].triangles += mesh->mNumFaces;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            bounds.add(QVector3D(mesh->mVertices[v].x, mesh->mVertices[v].y, mesh->mVertices[v].z));
            if (mesh->HasNormals()) {
                const aiVector3D& n = mesh->mNormals[v];
                // Normals must be of unit length within 1e-3, otherwise hasNormals is cleared.
                if (std::abs(n.Length() - 1.0f) > 1e-3f)
                    result.hasNormals = false;
            }
        }
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            if (face.mNumIndices != 3) {
                result.onlyTriangles = false;
                continue;
            }
            ++result.triangles;
            for (unsigned k = 0; k < 3; ++k) {
                const aiVector3D& p = mesh->mVertices[face.mIndices[k]];
                result.corners.emplace_back(p.x, p.y, p.z);
            }
        }
    }
    // With no vertices the bounds keep the ReadBack defaults.
    if (!bounds.isEmpty()) {
        result.boundsMin = bounds.min;
        result.boundsMax = bounds.max;
    }
    return result;
}

::testing::AssertionResult isWatertight(const std::vector<QVector3D>& corners)
{
    using Key = std::tuple<float, float, float>;
    // Welds by the exact float triple; try_emplace keeps the first id for a repeated position.
    // Corners A,B,C,A,C,D get ids 0,1,2,0,2,3.
    std::map<Key, int> welded;
    std::vector<int> ids;
    ids.reserve(corners.size());
    for (const QVector3D& p : corners)
        ids.push_back(welded.try_emplace(Key{p.x(), p.y(), p.z()}, static_cast<int>(welded.size())).first->second);

    std::map<std::pair<int, int>, int> directed;
    double volume6 = 0.0;
    for (std::size_t t = 0; t + 2 < ids.size(); t += 3) {
        const int a = ids[t], b = ids[t + 1], c = ids[t + 2];
        // A triangle whose corners weld together has no area and fails at once.
        if (a == b || b == c || a == c)
            return ::testing::AssertionFailure() << "triangle " << t / 3 << " collapses after welding";
        ++directed[{a, b}];
        ++directed[{b, c}];
        ++directed[{c, a}];
        // The sum of a·(b×c) over the triangles is six times the enclosed volume, positive when
        // they wind outward.
        volume6 += QVector3D::dotProduct(corners[t], QVector3D::crossProduct(corners[t + 1], corners[t + 2]));
    }
    // Every directed edge must occur once and have its reverse, the same rule as the OBJ test.
    for (const auto& [edge, count] : directed) {
        if (count != 1)
            return ::testing::AssertionFailure()
                   << "edge " << edge.first << "->" << edge.second << " runs the same way in " << count << " triangles";
        if (!directed.contains({edge.second, edge.first}))
            return ::testing::AssertionFailure() << "edge " << edge.first << "->" << edge.second
                                                 << " has no triangle on its other side";
    }
    if (volume6 <= 0.0)
        return ::testing::AssertionFailure() << "encloses volume " << volume6 / 6.0 << " (inward winding)";
    return ::testing::AssertionSuccess() << welded.size() << " welded vertices, volume " << volume6 / 6.0;
}

QStringList directoryEntries(const QString& dir)
{
    // Hidden and system entries count too, so stray files show up; sorting by name matches the
    // test's sorted expectation.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace morvex::test
