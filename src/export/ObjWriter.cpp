#include "export/FormatWriters.h"

#include <QColor>

#include <algorithm>
#include <charconv>

namespace morvex {
namespace {

void appendNumber(QByteArray& out, float value)
{
    char buffer[32];
    // Shortest text that reads back as the same float.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void appendIndex(QByteArray& out, std::size_t value)
{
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

void appendFaces(QByteArray& out, const TextMesh& mesh, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin; i + 3 <= end; i += 3) {
        out += 'f';
        for (int k = 0; k < 3; ++k) {
            const std::size_t index = mesh.indices[i + k] + 1;  // OBJ counts from 1
            out += ' ';
            appendIndex(out, index);
            out += "//";
            appendIndex(out, index);
        }
        out += '\n';
    }
}

void appendColour(QByteArray& out, const char* tag, const QColor& colour)
{
    out += tag;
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
    for (const MeshVertex& v : mesh.vertices)
        appendVector(out, "v", v.position);
    for (const MeshVertex& v : mesh.vertices)
        appendVector(out, "vn", v.normal);

    const std::size_t split = std::min(mesh.faceIndexCount, mesh.indices.size()) / 3 * 3;
    if (split > 0) {
        out += "g face\nusemtl face\n";
        appendFaces(out, mesh, 0, split);
    }
    if (mesh.indices.size() / 3 * 3 > split) {
        out += "g side\nusemtl side\n";
        appendFaces(out, mesh, split, mesh.indices.size() / 3 * 3);
    }
    return out;
}

QByteArray encodeMtl(const ExportOptions& options)
{
    QByteArray out = "# Morvex extruded text materials\n";
    appendMaterial(out, "face", options.faceColor);
    appendMaterial(out, "side", options.sideColor);
    return out;
}

}  // namespace morvex
