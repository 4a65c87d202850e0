#pragma once

// A logo read from an SVG file for a print: the areas its shapes fill (and its strokes cover),
// each with its colour, in drawing order, in the drawing's own units (y down, as drawn). Qt SVG
// draws the file onto a paint device that keeps every shape instead of pixels. A file that is not
// a drawing we can make solid (not SVG, compressed, empty, too large or detailed, scripted,
// referring outside itself, holding bitmaps) is refused with the reason.

#include "geometry/outline/ContourSet.h"

#include <QByteArray>
#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

namespace morvex {

// Limits on what a logo file may hold, so that a hostile file costs little to refuse.
inline constexpr qint64 kMaxLogoFileBytes = 4 * 1024 * 1024;
inline constexpr int kMaxLogoShapes = 20000;
inline constexpr qsizetype kMaxLogoPoints = 400000;
// Points of later shapes cut out of earlier ones of other colours, all told.
inline constexpr qsizetype kMaxLogoCutPoints = 1000000;

class LogoDrawing {
public:
    struct Shape {
        QPainterPath area;  // with its fill rule, transformed into the drawing's units
        QRgb colour;        // opaque
    };

    // The drawing in the file at `path`. Throws ExportError naming the file and the reason.
    static std::shared_ptr<const LogoDrawing> read(const QString& path);
    // The drawing in `data`; `name` says where it came from in messages.
    static std::shared_ptr<const LogoDrawing> fromSvg(const QByteArray& data, const QString& name);

    const std::vector<Shape>& shapes() const { return m_shapes; }
    // Every colour the shapes use, in the order each first appears.
    const std::vector<QRgb>& colours() const { return m_colours; }
    // The box round every shape's area.
    QRectF bounds() const { return m_bounds; }
    QString name() const { return m_name; }

private:
    std::vector<Shape> m_shapes;
    std::vector<QRgb> m_colours;
    QRectF m_bounds;
    QString m_name;
};

// One colour of a logo laid out for a print: the area it shows, merged (em, y up).
struct LogoPiece {
    ContourSet outline;
    QColor colour;
    int colourIndex = 0;  // in LogoDrawing::colours(), or 0 when one colour was asked
};

// The drawing scaled to `heightEm` tall, its right edge at `rightEm` and its middle at `middleEm`
// high, curves flattened within `toleranceEm`. Each colour shows what no later shape covers, as a
// printed drawing would look; with a valid `oneColour` everything it draws is one piece of that
// colour. Colours that end up covered entirely are left out. Throws ExportError for a drawing
// too detailed to build.
std::vector<LogoPiece> logoPieces(const LogoDrawing& drawing, double heightEm, double rightEm, double middleEm,
                                  double toleranceEm, const QColor& oneColour);

}  // namespace morvex
