#include "viewcore/ViewGeometry.h"

#include "viewcore/FailureMessage.h"
#include "viewcore/ThreadCalls.h"

#include <utility>

namespace morvex {
namespace {

// Geometry of more placements than this is let go on a worker thread: freeing a million
// placements and their boxes takes the application's thread milliseconds.
constexpr std::size_t kPlacementsFreedAside = 20'000;

void letGo(std::shared_ptr<const TextGeometry> geometry, std::shared_ptr<const InstanceBatches> batches,
           std::shared_ptr<const PlacementTree> picking)
{
    if (!geometry || geometry->placements.size() < kPlacementsFreedAside)
        return; // freed here, on return
    runOnThreadPool([geometry = std::move(geometry), batches = std::move(batches), picking = std::move(picking)]() mutable {
        picking.reset();
        batches.reset();
        geometry.reset();
    });
}

} // namespace

ViewGeometry::ViewGeometry(Built built, Failed failed) : m_built(std::move(built)), m_failed(std::move(failed)) {}

ViewGeometry::~ViewGeometry()
{
    if (m_build)
        GeometryBuild::abandon(std::exchange(m_build, nullptr));
    letGo(std::move(m_geometry), std::move(m_batches), std::move(m_picking));
}

void ViewGeometry::invalidate()
{
    m_stale = true;
    if (m_build)
        std::exchange(m_build, nullptr)->cancel();
}

bool ViewGeometry::update(const std::function<TextShape()>& shape, bool waitForText)
{
    if (!m_stale)
        return false;
    if (m_build) {
        if (!waitForText)
            return false; // the geometry shown stays until the build is in
        const std::shared_ptr<GeometryBuild> build = std::exchange(m_build, nullptr);
        take(build->wait());
        return true;
    }
    TextShape made;
    try {
        made = shape();
    } catch (...) {
        // A text the builder does not take (longer than it builds): nothing drawn, and why.
        GeometryOutcome refused;
        refused.kind = GeometryOutcome::Kind::Failed;
        refused.message = currentFailureMessage();
        take(refused);
        return true;
    }
    if (!waitForText && buildsInBackground(made)) {
        start(std::move(made));
        return false;
    }
    take(buildGeometryOutcome(made));
    return true;
}

void ViewGeometry::start(TextShape shape)
{
    const std::weak_ptr<ViewGeometry*> self = m_self;
    m_build = GeometryBuild::start(std::move(shape), [self](const std::shared_ptr<GeometryBuild>& build) {
        if (const std::shared_ptr<ViewGeometry*> live = self.lock())
            (*live)->finished(build);
    });
}

void ViewGeometry::finished(const std::shared_ptr<GeometryBuild>& build)
{
    if (build != m_build)
        return; // stale, or taken over by a caller that waited for it
    m_build.reset();
    take(build->outcome());
    if (!m_stale && m_built)
        m_built();
}

void ViewGeometry::take(const GeometryOutcome& outcome)
{
    using Kind = GeometryOutcome::Kind;
    if (outcome.kind == Kind::Cancelled)
        return; // only stale builds are cancelled; the current shape is still to be built
    m_stale = false;
    ++m_version;
    letGo(std::exchange(m_geometry, std::make_shared<const TextGeometry>()), std::exchange(m_batches, nullptr),
          std::exchange(m_picking, nullptr));
    if (outcome.kind == Kind::Built) {
        m_geometry = outcome.geometry;
        m_batches = outcome.batches;
        m_picking = outcome.picking;
        m_fontProblem.clear();
        m_problem.clear();
        m_problemKind = Kind::Built;
        return;
    }
    // Nothing drawn rather than the program stopped; the next change of shape tries again.
    const bool repeated = m_problemKind == outcome.kind && m_problem == outcome.message;
    m_problem = outcome.message;
    m_problemKind = outcome.kind;
    if (outcome.kind == Kind::NoFont)
        m_fontProblem = outcome.message;
    else
        m_fontProblem.clear();
    if (m_failed)
        m_failed(outcome, repeated);
}

bool ViewGeometry::fontsChanged()
{
    // A font that became available (an application font, a newly installed one) lets a view
    // that had none draw; views that draw keep their geometry.
    if (m_fontProblem.isEmpty())
        return false;
    invalidate();
    return true;
}

} // namespace morvex
