/*
 * Groups a text's placements by the mesh they place, then picks each frame's placements in view.
 * assign walks the placements once, making one batch per distinct non-empty mesh with its offsets,
 * totals and bounds, cuts each batch into chunks of kChunkSize and joins every batch's offsets
 * into one list for a frame that shows everything. selectVisible tests the whole text, then each
 * chunk, then each placement of a chunk that crosses the volume's edge. It reads only what the
 * last assign left.
 */
#include "scene/InstanceBatches.h"

#include "scene/FrameSettings.h"
#include "geometry/MeshPicking.h"

#include <QVector4D>

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace morvex {

void InstanceBatches::clear()
{
    m_batches.clear();
    m_allRuns.clear();
    m_allOffsets.clear();
    m_placementCount = m_triangleCount = m_vertexCount = 0;
    // min above max is the header's sign of bounds holding no placement.
    m_boundsMin = QVector3D(1, 1, 1);
    m_boundsMax = QVector3D(0, 0, 0);
}

void InstanceBatches::assign(const TextGeometry& geometry)
{
    clear();
    std::unordered_map<const GlyphMesh*, std::size_t> batchOf;
    // The batches of meshes met last, in front of the map: a long text places each mesh many
    // times, and most look-ups end here.
    struct Recent {
        const GlyphMesh* mesh = nullptr;
        std::size_t batch = 0;
    };
    // Each slot keeps only the last mesh whose address hashed to it, so a collision costs a map
    // look-up and nothing else. The shift by 4 drops low address bits that allocation alignment
    // keeps alike.
    std::array<Recent, 509> recent{};
    for (const GlyphPlacement& p : geometry.placements) {
        // Placements without a mesh are skipped and not counted.
        if (!p.mesh)
            continue;
        Recent& slot = recent[(reinterpret_cast<std::uintptr_t>(p.mesh.get()) >> 4) % recent.size()];
        if (slot.mesh != p.mesh.get()) {
            // An empty mesh never enters a slot, so each of its placements comes back here and is
            // skipped without making a batch.
            if (p.mesh->mesh.empty())
                continue;
            // The index offered is m_batches.size(), which is right only because a new batch is
            // pushed straight after.
            auto [it, added] = batchOf.try_emplace(p.mesh.get(), m_batches.size());
            if (added) {
                Batch batch;
                batch.mesh = p.mesh;
                // A batch takes the colour of the first placement of its mesh; later placements of
                // that mesh keep no colour of their own.
                batch.colour = p.colour;
                meshBounds(p.mesh->mesh, batch.boundsMin, batch.boundsMax);
                m_batches.push_back(std::move(batch));
            }
            slot = {p.mesh.get(), it->second};
        }
        Batch& batch = m_batches[slot.batch];
        batch.offsets.push_back(static_cast<float>(p.dx));
        batch.offsets.push_back(static_cast<float>(p.dy));

        const QVector3D offset(static_cast<float>(p.dx), static_cast<float>(p.dy), 0.0f);
        // The text's bounds grow by the mesh box moved by the placement's offset; z is never
        // shifted.
        growBounds(m_boundsMin, m_boundsMax, batch.boundsMin + offset, batch.boundsMax + offset);
        ++m_placementCount;
        m_triangleCount += p.mesh->mesh.indices.size() / 3;
        m_vertexCount += p.mesh->mesh.vertices.size();
    }
    m_allOffsets.reserve(2 * m_placementCount);
    for (Batch& batch : m_batches) {
        const std::size_t instances = batch.offsets.size() / 2;
        // Chunks follow the batch's placement order: 150 instances give chunks at 0 (64), 64 (64)
        // and 128 (22).
        for (std::size_t first = 0; first < instances; first += kChunkSize) {
            Chunk chunk{first, std::min(kChunkSize, instances - first), {}, {}};
            float minX = batch.offsets[2 * first], maxX = minX;
            float minY = batch.offsets[2 * first + 1], maxY = minY;
            for (std::size_t k = first; k < first + chunk.count; ++k) {
                minX = std::min(minX, batch.offsets[2 * k]);
                maxX = std::max(maxX, batch.offsets[2 * k]);
                minY = std::min(minY, batch.offsets[2 * k + 1]);
                maxY = std::max(maxY, batch.offsets[2 * k + 1]);
            }
            // A chunk's box is the mesh box widened by the extremes of its offsets, so it covers
            // every placement in it.
            chunk.boundsMin = batch.boundsMin + QVector3D(minX, minY, 0.0f);
            chunk.boundsMax = batch.boundsMax + QVector3D(maxX, maxY, 0.0f);
            batch.chunks.push_back(chunk);
        }
    }
    for (std::size_t b = 0; b < m_batches.size(); ++b) {
        const std::vector<float>& offsets = m_batches[b].offsets;
        // firstInstance counts dx, dy pairs, hence the halving of the float count.
        m_allRuns.push_back({b, m_allOffsets.size() / 2, offsets.size() / 2});
        m_allOffsets.insert(m_allOffsets.end(), offsets.begin(), offsets.end());
    }
}

void InstanceBatches::selectVisible(const QMatrix4x4& emToClip, std::vector<Run>& runs,
                                    std::vector<float>& offsets) const
{
    runs.clear();
    offsets.clear();
    // One test of the whole text settles the common cases of nothing or everything in view.
    switch (frustumSide(emToClip, m_boundsMin, m_boundsMax)) {
    case FrustumSide::Outside: return;
    case FrustumSide::Inside:
        runs = m_allRuns;
        offsets = m_allOffsets;
        return;
    case FrustumSide::Partial: break;
    }
    // A placement's corners in clip space are its mesh's corners plus the offset's image, so
    // each mesh's box is mapped once and each placement costs two columns of the matrix.
    const QVector4D alongX = emToClip.column(0);
    const QVector4D alongY = emToClip.column(1);
    std::array<QVector4D, 8> base;
    std::array<QVector4D, 8> moved;
    for (std::size_t b = 0; b < m_batches.size(); ++b) {
        const Batch& batch = m_batches[b];
        const QVector3D lo = batch.boundsMin, hi = batch.boundsMax;
        for (std::size_t i = 0; i < 8; ++i)
            base[i] = emToClip * QVector4D(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z(),
                                           1.0f);
        // firstInstance is the number of pairs already in the caller's list, so runs index one
        // shared offset list.
        Run run{b, offsets.size() / 2, 0};
        for (const Chunk& chunk : batch.chunks) {
            const FrustumSide side = frustumSide(emToClip, chunk.boundsMin, chunk.boundsMax);
            if (side == FrustumSide::Outside)
                continue;
            const std::size_t begin = 2 * chunk.first, end = 2 * (chunk.first + chunk.count);
            // A chunk wholly inside is copied in one insert, with no test per placement.
            if (side == FrustumSide::Inside) {
                offsets.insert(offsets.end(), batch.offsets.begin() + static_cast<std::ptrdiff_t>(begin),
                               batch.offsets.begin() + static_cast<std::ptrdiff_t>(end));
                run.count += chunk.count;
                continue;
            }
            for (std::size_t k = begin; k < end; k += 2) {
                const QVector4D shift = alongX * batch.offsets[k] + alongY * batch.offsets[k + 1];
                for (std::size_t i = 0; i < 8; ++i)
                    moved[i] = base[i] + shift;
                // Only a placement whose shifted corners are wholly outside is dropped; Partial
                // ones are kept.
                if (frustumSide(moved) == FrustumSide::Outside)
                    continue;
                offsets.push_back(batch.offsets[k]);
                offsets.push_back(batch.offsets[k + 1]);
                ++run.count;
            }
        }
        // A batch with nothing in view leaves no run, so no draw of zero instances.
        if (run.count > 0)
            runs.push_back(run);
    }
}

} // namespace morvex
