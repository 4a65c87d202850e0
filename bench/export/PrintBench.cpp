// Prints written as 3MF: a plate of 400 "O" with and without --stencil, so that the bridges'
// cost shows against the plate's own (the goal: a stencil at most five times the plate). And
// a 2,000-character paragraph written as morvex-text3d writes it (build, stroke measure, solid
// check, STL) against the library's build of the same text alone: writing should cost at most
// 2.5 times the build. Warm, as a view's export finds its caches, and cold, as a fresh
// morvex-text3d process finds them.

#include "export/TextExport.h"
#include "geometry/TextGeometryBuilder.h"

#include <QTemporaryDir>

#include <chrono>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace {

// `count` letters "O" in lines of 20.
morvex::TextShape letters(int count)
{
    morvex::TextShape shape;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && i % 20 == 0)
            shape.text += QLatin1Char('\n');
        shape.text += QLatin1Char('O');
    }
    shape.font.family = QStringLiteral("Lato");
    shape.font.weight = 900;
    shape.alignment = morvex::TextAlignment::Left;
    return shape;
}

void writePlate(benchmark::State& state, bool stencil)
{
    const morvex::TextShape shape = letters(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    morvex::TextExportOptions options;
    options.format = morvex::ExportFormat::ThreeMf;
    options.capHeightMm = 10.0;
    options.overwrite = true;
    options.print.plate = morvex::PlateShape::Rectangle;
    options.print.stencil = stencil;
    const QString path = dir.filePath(QStringLiteral("plate.3mf"));
    for (auto _ : state) {
        const morvex::TextExportResult result = morvex::exportText(shape, options, path);
        benchmark::DoNotOptimize(result.summary.triangles);
    }
}

void BM_PlateOfLetters(benchmark::State& state) { writePlate(state, false); }
void BM_StencilOfLetters(benchmark::State& state) { writePlate(state, true); }
BENCHMARK(BM_PlateOfLetters)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StencilOfLetters)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// 2,000 characters of running text, in lines of about 80.
morvex::TextShape paragraph()
{
    const QString words = QStringLiteral(
        "Sphinx of black quartz, judge my vow; the quick brown fox jumps over the lazy dog 0123456789. ");
    morvex::TextShape shape;
    while (shape.text.size() < 2000)
        shape.text += shape.text.size() % 80 == 79 ? QChar(QLatin1Char('\n')) : words[shape.text.size() % words.size()];
    shape.font.family = QStringLiteral("Lato");
    shape.font.weight = 900;
    shape.alignment = morvex::TextAlignment::Left;
    return shape;
}

void BM_ParagraphBuild(benchmark::State& state)
{
    const morvex::TextShape shape = paragraph();
    for (auto _ : state) {
        const morvex::TextMesh mesh = morvex::buildTextGeometry(shape).flatten();
        benchmark::DoNotOptimize(mesh.indices.size());
    }
}

// The build as a fresh process does it (morvex-text3d is one), every cache empty.
void BM_ParagraphBuildCold(benchmark::State& state)
{
    const morvex::TextShape shape = paragraph();
    for (auto _ : state) {
        state.PauseTiming();
        morvex::clearTextCaches();
        state.ResumeTiming();
        const morvex::TextMesh mesh = morvex::buildTextGeometry(shape).flatten();
        benchmark::DoNotOptimize(mesh.indices.size());
    }
}

// A text written as the command line writes it, every cache empty; the counters give the
// milliseconds (wall) each step of the export took, per iteration.
void writeCold(benchmark::State& state, const morvex::TextShape& shape)
{
    QTemporaryDir dir;
    morvex::TextExportOptions options;
    options.format = morvex::ExportFormat::Stl;
    options.measureStrokes = true;
    const QString path = dir.filePath(QStringLiteral("paragraph.stl"));
    std::map<std::string, double> stepMs;
    std::string current;
    auto last = std::chrono::steady_clock::now();
    const auto lap = [&](const char* next) {
        const auto now = std::chrono::steady_clock::now();
        if (!current.empty())
            stepMs[current] += std::chrono::duration<double, std::milli>(now - last).count();
        current = next ? next : "";
        last = now;
    };
    for (auto _ : state) {
        state.PauseTiming();
        morvex::clearTextCaches();
        state.ResumeTiming();
        last = std::chrono::steady_clock::now();
        const morvex::TextExportResult result = morvex::exportText(shape, options, path, {}, lap);
        lap(nullptr);
        benchmark::DoNotOptimize(result.summary.triangles);
    }
    for (const auto& [step, ms] : stepMs)
        state.counters[step] = benchmark::Counter(ms / static_cast<double>(state.iterations()));
}

// What the write adds to BM_ParagraphBuildCold, less what a one-letter text costs (the fonts a
// process loads whatever it writes), is the write's cost.
void BM_ParagraphToStlCold(benchmark::State& state)
{
    writeCold(state, paragraph());
}

void BM_OneLetterToStlCold(benchmark::State& state)
{
    morvex::TextShape shape = paragraph();
    shape.text = QStringLiteral("A");
    writeCold(state, shape);
}

void BM_ParagraphToStl(benchmark::State& state)
{
    const morvex::TextShape shape = paragraph();
    QTemporaryDir dir;
    morvex::TextExportOptions options;
    options.format = morvex::ExportFormat::Stl;
    options.measureStrokes = true;
    const QString path = dir.filePath(QStringLiteral("paragraph.stl"));
    for (auto _ : state) {
        const morvex::TextExportResult result = morvex::exportText(shape, options, path);
        benchmark::DoNotOptimize(result.summary.triangles);
    }
}
BENCHMARK(BM_ParagraphBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphToStl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphBuildCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParagraphToStlCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneLetterToStlCold)->Unit(benchmark::kMillisecond);

}  // namespace
