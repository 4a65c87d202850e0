#include "geometry/layout/FaceIdentity.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace morvex {
namespace {

QByteArray identityOf(const QRawFont& face)
{
    if (isBoxDrawer(face)) {
        QByteArray id("\0box/", 5);
        id += QByteArray::number(face.pixelSize());
        return id;
    }
    QByteArray id = face.familyName().toUtf8();
    id += '\0';
    id += face.styleName().toUtf8();
    id += '\0';
    id += QByteArray::number(face.weight());
    id += '/';
    id += QByteArray::number(static_cast<int>(face.style()));
    id += '/';
    id += QByteArray::number(face.unitsPerEm());
    id += '/';
    id += QByteArray::number(face.pixelSize());
    // checkSumAdjustment (offset 8) and the created and modified dates (offsets 20..35).
    const QByteArray head = face.fontTable("head");
    id += '\0';
    id += head.mid(8, 4);
    id += head.mid(20, 16);
    return id;
}

class FaceRegistry {
public:
    FaceId idFor(const QByteArray& identity)
    {
        const std::lock_guard lock(m_mutex);
        const auto [it, added] = m_ids.try_emplace(identity.toStdString(), static_cast<FaceId>(m_ids.size()));
        return it->second;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, FaceId> m_ids;
};

FaceRegistry& registry()
{
    static FaceRegistry instance;
    return instance;
}

// Set once this thread's faces are destroyed (see clearLayoutCache for why it is needed).
thread_local bool t_threadFacesGone = false;

struct ThreadFaces {
    std::vector<std::pair<QRawFont, FaceId>> known;
    ~ThreadFaces() { t_threadFacesGone = true; }
};

std::vector<std::pair<QRawFont, FaceId>>& threadFaces()
{
    thread_local ThreadFaces faces;
    return faces.known;
}

}  // namespace

bool isBoxDrawer(const QRawFont& face)
{
    // A real face may lack the tables (Type 1) but never maps a noncharacter; the box drawer
    // claims every character.
    return face.isValid() && face.fontTable("head").isEmpty() && face.supportsCharacter(uint{0xFFFF});
}

FaceId faceIdOf(const QRawFont& face)
{
    // Reading the font's tables costs more than a look-up among the few faces a thread meets.
    auto& known = threadFaces();
    for (const auto& [raw, id] : known) {
        if (raw == face)
            return id;
    }
    const FaceId id = registry().idFor(identityOf(face));
    if (known.size() >= 64)
        known.erase(known.begin());
    known.emplace_back(face, id);
    return id;
}

}  // namespace morvex

namespace morvex {

void forgetThreadFaces()
{
    if (!t_threadFacesGone)
        threadFaces().clear();
}

}  // namespace morvex
