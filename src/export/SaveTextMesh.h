#pragma once

#include "geometry/layout/TextShape.h"

#include <QColor>
#include <QString>
#include <QStringList>

namespace morvex {

// Writes the text's mesh as the view's saveMesh(path) does: in the format the extension names,
// capitals `capHeightMm` high, x = 0 where the alignment puts it, any existing file replaced.
// Returns the files written. Throws ExportError (unknown extension, unusable path, failed write,
// nothing drawable) or GeometryError (bad shape). Needs a QGuiApplication.
QStringList saveTextMesh(const TextShape& shape, const QColor& faceColor, const QColor& sideColor, const QString& path,
                         double capHeightMm = 10.0);

}  // namespace morvex
