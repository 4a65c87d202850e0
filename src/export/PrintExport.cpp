#include "export/PrintExport.h"

#include "base/Limits.h"
#include "export/CapitalHeight.h"
#include "export/ColourBodies.h"
#include "export/ExportError.h"
#include "export/FileUnits.h"
#include "export/FontNameTable.h"
#include "export/FormatWriters.h"
#include "export/LogoDrawing.h"
#include "export/StagedFiles.h"
#include "export/ThreeMfWriter.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/print/ArcLayout.h"
#include "geometry/print/CapOutline.h"
#include "geometry/print/PrintBodies.h"
#include "geometry/print/StrokeWidth.h"
#include "geometry/solid/TextMesh.h"

#include <morvex/MorvexVersion.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

namespace morvex {
namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

QColor colourOf(BodyRole role, const TextExportOptions& options)
{
    switch (role) {
    case BodyRole::Plate:
        return options.print.plateColor;
    case BodyRole::TextTop:
        return options.faceColor;
    case BodyRole::Text:
        // Below a top of the face colour the letters take the side colour.
        return options.print.colorLayers > 0 ? options.sideColor : options.faceColor;
    case BodyRole::Logo:
        break;  // the drawing's own (logoColours)
    }
    return options.faceColor;
}

MeshSummary combined(const std::vector<PrintBody>& bodies)
{
    MeshSummary total;
    PointBounds box;
    for (const PrintBody& body : bodies) {
        total.addCounts(summarizeMesh(body.mesh));
        for (const MeshVertex& v : body.mesh.vertices)
            box.add(v.position);
    }
    total.size = box.empty() ? QVector3D() : box.max - box.min;
    return total;
}

ThreeMfMetadata metadataFor(const TextShape& shape, const ResolvedFont& font)
{
    ThreeMfMetadata meta;
    meta.title = shape.text.simplified();
    meta.application = QStringLiteral("morvex-text3d " MORVEX_VERSION_STRING);
    const FontNames names = fontNames(font.rawFont);
    meta.fontFamily = names.family;
    meta.copyright = names.copyright;
    meta.licence = names.licence;
    return meta;
}

// A length a message suggests: rounded up to a tenth of a millimetre.
std::string tenthAbove(double mm)
{
    return numberText(std::ceil(mm * 10.0 + 1e-9) / 10.0);
}

// Refuses, in millimetres, an arc the letters cannot follow: letters that would reach the
// circle's centre (or past it) and would merge there, or a line longer than its circle. Lines go
// down: outside the circle the lowest line is the tightest, inside it the first.
void checkArcFits(const TextGeometry& geometry, double radiusMm, double mmPerEm)
{
    const bool outside = radiusMm > 0.0;
    const double radius = std::abs(radiusMm);
    double lowestBaseline = 0.0;
    for (const GlyphPlacement& placement : geometry.placements)
        lowestBaseline = std::min(lowestBaseline, static_cast<double>(placement.dy));
    const double reach =
        (outside ? -static_cast<double>(geometry.boundsMin.y()) : static_cast<double>(geometry.boundsMax.y())) * mmPerEm;
    const std::string asked = "--arc " + numberText(radiusMm) + ": ";
    if (!(radius > reach))
        throw ExportError(asked + "the letters reach " + text(millimetres(reach)) + " mm " +
                          (outside ? "below the first base line" : "above the base line") +
                          " toward the circle's centre, past a radius of " + numberText(radius) + " mm, where they would merge; give a radius over " +
                          text(millimetres(reach)) + " mm (--arc " + (outside ? "" : "-") + tenthAbove(reach) + ")");
    const double width = (static_cast<double>(geometry.boundsMax.x()) - geometry.boundsMin.x()) * mmPerEm;
    const double tightest = outside ? radius + lowestBaseline * mmPerEm : radius;
    if (width > 2.0 * std::numbers::pi * tightest) {
        const double needed = width / (2.0 * std::numbers::pi) + (radius - tightest);
        throw ExportError(asked + "the text is " + text(millimetres(width)) + " mm long, longer than the circle it follows (" +
                          text(millimetres(2.0 * std::numbers::pi * tightest)) + " mm around); a radius of " +
                          tenthAbove(needed) + " mm fits it");
    }
}

// Refuses, in millimetres, a text longer than the cylinder's circumference it goes round.
void checkCylinderFits(const TextGeometry& geometry, double diameterMm, double mmPerEm)
{
    const double width = (static_cast<double>(geometry.boundsMax.x()) - geometry.boundsMin.x()) * mmPerEm;
    const double around = std::numbers::pi * diameterMm;
    if (!(width < around))
        throw ExportError("--cylinder " + numberText(diameterMm) + ": the text is " + text(millimetres(width)) +
                          " mm long, longer than the cylinder's circumference (" + text(millimetres(around)) +
                          " mm); a diameter of " + tenthAbove(width / std::numbers::pi + 0.05) + " mm fits it");
}

// Flat faces bent round a cylinder stray at most this far from its curve.
constexpr double kCylinderChordErrorMm = 0.01;

// A logo's curves are flattened within this, as fine as the letters' are at any size printed.
constexpr double kLogoToleranceMm = 0.01;

// A logo stands this share of its height left of the letters.
constexpr double kLogoGapShare = 0.25;

// The logo's outlines laid before the letters, one per colour of the drawing (empty where a
// colour is covered), and their colours.
struct PlacedLogo {
    std::vector<ContourSet> outlines;
    std::vector<QColor> colours;
};

// A logo as tall as asked (the capital height by default), a quarter of its height before the
// letters (left of them, right of them for a text that reads from the right), its middle halfway between the lowest base line and the first
// line's capitals.
PlacedLogo placedLogo(const TextGeometry& geometry, const PrintOptions& print, double capEm, double mmPerEm,
                      bool rightToLeft)
{
    PlacedLogo placed;
    const int parts = logoParts(print);
    placed.outlines.resize(static_cast<std::size_t>(parts));
    placed.colours.resize(static_cast<std::size_t>(parts));
    const double height = print.logoHeightMm > 0.0 ? print.logoHeightMm / mmPerEm : capEm;
    double lowestBaseline = 0.0;
    for (const GlyphPlacement& placement : geometry.placements)
        lowestBaseline = std::min(lowestBaseline, static_cast<double>(placement.dy));
    const double middle = 0.5 * (lowestBaseline + capEm);
    const QRectF drawn = print.logo->bounds();
    const double width = drawn.width() * height / drawn.height();
    const double right = rightToLeft ? geometry.boundsMax.x() + kLogoGapShare * height + width
                                     : geometry.boundsMin.x() - kLogoGapShare * height;
    for (LogoPiece& piece :
         logoPieces(*print.logo, height, right, middle, kLogoToleranceMm / mmPerEm, print.logoColor)) {
        const auto k = static_cast<std::size_t>(piece.colourIndex);
        placed.outlines[k] = std::move(piece.outline);
        placed.colours[k] = piece.colour;
    }
    return placed;
}

// The plate's outline in a layout at `mmPerEm`: its shape, margin, corners and hole.
PrintLayout plateLayout(const PrintOptions& print, double mmPerEm, const TextShape& shape)
{
    PrintLayout layout;
    // A hole and a logo stand before the first letter: on the right of a text that reads from
    // the right (its first strong character's direction).
    layout.rightToLeft = shape.text.isRightToLeft();
    layout.plate = print.plate;
    layout.margin = print.marginMm / mmPerEm;
    layout.cornerRadius = print.cornerRadiusMm / mmPerEm;
    layout.holeDiameter = print.holeMm / mmPerEm;
    return layout;
}

// The geometry with colour glyphs' layers in the text's colours, so that flattening puts all
// the caps first: letters rebuilt from their outline are one colour.
TextGeometry oneColour(const TextGeometry& geometry)
{
    TextGeometry out = geometry;
    for (GlyphPlacement& placement : out.placements)
        placement.colour = {};
    return out;
}

// Strokes are measured to a hundredth of a millimetre.
constexpr double kStrokePrecisionMm = 0.01;

}  // namespace

double measuredStrokeMm(const TextGeometry& geometry, double bevelSizeEm, double millimetresPerEm)
{
    const double bevel = bevelSizeEm > 0.0 ? 2.0 * bevelSizeEm : 0.0;
    const double precision = kStrokePrecisionMm / millimetresPerEm;
    double thinnest = -1.0;    // mm
    double thinnestEm = -1.0;  // the same as measured, before the bevel
    std::unordered_set<const GlyphMesh*> measured;
    for (const GlyphPlacement& placement : geometry.placements) {
        if (!placement.mesh || !measured.insert(placement.mesh.get()).second)
            continue;
        const ContourSet outline = frontCapOutline(placement.mesh->mesh);
        if (outline.points.size() > kMaxMeasuredOutlinePoints)
            return -1.0;
        if (outline.points.empty())
            continue;
        // Only the thinnest counts: a solid whose strokes all stay a precision's width above the
        // thinnest so far (one inset) cannot be thinner once bisected, and is not measured
        // further. The answer is the one measuring every solid gives, for a fraction of the insets.
        if (thinnestEm >= 0.0 && strokesAtLeast(outline, thinnestEm + precision))
            continue;
        const double strokeEm = thinnestStroke(outline, precision);
        const double stroke = (strokeEm + bevel) * millimetresPerEm;
        if (thinnest < 0.0 || stroke < thinnest) {
            thinnest = stroke;
            thinnestEm = strokeEm;
        }
    }
    return thinnest;
}

bool isPrintExport(const TextExportOptions& options)
{
    const PrintOptions& p = options.print;
    return options.format == ExportFormat::ThreeMf || p.shapesLetters() || p.split || p.layerHeightMm > 0.0 ||
           p.embossMm > 0.0 || p.relief == Relief::Engrave;
}

TextExportResult exportPrint(const TextShape& shape, const TextExportOptions& options, const QString& path,
                             const ResolvedFont& font, double capEm, const PrebuiltText& prebuilt,
                             const ExportProgress& progress, const BuildCancel& cancel)
{
    auto step = [&](const char* name) {
        if (progress)
            progress(name);
    };
    const PrintOptions& print = options.print;
    checkPrintOptions(print);
    if (print.split && options.format != ExportFormat::Stl)
        throw ExportError("--split writes one STL per body; it cannot be used with " +
                          text(exportFormatName(options.format)));
    if (print.shapesLetters() && shape.profile.bevelled())
        throw ExportError("bevels are not built on a plate, a stencil, layered or thickened letters; leave out the bevel");

    ExportOptions file;
    file.format = options.format;
    file.millimetresPerEm = millimetresPerEm(options.capHeightMm, capEm);
    file.origin = shape.alignment;
    file.overwrite = options.overwrite;
    file.faceColor = options.faceColor;
    file.sideColor = options.sideColor;
    file.keepAxis = print.cylinderDiameterMm > 0.0;
    const double mmPerEm = file.millimetresPerEm;
    const double layer = print.layerHeightMm;

    // The letters' height: the emboss when given, else the text's depth, in whole layers.
    const double letterMm = snapToLayers(print.embossMm > 0.0 ? print.embossMm : shape.extrusion * mmPerEm, layer);
    TextShape letters = shape;
    letters.extrusion = letterMm / mmPerEm;
    const bool asGiven = letters.extrusion == shape.extrusion;

    step("building the mesh");
    const TextGeometry geometry = asGiven && prebuilt.geometry ? *prebuilt.geometry : buildTextGeometry(letters, cancel);
    const TextMesh mesh = geometry.flatten();
    if (mesh.empty())
        throw ExportError("nothing to draw: \"" + text(shape.text.left(40)) + "\" has no visible glyphs in \"" +
                          text(font.faceName) + "\"");

    const bool separate = options.format == ExportFormat::ThreeMf || print.split;
    std::vector<PrintBody> bodies;
    PlacedLogo logo;
    std::vector<std::optional<QColor>> bodyColours;  // a colour glyph's layers have their own
    TextExportResult result;
    if (print.shapesLetters()) {
        step("measuring the strokes");
        if (print.arcRadiusMm != 0.0)
            checkArcFits(geometry, print.arcRadiusMm, mmPerEm);
        if (print.cylinderDiameterMm > 0.0)
            checkCylinderFits(geometry, print.cylinderDiameterMm, mmPerEm);
        ContourSet outline = print.arcRadiusMm != 0.0 ? arcOutline(geometry, print.arcRadiusMm / mmPerEm)
                                                      : frontCapOutline(geometry.hasColours() ? oneColour(geometry).flatten()
                                                                                             : mesh);
        if (print.minStrokeMm > 0.0) {
            if (outline.points.size() > static_cast<std::size_t>(kMaxThickenedOutlinePoints))
                throw ExportError("--min-stroke: the text's outline has " + std::to_string(outline.points.size()) +
                                  " points, more than the " + std::to_string(kMaxThickenedOutlinePoints) +
                                  " whose strokes it thickens; shorten the text or lower --quality");
            const ThickenedLetters thick =
                thickenStrokes(outline, print.minStrokeMm / mmPerEm, kStrokePrecisionMm / mmPerEm);
            outline = thick.outline;
            result.strokeBeforeMm = thick.before * mmPerEm;
            result.thinnestStrokeMm = thick.after * mmPerEm;
            result.strokeGrownMm = thick.grownBy * mmPerEm;
        } else if (options.measureStrokes) {
            result.thinnestStrokeMm = measuredStrokeMm(geometry, 0.0, mmPerEm);
        }
        step("shaping the print");
        PrintLayout layout = plateLayout(print, mmPerEm, shape);
        layout.plateThickness = snapToLayers(print.plateThicknessMm, layer) / mmPerEm;
        layout.relief = print.relief;
        layout.letterHeight = letters.extrusion;
        layout.engraveDepth = snapToLayers(print.engraveMm, layer) / mmPerEm;
        layout.topLayers = print.colorLayers > 0 ? std::min(print.colorLayers * layer, letterMm - layer) / mmPerEm : 0.0;
        if (print.colorLayers > 0 && !(letterMm > layer))
            throw ExportError("--color-layers: the letters are only " + text(millimetres(letterMm)) +
                              " mm high, one layer; there is nothing under the top layers");
        layout.stencil = print.stencil;
        layout.bridgeWidth = print.bridgeMm / mmPerEm;
        layout.cylinderRadius = 0.5 * print.cylinderDiameterMm / mmPerEm;
        layout.chordError = kCylinderChordErrorMm / mmPerEm;
        if (print.logo) {
            step("drawing the logo");
            logo = placedLogo(geometry, print, capEm, mmPerEm, layout.rightToLeft);
            // The logo's strokes count with the letters'.
            for (const ContourSet& part : logo.outlines) {
                if (!options.measureStrokes || part.contourCount() == 0 || result.thinnestStrokeMm < 0.0)
                    continue;
                if (part.points.size() > kMaxMeasuredOutlinePoints) {
                    result.thinnestStrokeMm = -1.0;
                    continue;
                }
                const double stroke = thinnestStroke(part, kStrokePrecisionMm / mmPerEm) * mmPerEm;
                result.thinnestStrokeMm = std::min(result.thinnestStrokeMm, stroke);
            }
        }
        bodies = buildPrintBodies(outline, layout, separate, logo.outlines);
    } else {
        if (options.measureStrokes) {
            step("measuring the strokes");
            result.thinnestStrokeMm = measuredStrokeMm(geometry, shape.profile.bevelSize, mmPerEm);
        }
        if (separate && !mesh.colourSpans.empty()) {
            // Colour glyphs: the letters of the text's own colours, then a body per colour of
            // their layers, each its own closed solid on its own extruder.
            const std::size_t own = mesh.ownColourEnd();
            if (own > 0)
                bodies.push_back({bodyName(BodyRole::Text), BodyRole::Text, subMesh(mesh, 0, own, mesh.faceIndexCount)});
            for (const ColourSpan& span : mesh.colourSpans) {
                if (span.count == 0)
                    continue;
                bodyColours.resize(bodies.size());
                bodyColours.push_back(colourOf(span));
                bodies.push_back({colourName(span.rgba).toStdString(), BodyRole::Text,
                                  subMesh(mesh, span.first, span.first + span.count, span.first)});
            }
        } else {
            bodies.push_back({bodyName(BodyRole::Text), BodyRole::Text, mesh});
        }
    }

    step("checking the mesh");
    result.summary = combined(bodies);
    if (!result.summary.closed())
        throw ExportError("the print is not a closed solid (" + std::to_string(result.summary.openEdges) +
                          " open and " + std::to_string(result.summary.overusedEdges) +
                          " overused edges); nothing was written: a larger margin or another plate may avoid it");
    result.sizeMm = result.summary.size * static_cast<float>(mmPerEm);
    result.faceName = font.faceName;
    for (const PrintBody& body : bodies)
        result.bodies.push_back(QString::fromStdString(body.name));
    const QVector3D& size = result.sizeMm;
    if (size.x() > kMaxObjectSizeMm || size.y() > kMaxObjectSizeMm || size.z() > kMaxObjectSizeMm)
        throw ExportError("the print would be " + text(millimetres(size.x())) + " x " + text(millimetres(size.y())) +
                          " x " + text(millimetres(size.z())) + " mm; at most " +
                          std::to_string(static_cast<int>(kMaxObjectSizeMm)) + " mm along each side is allowed");

    if (!separate) {
        // One solid: the ordinary writers, companions and all.
        result.files = writeMesh(bodies.front().mesh, file, path, progress);
        return result;
    }

    if (path.isEmpty())
        throw ExportError("cannot write a mesh: no file name given");
    step("placing");
    std::vector<const TextMesh*> emMeshes;
    for (const PrintBody& body : bodies)
        emMeshes.push_back(&body.mesh);
    std::vector<TextMesh> placed = inFileUnits(emMeshes, file);

    QStringList paths;
    if (print.split) {
        for (const PrintBody& body : bodies)
            paths.push_back(splitBodyPath(path, QString::fromStdString(body.name)));
    } else {
        paths.push_back(path);
    }
    for (const QString& p : paths)
        checkReplaceable(p, options.overwrite);

    StagedFiles files(QFileInfo(path).path(), options.overwrite);
    step("encoding");
    if (print.split) {
        for (std::size_t i = 0; i < bodies.size(); ++i)
            files.write(paths[static_cast<qsizetype>(i)], encodeStl(placed[i]));
    } else {
        std::vector<FileBody> fileBodies;
        for (std::size_t i = 0; i < bodies.size(); ++i)
            fileBodies.push_back({QString::fromStdString(bodies[i].name),
                                  bodies[i].role == BodyRole::Logo
                                      ? logo.colours[static_cast<std::size_t>(bodies[i].logoPart)]
                                  : i < bodyColours.size() && bodyColours[i] ? *bodyColours[i]
                                                                             : colourOf(bodies[i].role, options),
                                  std::move(placed[i])});
        const QByteArray package = encodeThreeMf(fileBodies, metadataFor(shape, font));
        step("writing");
        files.write(path, package);
    }
    step("committing");
    files.commit();
    result.files = paths;
    return result;
}

double fittedCapHeightMm(const TextShape& shape, const TextExportOptions& options, double widthMm, double heightMm)
{
    const std::string asked = "--fit " + numberText(widthMm) + "x" + numberText(heightMm) + ": ";
    if (!(widthMm > 0.0) || !(heightMm > 0.0) || !std::isfinite(widthMm) || !std::isfinite(heightMm))
        throw ExportError(asked + "the box needs a width and a height above 0 mm");
    const PrintOptions& print = options.print;
    if (print.arcRadiusMm != 0.0 || print.minStrokeMm > 0.0 || print.cylinderDiameterMm > 0.0)
        throw ExportError(asked + "a text on an arc, round a cylinder or with thickened strokes changes shape with "
                                  "its size; give --height instead");
    const ResolvedFont font = resolvedFont(shape.font);
    const double capEm = referenceHeightEm(font.rawFont).em;
    if (!(capEm > 0.0))
        throw ExportError(asked + "the face \"" + text(font.faceName) + "\" gives no height to scale by");
    const TextGeometry geometry = buildTextGeometry(shape);
    if (geometry.placements.empty() || !(geometry.boundsMax.x() > geometry.boundsMin.x()))
        throw ExportError(asked + "nothing to draw");
    const double left = geometry.boundsMin.x(), right = geometry.boundsMax.x();
    const double bottom = geometry.boundsMin.y(), top = geometry.boundsMax.y();

    // The print's footprint at a scale, in mm: the plate's outline, or the letters alone.
    const auto footprint = [&](double mmPerEm) {
        if (print.plate == PlateShape::None)
            return std::pair{(right - left) * mmPerEm, (top - bottom) * mmPerEm};
        const ContourSet plate = plateOutlineAround(left, bottom, right, top, plateLayout(print, mmPerEm, shape));
        double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = std::numeric_limits<double>::lowest(), y1 = x1;
        for (const Point2& p : plate.points) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        return std::pair{(x1 - x0) * mmPerEm, (y1 - y0) * mmPerEm};
    };
    const auto fits = [&](double mmPerEm) {
        const auto [w, h] = footprint(mmPerEm);
        return w <= widthMm && h <= heightMm;
    };
    // The footprint grows with the scale; the smallest capitals a print is made with bound it below.
    const double low = kMinFitCapHeightMm / capEm;
    if (!fits(low)) {
        const auto [w, h] = footprint(low);
        throw ExportError(asked + "even with capitals " + numberText(kMinFitCapHeightMm) + " mm high the print needs " +
                          text(millimetres(w)) + " x " + text(millimetres(h)) + " mm (the plate's margins" +
                          (print.holeMm > 0.0 ? " and hole" : "") + " do not shrink)");
    }
    double lo = low, hi = std::min(widthMm / (right - left), heightMm / (top - bottom));
    if (fits(hi))
        lo = hi;
    for (int i = 0; i < 60 && hi - lo > 1e-9 * hi; ++i) {
        const double middle = 0.5 * (lo + hi);
        (fits(middle) ? lo : hi) = middle;
    }
    return lo * capEm;
}

}  // namespace morvex
