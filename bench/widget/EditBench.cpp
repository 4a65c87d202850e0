// A one-character edit as the view builds it (buildGeometryOutcome: the text's geometry, its
// instance batches and its placement tree), in texts of 10 to 10,000 characters written in
// lines of about 80 characters. Each iteration types a different letter at a different place
// of the middle line, so the edited line is new every time; the other lines were built before.
// Runs on the offscreen platform: building needs no OpenGL.

#include "support/LongTexts.h"
#include "viewcore/GeometryBuild.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using morvex::test::proseOf;

enum class Edit { Letter, LineBreak, Wrapped };

morvex::TextShape shapeOf(const QString& text, Edit edit)
{
    morvex::TextShape shape;
    shape.text = text;
    shape.font.family = QStringLiteral("Arial Black");  // not installed: the Lato Black fallback
    shape.font.weight = 700;
    if (edit == Edit::Wrapped)
        shape.wrapWidth = 30.0;
    return shape;
}

// Letters typed: the letter and the place differ in every iteration (52 letters at 11 places),
// so no edited line was seen before. Line breaks: each one is kept, so the lines below move to
// where they never were and are placed anew (a glyph's offset is rounded with its line's place).
void edit(benchmark::State& state, Edit kind)
{
    static const QString kLetters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    QString base = proseOf(static_cast<int>(state.range(0)));
    // Every letter typed has its glyph mesh made before the timing, whichever length runs
    // first: an edit is measured, not the first use of a letter.
    benchmark::DoNotOptimize(morvex::buildGeometryOutcome(shapeOf(kLetters, kind)));
    benchmark::DoNotOptimize(morvex::buildGeometryOutcome(shapeOf(base, kind)));
    int iteration = 0;
    std::size_t placements = 0;
    // The same edits in both lengths: among the first characters of the middle line (of the one
    // line of a short text).
    const int lineStart = static_cast<int>(base.lastIndexOf(u'\n', base.size() / 2)) + 1;
    for (auto _ : state) {
        state.PauseTiming();
        QString edited = base;
        const int letter = iteration % kLetters.size();
        const int at = std::min<int>(lineStart + (iteration / kLetters.size()) % 11, static_cast<int>(edited.size()));
        edited.insert(at, kind == Edit::LineBreak ? QChar(u'\n') : kLetters[letter]);
        if (kind == Edit::LineBreak)
            base = edited;
        ++iteration;
        const morvex::TextShape shape = shapeOf(edited, kind);
        state.ResumeTiming();
        const morvex::GeometryOutcome outcome = morvex::buildGeometryOutcome(shape);
        if (outcome.kind != morvex::GeometryOutcome::Kind::Built) {
            state.SkipWithError(outcome.message.toStdString().c_str());
            return;
        }
        placements = outcome.geometry->placements.size();
        state.PauseTiming();
        {
            const morvex::GeometryOutcome dropped = outcome;  // freed outside the timing
        }
        state.ResumeTiming();
    }
    state.counters["placements"] = static_cast<double>(placements);
}

// The same text again: every paragraph was placed before, so this is what a build costs beyond
// the paragraph an edit changes.
void BM_Unchanged(benchmark::State& state)
{
    const morvex::TextShape shape = shapeOf(proseOf(static_cast<int>(state.range(0))), Edit::Letter);
    benchmark::DoNotOptimize(morvex::buildGeometryOutcome(shape));
    for (auto _ : state)
        benchmark::DoNotOptimize(morvex::buildGeometryOutcome(shape));
}

void BM_EditLetter(benchmark::State& state) { edit(state, Edit::Letter); }
void BM_EditLineBreak(benchmark::State& state) { edit(state, Edit::LineBreak); }
void BM_EditWrapped(benchmark::State& state) { edit(state, Edit::Wrapped); }

}  // namespace

BENCHMARK(BM_Unchanged)->Arg(10)->Arg(10000)->ArgName("length")->Unit(benchmark::kMicrosecond);
// Fixed iteration counts: more letters typed would repeat an edit already placed.
// 80 characters: one line as long as each line of the longer texts, the part an edit there lays
// out again.
BENCHMARK(BM_EditLetter)->Arg(10)->Arg(80)->Arg(10000)->ArgName("length")->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditLineBreak)->Arg(10)->Arg(10000)->ArgName("length")->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditWrapped)->Arg(10)->Arg(10000)->ArgName("length")->Iterations(500)->Unit(benchmark::kMicrosecond);
