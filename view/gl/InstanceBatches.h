#pragma once

// The placements of a text grouped by glyph mesh, so that each mesh is drawn once for all its
// placements (one instanced draw), and the choice, each frame, of the placements in view.
// Plain data and arithmetic: no OpenGL here.

#include "TextGeometry.h"

#include <QMatrix4x4>
#include <QVector3D>

#include <cstddef>
#include <vector>

namespace morvex::gl {

class InstanceBatches {
public:
    struct Batch {
        GlyphMeshPtr mesh;
        QVector3D boundsMin; // of the mesh at its own origin
        QVector3D boundsMax;
        std::vector<float> offsets; // dx, dy of each placement, in the geometry's order
    };
    // Instances of one batch drawn in a frame: offsets [firstInstance, firstInstance + count) of
    // the frame's offset list.
    struct Run {
        std::size_t batch = 0;
        std::size_t firstInstance = 0;
        std::size_t count = 0;
    };

    void assign(const TextGeometry& geometry);
    void clear();

    // Fills runs and offsets (dx, dy pairs) with the placements whose bounds are not wholly
    // outside the viewing volume of emToClip.
    void selectVisible(const QMatrix4x4& emToClip, std::vector<Run>& runs, std::vector<float>& offsets) const;

    const std::vector<Batch>& batches() const noexcept { return m_batches; }
    std::size_t placementCount() const noexcept { return m_placementCount; }
    std::size_t triangleCount() const noexcept { return m_triangleCount; }
    std::size_t vertexCount() const noexcept { return m_vertexCount; }
    // Bounds of every placed mesh; min > max when there is none.
    QVector3D boundsMin() const noexcept { return m_boundsMin; }
    QVector3D boundsMax() const noexcept { return m_boundsMax; }

private:
    std::vector<Batch> m_batches;
    std::vector<Run> m_allRuns; // every placement, batch by batch
    std::vector<float> m_allOffsets;
    std::size_t m_placementCount = 0;
    std::size_t m_triangleCount = 0;
    std::size_t m_vertexCount = 0;
    QVector3D m_boundsMin{1, 1, 1};
    QVector3D m_boundsMax{0, 0, 0};
};

} // namespace morvex::gl
