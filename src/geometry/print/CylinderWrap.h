#pragma once

// Flat print bodies bent round a cylinder. A flat layout is laid on the cylinder's surface: its
// x runs round the circumference, its y along the axis, its z out from the surface. The layout
// is built flat with edges short enough along x that chords follow the curve, then each vertex
// moves to its place on the cylinder; walls that were vertical in the flat layout come out radial.

#include "geometry/outline/ContourSet.h"
#include "geometry/solid/TextMesh.h"

namespace morvex {

struct CylinderWrap {
    double seamLeft = 0.0;   // the flat x that goes to the back of the cylinder, going round...
    double seamRight = 0.0;  // ...to this x, at the same place: seamRight - seamLeft is the circumference
    double surfaceZ = 0.0;   // the flat z that lies on the cylinder's surface
    double maxStepX = 0.0;   // the longest run along x an edge may have

    double radius() const;
};

// A wrap whose circumference is centred on `middleX`, for a cylinder of `radius` (em) with
// nothing standing further out than `outerExtent` above the surface, whose chords stray at most
// `chordError` from the curve (at the outermost radius; less further in). Throws GeometryError
// for a radius, extent or error not positive and finite.
CylinderWrap cylinderWrapAround(double middleX, double radius, double outerExtent, double chordError);

// `contours` with points added where an edge runs further along x than `maxStepX`: each such
// edge halved, and its halves halved, until each is short enough. An edge is halved the same way
// whichever way it runs, so a face and a wall made from the same contour, or two contours that
// share an edge, get the same points.
ContourSet subdividedAlongX(const ContourSet& contours, double maxStepX);

// Bends a flat body onto the cylinder: the face triangles (indices before faceIndexCount) are
// halved along edges longer in x than the wrap's step, as subdividedAlongX halves contours, every
// vertex is moved round the axis (the file's Z axis, through x = y = 0), and the walls that lay
// along the seam, which meet their twins there, are dropped. The text's middle faces -Y.
void wrapOntoCylinder(TextMesh& mesh, const CylinderWrap& wrap);

}  // namespace morvex
