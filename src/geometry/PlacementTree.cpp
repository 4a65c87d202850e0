/*
 * Builds PlacementTree's levels bottom-up. Each leaf box grows to hold the offset mesh boxes of
 * its 16 placements. Then each level above grows a box around every 8 boxes below, until at most 8
 * remain. Mesh boxes come through a small direct-mapped cache keyed by mesh address, since a
 * repeated glyph shares one mesh.
 */
#include "geometry/PlacementTree.h"

#include "geometry/MeshPicking.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace morvex {
namespace {

void grow(PlacementTree::Box& box, const PlacementTree::Box& part)
{
    // An empty part is ignored and an empty box takes the part whole, so the lo > hi marker never
    // enters a min or max.
    if (part.empty())
        return;
    if (box.empty()) {
        box = part;
        return;
    }
    box.lo = QVector3D(std::min(box.lo.x(), part.lo.x()), std::min(box.lo.y(), part.lo.y()),
                       std::min(box.lo.z(), part.lo.z()));
    box.hi = QVector3D(std::max(box.hi.x(), part.hi.x()), std::max(box.hi.y(), part.hi.y()),
                       std::max(box.hi.z(), part.hi.z()));
}

// The last boxes of meshes met, by mesh: a text places each glyph's mesh many times, and
// meshBounds reads the mesh's own data, which a long text no longer holds in the CPU's cache.
class MeshBoxes {
public:
    const PlacementTree::Box& of(const GlyphMesh* mesh)
    {
        // The slot is the address with its low 4 bits dropped, modulo the slot count. Two meshes
        // on one slot just evict each other and recompute.
        Slot& slot = m_slots[(reinterpret_cast<std::uintptr_t>(mesh) >> 4) % m_slots.size()];
        if (slot.mesh != mesh) {
            slot.mesh = mesh;
            slot.box = PlacementTree::Box();
            meshBounds(mesh->mesh, slot.box.lo, slot.box.hi);
        }
        return slot.box;
    }

private:
    struct Slot {
        const GlyphMesh* mesh = nullptr;
        PlacementTree::Box box;
    };
    std::array<Slot, 509> m_slots{};
};

PlacementTree::Box moved(PlacementTree::Box box, const GlyphPlacement& placement)
{
    if (box.empty())
        return box;
    // Only x and y move; placements carry no z offset.
    const QVector3D offset(static_cast<float>(placement.dx), static_cast<float>(placement.dy), 0.0f);
    box.lo += offset;
    box.hi += offset;
    return box;
}

} // namespace

PlacementTree::Box PlacementTree::placementBox(const GlyphPlacement& placement)
{
    Box box;
    if (!placement.mesh)
        return box;
    meshBounds(placement.mesh->mesh, box.lo, box.hi);
    return moved(box, placement);
}

PlacementTree::PlacementTree(const TextGeometry& geometry) : m_placementCount(geometry.placements.size())
{
    if (m_placementCount == 0)
        return;
    // Ceiling division: 40 placements give 3 leaves.
    std::vector<Box> level((m_placementCount + kLeafRun - 1) / kLeafRun);
    MeshBoxes boxes;
    for (std::size_t i = 0; i < m_placementCount; ++i) {
        const GlyphPlacement& placement = geometry.placements[i];
        // A placement with no mesh adds nothing, so a leaf of such placements stays empty and is
        // never searched.
        if (placement.mesh)
            grow(level[i / kLeafRun], moved(boxes.of(placement.mesh.get()), placement));
    }
    m_levels.push_back(std::move(level));
    // Stops once a level has at most kFanOut boxes; 3 leaves already meet this, leaving a
    // one-level tree.
    while (m_levels.back().size() > kFanOut) {
        const std::vector<Box>& below = m_levels.back();
        std::vector<Box> above((below.size() + kFanOut - 1) / kFanOut);
        for (std::size_t i = 0; i < below.size(); ++i)
            grow(above[i / kFanOut], below[i]);
        m_levels.push_back(std::move(above));
    }
}

} // namespace morvex
