// Frames of the renderer alone, drawing the design's two lines as glyph placements (and, for
// comparison, as the one merged mesh), animated the way the demo animates them: 5.1 degrees a
// frame. Sizes from the design's 313 x 265 to 1920 x 1080, a 10,000-character text of which a
// little shows, and the visible part of a view far larger than its scroll area.
// Needs an X display: scripts/with-display.sh build/bench/widget/morvex-bench-renderer

#include "gl/TextRenderer.h"
#include "support/DesignView.h"
#include "support/PlacedGlyphs.h"
#include "support/ViewMeshes.h"
#include "viewcore/ViewScene.h"
#include "viewcore/ViewText.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace morvex {
namespace {

using test::designProperties;

// Lines of 100 characters, `characters` in all, with spaces between words.
std::u16string longText(int characters)
{
    const std::u16string words = u"Morvex ActiveX quality extruded letters ";
    std::u16string text;
    for (int i = 0; static_cast<int>(text.size()) < characters; ++i) {
        if (i > 0 && i % 100 == 0)
            text += u'\r';
        else
            text += words[static_cast<std::size_t>(i) % words.size()];
    }
    return text;
}

std::unique_ptr<gl::TextRenderer> makeRenderer(benchmark::State& state, int samples = ViewLook::kSamples)
{
    try {
        return std::make_unique<gl::TextRenderer>(samples);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

// Turns the text as the demo's timer does, one frame per iteration, into the same image.
void animate(benchmark::State& state, gl::TextRenderer& renderer, TextViewProperties& p, QVector3D centre,
             QSize size, QRect part)
{
    QImage image;
    // The first frame makes the framebuffer and uploads the meshes: not what a frame costs.
    renderer.render(makeFrameSettings(p, size, 1.0, centre), image, part);
    double angle = 0.0;
    double pixels = 0.0;
    std::size_t drawn = 0;
    for (auto _ : state) {
        angle += 5.1;
        p.set(Property::AngleX, Variant::real(angle));
        p.set(Property::AngleY, Variant::real(angle));
        const FrameSettings settings = makeFrameSettings(p, size, 1.0, centre);
        renderer.render(settings, image, part);
        const QRect region = renderer.lastFrameStats().region;
        pixels += static_cast<double>(region.width()) * region.height();
        drawn = renderer.lastFrameStats().drawnPlacements;
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["region_px"] = benchmark::Counter(pixels, benchmark::Counter::kAvgIterations);
    state.counters["drawn"] = static_cast<double>(drawn);
    state.counters["triangles"] = static_cast<double>(renderer.triangleCount());
}

void animatePlacements(benchmark::State& state)
{
    const auto renderer = makeRenderer(state);
    if (!renderer)
        return;
    TextViewProperties p = designProperties();
    const TextGeometry geometry = test::placedGlyphs(p);
    renderer->setGeometry(geometry, 1);
    const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    animate(state, *renderer, p, geometry.centre(), size, QRect(QPoint(0, 0), size));
}
BENCHMARK(animatePlacements)
    ->Args({313, 265})->Args({800, 600})->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Without multisampling: what the 4x antialiasing costs on this machine.
void animateSingleSampled(benchmark::State& state)
{
    const auto renderer = makeRenderer(state, 1);
    if (!renderer)
        return;
    TextViewProperties p = designProperties();
    const TextGeometry geometry = test::placedGlyphs(p);
    renderer->setGeometry(geometry, 1);
    const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    animate(state, *renderer, p, geometry.centre(), size, QRect(QPoint(0, 0), size));
}
BENCHMARK(animateSingleSampled)
    ->Args({313, 265})->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same frames from the one merged, centred mesh the view draws today.
void animateMergedMesh(benchmark::State& state)
{
    const auto renderer = makeRenderer(state);
    if (!renderer)
        return;
    TextViewProperties p = designProperties();
    renderer->setMesh(buildViewMesh(p));
    const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    animate(state, *renderer, p, {}, size, QRect(QPoint(0, 0), size));
}
BENCHMARK(animateMergedMesh)
    ->Args({313, 265})->Args({800, 600})->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// 10,000 characters (100 lines) at the design's size and depth: most placements fall outside
// the frame and are not drawn.
void animateLongText(benchmark::State& state)
{
    const auto renderer = makeRenderer(state);
    if (!renderer)
        return;
    TextViewProperties p = designProperties(longText(static_cast<int>(state.range(0))));
    const TextGeometry geometry = test::placedGlyphs(p);
    renderer->setGeometry(geometry, 1);
    const QSize size(313, 265);
    animate(state, *renderer, p, geometry.centre(), size, QRect(QPoint(0, 0), size));
    state.counters["placements"] = static_cast<double>(geometry.placements.size());
}
BENCHMARK(animateLongText)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A 2400 x 1800 view at scale 2 in a 313 x 265 scroll area: only the visible 626 x 530 device
// pixels are drawn. Compare with animatePlacements at a size of that part.
void animateVisiblePart(benchmark::State& state)
{
    const auto renderer = makeRenderer(state);
    if (!renderer)
        return;
    TextViewProperties p = designProperties();
    p.set(Property::PositionZ, Variant::real(-1.5)); // the text fills the big view
    const TextGeometry geometry = test::placedGlyphs(p);
    renderer->setGeometry(geometry, 1);
    animate(state, *renderer, p, geometry.centre(), QSize(4800, 3600), QRect(2000, 1500, 626, 530));
}
BENCHMARK(animateVisiblePart)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
} // namespace morvex
