// Colour glyphs against their layers built as plain glyphs, both with nothing cached: a colour
// glyph costs its layers' solids, and the cuts where later layers cover earlier ones. The goal:
// building the colour glyph takes at most the sum of building each of its layers' plain glyphs
// on its own (compare BM_ColourGlyphCold/N with BM_LayersAsPlainGlyphsCold/N).

#include "geometry/TextGeometryBuilder.h"
#include "support/ColourFonts.h"

#include <QFontDatabase>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

using morvex::test::ColourFont;

struct ColourGlyph {
    QChar character;
    std::vector<QChar> layers;  // the plain glyphs of its layers (make-colour-fonts.py)
};

// 0: two overlapping layers; 1: a round face under eyes and a mouth, four layers with curves.
const ColourGlyph kGlyphs[] = {
    {QChar(0xE000), {QChar(0xE100), QChar(0xE101)}},
    {QChar(0xE003), {QChar(0xE103), QChar(0xE104), QChar(0xE105), QChar(0xE106)}},
};

const QString& family()
{
    static const QString name = [] {
        if (QFontDatabase::addApplicationFont(morvex::test::colourFontPath(ColourFont::Layers)) < 0)
            std::fprintf(stderr, "cannot load %s\n", qPrintable(morvex::test::colourFontPath(ColourFont::Layers)));
        return QStringLiteral("Morvex Colour Layers");
    }();
    return name;
}

morvex::TextShape shapeOf(const QString& text)
{
    morvex::TextShape shape;
    shape.text = text;
    shape.font.family = family();
    return shape;
}

void BM_ColourGlyphCold(benchmark::State& state)
{
    const ColourGlyph& glyph = kGlyphs[state.range(0)];
    const morvex::TextShape shape = shapeOf(QString(glyph.character));
    morvex::TextGeometry geometry;
    for (auto _ : state) {
        state.PauseTiming();
        morvex::clearTextCaches();
        state.ResumeTiming();
        geometry = morvex::buildTextGeometry(shape);
        benchmark::DoNotOptimize(geometry.placements.data());
    }
    state.counters["solids"] = static_cast<double>(geometry.placements.size());
    state.counters["triangles"] = static_cast<double>(geometry.triangleCount());
}
BENCHMARK(BM_ColourGlyphCold)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Each layer's plain glyph as a text of its own, each from nothing cached: the sum the colour
// glyph is held to.
void BM_LayersAsPlainGlyphsCold(benchmark::State& state)
{
    const ColourGlyph& glyph = kGlyphs[state.range(0)];
    std::vector<morvex::TextShape> shapes;
    for (const QChar layer : glyph.layers)
        shapes.push_back(shapeOf(QString(layer)));
    std::size_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (const morvex::TextShape& shape : shapes) {
            state.PauseTiming();
            morvex::clearTextCaches();
            state.ResumeTiming();
            const morvex::TextGeometry geometry = morvex::buildTextGeometry(shape);
            triangles += geometry.triangleCount();
            benchmark::DoNotOptimize(geometry.placements.data());
        }
    }
    state.counters["solids"] = static_cast<double>(shapes.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_LayersAsPlainGlyphsCold)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
