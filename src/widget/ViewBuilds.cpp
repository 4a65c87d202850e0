#include "widget/TextViewPrivate.h"

#include "viewcore/ThreadCalls.h"
#include "viewcore/ViewText.h"

#include <QPointer>

#include <utility>

// The geometry (glyph meshes and placements) is rebuilt only for a change of shape. A short
// text builds at the next paint, so that frame already has it; a long one builds on the global
// thread pool while the view keeps drawing the geometry it has, and the finished build is
// swapped in whole and drawn in one frame. A newer change of shape cancels a build that has
// gone stale.

namespace morvex {
namespace {

// Geometry of more placements than this is let go on a worker thread: freeing a million
// placements and their boxes takes the GUI thread milliseconds.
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

void TextViewPrivate::updateGeometry(bool waitForText)
{
    if (m_build) {
        if (!waitForText)
            return; // the frame keeps the geometry it has until the build is in
        const std::shared_ptr<GeometryBuild> build = std::exchange(m_build, nullptr);
        takeOutcome(build->wait());
        return;
    }
    TextShape shape = viewTextShape(m_properties, qtText());
    if (!waitForText && buildsInBackground(shape)) {
        startBuild(std::move(shape));
        return;
    }
    takeOutcome(buildGeometryOutcome(shape));
}

void TextViewPrivate::startBuild(TextShape shape)
{
    const QPointer<TextView> view(&q);
    m_build = GeometryBuild::start(std::move(shape), [view](const std::shared_ptr<GeometryBuild>& build) {
        if (view)
            of(*view).buildFinished(build);
    });
}

void TextViewPrivate::cancelBuild()
{
    if (m_build)
        std::exchange(m_build, nullptr)->cancel();
}

void TextViewPrivate::buildFinished(const std::shared_ptr<GeometryBuild>& build)
{
    if (build != m_build)
        return; // stale, or taken over by a caller that waited for it
    m_build.reset();
    takeOutcome(build->outcome());
    scheduleFrame();
}

void TextViewPrivate::takeOutcome(const GeometryOutcome& outcome)
{
    using Kind = GeometryOutcome::Kind;
    if (outcome.kind == Kind::Cancelled)
        return; // only stale builds are cancelled; the current shape is still to be built
    m_meshStale = false;
    ++m_content;
    ++m_geometryVersion;
    letGo(std::exchange(m_geometry, std::make_shared<const TextGeometry>()), std::exchange(m_batches, nullptr),
          std::exchange(m_picking, nullptr));
    if (outcome.kind == Kind::Built) {
        m_geometry = outcome.geometry;
        m_batches = outcome.batches;
        m_picking = outcome.picking;
        m_fontProblem.clear();
        return;
    }
    // Draw nothing rather than stop the host; the next change of shape tries again.
    m_geometry = std::make_shared<const TextGeometry>();
    m_batches.reset();
    m_picking.reset();
    if (outcome.kind == Kind::NoFont) {
        if (m_fontProblem.isEmpty())
            qCWarning(lcMorvexView).noquote() << "TextView: no font could be loaded:" << outcome.message;
        m_fontProblem = outcome.message;
        return;
    }
    m_fontProblem.clear();
    qCWarning(lcMorvexView).noquote() << "TextView: cannot build the text's geometry:" << outcome.message;
}

void TextViewPrivate::fontsChanged()
{
    // A font that became available (an application font, a newly installed one) lets a view
    // that had none draw; views that draw keep their geometry, and idle ones stay idle.
    if (m_fontProblem.isEmpty())
        return;
    m_meshStale = true;
    cancelBuild();
    scheduleFrame();
}

const TextGeometry* TextViewPrivate::currentGeometry()
{
    if (m_meshStale)
        updateGeometry(true);
    return !m_meshStale && !m_geometry->empty() ? m_geometry.get() : nullptr;
}

} // namespace morvex
