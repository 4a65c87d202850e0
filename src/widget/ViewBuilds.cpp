#include "widget/TextViewPrivate.h"

#include "viewcore/ViewText.h"

// The geometry (glyph meshes and placements) is rebuilt only for a change of shape, by the
// view core (viewcore/ViewGeometry.h), which the QML item shares. A short text builds at the
// next paint, so that frame already has it; a long one builds on the global thread pool while
// the view keeps drawing the geometry it has, and the finished build is swapped in whole and
// drawn in one frame. A newer change of shape cancels a build that has gone stale.

namespace morvex {

void TextViewPrivate::updateGeometry(bool waitForText)
{
    if (m_geometry.update([this] { return viewTextShape(m_properties, qtText()); }, waitForText))
        ++m_content;
}

void TextViewPrivate::geometryBuilt()
{
    ++m_content;
    scheduleFrame();
}

void TextViewPrivate::geometryFailed(const GeometryOutcome& outcome, bool repeated)
{
    // Nothing drawn rather than the host stopped; the next change of shape tries again.
    if (outcome.kind == GeometryOutcome::Kind::NoFont) {
        if (!repeated)
            qCWarning(lcMorvexView).noquote() << "TextView: no font could be loaded:" << outcome.message;
        return;
    }
    qCWarning(lcMorvexView).noquote() << "TextView: cannot build the text's geometry:" << outcome.message;
}

void TextViewPrivate::fontsChanged()
{
    // A font that became available lets a view that had none draw; views that draw keep their
    // geometry, and idle ones stay idle.
    if (m_geometry.fontsChanged())
        scheduleFrame();
}

const TextGeometry* TextViewPrivate::currentGeometry()
{
    updateGeometry(true);
    const TextGeometry* geometry = m_geometry.geometry().get();
    return !m_geometry.stale() && !geometry->empty() ? geometry : nullptr;
}

} // namespace morvex
