#include "viewcore/GeometryBuild.h"

#include "viewcore/FailureMessage.h"
#include "viewcore/ThreadCalls.h"

#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"

#include <QCoreApplication>

#include <mutex>
#include <vector>

namespace morvex {

bool buildsInBackground(const TextShape& shape)
{
    return shape.text.size() > kBackgroundBuildLength;
}

GeometryOutcome buildGeometryOutcome(const TextShape& shape, const BuildCancel& cancel)
{
    using Kind = GeometryOutcome::Kind;
    GeometryOutcome outcome;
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
        callOnApplicationThread([build, onFinished] { onFinished(build); });
    });
    return build;
}

void GeometryBuild::run()
{
    GeometryOutcome outcome;
    if (m_cancel)
        outcome.kind = GeometryOutcome::Kind::Cancelled;
    else
        outcome = buildGeometryOutcome(m_shape, &m_cancel);
    {
        const std::lock_guard lock(m_mutex);
        m_outcome = std::move(outcome);
        m_finished = true;
    }
    m_done.notify_all();
}

GeometryOutcome GeometryBuild::wait()
{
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

namespace {

std::mutex& abandonedMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::shared_ptr<GeometryBuild>>& abandoned()
{
    static std::vector<std::shared_ptr<GeometryBuild>> builds;
    return builds;
}

} // namespace

void GeometryBuild::abandon(std::shared_ptr<GeometryBuild> build)
{
    if (!build)
        return;
    build->cancel();
    const std::lock_guard lock(abandonedMutex());
    // Run as the application object is destroyed, while the platform and its fonts live.
    static const QCoreApplication* registeredFor = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance(); app && app != registeredFor) {
        qAddPostRoutine(&GeometryBuild::waitForAbandoned);
        registeredFor = app;
    }
    std::erase_if(abandoned(), [](const auto& b) { return b->finished(); });
    abandoned().push_back(std::move(build));
}

void GeometryBuild::waitForAbandoned()
{
    std::vector<std::shared_ptr<GeometryBuild>> builds;
    {
        const std::lock_guard lock(abandonedMutex());
        builds.swap(abandoned());
    }
    for (const std::shared_ptr<GeometryBuild>& build : builds)
        static_cast<void>(build->wait()); // cancelled: it stops at its next check, or never starts
}

GeometryOutcome GeometryBuild::outcome() const
{
    const std::lock_guard lock(m_mutex);
    return m_outcome;
}

} // namespace morvex
