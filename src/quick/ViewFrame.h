#pragma once

// What a TextView3D frame is made of, from its property set: the text's shape for the
// geometry builder, the scene layer's plain description, and a geometry built on Qt's thread
// pool for long texts.

#include <morvex/Text.h>

#include "geometry/BuildCancel.h"
#include "geometry/TextGeometry.h"
#include "geometry/layout/TextShape.h"
#include "model/TextViewProperties.h"
#include "scene/InstanceBatches.h"
#include "scene/SceneState.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace morvex::quick {

TextShape textShape(const TextViewProperties& properties);
// The same shape as the public library describes it (for its builds and files).
TextDescription textDescription(const TextViewProperties& properties);
SceneState sceneState(const TextViewProperties& properties);

// Texts longer than this (UTF-16 units) build in the background, as the widget's do.
inline constexpr int kBackgroundBuildLength = 200;

struct BuiltGeometry {
    bool cancelled = false;
    std::shared_ptr<const TextGeometry> geometry; // null when the build failed
    std::shared_ptr<const InstanceBatches> batches;
    QString problem; // why it failed
};

// Builds on this thread; never throws.
BuiltGeometry buildGeometry(const TextShape& shape, const BuildCancel& cancel = {});

// A build on the global thread pool; onFinished runs on the application's thread (queued) with
// the outcome, unless the build was cancelled first. Cancelling (or dropping the last handle)
// stops it at the builder's next check.
class BackgroundBuild {
public:
    static std::shared_ptr<BackgroundBuild> start(TextShape shape, std::function<void(const BuiltGeometry&)> onFinished);
    void cancel() noexcept { m_cancel = true; }

private:
    std::atomic<bool> m_cancel = false;
};

} // namespace morvex::quick
