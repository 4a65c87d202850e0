#pragma once

#include "geometry/print/PrintBodies.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace morvex {

class LogoDrawing;

// What makes a text a print, in millimetres: a plate under it or around it, letters embossed,
// engraved or cut through (a stencil), the letters' top layers as a body of their own, heights
// snapped to whole layers, and each body in a file of its own.
struct PrintOptions {
    PlateShape plate = PlateShape::None;
    double marginMm = 3.0;          // from the letters to the plate's edge
    double plateThicknessMm = 2.0;
    double cornerRadiusMm = 3.0;    // rounded plates
    Relief relief = Relief::Emboss;
    double embossMm = 0.0;          // letters' height above the plate; 0: the text's depth
    double engraveMm = 0.0;         // pockets' depth; used with Relief::Engrave
    bool stencil = false;           // letters cut through the plate
    double bridgeMm = 1.0;          // width of the stencil's bridges
    int colorLayers = 0;            // top layers of the letters as the "text-top" body
    double layerHeightMm = 0.0;     // 0: heights as given; else snapped to whole layers
    QColor plateColor{0x30, 0x30, 0x30};
    bool split = false;             // each body as its own STL: NAME-text.stl, NAME-plate.stl, ...
    double minStrokeMm = 0.0;       // thicken strokes thinner than this; 0: measure only
    double arcRadiusMm = 0.0;       // lay the lines along a circle (negative: inside it); 0: straight
    double holeMm = 0.0;            // a round through-hole in the plate before the text; 0: none
    double cylinderDiameterMm = 0.0;  // wrap the text round a cylinder (axis Z); 0: flat
    std::shared_ptr<const LogoDrawing> logo;  // a drawing before the text, standing as the letters do
    double logoHeightMm = 0.0;      // the logo's height; 0: the capital height
    QColor logoColor;               // valid: the whole logo in this colour, one body
    double fitWidthMm = 0.0;        // the capital height chosen so the whole print fits this box
    double fitHeightMm = 0.0;       // (fittedCapHeightMm); 0: the height as given

    // Whether the letters are rebuilt from their outline (a plate, a stencil, layers, thickening, an
    // arc, a cylinder, a logo).
    bool shapesLetters() const
    {
        return plate != PlateShape::None || stencil || colorLayers > 0 || minStrokeMm > 0.0 ||
               arcRadiusMm != 0.0 || cylinderDiameterMm > 0.0 || logo != nullptr;
    }
};

// The bodies these options make, in file order.
std::vector<BodyRole> printBodyRoles(const PrintOptions& options);

// How many logo bodies the options can make: one per colour of the drawing, one with logoColor.
int logoParts(const PrintOptions& options);

// NAME-BODY.stl beside `path` (its extension dropped): the files --split writes.
QString splitBodyPath(const QString& path, const QString& bodyName);

// Every file a print to `path` writes, in order, for a format that keeps one body per file
// when `split`; otherwise just `path`.
QStringList splitBodyPaths(const QString& path, const PrintOptions& options);

// Throws ExportError naming the first option that cannot be used as given: a plate option out of
// range, an engraving not shallower than the plate, layers without a layer height, a stencil
// without a plate.
void checkPrintOptions(const PrintOptions& options);

// A length snapped to a whole number of layers (at least one); `length` itself without layers.
double snapToLayers(double lengthMm, double layerHeightMm);

}  // namespace morvex
