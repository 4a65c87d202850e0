#pragma once

// The geometry a view shows, and how it follows the view's properties; what the widget and the
// QML item share of it. A change of shape makes it stale and cancels a build under way, which
// stops at the builder's next check. Brought up to date, a short text is built there and then;
// a long one on Qt's thread pool while the geometry shown stays, and the finished build is
// taken whole. A caller that needs the current text now waits for its build (and takes it
// over when the pool has not started it). A build that draws nothing keeps why: no font (a
// font added later brings the text back, fontsChanged) or another failure. Geometry let go is
// freed off the application's thread when it is large, and the destructor returns at once: a
// build under way is cancelled and left to end on its own, waited for only when the
// application ends, before its fonts go.

#include "geometry/PlacementTree.h"
#include "geometry/TextGeometry.h"
#include "geometry/layout/TextShape.h"
#include "scene/InstanceBatches.h"
#include "viewcore/GeometryBuild.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace morvex {

class ViewGeometry {
public:
    // built: on the application's thread when a background build of the current shape ended
    // (with geometry or with a failure); the face draws a new frame then.
    // failed: when a build drew nothing, with the outcome and whether the same failure was said
    // last time (for the face's warning).
    using Built = std::function<void()>;
    using Failed = std::function<void(const GeometryOutcome& outcome, bool repeated)>;

    ViewGeometry(Built built, Failed failed);
    ~ViewGeometry();
    ViewGeometry(const ViewGeometry&) = delete;
    ViewGeometry& operator=(const ViewGeometry&) = delete;

    // The shape changed: the next update builds it, and a build under way is cancelled.
    void invalidate();
    bool stale() const noexcept { return m_stale; }
    bool building() const noexcept { return m_build != nullptr; }
    // Brings the geometry up to date with shape() (called only when a build is needed; when it
    // throws, as for a text the builder does not take, the build failed). Without waitForText a
    // long text is built in the background and the geometry stays until it is in;
    // with it, the current shape's geometry is there on return. True when new geometry (or a
    // failure) was taken.
    bool update(const std::function<TextShape()>& shape, bool waitForText);
    // A font became available: a view that had none is stale again (true).
    bool fontsChanged();

    // Never null: empty when nothing was built or the build failed.
    const std::shared_ptr<const TextGeometry>& geometry() const noexcept { return m_geometry; }
    // The geometry grouped for drawing and boxed for picking, when made with it (else null).
    const std::shared_ptr<const InstanceBatches>& batches() const noexcept { return m_batches; }
    const std::shared_ptr<const PlacementTree>& picking() const noexcept { return m_picking; }
    // Names the geometry to a renderer: a new value for each geometry taken.
    std::uint64_t version() const noexcept { return m_version; }
    // Why no font could be loaded; empty when one was.
    const QString& fontProblem() const noexcept { return m_fontProblem; }
    // Why the last build drew nothing, whatever the cause; empty when it was built.
    const QString& problem() const noexcept { return m_problem; }

private:
    void start(TextShape shape);
    void finished(const std::shared_ptr<GeometryBuild>& build);
    void take(const GeometryOutcome& outcome);

    Built m_built;
    Failed m_failed;
    std::shared_ptr<const TextGeometry> m_geometry = std::make_shared<const TextGeometry>();
    std::shared_ptr<const InstanceBatches> m_batches;
    std::shared_ptr<const PlacementTree> m_picking;
    std::uint64_t m_version = 0;
    std::shared_ptr<GeometryBuild> m_build; // building the current shape in the background
    // Lives as long as this object: a build that ends later finds it expired.
    std::shared_ptr<ViewGeometry*> m_self = std::make_shared<ViewGeometry*>(this);
    bool m_stale = true;
    QString m_fontProblem;
    QString m_problem;
    GeometryOutcome::Kind m_problemKind = GeometryOutcome::Kind::Built;
};

} // namespace morvex
