#pragma once

// The one way a text becomes mesh files: the view's saveMesh, morvex-text3d and the public
// text library all come here. The font is resolved once, the geometry is built (or taken as
// the caller already holds it), checked against the limits and written through writeMesh.

#include "geometry/BuildCancel.h"
#include "export/CapitalHeight.h"
#include "export/ExportOptions.h"
#include "export/MeshSummary.h"
#include "export/MeshWriter.h"
#include "export/PrintOptions.h"
#include "geometry/TextGeometry.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/layout/TextShape.h"

#include <QString>
#include <QStringList>
#include <QVector3D>

#include <atomic>

namespace morvex {

struct TextExportOptions {
    ExportFormat format = ExportFormat::Stl;
    double capHeightMm = 10.0;           // height of the capital letters in the file
    QColor faceColor{0xe0, 0xe0, 0xe0};  // front and back caps
    QColor sideColor{0x80, 0x80, 0x80};  // walls and bevels
    bool overwrite = true;               // when false, an existing file (or companion) is an error
    PrintOptions print;                  // plate, engraving, stencil, layers, one file per body
    bool measureStrokes = false;         // measure the thinnest stroke (TextExportResult)
};

struct TextExportResult {
    QStringList files;   // the main file first, then its companion, if any
    MeshSummary summary; // of the mesh as the file holds it (its own numbers, welded as readers weld)
    QVector3D sizeMm;    // extent along x, y and z in the file
    QString faceName;    // the primary face that drew the text
    QStringList bodies;  // the bodies written, by name ("plate", "text", "text-top"); one for a plain text
    // The letters' thinnest stroke in mm (StrokeWidth.h) as built, negative when not measured (a
    // very long text), and how far --min-stroke grew the outline on every side (0: not at all).
    double thinnestStrokeMm = -1.0;
    double strokeGrownMm = 0.0;
    double strokeBeforeMm = -1.0;
    QStringList faces;   // every face that drew a glyph, the primary face first when it drew any
    // What capHeightMm was applied to: the capitals, or the ascent of a face without capitals.
    HeightMeasure heightMeasure = HeightMeasure::CapitalHeight;
};

// What a caller already holds for exactly this shape, so that it is not made again: the font
// that resolveFont(shape.font) gave, and the geometry buildTextGeometry(shape) gave (the view's).
struct PrebuiltText {
    const ResolvedFont* font = nullptr;
    const TextGeometry* geometry = nullptr;
};

// Writes shape's text to `path`, using what `prebuilt` holds as it is. The limits (text length
// in code points, size, triangles) are checked from an estimate before anything is built.
// Throws ExportError for what cannot be written (nothing drawable, a face without any height
// to scale by, a result over a limit, a mesh that is not a closed solid in the file's own
// numbers, which names the characters at fault, an unusable path, a failed write) and
// GeometryError for a bad shape or BuildCancelledError when `cancel` is set. Needs a
// QGuiApplication; any thread.
TextExportResult exportText(const TextShape& shape, const TextExportOptions& options, const QString& path,
                            const PrebuiltText& prebuilt = {}, const ExportProgress& progress = {},
                            const BuildCancel& cancel = {});

// A length in millimetres as summaries and messages show it: two decimals below 10 mm, one above.
QString millimetres(double value);

// The format named by path's extension; throws ExportError naming the path when it names none.
ExportFormat exportFormatForPath(const QString& path);

}  // namespace morvex
