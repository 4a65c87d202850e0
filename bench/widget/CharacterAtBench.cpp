// characterAt, as a program calls it on every mouse move: the character under a pixel of a
// 1920 x 1080 view showing a text of 10 to 2 Mi characters, turned and in perspective, with the
// placement tree the view builds with its geometry, and (for comparison) trying every placement.
// Runs on the offscreen platform: picking needs no OpenGL.

#include "geometry/PlacementTree.h"
#include "geometry/TextGeometryBuilder.h"
#include "scene/CharacterAt.h"
#include "scene/FrameSettings.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

struct Scene {
    morvex::TextGeometry geometry;
    morvex::PlacementTree tree;
    morvex::FrameSettings frame;
};

// Prose in lines of 80 characters, turned a little, with the middle of the text in the middle of
// the view and close enough to read a dozen lines: the mouse is over letters most of the time.
const Scene& sceneOf(int length)
{
    static std::map<int, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& scene = scenes[length];
    if (scene)
        return *scene;
    const QString line = QStringLiteral("The quick brown fox jumps over the lazy dog; Vexing Wizards pack AVATAR boxes.");
    QString text;
    text.reserve(length);
    while (text.size() < length) {
        text += line.left(length - text.size());
        if (text.size() < length)
            text += u'\n';
    }
    morvex::TextShape shape;
    shape.text = text;
    shape.font.family = QStringLiteral("Arial Black");
    shape.font.weight = 700;
    scene = std::make_unique<Scene>();
    scene->geometry = morvex::buildTextGeometry(shape);
    scene->tree = morvex::PlacementTree(scene->geometry);
    morvex::SceneState state;
    state.angleY = 20.0;
    state.angleX = -10.0;
    state.position = QVector3D(0.0f, 0.0f, -6.0f);
    scene->frame = morvex::makeFrameSettings(state, {1920, 1080}, 1.0, scene->geometry.centre());
    return *scene;
}

// A pass of the mouse across the middle of the view: 64 pixels from left to right.
void pick(benchmark::State& state, bool withTree)
{
    const Scene& scene = sceneOf(static_cast<int>(state.range(0)));
    int hits = 0;
    int step = 0;
    for (auto _ : state) {
        const QPointF pixel(15.0 + 30.0 * (step++ % 64), 540.5);
        const int index = morvex::characterAt(scene.geometry, scene.frame, pixel, withTree ? &scene.tree : nullptr);
        hits += index >= 0;
        benchmark::DoNotOptimize(index);
    }
    state.counters["placements"] = static_cast<double>(scene.geometry.placements.size());
    state.counters["hitShare"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void BM_CharacterAt(benchmark::State& state) { pick(state, true); }
void BM_CharacterAtEveryPlacement(benchmark::State& state) { pick(state, false); }

BENCHMARK(BM_CharacterAt)->Arg(10)->Arg(10'000)->Arg(1'000'000)->Arg(2 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharacterAtEveryPlacement)->Arg(10)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

} // namespace
