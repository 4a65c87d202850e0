// A 1,000-character text exported in each format: the mesh built once, then placed, encoded
// and written (to a temporary directory, replacing the last run's file). One more case times
// the whole command's work from text to file.

#include "export/CapitalHeight.h"
#include "support/TextMeshes.h"
#include "geometry/layout/FontResolver.h"
#include "export/MeshSummary.h"
#include "export/MeshWriter.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// 1,000 characters of running text in 20 lines of 50 (spaces and line breaks included).
QString thousandCharacters()
{
    const QString words = QStringLiteral(
        "The quick brown fox jumps over the lazy dog, 0123456789! Sphinx of black quartz, judge my vow. ");
    QString text;
    while (text.size() < 1000) {
        // Position 49 of every 50 is a line break, so 1,000 characters give 20 lines of 49
        // characters; the pattern is indexed by total size, so a break replaces a character rather
        // than shifting the rest (size 50 takes words[50]).
        const int column = static_cast<int>(text.size()) % 50;
        text += column == 49 ? QChar(QLatin1Char('\n')) : words[text.size() % words.size()];
    }
    text.truncate(1000);
    return text;
}

morvex::TextShape benchShape()
{
    morvex::TextShape shape;
    shape.text = thousandCharacters();
    shape.font.family = QStringLiteral("Lato");
    shape.font.weight = 900;
    shape.alignment = morvex::TextAlignment::Left;
    return shape;
}

const morvex::TextMesh& benchMesh()
{
    // A function-local static is built on first call and then shared, so the four write benchmarks
    // time placing, encoding and writing only.
    static const morvex::TextMesh mesh = morvex::exportTextMesh(benchShape());
    return mesh;
}

void writeFormat(benchmark::State& state, morvex::ExportFormat format, const char* fileName)
{
    const morvex::TextMesh& mesh = benchMesh();
    // The directory and its file are removed when it goes out of scope; every iteration rewrites
    // the same path.
    QTemporaryDir dir;
    morvex::ExportOptions options;
    options.format = format;
    options.millimetresPerEm = 14.0;
    const QString path = dir.filePath(QString::fromLatin1(fileName));
    for (auto _ : state) {
        const QStringList written = morvex::writeMesh(mesh, options, path);
        benchmark::DoNotOptimize(written.size());
    }
    // Both counters come from after the loop: the bytes are those of the last file written.
    state.counters["triangles"] = static_cast<double>(mesh.indices.size() / 3);
    state.counters["bytes"] = static_cast<double>(QFileInfo(path).size());
}

void BM_WriteStl(benchmark::State& state) { writeFormat(state, morvex::ExportFormat::Stl, "text.stl"); }
void BM_WriteObj(benchmark::State& state) { writeFormat(state, morvex::ExportFormat::Obj, "text.obj"); }
void BM_WriteGlb(benchmark::State& state) { writeFormat(state, morvex::ExportFormat::Glb, "text.glb"); }
void BM_WriteGltf(benchmark::State& state) { writeFormat(state, morvex::ExportFormat::Gltf, "text.gltf"); }
BENCHMARK(BM_WriteStl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteObj)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteGlb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteGltf)->Unit(benchmark::kMillisecond);

// What morvex-text3d does for one run: font, mesh, closed-check and the STL.
void BM_TextToStl(benchmark::State& state)
{
    const morvex::TextShape shape = benchShape();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.stl"));
    // Font, scale, mesh, summary and file are all redone on each iteration, so the cost of
    // measuring the capital height counts as it does in a single run.
    for (auto _ : state) {
        const morvex::ResolvedFont font = morvex::resolveFont(shape.font);
        morvex::ExportOptions options;
        options.millimetresPerEm = morvex::millimetresPerEm(10.0, morvex::capitalHeightEm(font.rawFont));
        const morvex::TextMesh mesh = morvex::exportTextMesh(shape);
        const morvex::MeshSummary summary = morvex::summarizeMesh(mesh);
        // Only the closed result is kept alive, so the summary is not dropped as unused.
        benchmark::DoNotOptimize(summary.closed());
        morvex::writeMesh(mesh, options, path);
    }
}
BENCHMARK(BM_TextToStl)->Unit(benchmark::kMillisecond);

}  // namespace
