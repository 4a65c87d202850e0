#pragma once

// A text made ready to print: letters, a plate under them or cut into it, and the letters' top
// layers, as closed solids in em. Each body is closed, wound outward and 2-manifold on its own;
// bodies that stand on each other meet in a plane, without overlapping in volume.

#include "geometry/outline/ContourSet.h"
#include "geometry/print/PlateOutline.h"
#include "geometry/solid/TextMesh.h"

#include <string>
#include <vector>

namespace morvex {

enum class Relief {
    Emboss,   // letters stand on the plate
    Engrave,  // letters are pockets cut into the plate's top
};

enum class BodyRole {
    Text,     // the letters (below the top layers when there are any)
    TextTop,  // the letters' top layers, for a second colour
    Plate,
    Logo,     // one colour of a drawing beside the letters, standing as they do
};

// All lengths in em. The plate's bottom is at z = 0; without a plate the letters' bottom is.
struct PrintLayout {
    PlateShape plate = PlateShape::None;
    double margin = 0.0;          // from the letters' bounds to the plate's edge
    double plateThickness = 0.0;
    double cornerRadius = 0.0;
    Relief relief = Relief::Emboss;
    double letterHeight = 0.3;    // embossed: above the plate's top; without a plate: the letters' depth
    double engraveDepth = 0.0;    // engraved: depth of the pockets, less than the plate's thickness
    double topLayers = 0.0;       // thickness of the letters' top body; 0: none
    bool stencil = false;         // the letters cut through the plate
    double bridgeWidth = 0.1;     // stencil bridges across the letters
    double holeDiameter = 0.0;    // a round through-hole in the plate before the letters; 0: none
    bool rightToLeft = false;     // the text reads from the right: the letters begin, and the hole
                                  // stands before them, on the right
    double arcTolerance = 1.0 / 256.0;
    // Round a cylinder of this radius whose axis is z (0: flat). The letters' baseline runs round
    // its surface and their depth stands out from it (sunk into it when engraved); a plate is the
    // tube inside the surface, `plateThickness` thick and the letters' height plus the margins tall.
    double cylinderRadius = 0.0;
    double chordError = 1.0 / 1024.0;  // how far a flat face may stray from the cylinder

    bool hasPlate() const { return plate != PlateShape::None; }
    bool onCylinder() const { return cylinderRadius > 0.0; }
};

struct PrintBody {
    std::string name;  // "text", "text-top", "plate", "logo" or "logo-N"
    BodyRole role = BodyRole::Text;
    TextMesh mesh;
    int logoPart = -1;  // for a logo body: which of the logo's outlines it is
};

// The bodies for `letters` (the text's merged outline, em, as frontCapOutline gives it). With
// `separate` each part is a body of its own; otherwise the parts are united into one solid, for
// formats that hold one. A hole goes through the plate before the letters (left of them, right
// of them when the layout reads right to left), centred on their
// height, with a wall of max(margin, its radius) between it and the letters and the plate grown
// to keep as much around it. Throws GeometryError for a layout that cannot be built (an engraving as
// deep as the plate, a top layer as thick as the letters, no letters, letters longer than the
// cylinder's circumference, a hole in a tube).
// `logo` holds outlines (em) that stand beside the letters as they do, each a body of its own
// when bodies are separate (an empty one makes none, so that the others keep their names); they
// may touch each other but not the letters. Where the letters are
// one solid with the plate, cut into it or through it, the logo is too.
std::vector<PrintBody> buildPrintBodies(const ContourSet& letters, const PrintLayout& layout, bool separate,
                                        const std::vector<ContourSet>& logo = {});

// The plate buildPrintBodies puts under letters whose outline has these bounds (em), its hole
// cut: what a print's footprint is, without building a solid.
ContourSet plateOutlineAround(double left, double bottom, double right, double top, const PrintLayout& layout);

// The name a body of this role gets in files.
const char* bodyName(BodyRole role);

// The name of part `part` of a logo of `parts` outlines: "logo" alone, else "logo-1", "logo-2", ...
std::string logoBodyName(int part, int parts);

}  // namespace morvex
