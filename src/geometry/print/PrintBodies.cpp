/*
 * buildPrintBodies checks the layout's lengths, then flatBodies builds each slab body (text,
 * text-top, plate, logo parts) with one SlabBuilder, taking its mesh after each body. For a
 * cylinder, the wrap is first computed from the bounds of the letters and logo together;
 * flatBodies halves every outline's edges along x to the wrap's step; each finished mesh is then
 * bent by wrapOntoCylinder. Heights go through level, so faces that must meet share exact floats.
 * A flat plate's outline comes from plateOutlineAround, which widens the box to take in an
 * optional hole and then cuts the hole out. Relief, stencil and `separate` decide which faces and
 * walls the builder gets and how many bodies come out.
 */
#include "geometry/print/PrintBodies.h"

#include "geometry/GeometryError.h"
#include "geometry/print/CylinderWrap.h"
#include "geometry/print/OutlineBoolean.h"
#include "geometry/print/SlabBuilder.h"
#include "geometry/print/StencilBridges.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace morvex {
namespace {

// NaN and infinities fail first; zero passes only when zeroAllowed, as for topLayers, where 0
// means the letters are not split.
void checkLength(double value, const char* what, bool zeroAllowed)
{
    if (!std::isfinite(value) || value < 0.0 || (!zeroAllowed && value == 0.0))
        throw GeometryError(std::string("print layout: ") + what + " must be a finite " +
                            (zeroAllowed ? "length, not negative" : "positive length") + ", got " +
                            std::to_string(value));
}

// Heights are snapped to the grid like the outlines, so faces that must meet are equal floats.
float level(double z)
{
    return static_cast<float>(snapToGrid(z));
}

// With no points the box stays inverted: left is the largest double and right the lowest.
void bounds(const ContourSet& c, double& left, double& bottom, double& right, double& top)
{
    left = bottom = std::numeric_limits<double>::max();
    right = top = std::numeric_limits<double>::lowest();
    for (const Point2& p : c.points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
}

// Contours are concatenated, not merged: with the letters reversed, they become holes in a face
// built from the plate.
ContourSet joined(const ContourSet& a, const ContourSet& b)
{
    ContourSet out = a;
    out.append(b, 0.0, 0.0);
    return out;
}

// A circle of `radius` as a polygon around it (its edges touch the circle), so that the hole is
// never narrower than asked; its chords stray at most `tolerance` from the circle.
ContourSet holeOutline(double cx, double cy, double radius, double tolerance)
{
    // The angle per side for which a chord strays at most `tolerance` from the circle; the side
    // count is then held between 16 and 1024.
    const double step = 2.0 * std::acos(std::max(-1.0, 1.0 - std::min(tolerance, radius) / radius));
    const int steps = std::clamp(static_cast<int>(std::ceil(2.0 * std::numbers::pi / step)), 16, 1024);
    // Dividing by cos(pi / steps) pushes the corners out so that each edge's middle touches the
    // circle: with 16 sides the corners sit at about 1.0196 times the radius.
    const double outer = radius / std::cos(std::numbers::pi / steps);
    ContourSet circle;
    for (int i = 0; i < steps; ++i) {
        const double a = 2.0 * std::numbers::pi * i / steps;
        // Rounded outward onto the grid, so no point comes closer than the radius.
        const double x = cx + outer * std::cos(a), y = cy + outer * std::sin(a);
        // Ceil to the right of and above the centre, floor to the left and below, so each
        // coordinate moves away from the centre.
        circle.points.push_back({x >= cx ? std::ceil(x * kGridSteps) / kGridSteps : std::floor(x * kGridSteps) / kGridSteps,
                                 y >= cy ? std::ceil(y * kGridSteps) / kGridSteps : std::floor(y * kGridSteps) / kGridSteps});
    }
    circle.closeContour();
    return circle;
}

}  // namespace

ContourSet plateOutlineAround(double left, double bottom, double right, double top, const PrintLayout& layout)
{
    ContourSet hole;
    // A diameter of zero or below means no hole, and no check is made.
    if (layout.holeDiameter > 0.0) {
        checkLength(layout.holeDiameter, "the hole's diameter", false);
        const double radius = 0.5 * layout.holeDiameter;
        // The wall is at least the radius: with margin 0.1 and diameter 0.4, the wall is 0.2 and
        // the centre sits 0.4 em outside the text's edge.
        const double wall = std::max(layout.margin, radius);
        // The hole goes before the text: to the right for right-to-left text, otherwise to the
        // left, halfway up the box.
        const double cx = snapToGrid(layout.rightToLeft ? right + wall + radius : left - wall - radius);
        const double cy = snapToGrid(0.5 * (bottom + top));
        // The plate takes in the hole with its wall all round.
        left = std::min(left, cx - radius - wall);
        right = std::max(right, cx + radius + wall);
        bottom = std::min(bottom, cy - radius - wall);
        top = std::max(top, cy + radius + wall);
        hole = holeOutline(cx, cy, radius, layout.arcTolerance);
    }
    ContourSet plate =
        plateOutline(layout.plate, left, bottom, right, top, layout.margin, layout.cornerRadius, layout.arcTolerance);
    if (hole.contourCount() > 0)
        plate = subtractOutline(plate, hole);
    return plate;
}

const char* bodyName(BodyRole role)
{
    switch (role) {
    case BodyRole::Text:
        return "text";
    case BodyRole::TextTop:
        return "text-top";
    case BodyRole::Plate:
        return "plate";
    case BodyRole::Logo:
        return "logo";
    }
    // Reached only for a value outside the four enumerators.
    return "text";
}

std::string logoBodyName(int part, int parts)
{
    // Parts count from zero; when there are several, the first is named logo-1.
    return parts <= 1 ? std::string("logo") : "logo-" + std::to_string(part + 1);
}

namespace {

// The bodies laid flat; on a cylinder, with every outline's edges short enough along x to bend
// and the plate a band once round the circumference, its ends on the seam.
std::vector<PrintBody> flatBodies(const ContourSet& flatLetters, const std::vector<ContourSet>& flatLogo,
                                  const PrintLayout& layout, bool separate, const CylinderWrap* wrap)
{
    // Called only when wrap is not null.
    const auto bend = [&](const ContourSet& c) { return subdividedAlongX(c, wrap->maxStepX); };
    const ContourSet bent = wrap ? bend(flatLetters) : ContourSet();
    const ContourSet& parted = wrap ? bent : flatLetters;
    std::vector<ContourSet> logo;
    for (const ContourSet& part : flatLogo)
        logo.push_back(wrap ? bend(part) : part);
    // Where the letters are not a body of their own, the logo goes with them as one outline.
    ContourSet merged;
    if (!logo.empty()) {
        // The union is taken from the flat outlines and bent once afterwards.
        ContourSet all = flatLetters;
        for (const ContourSet& part : flatLogo)
            all.append(part, 0.0, 0.0);
        merged = uniteOutlines(all);
        if (wrap)
            merged = bend(merged);
    }
    // Logo parts are bodies of their own only when separate, and either there is no plate or the
    // letters are embossed without a stencil; otherwise the logo joins the letters in `merged`.
    const bool partsApart = separate && (!layout.hasPlate() || (!layout.stencil && layout.relief == Relief::Emboss));
    const ContourSet& letters = logo.empty() || partsApart ? parted : merged;

    std::vector<PrintBody> bodies;
    SlabBuilder builder;
    auto add = [&](BodyRole role) { bodies.push_back({bodyName(role), role, builder.take()}); };
    // The logo's parts as bodies of their own, from z0 to z1.
    auto addLogo = [&](float z0, float z1) {
        // When the logo is merged into the letters, it already sits in their bodies.
        if (!partsApart)
            return;
        for (std::size_t k = 0; k < logo.size(); ++k) {
            if (logo[k].contourCount() == 0)
                continue;
            builder.addPrism(logo[k], z0, z1);
            const int part = static_cast<int>(k), parts = static_cast<int>(logo.size());
            bodies.push_back({logoBodyName(part, parts), BodyRole::Logo, builder.take(), part});
        }
    };

    // Without a plate the letters stand on z = 0.
    if (!layout.hasPlate()) {
        const float z0 = 0.0f, z2 = level(layout.letterHeight);
        // With letterHeight 0.3 and topLayers 0.05, the split falls at level(0.25): text from 0 to
        // there, text-top above it.
        if (separate && layout.topLayers > 0.0) {
            const float z1 = level(layout.letterHeight - layout.topLayers);
            builder.addPrism(letters, z0, z1);
            add(BodyRole::Text);
            builder.addPrism(letters, z1, z2);
            add(BodyRole::TextTop);
        } else {
            builder.addPrism(letters, z0, z2);
            add(BodyRole::Text);
        }
        addLogo(z0, z2);
        return bodies;
    }

    double left = 0, bottom = 0, right = 0, top = 0;
    // The merged outline's bounds, so that the plate also covers the logo.
    bounds(logo.empty() ? letters : merged, left, bottom, right, top);
    ContourSet plate;
    if (wrap) {
        // On a cylinder the plate is one band from seam to seam, with the margin above and below
        // only; shape, corners and hole play no part.
        plate.addRectangle(wrap->seamLeft, snapToGrid(bottom - layout.margin), wrap->seamRight,
                           snapToGrid(top + layout.margin));
        plate = subdividedAlongX(plate, wrap->maxStepX);
    } else {
        plate = plateOutlineAround(left, bottom, right, top, layout);
    }
    const float plateTop = level(layout.plateThickness);

    if (layout.stencil) {
        // The letters are cut through the plate, with bridges, making a single plate body.
        const ContourSet stencil = stencilOutline(plate, letters, layout.bridgeWidth);
        builder.addPrism(wrap ? subdividedAlongX(stencil, wrap->maxStepX) : stencil, 0.0f, plateTop);
        add(BodyRole::Plate);
        return bodies;
    }
    if (layout.relief == Relief::Engrave) {
        const float floor = level(layout.plateThickness - layout.engraveDepth);
        // The bottom faces down; the top face has the letters as holes; the reversed letter walls
        // line the pits from floor to top; the pit floors face up.
        builder.addFace(plate, 0.0f, false);
        builder.addWalls(plate, 0.0f, plateTop);
        builder.addFace(joined(plate, reversedContours(letters)), plateTop, true);
        builder.addWalls(reversedContours(letters), floor, plateTop);
        builder.addFace(letters, floor, true);
        add(BodyRole::Plate);
        return bodies;
    }

    const float letterTop = level(layout.plateThickness + layout.letterHeight);
    // One closed body: the plate's top keeps letter-shaped holes, and the letters' walls rise from
    // it to their own top face.
    if (!separate) {
        builder.addFace(plate, 0.0f, false);
        builder.addWalls(plate, 0.0f, plateTop);
        builder.addFace(joined(plate, reversedContours(letters)), plateTop, true);
        builder.addWalls(letters, plateTop, letterTop);
        builder.addFace(letters, letterTop, true);
        add(BodyRole::Plate);
        return bodies;
    }
    // Separate bodies: a plate prism, with the letter prisms stacked on its top face.
    builder.addPrism(plate, 0.0f, plateTop);
    add(BodyRole::Plate);
    if (layout.topLayers > 0.0) {
        const float split = level(layout.plateThickness + layout.letterHeight - layout.topLayers);
        builder.addPrism(letters, plateTop, split);
        add(BodyRole::Text);
        builder.addPrism(letters, split, letterTop);
        add(BodyRole::TextTop);
    } else {
        builder.addPrism(letters, plateTop, letterTop);
        add(BodyRole::Text);
    }
    addLogo(plateTop, letterTop);
    return bodies;
}

}  // namespace

std::vector<PrintBody> buildPrintBodies(const ContourSet& letters, const PrintLayout& layout, bool separate,
                                        const std::vector<ContourSet>& logo)
{
    // Letters with no contour at all are refused before any length is checked.
    if (letters.contourCount() == 0)
        throw GeometryError("print layout: the text has no outline to build on");
    checkLength(layout.letterHeight, "the letters' height", false);
    checkLength(layout.topLayers, "the top layers' thickness", true);
    if (layout.hasPlate()) {
        checkLength(layout.margin, "the plate's margin", false);
        checkLength(layout.plateThickness, "the plate's thickness", false);
        checkLength(layout.cornerRadius, "the plate's corner radius", true);
        // The engraving's depth is checked only where it is used: engraved relief without a
        // stencil.
        if (layout.relief == Relief::Engrave && !layout.stencil) {
            checkLength(layout.engraveDepth, "the engraving's depth", false);
            if (!(layout.engraveDepth < layout.plateThickness))
                throw GeometryError("print layout: the engraving (" + std::to_string(layout.engraveDepth) +
                                    " em) must be shallower than the plate is thick (" +
                                    std::to_string(layout.plateThickness) + " em)");
        }
    }
    // Checked with or without a plate, since both layouts split the letters at this thickness.
    if (layout.topLayers > 0.0 && !(layout.topLayers < layout.letterHeight))
        throw GeometryError("print layout: the top layers (" + std::to_string(layout.topLayers) +
                            " em) must be thinner than the letters (" + std::to_string(layout.letterHeight) + " em)");

    if (!layout.onCylinder())
        return flatBodies(letters, logo, layout, separate, nullptr);

    // The cylinder's own values are checked only once the layout is on a cylinder.
    checkLength(layout.cylinderRadius, "the cylinder's radius", false);
    if (layout.holeDiameter > 0.0)
        throw GeometryError("print layout: a tube round a cylinder has no room for a hole before the letters");
    double left = 0, bottom = 0, right = 0, top = 0;
    // The bounds cover the logo too, so the wrap is centred on the whole design.
    ContourSet everything = letters;
    for (const ContourSet& part : logo)
        everything.append(part, 0.0, 0.0);
    bounds(everything, left, bottom, right, top);
    // For raised letters the chord error is held at the radius plus the letter height; otherwise
    // at the surface itself.
    const bool raised = !layout.hasPlate() || (layout.relief == Relief::Emboss && !layout.stencil);
    CylinderWrap wrap = cylinderWrapAround(0.5 * (left + right), layout.cylinderRadius,
                                           raised ? layout.letterHeight : 0.0, layout.chordError);
    // With a plate, the plate's top sits on the surface; wrapOntoCylinder maps z to radius + (z -
    // surfaceZ), so the plate's bottom at z = 0 lies plateThickness inside the radius.
    wrap.surfaceZ = layout.hasPlate() ? static_cast<double>(level(layout.plateThickness)) : 0.0;
    // The seam at the back may not touch a letter: a plate's ends meet there.
    if (!(left > wrap.seamLeft && right < wrap.seamRight))
        throw GeometryError("print layout: the text (" + std::to_string(right - left) +
                            " em) is longer than the cylinder's circumference (" +
                            std::to_string(wrap.seamRight - wrap.seamLeft) + " em)");
    std::vector<PrintBody> bodies = flatBodies(letters, logo, layout, separate, &wrap);
    // Every body is bent with the same wrap, so points they share land in the same place.
    for (PrintBody& body : bodies)
        wrapOntoCylinder(body.mesh, wrap);
    return bodies;
}

}  // namespace morvex
