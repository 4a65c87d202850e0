/*
 * Times meshing of the two-line demo text in two ways: warm, after a first build has filled the
 * caches, and cold, with the caches emptied before each timed build. Each benchmark reports
 * triangle and vertex counts. main creates the application and then prints which font face the
 * demo font resolves to, marking a fallback, before handing the arguments to runBenchmarks.
 */
#include "support/TextMeshes.h"
#include "support/Benchmarks.h"
#include "support/QtTests.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The only parameter is quality; the two words are split by a carriage return, and the font is the
// same for every quality.
morvex::TextShape demoShape(int quality)
{
    morvex::TextShape shape;
    shape.text = QStringLiteral("Morvex\rActiveX");
    shape.font.family = QStringLiteral("Arial Black");
    shape.font.weight = 700;
    shape.quality = quality;
    return shape;
}

void reportSize(benchmark::State& state, const morvex::TextMesh& mesh)
{
    // Indices come three to a triangle, so 300 indices count as 100 triangles; the integer
    // division drops any leftover.
    state.counters["triangles"] = static_cast<double>(mesh.indices.size() / 3);
    state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
}

// Repeated builds of the demo text: fonts, shaped lines and glyph outlines come from the cache.
void BM_BuildDemoTextWarm(benchmark::State& state)
{
    const morvex::TextShape shape = demoShape(static_cast<int>(state.range(0)));
    // This untimed first build fills the caches, so every timed iteration measures the warm path.
    morvex::TextMesh mesh = morvex::buildTextMesh(shape);
    for (auto _ : state) {
        mesh = morvex::buildTextMesh(shape);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    reportSize(state, mesh);
}
// Each Arg registers one run, in the order 5, 1, 10.
BENCHMARK(BM_BuildDemoTextWarm)->Arg(5)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// First build after the caches are emptied: font resolution, shaping and flattening included.
void BM_BuildDemoTextCold(benchmark::State& state)
{
    const morvex::TextShape shape = demoShape(static_cast<int>(state.range(0)));
    morvex::TextMesh mesh;
    for (auto _ : state) {
        state.PauseTiming();
        // The caches are cleared while timing is paused, so their teardown is not counted in the
        // cold build.
        morvex::clearTextMeshCaches();
        state.ResumeTiming();
        mesh = morvex::buildTextMesh(shape);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    reportSize(state, mesh);
}
BENCHMARK(BM_BuildDemoTextCold)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    morvex::test::preferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    // Quality is irrelevant here: demoShape sets it apart from the font, so any value gives the
    // same face.
    const morvex::ResolvedFont font = morvex::resolveFont(demoShape(5).font);
    std::fprintf(stderr, "morvex-bench-geometry: drawing with %s%s\n", qPrintable(font.faceName),
                 font.isFallback ? " (fallback)" : "");
    return morvex::test::runBenchmarks(argc, argv);
}
