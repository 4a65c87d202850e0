/*
 * Builds text meshes with reuse per thread. Each thread has a BuildCache holding up to eight
 * resolved fonts, up to eight outliners, a scratch region list and one extruder. A build validates
 * the shape, finds or makes the outliner for the face, outlines into the scratch list and extrudes
 * the mesh centred. The first cache access under each application object registers
 * clearTextMeshCaches as a post routine.
 */
#include "TextMeshBuilder.h"

#include "FilledRegion.h"
#include "GeometryError.h"
#include "MeshExtruder.h"
#include "TextOutliner.h"

#include <QCoreApplication>

#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace morvex {
namespace {

// Both caches drop their oldest entry once this many are held; insertion order, not use, decides
// which.
constexpr std::size_t kMaxCachedFonts = 8;

struct ResolvedEntry {
    QString family;
    int weight = 0;
    bool italic = false;
    ResolvedFont font;
};

// Per-thread state reused between builds: QRawFont and the GLU tessellator are not shared
// across threads.
class BuildCache {
public:
    const ResolvedFont& resolved(const FontRequest& request)
    {
        // Weight is compared as given, so 400 and 450 are separate entries even though both map to
        // QFont::Normal.
        for (const ResolvedEntry& entry : m_resolved) {
            if (entry.weight == request.weight && entry.italic == request.italic && entry.family == request.family)
                return entry.font;
        }
        // A push or erase here moves entries, so a reference from an earlier call holds only until
        // the next call.
        if (m_resolved.size() >= kMaxCachedFonts)
            m_resolved.erase(m_resolved.begin());
        m_resolved.push_back({request.family, request.weight, request.italic, resolveFont(request)});
        return m_resolved.back().font;
    }

    TextOutliner& outliner(const QRawFont& font)
    {
        for (const auto& outliner : m_outliners) {
            // Matching is by QRawFont equality, so two requests that resolve to an equal face
            // share one outliner.
            if (outliner->sourceFont() == font)
                return *outliner;
        }
        if (m_outliners.size() >= kMaxCachedFonts)
            m_outliners.erase(m_outliners.begin());
        // unique_ptr keeps each outliner at one address while the vector grows, so the returned
        // reference lasts until that outliner is evicted.
        m_outliners.push_back(std::make_unique<TextOutliner>(font));
        return *m_outliners.back();
    }

    void clear()
    {
        m_resolved.clear();
        m_outliners.clear();
        m_regions.clear();
    }

    std::vector<PlacedRegion>& regionScratch() { return m_regions; }
    MeshExtruder& extruder() { return m_extruder; }

private:
    std::vector<ResolvedEntry> m_resolved;
    std::vector<std::unique_ptr<TextOutliner>> m_outliners;
    std::vector<PlacedRegion> m_regions;
    MeshExtruder m_extruder;
};

BuildCache& threadCache()
{
    thread_local BuildCache cache;
    // QRawFont must not outlive the application's font database, so the cache of the thread that
    // tears the application down is emptied then rather than at static destruction.
    static std::mutex registrationMutex;
    // registeredFor limits registration to once per application object; a later QCoreApplication
    // registers again. The mutex guards it across threads.
    static QCoreApplication* registeredFor = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance()) {
        const std::lock_guard lock(registrationMutex);
        if (registeredFor != app) {
            // The post routine runs on the thread that tears the application down and clears only
            // that thread's cache.
            qAddPostRoutine(&clearTextMeshCaches);
            registeredFor = app;
        }
    }
    return cache;
}

void validate(const TextShape& shape)
{
    if (shape.quality < 1 || shape.quality > 10)
        throw GeometryError("buildTextMesh: quality must be in 1..10, got " + std::to_string(shape.quality));
    if (!std::isfinite(shape.extrusion) || shape.extrusion < 0.0)
        throw GeometryError("buildTextMesh: extrusion must be finite and not negative, got " +
                            std::to_string(shape.extrusion));
}

}  // namespace

TextMesh buildTextMesh(const TextShape& shape)
{
    validate(shape);
    // The reference into m_resolved stays valid through the second overload, whose cache calls
    // touch only the outliners.
    return buildTextMesh(shape, threadCache().resolved(shape.font).rawFont);
}

TextMesh buildTextMesh(const TextShape& shape, const QRawFont& font)
{
    validate(shape);
    // Only this overload can receive an invalid face; resolveFont already throws for one.
    if (!font.isValid())
        throw GeometryError("buildTextMesh: the font given for \"" + shape.text.left(40).toStdString() + "\" is not valid");
    BuildCache& cache = threadCache();
    // The scratch list is reused across builds so its capacity carries over; outline replaces its
    // content.
    std::vector<PlacedRegion>& regions = cache.regionScratch();
    cache.outliner(font).outline(shape, regions);
    return cache.extruder().extrude(regions, shape.extrusion, MeshExtruder::Placement::Centred);
}

void clearTextMeshCaches()
{
    threadCache().clear();
}

}  // namespace morvex
