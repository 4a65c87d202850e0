// Text geometry builds: texts of 10 to 10,000 characters with a cold and a warm glyph cache, a
// one-character edit, a letter under 2,000 combining marks, 4,096 different ideographs, and a
// 1 MB text.

#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/TextLayouter.h"
#include "support/LongTexts.h"
#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using morvex::test::proseOf;

morvex::TextShape shapeOf(const QString& text)
{
    morvex::TextShape shape;
    shape.text = text;
    shape.font.family = QStringLiteral("Arial Black");  // not installed: the Lato Black fallback
    shape.font.weight = 700;
    return shape;
}

void report(benchmark::State& state, const morvex::TextGeometry& geometry)
{
    state.counters["placements"] = static_cast<double>(geometry.placements.size());
    state.counters["triangles"] = static_cast<double>(geometry.triangleCount());
    state.counters["peakRssMB"] = morvex::test::megabytes(morvex::test::peakResidentBytes());
}

// Nothing cached: fonts resolved, text laid out, every glyph flattened, filled and extruded.
void BM_SetTextCold(benchmark::State& state)
{
    const morvex::TextShape shape = shapeOf(proseOf(static_cast<int>(state.range(0))));
    morvex::TextGeometry geometry;
    for (auto _ : state) {
        state.PauseTiming();
        morvex::clearTextCaches();
        state.ResumeTiming();
        geometry = morvex::buildTextGeometry(shape);
        benchmark::DoNotOptimize(geometry.placements.data());
    }
    report(state, geometry);
}
BENCHMARK(BM_SetTextCold)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The same text again: lines and glyph solids come from the caches.
void BM_SetTextWarm(benchmark::State& state)
{
    const morvex::TextShape shape = shapeOf(proseOf(static_cast<int>(state.range(0))));
    morvex::TextGeometry geometry = morvex::buildTextGeometry(shape);
    for (auto _ : state) {
        geometry = morvex::buildTextGeometry(shape);
        benchmark::DoNotOptimize(geometry.placements.data());
    }
    report(state, geometry);
}
BENCHMARK(BM_SetTextWarm)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One character typed into the middle of a text whose other lines are cached; each iteration
// types a different letter at a different place, so the edited line is new every time.
void BM_OneCharacterEdit(benchmark::State& state)
{
    const bool oneLine = state.range(1) != 0;
    const QString base = proseOf(static_cast<int>(state.range(0)), !oneLine);
    morvex::TextGeometry geometry = morvex::buildTextGeometry(shapeOf(base));
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QString edited = base;
        const int at = static_cast<int>(base.size() / 2) + (iteration / 26) % 64;
        edited.insert(std::min<int>(at, static_cast<int>(edited.size())), QChar(u'a' + iteration % 26));
        ++iteration;
        const morvex::TextShape shape = shapeOf(edited);
        state.ResumeTiming();
        geometry = morvex::buildTextGeometry(shape);
        benchmark::DoNotOptimize(geometry.placements.data());
    }
    report(state, geometry);
}
BENCHMARK(BM_OneCharacterEdit)
    ->Args({10, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->ArgNames({"length", "oneLine"})
    ->Unit(benchmark::kMillisecond);

// A letter under 2,000 combining acute accents, cold: Lato Black puts every accent on the same
// spot, DejaVu Sans Bold stacks them into a column.
void BM_StackedMarks(benchmark::State& state)
{
    morvex::TextShape shape = shapeOf(QStringLiteral("e") + QString(2000, QChar(0x0301)));
    if (state.range(0) != 0)
        shape.font.family = QStringLiteral("DejaVu Sans");
    morvex::TextGeometry geometry;
    for (auto _ : state) {
        state.PauseTiming();
        morvex::clearTextCaches();
        state.ResumeTiming();
        geometry = morvex::buildTextGeometry(shape);
        benchmark::DoNotOptimize(geometry.placements.data());
    }
    report(state, geometry);
}
BENCHMARK(BM_StackedMarks)->Arg(0)->Arg(1)->ArgName("stacking")->Unit(benchmark::kMillisecond);

// 10,000 underlined characters on one line: the bar touches every descender, so the line is
// one overlapping cluster, merged in bounded parts. Cold.
void BM_UnderlinedLongLine(benchmark::State& state)
{
    morvex::TextShape shape = shapeOf(proseOf(10000, false));
    shape.font.underline = true;
    morvex::TextGeometry geometry;
    for (auto _ : state) {
        state.PauseTiming();
        morvex::clearTextCaches();
        state.ResumeTiming();
        geometry = morvex::buildTextGeometry(shape);
        benchmark::DoNotOptimize(geometry.placements.data());
    }
    report(state, geometry);
}
BENCHMARK(BM_UnderlinedLongLine)->Unit(benchmark::kMillisecond);

// 4,096 different ideographs, each built once, cold; bold italic and struck through, the
// costliest glyphs there are, and as plain text.
void BM_DistinctIdeographs(benchmark::State& state)
{
    QString text;
    for (char16_t c = 0x4E00; c < 0x4E00 + 4096; ++c) {
        text += QChar(c);
        if ((c & 63) == 63)
            text += u'\n';
    }
    morvex::TextShape shape = shapeOf(text);
    shape.font.weight = state.range(0) != 0 ? 700 : 400;
    shape.font.italic = state.range(0) != 0;
    shape.font.strikethrough = state.range(0) != 0;
    shape.quality = state.range(0) != 0 ? 10 : 5;
    morvex::TextGeometry geometry;
    for (auto _ : state) {
        state.PauseTiming();
        geometry = {};
        morvex::clearTextCaches();
        state.ResumeTiming();
        geometry = morvex::buildTextGeometry(shape);
        benchmark::DoNotOptimize(geometry.placements.data());
    }
    report(state, geometry);
}
BENCHMARK(BM_DistinctIdeographs)->Arg(0)->Arg(1)->ArgName("boldItalicStruckFine")->Unit(benchmark::kMillisecond);

// 1 MiB of prose (lines of about 80 characters, or one line), cold. rssGrowthMB is the peak
// resident memory over what the process held before the build: exact when this benchmark runs
// alone (--benchmark_filter=OneMegabyte), an overestimate after others raised the peak.
void BM_OneMegabyteText(benchmark::State& state)
{
    const morvex::TextShape shape = shapeOf(proseOf(1 << 20, state.range(0) == 0));
    morvex::TextGeometry geometry;
    double before = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        geometry = {};
        morvex::clearTextCaches();
        before = morvex::test::megabytes(morvex::test::residentBytes());
        state.ResumeTiming();
        geometry = morvex::buildTextGeometry(shape);
        benchmark::DoNotOptimize(geometry.placements.data());
    }
    report(state, geometry);
    state.counters["rssGrowthMB"] = state.counters["peakRssMB"] - before;
}
BENCHMARK(BM_OneMegabyteText)->Arg(0)->Arg(1)->ArgName("oneLine")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
