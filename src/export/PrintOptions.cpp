/*
 * Checks a print's options and derives its bodies and file names. checkPrintOptions throws
 * ExportError at the first value out of range or pair of options in conflict, and uses
 * snapToLayers so that lengths are compared as they will be printed. printBodyRoles, logoParts and
 * splitBodyPath together give splitBodyPaths one STL name per body: plate, letters, top layers,
 * then each logo part.
 */
#include "export/PrintOptions.h"

#include "base/Limits.h"
#include "export/ExportError.h"
#include "export/LogoDrawing.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <string>

namespace morvex {
namespace {

// The range is inclusive at both ends. The isfinite test is needed because NaN compares false
// against both bounds and would otherwise pass.
void checkLength(double value, const char* name, double low, double high)
{
    if (!std::isfinite(value) || value < low || value > high)
        throw ExportError(std::string(name) + ": " + numberText(value) + " mm is out of range " + numberText(low) +
                          ".." + numberText(high) + " mm");
}

}  // namespace

// Roles come in the order plate, letters, top layers. Letters are a body of their own only with no
// plate, or on a plate that is embossed and not stencilled. For example, a plate with engraving
// gives {Plate} alone.
std::vector<BodyRole> printBodyRoles(const PrintOptions& options)
{
    std::vector<BodyRole> roles;
    if (options.plate != PlateShape::None)
        roles.push_back(BodyRole::Plate);
    const bool letters = options.plate == PlateShape::None ||
                         (!options.stencil && options.relief == Relief::Emboss);
    if (letters) {
        roles.push_back(BodyRole::Text);
        if (options.colorLayers > 0)
            roles.push_back(BodyRole::TextTop);
    }
    return roles;
}

// The name is "<base>-<body>.stl" in the path's directory. For example, "out/sign.stl" with
// "Plate" gives "out/sign-Plate.stl". completeBaseName drops only the last suffix, so "a.b.stl"
// gives "a.b-Plate.stl". A name with no suffix is kept whole.
QString splitBodyPath(const QString& path, const QString& bodyName)
{
    const QFileInfo info(path);
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString name = base + QLatin1Char('-') + bodyName + QStringLiteral(".stl");
    const QString dir = info.path();
    // A bare relative name stays bare. A path given as "./x" keeps its "./" prefix.
    return dir == QLatin1String(".") && !path.startsWith(QLatin1String("./")) ? name : dir + QLatin1Char('/') + name;
}

// A single valid logo colour puts the whole drawing in one part. Otherwise there is one part per
// colour of the drawing, and none without a logo.
int logoParts(const PrintOptions& options)
{
    if (!options.logo)
        return 0;
    return options.logoColor.isValid() ? 1 : static_cast<int>(options.logo->colours().size());
}

QStringList splitBodyPaths(const QString& path, const PrintOptions& options)
{
    if (!options.split)
        return {path};
    QStringList paths;
    for (const BodyRole role : printBodyRoles(options))
        paths.push_back(splitBodyPath(path, QString::fromLatin1(bodyName(role))));
    // This is the same test printBodyRoles uses for the letters: logo parts get files of their own
    // only where the letters stand as a body.
    const bool logoApart = options.plate == PlateShape::None || (!options.stencil && options.relief == Relief::Emboss);
    const int parts = logoApart ? logoParts(options) : 0;
    for (int part = 0; part < parts; ++part)
        paths.push_back(splitBodyPath(path, QString::fromStdString(logoBodyName(part, parts))));
    return paths;
}

// Rounds to the nearest whole number of layers, with at least one layer. For example, at 0.3 mm
// layers, 1.0 mm gives round(3.33)=3, which is 0.9 mm, and 0.1 mm rounds to 0 but becomes one
// layer, 0.3 mm. A layer height that is zero, negative or NaN leaves the length as given.
double snapToLayers(double lengthMm, double layerHeightMm)
{
    if (!(layerHeightMm > 0.0))
        return lengthMm;
    return std::max(1.0, std::round(lengthMm / layerHeightMm)) * layerHeightMm;
}

void checkPrintOptions(const PrintOptions& o)
{
    const bool plate = o.plate != PlateShape::None;
    if (plate) {
        checkLength(o.marginMm, "--margin", kMinPlateMarginMm, kMaxObjectSizeMm);
        checkLength(o.plateThicknessMm, "--plate-thickness", kMinPrintLengthMm, kMaxObjectSizeMm);
        checkLength(o.cornerRadiusMm, "--corner-radius", 0.0, kMaxObjectSizeMm);
    }
    if (o.holeMm != 0.0) {
        if (!plate)
            throw ExportError("--hole goes through a plate: give --plate too");
        checkLength(o.holeMm, "--hole", kMinPrintLengthMm, kMaxObjectSizeMm);
    }
    if (o.stencil && !plate)
        throw ExportError("--stencil cuts the letters through a plate: give --plate too");
    if (o.stencil)
        checkLength(o.bridgeMm, "--bridge", kMinPrintLengthMm, kMaxObjectSizeMm);
    if (o.relief == Relief::Engrave) {
        if (!plate)
            throw ExportError("--engrave cuts the letters into a plate: give --plate too");
        checkLength(o.engraveMm, "--engrave", kMinPrintLengthMm, kMaxObjectSizeMm);
        // Both lengths are snapped before they are compared, because the solid is built with the
        // snapped values. For example, at 0.4 mm layers, engraving 1.9 mm into a 2.0 mm plate
        // gives 2.0 against 2.0, which is refused.
        const double depth = snapToLayers(o.engraveMm, o.layerHeightMm);
        const double thickness = snapToLayers(o.plateThicknessMm, o.layerHeightMm);
        if (!(depth < thickness)) {
            const auto layers = [&](double given, double snapped) {
                return numberText(given) + " mm" +
                       (snapped != given ? " (" + numberText(snapped) + " mm in whole layers)" : std::string());
            };
            throw ExportError("--engrave " + layers(o.engraveMm, depth) + " must be less than the plate's thickness, " +
                              layers(o.plateThicknessMm, thickness));
        }
    }
    if (o.embossMm != 0.0)
        checkLength(o.embossMm, "--emboss", kMinPrintLengthMm, kMaxObjectSizeMm);
    if (o.colorLayers < 0 || o.colorLayers > kMaxColorLayers)
        throw ExportError("--color-layers: " + std::to_string(o.colorLayers) + " is out of range 0.." +
                          std::to_string(kMaxColorLayers));
    if (o.colorLayers > 0 && !(o.layerHeightMm > 0.0))
        throw ExportError("--color-layers needs --layer-height, to know how thick a layer is");
    if (o.colorLayers > 0 && (o.stencil || o.relief == Relief::Engrave))
        throw ExportError("--color-layers colours the top of standing letters; engraved or stencilled letters have none");
    // The sign of the arc radius chooses the side of the circle, so only its magnitude is
    // range-checked.
    if (o.arcRadiusMm != 0.0 && (!std::isfinite(o.arcRadiusMm) || std::abs(o.arcRadiusMm) < kMinPrintLengthMm ||
                                 std::abs(o.arcRadiusMm) > kMaxObjectSizeMm))
        throw ExportError("--arc: " + numberText(o.arcRadiusMm) + " mm is out of range (a radius up to " +
                          std::to_string(static_cast<int>(kMaxObjectSizeMm)) + " mm, negative for inside the circle)");
    if (o.cylinderDiameterMm != 0.0) {
        checkLength(o.cylinderDiameterMm, "--cylinder", kMinPrintLengthMm, kMaxObjectSizeMm);
        if (o.arcRadiusMm != 0.0)
            throw ExportError("--cylinder and --arc exclude each other: the text runs round the cylinder or along the arc");
        // The cylinder checks reject a hole, a plate other than a rectangle, an arc and fitting to
        // a box.
        if (o.holeMm != 0.0)
            throw ExportError("--hole goes through a flat plate; a cylinder's tube has none");
        if (plate && o.plate != PlateShape::Rectangle)
            throw ExportError("--cylinder makes its plate a tube round the whole circumference, with no corners or round "
                              "ends: give --plate rect");
        if (o.fitWidthMm > 0.0 || o.fitHeightMm > 0.0)
            throw ExportError("--fit sizes a flat print; a cylinder's size is its diameter: give --height instead");
    }
    if (o.logo) {
        if (o.logoHeightMm != 0.0)
            checkLength(o.logoHeightMm, "--logo-height", kMinPrintLengthMm, kMaxObjectSizeMm);
        if (o.arcRadiusMm != 0.0)
            throw ExportError("--logo stands before a straight line of text; leave out --arc");
        if (o.fitWidthMm > 0.0 || o.fitHeightMm > 0.0)
            throw ExportError("--fit does not size a logo yet; give --height instead");
        if (o.minStrokeMm > 0.0)
            throw ExportError("--min-stroke thickens letters, not a logo: thicken the drawing's strokes themselves");
    } else if (o.logoHeightMm != 0.0 || o.logoColor.isValid()) {
        throw ExportError(std::string(o.logoHeightMm != 0.0 ? "--logo-height" : "--logo-color") +
                          " shapes a logo: give --logo too");
    }
    // Zero means unset for the minimum stroke and the layer height. Only nonzero values are
    // range-checked, so negative values are refused.
    if (o.minStrokeMm != 0.0)
        checkLength(o.minStrokeMm, "--min-stroke", kMinPrintLengthMm, kMaxStrokeMm);
    if (o.layerHeightMm != 0.0)
        checkLength(o.layerHeightMm, "--layer-height", kMinLayerHeightMm, kMaxLayerHeightMm);
}

}  // namespace morvex
