#pragma once

// Binary STL files as the tests read them back: the triangles, and the height the letters
// stand in the file.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace morvex::test {

using StlPoint = std::array<float, 3>;

struct StlMesh {
    std::vector<std::array<StlPoint, 3>> triangles;
    bool wellFormed = false; // a binary STL whose size matches its triangle count
};

inline StlMesh readBinaryStl(const QString& path)
{
    StlMesh mesh;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return mesh;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 84)
        return mesh;
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.constData() + 80, 4);
    if (bytes.size() != 84 + qsizetype(count) * 50)
        return mesh;
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* record = bytes.constData() + 84 + qsizetype(i) * 50 + 12; // past the normal
        std::array<StlPoint, 3> triangle{};
        std::memcpy(triangle.data(), record, sizeof(triangle));
        mesh.triangles.push_back(triangle);
    }
    mesh.wellFormed = true;
    return mesh;
}

// The extent along y (the letters' height for capitals only).
inline float heightOf(const StlMesh& mesh)
{
    float lo = 1e30f, hi = -1e30f;
    for (const auto& triangle : mesh.triangles)
        for (const StlPoint& p : triangle) {
            lo = std::min(lo, p[1]);
            hi = std::max(hi, p[1]);
        }
    return hi - lo;
}

} // namespace morvex::test
