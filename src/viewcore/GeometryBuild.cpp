/*
 * Runs text geometry builds, either on the calling thread or on the thread pool, and records each
 * result as a GeometryOutcome. Whoever wins claim(), the pool task or a waiter, calls run(). run
 * stores the outcome under the mutex and wakes waiters, and wait() or outcome() hands back a copy.
 * abandon cancels a build and leaves waiting for it to the application's end.
 */
#include "viewcore/GeometryBuild.h"

#include "viewcore/ExitWaits.h"
#include "viewcore/FailureMessage.h"
#include "viewcore/ThreadCalls.h"

#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"


namespace morvex {

bool buildsInBackground(const TextShape& shape)
{
    // A text of exactly kBackgroundBuildLength units still builds on the caller's thread.
    return shape.text.size() > kBackgroundBuildLength;
}

GeometryOutcome buildGeometryOutcome(const TextShape& shape, const BuildCancel& cancel)
{
    using Kind = GeometryOutcome::Kind;
    GeometryOutcome outcome;
    // The outcome's fields are filled only after every step succeeded, so a throw while making
    // batches or picking leaves them empty with kind Failed.
    try {
        // One glyph that cannot be made must not blank the whole text: the rest is drawn.
        auto geometry = std::make_shared<const TextGeometry>(buildTextGeometry(shape, cancel, GlyphFailures::Skip));
        auto batches = std::make_shared<InstanceBatches>();
        batches->assign(*geometry);
        outcome.picking = std::make_shared<const PlacementTree>(*geometry);
        outcome.geometry = std::move(geometry);
        outcome.batches = std::move(batches);
        outcome.kind = Kind::Built;
    } catch (const BuildCancelledError& e) {
        outcome.kind = Kind::Cancelled;
        outcome.message = QString::fromUtf8(e.what());
    } catch (const NoFontError& e) {
        outcome.kind = Kind::NoFont;
        outcome.message = QString::fromUtf8(e.what());
    } catch (...) {
        outcome.kind = Kind::Failed;
        outcome.message = currentFailureMessage();
    }
    return outcome;
}

GeometryBuild::GeometryBuild(TextShape shape) : m_shape(std::move(shape)) {}

std::shared_ptr<GeometryBuild> GeometryBuild::start(TextShape shape, FinishedHandler onFinished)
{
    auto build = std::make_shared<GeometryBuild>(std::move(shape));
    runOnThreadPool([build, onFinished = std::move(onFinished)] {
        if (!build->claim())
            return; // a waiter built it already and took the outcome
        build->run();
        // onFinished is queued only when this task ran the build; a waiter that took the build
        // over gets its outcome from wait().
        callOnApplicationThread([build, onFinished] { onFinished(build); });
    });
    return build;
}

void GeometryBuild::run()
{
    GeometryOutcome outcome;
    // A build cancelled before it starts is never built.
    if (m_cancel)
        outcome.kind = GeometryOutcome::Kind::Cancelled;
    else
        outcome = buildGeometryOutcome(m_shape, &m_cancel);
    {
        const std::lock_guard lock(m_mutex);
        m_outcome = std::move(outcome);
        // Set under the lock so a waiter that sees m_finished also sees the outcome stored with
        // it.
        m_finished = true;
    }
    m_done.notify_all();
}

GeometryOutcome GeometryBuild::wait()
{
    // If the pool has not started the build, this thread builds it now; otherwise this blocks
    // until the other builder finishes.
    if (claim())
        run();
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_finished; });
    return m_outcome;
}

bool GeometryBuild::finished() const
{
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

void GeometryBuild::abandon(std::shared_ptr<GeometryBuild> build)
{
    // A null build is ignored.
    if (!build)
        return;
    build->cancel();
    // Cancelled, it stops at its next check, or never starts.
    waitBeforeApplicationEnds([build] { return build->finished(); }, [build] { static_cast<void>(build->wait()); });
}

GeometryOutcome GeometryBuild::outcome() const
{
    const std::lock_guard lock(m_mutex);
    return m_outcome;
}

} // namespace morvex
