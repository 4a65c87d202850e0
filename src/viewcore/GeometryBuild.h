#pragma once

// Text geometry built away from the GUI thread. A build owns a copy of the text's shape, runs
// on Qt's global thread pool, and ends in a plain outcome. A newer change cancels it (the
// builder stops at its next check); a caller that needs the current text now waits for it,
// and takes it over if the pool has not started it yet.

#include "geometry/BuildCancel.h"
#include "geometry/PlacementTree.h"
#include "geometry/TextGeometry.h"
#include "geometry/layout/TextShape.h"
#include "scene/InstanceBatches.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace morvex {

struct GeometryOutcome {
    enum class Kind { Built, NoFont, Failed, Cancelled };
    Kind kind = Kind::Failed;
    std::shared_ptr<const TextGeometry> geometry; // set when Built
    std::shared_ptr<const InstanceBatches> batches; // its placements grouped for drawing
    std::shared_ptr<const PlacementTree> picking;   // its placements boxed for picking
    QString message;                              // why it was not built, otherwise
};

// Texts longer than this (UTF-16 units) are built in the background: a text of this length
// builds in a few milliseconds with a cold glyph cache, and the demo's lines stay far below it.
inline constexpr int kBackgroundBuildLength = 200;

bool buildsInBackground(const TextShape& shape);

// Builds on this thread. Never throws: every failure becomes an outcome.
GeometryOutcome buildGeometryOutcome(const TextShape& shape, const BuildCancel& cancel = {});

class GeometryBuild {
public:
    using FinishedHandler = std::function<void(const std::shared_ptr<GeometryBuild>&)>;

    // Queues the build on the global thread pool. onFinished runs on the application's thread
    // (queued), only when the pool ran the build; it must check that its receiver still lives.
    static std::shared_ptr<GeometryBuild> start(TextShape shape, FinishedHandler onFinished);

    explicit GeometryBuild(TextShape shape);
    GeometryBuild(const GeometryBuild&) = delete;
    GeometryBuild& operator=(const GeometryBuild&) = delete;

    // Asks the build to stop; its outcome becomes Cancelled unless it already finished.
    void cancel() noexcept { m_cancel = true; }
    // Cancels a build whose owner goes, without waiting for it: it ends on its own, and the
    // application waits for whatever is still under way as it ends, before its fonts go.
    static void abandon(std::shared_ptr<GeometryBuild> build);
    // Blocks until the outcome is there, building it on this thread if nobody started it.
    GeometryOutcome wait();
    // The outcome once onFinished was called (or wait() returned).
    GeometryOutcome outcome() const;

private:
    bool finished() const;
    // Whether this caller gets to build (exactly one does).
    bool claim() noexcept { return !m_claimed.exchange(true); }
    void run();

    const TextShape m_shape;
    std::atomic<bool> m_cancel = false;
    std::atomic<bool> m_claimed = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    GeometryOutcome m_outcome;
};

} // namespace morvex
