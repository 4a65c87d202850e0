// Frames of the 3D text view at the design's size: the design's two lines in the restored
// font, 4x multisampled, read back into an image. Needs an X display
// (scripts/with-display.sh build/bench/widget/morvex-bench-view).

#include "support/DesignView.h"
#include "widget/TextViewControl.h"

#include <morvex/TextView.h>

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

namespace morvex {
namespace {

using test::setUpDesignView;

void addMeshCounters(benchmark::State& state, const TextView& view)
{
    state.counters["triangles"] = static_cast<double>(view.triangleCount());
    state.counters["vertices"] = static_cast<double>(view.vertexCount());
}

// One frame: uniforms, one draw, resolve and read-back into the cached image.
void frameWithReadBack(benchmark::State& state)
{
    TextView view;
    setUpDesignView(view);
    if (!view.hasOpenGL()) {
        state.SkipWithError(("no OpenGL: " + view.openGLProblem()).toStdString().c_str());
        return;
    }
    view.renderedImage(); // builds and uploads the mesh once
    double angle = 0;
    for (auto _ : state) {
        angle += 0.5;
        viewControl(view).set(Property::AngleY, Variant::real(angle));
        benchmark::DoNotOptimize(view.renderedImage().constBits());
    }
    addMeshCounters(state, view);
}
BENCHMARK(frameWithReadBack)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The whole path of a visible change on a shown view: property write, paint event, frame,
// and the image painted into the window's backing store and flushed.
void frameThroughWidget(benchmark::State& state)
{
    TextView view;
    setUpDesignView(view);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !view.hasOpenGL()) {
        state.SkipWithError("no exposed OpenGL view");
        return;
    }
    QApplication::processEvents();
    double angle = 0;
    for (auto _ : state) {
        angle += 0.5;
        viewControl(view).set(Property::AngleY, Variant::real(angle));
        view.repaint();
    }
    addMeshCounters(state, view);
}
BENCHMARK(frameThroughWidget)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A change of text: new mesh built and uploaded, then the frame.
void frameAfterTextChange(benchmark::State& state)
{
    TextView view;
    setUpDesignView(view);
    if (!view.hasOpenGL()) {
        state.SkipWithError("no OpenGL");
        return;
    }
    bool twoLines = false;
    for (auto _ : state) {
        twoLines = !twoLines;
        viewControl(view).set(Property::Text, Variant::string(twoLines ? u"Morvex\rActiveX" : u"ActiveX\rMorvex"));
        benchmark::DoNotOptimize(view.renderedImage().constBits());
    }
    addMeshCounters(state, view);
}
BENCHMARK(frameAfterTextChange)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace
} // namespace morvex
