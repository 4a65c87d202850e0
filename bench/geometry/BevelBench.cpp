/*
 * Times the building of glyph solids for the 52 letters of two faces: flat prisms from each
 * glyph's filled region, and bevelled solids from the region's boundary at a given bevel size and
 * segment count. regionsOf loads the face, flattens each glyph outline to contours in em units and
 * fills it with the GLU tessellator, all before the timed loop, so both benchmarks time only
 * extrusion. report publishes the last pass's triangle total and turns the glyph count into a
 * glyphs-per-second rate.
 */
#include "geometry/solid/BevelExtruder.h"
#include "geometry/outline/CurveFlattener.h"
#include "geometry/outline/FilledRegion.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/outline/GluTessellator.h"
#include "geometry/solid/MeshExtruder.h"
#include "support/FontFiles.h"

#include <QPainterPath>
#include <QRawFont>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

struct GlyphSet {
    const char* font;
    QString text;
};

// Lato Black (the demo's face) over the alphabet, and a serif with hairlines.
const GlyphSet kSets[] = {
    {morvex::test::fontfiles::kLatoBlack, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")},
    {morvex::test::fontfiles::kTermesRegular, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")},
};

std::vector<morvex::FilledRegion> regionsOf(const GlyphSet& set)
{
    std::vector<morvex::FilledRegion> regions;
    // Scaling the outline by 1 / pixelSize when flattening puts it in em units, whatever pixel
    // size the face is loaded at.
    const QRawFont font(QString::fromUtf8(set.font), morvex::kOutlinePixelSize, QFont::PreferNoHinting);
    const morvex::CurveFlattener flattener(morvex::flatteningTolerance(5));
    morvex::GluTessellator tessellator;
    for (quint32 glyph : font.glyphIndexesForString(set.text)) {
        morvex::ContourSet contours;
        flattener.flattenPath(font.pathForGlyph(glyph), 1.0 / font.pixelSize(), contours);
        regions.push_back(morvex::fillRegion(contours, tessellator));
    }
    return regions;
}

void report(benchmark::State& state, std::size_t triangles, std::size_t glyphs)
{
    state.counters["triangles"] = static_cast<double>(triangles);
    // kIsIterationInvariantRate multiplies the value by the iteration count and divides by the
    // elapsed time, so this is glyphs extruded per second over the whole run.
    state.counters["glyphs/s"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsIterationInvariantRate);
}

// Flat prisms of every glyph of the set, from their cached fills: the cost without a bevel.
void BM_FlatGlyphSet(benchmark::State& state)
{
    const std::vector<morvex::FilledRegion> regions = regionsOf(kSets[state.range(0)]);
    morvex::MeshExtruder extruder;
    std::size_t triangles = 0;
    for (auto _ : state) {
        // Reset on each pass so the counter shows the triangles of one pass over the set, not the
        // sum over all iterations.
        triangles = 0;
        for (const morvex::FilledRegion& region : regions) {
            const morvex::TextMesh mesh =
                extruder.extrude({morvex::PlacedRegion{&region, 0.0, 0.0}}, 0.3, morvex::MeshExtruder::Placement::AsGiven);
            triangles += mesh.indices.size() / 3;
            benchmark::DoNotOptimize(mesh.indices.data());
        }
    }
    report(state, triangles, regions.size());
}
BENCHMARK(BM_FlatGlyphSet)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Bevelled solids of every glyph of the set; args: set, bevel size in 1/1000 em, segments.
void BM_BevelledGlyphSet(benchmark::State& state)
{
    const std::vector<morvex::FilledRegion> regions = regionsOf(kSets[state.range(0)]);
    morvex::ExtrusionProfile profile;
    profile.depth = 0.3;
    // Size and depth are equal, so the argument 60 gives a 0.06 em by 0.06 em bevel.
    profile.bevelSize = profile.bevelDepth = static_cast<double>(state.range(1)) / 1000.0;
    profile.bevelSegments = static_cast<int>(state.range(2));
    morvex::BevelExtruder extruder;
    std::size_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (const morvex::FilledRegion& region : regions) {
            const morvex::TextMesh mesh = extruder.extrude(region.boundary, profile);
            triangles += mesh.indices.size() / 3;
            benchmark::DoNotOptimize(mesh.indices.data());
        }
    }
    report(state, triangles, regions.size());
}
// Each of the two sets runs with a thin one-segment bevel, a wide one-segment bevel and a wide
// four-segment one.
BENCHMARK(BM_BevelledGlyphSet)
    ->Args({0, 10, 1})
    ->Args({0, 60, 1})
    ->Args({0, 60, 4})
    ->Args({1, 10, 1})
    ->Args({1, 60, 1})
    ->Args({1, 60, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace
