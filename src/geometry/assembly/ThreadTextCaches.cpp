#include "geometry/assembly/ThreadTextCaches.h"

#include "geometry/TextGeometryBuilder.h"
#include "geometry/assembly/GlyphContacts.h"
#include "geometry/layout/FaceIdentity.h"
#include "geometry/layout/TextLayouter.h"

#include <QCoreApplication>
#include <QThread>

#include <cstddef>
#include <mutex>
#include <vector>

namespace morvex {
namespace {

constexpr std::size_t kMaxCachedFonts = 8;

struct ResolvedEntry {
    FontRequest request;
    ResolvedFont font;
};

// Threads Qt adopted report their end after their thread_local objects are gone; the flag,
// which has no destructor, outlives them and says so.
thread_local bool t_threadFontsGone = false;

struct ThreadFonts {
    std::vector<ResolvedEntry> fonts;
    ~ThreadFonts() { t_threadFontsGone = true; }
};

std::vector<ResolvedEntry>& threadFonts()
{
    thread_local ThreadFonts holder;
    return holder.fonts;
}

}  // namespace

// Thread caches hold QRawFonts, which must go before the font database does: the main thread's
// when the application is torn down, a worker's when its QThread finishes.
void registerThreadCleanup()
{
    thread_local bool registered = false;
    if (registered)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    registered = true;
    QThread* thread = QThread::currentThread();
    if (thread == app->thread()) {
        static std::once_flag once;
        std::call_once(once, [] { qAddPostRoutine(&clearThreadTextCaches); });
    } else {
        QObject::connect(thread, &QThread::finished, thread, &clearThreadTextCaches, Qt::DirectConnection);
    }
}

const ResolvedFont& resolvedFont(const FontRequest& request)
{
    auto& fonts = threadFonts();
    for (const ResolvedEntry& entry : fonts) {
        if (entry.request.weight == request.weight && entry.request.italic == request.italic &&
            entry.request.family == request.family)
            return entry.font;
    }
    if (fonts.size() >= kMaxCachedFonts)
        fonts.erase(fonts.begin());
    fonts.push_back({request, resolveFont(request)});
    return fonts.back().font;
}

GluTessellator& threadTessellator()
{
    thread_local GluTessellator tessellator;
    return tessellator;
}

void clearThreadTextCaches()
{
    if (!t_threadFontsGone)
        threadFonts().clear();
    clearLayoutCache();
    forgetThreadContacts();
    forgetThreadFaces();
}

}  // namespace morvex
