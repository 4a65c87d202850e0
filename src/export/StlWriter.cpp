#include "export/FormatWriters.h"

#include "export/ExportError.h"
#include "export/FileUnits.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

namespace morvex {
namespace {

constexpr qsizetype kHeaderBytes = 80;
constexpr qsizetype kTriangleBytes = 50;  // 12 floats and a 16-bit attribute
constexpr qsizetype kPieceTriangles = 20000;  // a megabyte at a time
static_assert(sizeof(float) == 4);

char* putFloat(char* at, float value)
{
    qToLittleEndian(value, at);
    return at + 4;
}

char* putVector(char* at, const QVector3D& v)
{
    at = putFloat(at, v.x());
    at = putFloat(at, v.y());
    return putFloat(at, v.z());
}

}  // namespace

void encodeStl(const TextMesh& mesh, const StagedFiles::ByteSink& sink)
{
    const std::size_t triangles = mesh.indices.size() / 3;
    if (triangles > std::numeric_limits<std::uint32_t>::max() ||
        triangles > static_cast<std::size_t>((std::numeric_limits<qsizetype>::max() - kHeaderBytes - 4) / kTriangleBytes))
        throw ExportError("STL: " + std::to_string(triangles) + " triangles do not fit in one file");

    // Every byte of a piece is written before it is handed on: the header padded with zeros,
    // each triangle in full.
    QByteArray piece(kHeaderBytes + 4 + std::min<qsizetype>(static_cast<qsizetype>(triangles), kPieceTriangles) * kTriangleBytes,
                     Qt::Uninitialized);
    char* at = piece.data();
    // A binary STL must not start with "solid", or readers take it for the text form.
    const char header[] = "Morvex extruded text, binary STL, units: millimetres";
    std::memset(at, 0, kHeaderBytes);
    std::memcpy(at, header, sizeof header - 1);
    at += kHeaderBytes;
    qToLittleEndian(static_cast<std::uint32_t>(triangles), at);
    at += 4;

    qsizetype inPiece = 0;
    for (std::size_t t = 0; t < triangles; ++t) {
        const QVector3D& a = mesh.vertices.at(mesh.indices[3 * t]).position;
        const QVector3D& b = mesh.vertices.at(mesh.indices[3 * t + 1]).position;
        const QVector3D& c = mesh.vertices.at(mesh.indices[3 * t + 2]).position;
        QVector3D normal = QVector3D::crossProduct(b - a, c - a);
        // A sliver too thin for its own normal takes its corners' mean, so readers never see a
        // zero normal.
        if (normal.lengthSquared() < 1e-20f) {
            normal = mesh.vertices[mesh.indices[3 * t]].normal + mesh.vertices[mesh.indices[3 * t + 1]].normal +
                     mesh.vertices[mesh.indices[3 * t + 2]].normal;
        }
        at = putVector(at, unitVector(normal));
        at = putVector(at, a);
        at = putVector(at, b);
        at = putVector(at, c);
        *at++ = 0;  // attribute byte count: zero
        *at++ = 0;
        if (++inPiece == kPieceTriangles) {
            sink(piece.constData(), at - piece.constData());
            at = piece.data();
            inPiece = 0;
        }
    }
    if (at != piece.constData())
        sink(piece.constData(), at - piece.constData());
}

QByteArray encodeStl(const TextMesh& mesh)
{
    QByteArray bytes;
    bytes.reserve(kHeaderBytes + 4 + static_cast<qsizetype>(mesh.indices.size() / 3) * kTriangleBytes);
    encodeStl(mesh, [&bytes](const char* at, qsizetype size) { bytes.append(at, size); });
    return bytes;
}

}  // namespace morvex
