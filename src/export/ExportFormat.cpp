/*
 * Maps each ExportFormat to its lowercase name, and for formats that write a second file, to that
 * file's extension. All of this comes from one table that every lookup scans in order.
 */
#include "export/ExportFormat.h"

#include <QFileInfo>

#include <array>

namespace morvex {
namespace {

struct FormatRow {
    ExportFormat format;
    const char* name;
    const char* companionSuffix;  // nullptr: one file
};

constexpr std::array<FormatRow, 5> kFormats{{
    {ExportFormat::Stl, "stl", nullptr},
    {ExportFormat::Obj, "obj", "mtl"},
    {ExportFormat::Glb, "glb", nullptr},
    {ExportFormat::Gltf, "gltf", "bin"},
    {ExportFormat::ThreeMf, "3mf", nullptr},
}};

const FormatRow& rowOf(ExportFormat format)
{
    for (const FormatRow& row : kFormats) {
        if (row.format == format)
            return row;
    }
    // Only reached for a value that is not in the table; it falls back to the STL row.
    return kFormats.front();
}

}  // namespace

std::optional<ExportFormat> exportFormatFromName(QStringView name)
{
    for (const FormatRow& row : kFormats) {
        // The match ignores case, so "GLB" and "glb" both give Glb.
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return row.format;
    }
    return std::nullopt;
}

std::optional<ExportFormat> exportFormatFromPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return std::nullopt;
    return exportFormatFromName(suffix);
}

QString exportFormatName(ExportFormat format)
{
    return QString::fromLatin1(rowOf(format).name);
}

QString companionPath(ExportFormat format, const QString& path)
{
    const FormatRow& row = rowOf(format);
    if (!row.companionSuffix)
        return {};
    const QFileInfo info(path);
    // completeBaseName() drops only the last suffix, so "a.b.gltf" gives "a.b.bin".
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString name = base + QLatin1Char('.') + QLatin1String(row.companionSuffix);
    const QString dir = info.path();
    // A bare name stays bare: "out.obj" gives "out.mtl", "./out.obj" gives "./out.mtl" and
    // "dir/out.obj" gives "dir/out.mtl".
    return dir == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? name : dir + QLatin1Char('/') + name;
}

}  // namespace morvex
