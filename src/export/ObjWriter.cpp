/*
 * Encodes a text mesh as OBJ text and its materials as MTL. encodeObj numbers positions and
 * normals apart through VectorIndex and writes them as v and vn lines in the order first met.
 * Faces follow in groups: face, then side, then one per colour span, each naming its material.
 * encodeMtl writes those materials: face and side from the options, then one per span under
 * colourName. The two calls must therefore be given the same mesh's spans, or a usemtl finds no
 * newmtl.
 */
#include "export/FormatWriters.h"

#include "export/ColourBodies.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace morvex {
namespace {

void appendNumber(QByteArray& out, float value)
{
    // 32 characters hold any float's shortest form.
    char buffer[32];
    // Shortest text that reads back as the same float.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendIndex(QByteArray& out, std::size_t value)
{
    // 24 characters hold any 64-bit unsigned value in decimal, which needs at most 20.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendVector(QByteArray& out, const char* tag, const QVector3D& v)
{
    out += tag;
    for (int axis = 0; axis < 3; ++axis) {
        out += ' ';
        appendNumber(out, v[axis]);
    }
    out += '\n';
}

// Welds equal vectors into one index, in the order they are first met. Equal by value: -0 and
// 0 are one.
class VectorIndex {
public:
    explicit VectorIndex(std::size_t expected) { m_index.reserve(expected); }

    std::uint32_t indexOf(const QVector3D& v)
    {
        // Adding +0.0f turns -0 into +0, so both share a key; the vector kept is the first one
        // met, as it came.
        const Key key{v.x() + 0.0f, v.y() + 0.0f, v.z() + 0.0f};
        // The next number is inserted only when the key is new; otherwise the existing number is
        // returned.
        const auto [it, added] = m_index.try_emplace(key, static_cast<std::uint32_t>(m_ordered.size()));
        if (added)
            m_ordered.push_back(v);
        return it->second;
    }
    const std::vector<QVector3D>& ordered() const { return m_ordered; }

private:
    using Key = std::array<float, 3>;
    struct Hash {
        std::size_t operator()(const Key& k) const noexcept
        {
            std::uint32_t bits[3];
            std::memcpy(bits, k.data(), sizeof bits);
            // Mixes each coordinate's bit pattern in turn, then folds the high bits down into the
            // low ones.
            std::uint64_t h = 1469598103934665603ull;
            for (const std::uint32_t b : bits)
                h = (h ^ b) * 1099511628211ull;
            return static_cast<std::size_t>(h ^ (h >> 29));
        }
    };
    std::unordered_map<Key, std::uint32_t, Hash> m_index;
    std::vector<QVector3D> m_ordered;
};

void appendFaces(QByteArray& out, const TextMesh& mesh, const std::vector<std::uint32_t>& positionOf,
                 const std::vector<std::uint32_t>& normalOf, std::size_t begin, std::size_t end)
{
    // Stops at the last whole triangle, so trailing indices that make no triangle are ignored.
    for (std::size_t i = begin; i + 3 <= end; i += 3) {
        out += 'f';
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t vertex = mesh.indices[i + k];
            out += ' ';
            appendIndex(out, std::size_t{positionOf[vertex]} + 1);  // OBJ counts from 1
            out += "//";
            // Normals count from 1 as well, in the position//normal form that has no texture
            // coordinate.
            appendIndex(out, std::size_t{normalOf[vertex]} + 1);
        }
        out += '\n';
    }
}

void appendColour(QByteArray& out, const char* tag, const QColor& colour)
{
    out += tag;
    // Channels run from 0 to 1, as MTL colours do.
    for (const float channel : {colour.redF(), colour.greenF(), colour.blueF()}) {
        out += ' ';
        appendNumber(out, channel);
    }
    out += '\n';
}

void appendMaterial(QByteArray& out, const char* name, const QColor& colour)
{
    out += "newmtl ";
    out += name;
    out += '\n';
    appendColour(out, "Ka", colour);
    appendColour(out, "Kd", colour);
    // Specular, shininess, opacity and lighting model are the same for every material.
    out += "Ks 0.2 0.2 0.2\nNs 40\nd 1\nillum 2\n\n";
}

}  // namespace

QByteArray encodeObj(const TextMesh& mesh, const QString& mtlFileName)
{
    QByteArray out;
    // About 30 bytes per v or vn line and 40 per face.
    out.reserve(static_cast<qsizetype>(64 * mesh.vertices.size() + 14 * mesh.indices.size() + 256));
    out += "# Morvex extruded text, units: millimetres\n";
    out += "mtllib ";
    out += mtlFileName.toUtf8();
    out += '\n';
    // Each position once, so that readers see the solid's corners shared between its triangles
    // (a position repeated per normal reads as a mesh of loose pieces); normals are indexed apart.
    VectorIndex positions(mesh.vertices.size());
    VectorIndex normals(mesh.vertices.size());
    std::vector<std::uint32_t> positionOf;
    std::vector<std::uint32_t> normalOf;
    positionOf.reserve(mesh.vertices.size());
    normalOf.reserve(mesh.vertices.size());
    // Each vertex keeps its two numbers, so faces address them by the mesh's own vertex index.
    for (const MeshVertex& v : mesh.vertices) {
        positionOf.push_back(positions.indexOf(v.position));
        normalOf.push_back(normals.indexOf(v.normal));
    }
    for (const QVector3D& p : positions.ordered())
        appendVector(out, "v", p);
    for (const QVector3D& n : normals.ordered())
        appendVector(out, "vn", n);

    // Clamped to the index count and rounded down to whole triangles: ownColourEnd 10 with 12
    // indices gives 9.
    const std::size_t own = std::min(mesh.ownColourEnd(), mesh.indices.size()) / 3 * 3;
    // Face triangles come first within the text's own colours: faceIndexCount 6 with own 9 makes
    // indices 0 to 6 face and 6 to 9 side. An empty group is left out, so no usemtl names a
    // material without faces.
    const std::size_t split = std::min(mesh.faceIndexCount, own) / 3 * 3;
    if (split > 0) {
        out += "g face\nusemtl face\n";
        appendFaces(out, mesh, positionOf, normalOf, 0, split);
    }
    if (own > split) {
        out += "g side\nusemtl side\n";
        appendFaces(out, mesh, positionOf, normalOf, split, own);
    }
    // The colour glyphs' layers: a group and material per colour.
    for (const ColourSpan& span : mesh.colourSpans) {
        // The end is clamped and rounded down, but the start is not rounded.
        const std::size_t end = std::min(span.first + span.count, mesh.indices.size()) / 3 * 3;
        // Skips a span that is empty or lies past the indices.
        if (end <= span.first)
            continue;
        // encodeMtl uses the same colourName, so this usemtl matches its newmtl.
        const QByteArray name = colourName(span.rgba).toUtf8();
        out += "g " + name + "\nusemtl " + name + "\n";
        appendFaces(out, mesh, positionOf, normalOf, span.first, end);
    }
    return out;
}

QByteArray encodeMtl(const ExportOptions& options, const std::vector<ColourSpan>& colours)
{
    QByteArray out = "# Morvex extruded text materials\n";
    appendMaterial(out, "face", options.faceColor);
    appendMaterial(out, "side", options.sideColor);
    for (const ColourSpan& span : colours)
        appendMaterial(out, colourName(span.rgba).toUtf8().constData(), colourOf(span));
    return out;
}

}  // namespace morvex
