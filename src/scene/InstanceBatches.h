#pragma once

// The placements of a text grouped by glyph mesh, so that each mesh is drawn once for all its
// placements (one instanced draw), and the choice, each frame, of the placements in view.
// Plain data and arithmetic: no OpenGL here.

#include "geometry/TextGeometry.h"

#include <QMatrix4x4>
#include <QVector3D>

#include <cstddef>
#include <vector>

namespace morvex {

class InstanceBatches {
public:
    // Consecutive placements of one batch, culled together before one by one: a long text
    // has far more placements than show, and text order keeps a chunk's placements close.
    struct Chunk {
        std::size_t first = 0; // instance index in its batch
        std::size_t count = 0;
        QVector3D boundsMin;   // of its placed meshes, em
        QVector3D boundsMax;
    };
    struct Batch {
        GlyphMeshPtr mesh;
        PlacementColour colour; // a colour glyph's layer is drawn wholly in its own
        QVector3D boundsMin; // of the mesh at its own origin
        QVector3D boundsMax;
        std::vector<float> offsets; // dx, dy of each placement, in the geometry's order
        std::vector<Chunk> chunks;
    };
    static constexpr std::size_t kChunkSize = 64;
    // Instances of one batch drawn in a frame: offsets [firstInstance, firstInstance + count) of
    // the frame's offset list.
    struct Run {
        std::size_t batch = 0;
        std::size_t firstInstance = 0;
        std::size_t count = 0;
    };

    // Plain data: may be made on any thread and handed to the renderer.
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

} // namespace morvex
