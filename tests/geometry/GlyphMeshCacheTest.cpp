#include "geometry/assembly/ParagraphCache.h"
#include "geometry/cache/GlyphMeshCache.h"
#include "TestFonts.h"
#include "geometry/TextGeometryBuilder.h"

#include <gtest/gtest.h>

#include <QThread>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace morvex::test {
namespace {

// A mesh of `vertices` vertices, to fill a cache by known amounts.
GlyphMesh meshOf(std::size_t vertices)
{
    GlyphMesh mesh;
    mesh.mesh.vertices.resize(vertices);
    mesh.mesh.indices = {0, 1, 2};
    return mesh;
}

TEST(GlyphMeshCache, StaysWithinItsBudgetDroppingTheLeastRecentlyUsed)
{
    const std::size_t entryBytes = meshOf(1000).byteSize();
    GlyphMeshCache cache(4 * entryBytes + 200);
    int builds = 0;
    const auto get = [&](const std::string& key) {
        return cache.mesh(key, [&] {
            ++builds;
            return meshOf(1000);
        });
    };
    const GlyphMeshPtr a = get("a");
    get("b");
    get("c");
    get("d");
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(get("a"), a) << "a hit returns the stored mesh";
    get("e");  // over budget: "b" is the least recently used now
    EXPECT_LE(cache.byteSize(), cache.byteBudget());
    EXPECT_EQ(cache.entryCount(), 4u);
    EXPECT_EQ(builds, 5);
    get("a");
    EXPECT_EQ(builds, 5);
    get("b");
    EXPECT_EQ(builds, 6) << "b was evicted and is built again";

    // An evicted mesh that a geometry still holds stays valid.
    cache.setByteBudget(0);
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_EQ(a->mesh.vertices.size(), 1000u);
    EXPECT_GE(cache.statistics().evictions, 5u);
}

std::set<const GlyphMesh*> meshesOf(const TextGeometry& geometry)
{
    std::set<const GlyphMesh*> meshes;
    for (const GlyphPlacement& p : geometry.placements)
        meshes.insert(p.mesh.get());
    return meshes;
}

TEST(GlyphMeshCache, RepeatedGlyphsShareOneMeshAcrossBuildsAndThreads)
{
    TextShape shape;
    shape.text = QStringLiteral("MMM MM\rMM");
    shape.font.family = QStringLiteral("Lato");
    shape.font.weight = 900;
    const TextGeometry here = buildTextGeometry(shape);
    ASSERT_EQ(here.placements.size(), 7u);
    EXPECT_EQ(meshesOf(here).size(), 1u) << "one solid for every M";

    // Another thread, with its own handles of the faces, finds the same solids.
    TextGeometry there;
    // Qt threads, as the view's builds run on: a thread Qt only adopts never ends for Qt, so
    // what it registers there stays until the process ends.
    std::unique_ptr<QThread> worker(QThread::create([&] { there = buildTextGeometry(shape); }));
    worker->start();
    worker->wait();
    EXPECT_EQ(meshesOf(there), meshesOf(here));
}

// Builds racing on the shared cache from several threads give what one thread alone gives.
TEST(GlyphMeshCache, ConcurrentBuildsAgree)
{
    GlyphMeshCache::shared().clear();
    ParagraphCache::shared().clear();  // or the texts' placed paragraphs would ask it nothing
    const QString texts[] = {QStringLiteral("Morvex ActiveX\rAVATAR"), QStringLiteral("\u05e9\u05dc\u05d5\u05dd quartz \u4e2d"),
                             QStringLiteral("Typography e\u0301\u0301 fi")};
    std::vector<std::unique_ptr<QThread>> workers;
    std::vector<std::size_t> triangles(6);
    for (std::size_t w = 0; w < triangles.size(); ++w) {
        workers.emplace_back(QThread::create([&, w] {
            TextShape shape;
            shape.text = texts[w % 3];
            shape.font.family = QStringLiteral("Lato");
            for (int round = 0; round < 5; ++round)
                triangles[w] = buildTextGeometry(shape).triangleCount();
        }));
        workers.back()->start();
    }
    for (const auto& worker : workers)
        worker->wait();
    for (std::size_t w = 0; w < triangles.size(); ++w) {
        TextShape shape;
        shape.text = texts[w % 3];
        shape.font.family = QStringLiteral("Lato");
        EXPECT_EQ(triangles[w], buildTextGeometry(shape).triangleCount()) << "worker " << w;
    }
}

TEST(GlyphMeshCache, ProfileAndQualityAreTheKey)
{
    TextShape shape;
    shape.text = QStringLiteral("o");
    const QRawFont& font = testFont(TestFont::LatoBlack);
    const GlyphMesh* base = buildTextGeometry(shape, font).placements.at(0).mesh.get();

    TextShape deeper = shape;
    deeper.extrusion = 0.6;
    TextShape smoother = shape;
    smoother.profile.smoothAngleDegrees = 80.0;
    TextShape finer = shape;
    finer.quality = 9;
    TextShape unusedBevelFields = shape;
    unusedBevelFields.profile.bevelSegments = 5;  // no bevel size: the same solid
    for (const TextShape* other : {&deeper, &smoother, &finer})
        EXPECT_NE(buildTextGeometry(*other, font).placements.at(0).mesh.get(), base);
    EXPECT_EQ(buildTextGeometry(unusedBevelFields, font).placements.at(0).mesh.get(), base);

    // A wider smooth angle blends more of the walls' normals: fewer split vertices.
    EXPECT_LT(buildTextGeometry(smoother, font).vertexCount(), buildTextGeometry(shape, font).vertexCount() + 1);
}

TEST(GlyphMeshCache, ClustersAreCachedByMembersAndOffsets)
{
    // "xx" touches in Lato Black: one merged solid, shared wherever the pair stands. A run of
    // touching letters too long for one merge is cut into parts, and the parts that are alike
    // share one solid (built once, not once for every place on the line, where the geometry
    // grid would round each part's letters a step apart).
    TextShape shape;
    shape.text = QStringLiteral("xx a\rxx\rxx o xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx xx\r") +
                 QString(400, QLatin1Char('x'));
    shape.alignment = TextAlignment::Left;
    const TextGeometry geometry = buildTextGeometry(shape, testFont(TestFont::LatoBlack));
    std::set<const GlyphMesh*> pairs;
    std::map<int, std::set<const GlyphMesh*>> partsBySize;
    for (const GlyphPlacement& p : geometry.placements) {
        if (p.characterCount == 2)
            pairs.insert(p.mesh.get());
        else if (p.characterCount > 2)
            partsBySize[p.characterCount].insert(p.mesh.get());
    }
    ASSERT_FALSE(pairs.empty()) << "the pair is merged";
    EXPECT_EQ(pairs.size(), 1u);
    ASSERT_FALSE(partsBySize.empty()) << "the long run is merged in parts";
    const auto& [size, parts] = *partsBySize.rbegin();
    EXPECT_LT(size, 400) << "the long run is cut";
    EXPECT_EQ(parts.size(), 1u) << "parts of " << size << " letters";
}

}  // namespace
}  // namespace morvex::test
