// Every input of the text fuzzer's regression corpus built into text geometry with nothing
// cached, in an optimised build: what each slow or crashing input found so far costs now, as
// the view would pay it. Inputs come from fuzz/text-corpus/ unless a directory is given with
// --corpus=DIR.

#include "geometry/GeometryError.h"
#include "TextFuzzInput.h"
#include "geometry/TextGeometryBuilder.h"
#include "support/Benchmarks.h"
#include "support/QtTests.h"
#include "support/TestPaths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The input is decoded once, outside the loop. Caches are cleared with timing paused, so each
// timed iteration measures only a cold buildTextGeometry of the same shape.
void buildCold(benchmark::State& state, const QByteArray& input)
{
    // The decoder takes raw bytes, and the signed QByteArray size is cast to std::size_t.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.constData());
    const morvex::TextShape shape = morvex::fuzz::decodeTextInput(bytes, static_cast<std::size_t>(input.size()));
    morvex::TextGeometry geometry;
    for (auto _ : state) {
        state.PauseTiming();
        // Releasing the previous result here keeps its destruction out of the timed build, because
        // the assignment below would otherwise free it inside the timing.
        geometry = {};
        morvex::clearTextCaches();
        state.ResumeTiming();
        try {
            geometry = morvex::buildTextGeometry(shape);
        } catch (const morvex::GeometryError& e) {
            // The loop has to be left after SkipWithError. Geometry was already reset above, so a
            // failing input reports 0 placements.
            state.SkipWithError(e.what());
            break;
        }
        benchmark::DoNotOptimize(geometry.placements.data());
    }
    // units counts the QString's UTF-16 code units, not characters.
    state.counters["units"] = static_cast<double>(shape.text.size());
    state.counters["placements"] = static_cast<double>(geometry.placements.size());
}

}  // namespace

// Options beginning with --corpus= are taken out of argv before QGuiApplication and runBenchmarks
// see it. The last such option wins.
int main(int argc, char** argv)
{
    morvex::test::preferOffscreenPlatform();
    QString corpus = morvex::test::sourcePath(QStringLiteral("fuzz/text-corpus"));
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        // 9 is the length of "--corpus=", so "--corpus=/tmp/c" yields the directory "/tmp/c".
        if (std::strncmp(argv[i], "--corpus=", 9) == 0)
            corpus = QString::fromLocal8Bit(argv[i] + 9);
        else
            argv[kept++] = argv[i];
    }
    // kept starts at 1, so argv[0] is always kept.
    argc = kept;
    QGuiApplication app(argc, argv);

    const QDir dir(corpus);
    // Only files are listed, sorted by name, which keeps the registration order stable. A missing
    // or empty directory exits with 1.
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        std::fprintf(stderr, "morvex-bench-text-corpus: no inputs in %s\n", qPrintable(corpus));
        return 1;
    }
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "morvex-bench-text-corpus: cannot read %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
        // The lambda captures the bytes by value, so each benchmark owns its input after this loop
        // ends. A file named crash-1 runs as BM_TextCorpus/crash-1.
        const QByteArray input = file.readAll();
        benchmark::RegisterBenchmark(("BM_TextCorpus/" + name.toStdString()).c_str(),
                                     [input](benchmark::State& state) { buildCold(state, input); })
            ->Unit(benchmark::kMillisecond);
    }
    return morvex::test::runBenchmarks(argc, argv);
}
