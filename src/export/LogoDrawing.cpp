/*
 * Reads an SVG logo and turns its filled shapes and strokes into one outline region per colour,
 * placed in em units. read checks the file's size and passes the bytes to fromSvg, which runs
 * checkSvgSafe before Qt SVG sees them. Qt SVG then draws through ShapeDevice, whose ShapeRecorder
 * keeps each fill and stroke as a painter path in drawing units with an opaque colour. logoPieces
 * flattens those paths, unites each by its fill rule, and takes away the later shapes of other
 * colours that lie over each one. It then merges what shows of each colour; geometry failures
 * along the way are rethrown as ExportError.
 */
#include "export/LogoDrawing.h"

#include "export/ExportError.h"
#include "geometry/GeometryError.h"
#include "geometry/print/OutlineBoolean.h"

#include <QFile>
#include <QFileInfo>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <string>

namespace morvex {
namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// Every refusal message starts with "--logo" and the file's name.
[[noreturn]] void refuse(const QString& name, const std::string& reason)
{
    throw ExportError("--logo " + text(name) + ": " + reason);
}

// What Qt SVG would do that a print must not: run scripts, fetch other files, draw bitmaps, or
// expand entities without end. Read with an XML reader before Qt SVG sees the file.
void checkSvgSafe(const QByteArray& data, const QString& name)
{
    QXmlStreamReader xml(data);
    bool root = true;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        // Any entity declaration in a DOCTYPE is refused, because entities that nest can expand
        // without limit.
        if (token == QXmlStreamReader::DTD && !xml.entityDeclarations().isEmpty())
            refuse(name, "declares XML entities, which could expand without end; remove the <!DOCTYPE> part");
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString element = xml.name().toString();
        // Only the first start element is checked here; once root is false, later elements can be
        // anything except those refused below.
        if (root && element != QLatin1String("svg"))
            refuse(name, "is not an SVG drawing (its first element is <" + text(element) + ">, not <svg>)");
        root = false;
        if (element == QLatin1String("script"))
            refuse(name, "holds a <script>; a logo is drawn from its shapes alone");
        if (element == QLatin1String("foreignObject"))
            refuse(name, "holds a <foreignObject>, which is not a drawing");
        if (element == QLatin1String("image"))
            refuse(name, "holds an <image>: a bitmap has no outline to print; trace it into paths first");
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            const QString key = attribute.name().toString();
            const QString value = attribute.value().toString().trimmed();
            // Any attribute whose name starts with "on", in any case, is refused, which covers
            // handlers such as onload.
            if (key.startsWith(QLatin1String("on"), Qt::CaseInsensitive))
                refuse(name, "holds a script (the attribute " + text(key) + " of <" + text(element) + ">)");
            // name() is the local name, so xlink:href is caught too; only references starting with
            // '#' stay inside the file.
            if (key == QLatin1String("href") && !value.startsWith(QLatin1Char('#')))
                refuse(name, "refers to \"" + text(value.left(80)) + "\" outside the file; a logo must hold all it draws");
            const QString lower = value.toLower();
            if (lower.contains(QLatin1String("url(")) && !lower.contains(QLatin1String("url(#")))
                refuse(name, "refers to \"" + text(value.left(80)) + "\" outside the file; a logo must hold all it draws");
        }
        if (element == QLatin1String("style")) {
            // Reads the whole style sheet and moves the reader past its end element; every url(
            // must be a url(#, so 2 url( against 1 url(# is refused.
            const QString css = xml.readElementText(QXmlStreamReader::IncludeChildElements).toLower();
            if (css.contains(QLatin1String("@import")) ||
                (css.contains(QLatin1String("url(")) && css.count(QLatin1String("url(")) != css.count(QLatin1String("url(#"))))
                refuse(name, "has a style sheet that refers outside the file; a logo must hold all it draws");
        }
    }
    // A parse error ends the loop through atEnd(), so the error is checked after it.
    if (xml.hasError())
        refuse(name, "is not an SVG drawing: " + text(xml.errorString()) + " at line " +
                         std::to_string(xml.lineNumber()));
    // root still being true means no start element was found at all.
    if (root)
        refuse(name, "is empty");
}

// A paint engine that keeps what is drawn as areas rather than pixels.
class ShapeRecorder : public QPaintEngine {
public:
    ShapeRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    // The engine keeps no state of its own; record() reads the transform, brush, pen and opacity
    // from the painter at each draw.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawPath(const QPainterPath& path) override { record(path, true); }
    // Polylines are not closed and are recorded with fill off, so only their stroke can give an
    // area.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        if (count > 0) {
            path.moveTo(points[0]);
            for (int i = 1; i < count; ++i)
                path.lineTo(points[i]);
            if (mode != PolylineMode)
                path.closeSubpath();
        }
        path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
        record(path, mode != PolylineMode);
    }
    // Bitmaps are only noted, so that fromSvg can explain why nothing was recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { bitmaps = true; }

    // Shapes are kept in drawing order, with later ones on top; logoPieces uses this order to cut
    // hidden parts.
    std::vector<LogoDrawing::Shape> shapes;
    bool bitmaps = false;
    // Set once the cap is reached; any shapes after that are dropped.
    bool tooMany = false;

private:
    // A gradient counts as its first stop's colour. A shape is visible when the brush has a style
    // and its alpha times opacity is above zero. The colour returned is always fully opaque, so
    // half-transparent red comes back as plain red.
    static QRgb opaque(const QBrush& brush, double opacity, bool& visible)
    {
        QColor c = brush.color();
        if (const QGradient* gradient = brush.gradient(); gradient && !gradient->stops().isEmpty())
            c = gradient->stops().front().second;
        visible = brush.style() != Qt::NoBrush && c.alphaF() * opacity > 0.0;
        return c.rgb() | 0xff000000u;
    }

    void add(const QPainterPath& area, QRgb colour)
    {
        if (area.isEmpty())
            return;
        // Stops at kMaxLogoShapes shapes, so a huge drawing cannot grow the list without bound.
        if (static_cast<int>(shapes.size()) >= kMaxLogoShapes) {
            tooMany = true;
            return;
        }
        shapes.push_back({area, colour});
    }

    void record(const QPainterPath& path, bool fill)
    {
        const QPainter* p = painter();
        // The combined transform takes the path to device coordinates, which fromSvg sets up to
        // equal the drawing's units.
        const QTransform transform = p->combinedTransform();
        const double opacity = p->opacity();
        bool visible = false;
        if (fill) {
            const QRgb colour = opaque(p->brush(), opacity, visible);
            if (visible)
                add(transform.map(path), colour);
        }
        const QPen pen = p->pen();
        // A cosmetic pen's width is in device pixels whatever the transform, so it has no fixed
        // area and is skipped, as are zero-width pens.
        if (pen.style() != Qt::NoPen && pen.widthF() > 0.0 && !pen.isCosmetic()) {
            const QRgb colour = opaque(pen.brush(), opacity, visible);
            if (visible) {
                // The stroker builds the outline from the pen's width, caps, joins and dashes in
                // user space; mapping it afterwards scales the stroke with the shape.
                QPainterPathStroker stroker(pen);
                QPainterPath area = transform.map(stroker.createStroke(path));
                // A stroke outline overlaps itself at joins and turns, so winding fill keeps those
                // overlaps filled.
                area.setFillRule(Qt::WindingFill);
                add(area, colour);
            }
        }
    }
};

class ShapeDevice : public QPaintDevice {
public:
    // recorder is mutable because paintEngine() is const yet must return a writable engine.
    QPaintEngine* paintEngine() const override { return &recorder; }
    mutable ShapeRecorder recorder;

protected:
    // Describes a 1000 by 1000 device at 96 dpi; 1000 / 96 × 25.4 is about 265 mm, matching the
    // sizes in millimetres.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 1000;
        case PdmWidthMM:
        case PdmHeightMM:
            return 265;
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }
};

// Closed polygons of `path` flattened by `transform` (whose unit is the flattening's scale) and
// scaled back by `unit`, on the grid.
ContourSet polygonsOf(const QPainterPath& path, const QTransform& transform, double unit, qsizetype& points)
{
    // points is a running total across calls. Once it passes kMaxLogoPoints the partial set is
    // returned, and the caller checks the total and refuses.
    ContourSet out;
    // Curves are flattened in the transform's units and then multiplied by unit, which brings them
    // back to em.
    for (const QPolygonF& polygon : path.toSubpathPolygons(transform)) {
        points += polygon.size();
        if (points > kMaxLogoPoints)
            return out;
        for (const QPointF& p : polygon)
            out.points.push_back(snapToGrid(Point2{p.x() * unit, p.y() * unit}));
        out.closeContour();
    }
    return out;
}

}  // namespace

std::shared_ptr<const LogoDrawing> LogoDrawing::read(const QString& path)
{
    QFile file(path);
    // exists() only picks the message: a path that is there but is not a regular file, or one that
    // is missing.
    if (!QFileInfo(path).isFile())
        refuse(path, QFileInfo::exists(path) ? "is not a file" : "no such file");
    // The size is checked before reading so that an oversized file is refused without loading it.
    if (file.size() > kMaxLogoFileBytes)
        refuse(path, "is " + std::to_string(file.size() / 1024) + " KiB, more than the " +
                         std::to_string(kMaxLogoFileBytes / 1024) + " KiB a logo may have");
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, "cannot be read: " + text(file.errorString()));
    // Reads one byte past the limit, so a file that grew after the size check is caught below.
    const QByteArray data = file.read(kMaxLogoFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        refuse(path, "cannot be read: " + text(file.errorString()));
    if (data.size() > kMaxLogoFileBytes)
        refuse(path, "is larger than the " + std::to_string(kMaxLogoFileBytes / 1024) + " KiB a logo may have");
    return fromSvg(data, path);
}

std::shared_ptr<const LogoDrawing> LogoDrawing::fromSvg(const QByteArray& data, const QString& name)
{
    // Input that is only whitespace counts as empty.
    if (data.trimmed().isEmpty())
        refuse(name, "is empty");
    // SVGZ is gzip, whose streams start with these two bytes.
    if (data.startsWith("\x1f\x8b"))
        refuse(name, "is compressed (SVGZ); unpack it to plain SVG first");
    // Repeated here for callers that pass bytes directly instead of going through read().
    if (data.size() > kMaxLogoFileBytes)
        refuse(name, "is larger than the " + std::to_string(kMaxLogoFileBytes / 1024) + " KiB a logo may have");
    checkSvgSafe(data, name);

    QSvgRenderer renderer;
    if (!renderer.load(data) || !renderer.isValid())
        refuse(name, "is not an SVG drawing Qt SVG can read");
    ShapeDevice device;
    {
        // The painter lives in its own scope; its destructor ends painting before the recorder is
        // read.
        QPainter painter(&device);
        // In the drawing's own units: its view box onto itself.
        QRectF box = renderer.viewBoxF();
        // Without a view box, the default size is used from the origin.
        if (box.isEmpty())
            box = QRectF(QPointF(0, 0), QSizeF(renderer.defaultSize()));
        if (box.isEmpty() || !std::isfinite(box.width()) || !std::isfinite(box.height()))
            refuse(name, "has no size (no view box, width or height)");
        // The view box is rendered onto a rectangle equal to itself, so device coordinates are the
        // drawing's own units.
        renderer.render(&painter, box);
    }
    const ShapeRecorder& recorded = device.recorder;
    if (recorded.tooMany)
        refuse(name, "draws more than " + std::to_string(kMaxLogoShapes) + " shapes, more than a logo may");
    if (recorded.shapes.empty())
        refuse(name, recorded.bitmaps ? "draws only bitmaps, which have no outline to print"
                                      : "draws no filled shape or stroke (nothing to print)");

    auto drawing = std::make_shared<LogoDrawing>();
    drawing->m_name = name;
    for (const Shape& shape : recorded.shapes) {
        const QRectF box = shape.area.boundingRect();
        if (!std::isfinite(box.left()) || !std::isfinite(box.right()) || !std::isfinite(box.top()) ||
            !std::isfinite(box.bottom()))
            refuse(name, "has a shape with coordinates that are not finite");
        // m_bounds starts as a null rectangle, so the first shape's box replaces it instead of
        // being united with the origin.
        drawing->m_bounds = drawing->m_bounds.isNull() ? box : drawing->m_bounds.united(box);
        // Colours are listed in first-seen order; logoPieces indexes regions and pieces by this
        // order.
        if (std::find(drawing->m_colours.begin(), drawing->m_colours.end(), shape.colour) == drawing->m_colours.end())
            drawing->m_colours.push_back(shape.colour);
        drawing->m_shapes.push_back(shape);
    }
    // Written as !(x > 0) so that a NaN width or height is refused too.
    if (!(drawing->m_bounds.width() > 0.0) || !(drawing->m_bounds.height() > 0.0))
        refuse(name, "draws nothing with an area (its shapes are lines or points)");
    return drawing;
}

std::vector<LogoPiece> logoPieces(const LogoDrawing& drawing, double heightEm, double rightEm, double middleEm,
                                  double toleranceEm, const QColor& oneColour)
{
    const QRectF bounds = drawing.bounds();
    // Scales the drawing's height to heightEm: a drawing 200 units tall at 0.7 em gives 0.0035 em
    // per unit.
    const double scale = heightEm / bounds.height();
    // Drawing units to em, y up; flattened in units of the tolerance, whose half Qt keeps to.
    const double unit = toleranceEm;
    // Read from the last step back: the right edge and vertical centre move to the origin, y is
    // flipped, and that point lands at (rightEm, middleEm).
    QTransform toEm;
    toEm.translate(rightEm, middleEm);
    toEm.scale(scale, -scale);
    toEm.translate(-bounds.right(), -bounds.center().y());
    // Applies toEm first and then divides by the tolerance, so flattening happens in units of the
    // tolerance.
    const QTransform flatten = toEm * QTransform::fromScale(1.0 / unit, 1.0 / unit);

    // A valid oneColour merges every shape into region 0 and skips the cutting between colours.
    const bool one = oneColour.isValid();
    const std::vector<QRgb>& colours = drawing.colours();
    const std::vector<LogoDrawing::Shape>& shapes = drawing.shapes();
    std::vector<ContourSet> regions(one ? 1 : colours.size());
    try {
        // Each shape's area by its own fill rule, with its box.
        struct Area {
            ContourSet outline;
            double left, bottom, right, top;
            std::size_t colour;
        };
        std::vector<Area> areas;
        areas.reserve(shapes.size());
        qsizetype points = 0;
        for (const LogoDrawing::Shape& shape : shapes) {
            const ContourSet polygons = polygonsOf(shape.area, flatten, unit, points);
            if (points > kMaxLogoPoints)
                throw ExportError("--logo " + text(drawing.name()) + ": its curves need more than " +
                                  std::to_string(kMaxLogoPoints) + " points at this size; simplify the drawing");
            // A colour's index is its position in colours, which fromSvg built from these same
            // shapes, so find always returns a valid index.
            Area area{shape.area.fillRule() == Qt::OddEvenFill ? uniteEvenOdd(polygons) : uniteOutlines(polygons),
                      0.0, 0.0, 0.0, 0.0,
                      one ? 0 : static_cast<std::size_t>(std::find(colours.begin(), colours.end(), shape.colour) -
                                                         colours.begin())};
            // Areas that unite to nothing are dropped, so areas can be fewer than shapes but keep
            // the same order.
            if (area.outline.points.empty())
                continue;
            area.left = area.right = area.outline.points.front().x;
            area.bottom = area.top = area.outline.points.front().y;
            for (const Point2& p : area.outline.points) {
                area.left = std::min(area.left, p.x);
                area.right = std::max(area.right, p.x);
                area.bottom = std::min(area.bottom, p.y);
                area.top = std::max(area.top, p.y);
            }
            areas.push_back(std::move(area));
        }
        // What each shape shows: its area less the later shapes of other colours over it. Only
        // shapes whose boxes meet are cut, so a drawing of many small shapes costs about as many
        // cuts as shapes; one whose shapes all pile up is refused past a budget of points cut.
        std::vector<ContourSet> shown(regions.size());
        // above[i] lists the later areas of other colours whose boxes overlap area i; boxes that
        // only touch at an edge do not count.
        std::vector<std::vector<std::size_t>> above(areas.size());
        if (!one) {
            qsizetype cutPoints = 0;
            for (std::size_t i = 0; i < areas.size(); ++i) {
                const Area& a = areas[i];
                for (std::size_t j = i + 1; j < areas.size(); ++j) {
                    const Area& b = areas[j];
                    if (b.colour == a.colour || b.left >= a.right || b.right <= a.left || b.bottom >= a.top ||
                        b.top <= a.bottom)
                        continue;
                    above[i].push_back(j);
                    cutPoints += static_cast<qsizetype>(b.outline.points.size());
                }
                // The budget adds up over all areas and is checked after each one, so it stops at
                // the first area that pushes the total over.
                if (cutPoints > kMaxLogoCutPoints)
                    throw ExportError("--logo " + text(drawing.name()) + ": too many shapes of different colours lie "
                                      "over each other to tell what shows of each; give --logo-color for one colour");
            }
        }
        // Same-colour overlaps are not cut because that colour's parts are united anyway; the
        // covering areas are subtracted together in one call.
        for (std::size_t i = 0; i < areas.size(); ++i) {
            ContourSet over;
            for (const std::size_t j : above[i])
                over.append(areas[j].outline, 0.0, 0.0);
            shown[areas[i].colour].append(over.contourCount() > 0 ? subtractOutline(areas[i].outline, over)
                                                                  : areas[i].outline,
                                          0.0, 0.0);
        }
        // Each colour's shown parts merged at once.
        for (std::size_t k = 0; k < regions.size(); ++k) {
            if (shown[k].contourCount() > 0)
                regions[k] = uniteOutlines(shown[k]);
        }
    } catch (const GeometryError& e) {
        throw ExportError("--logo " + text(drawing.name()) + ": " + e.what());
    }
    std::vector<LogoPiece> pieces;
    // Colours whose parts were all hidden are dropped; each piece keeps its colour index k, so the
    // numbers can have gaps.
    for (std::size_t k = 0; k < regions.size(); ++k) {
        if (regions[k].contourCount() == 0)
            continue;
        pieces.push_back({std::move(regions[k]), one ? oneColour : QColor::fromRgb(colours[k]), static_cast<int>(k)});
    }
    // Also reached when everything flattened away at this size, even though fromSvg found a
    // drawing with an area.
    if (pieces.empty())
        throw ExportError("--logo " + text(drawing.name()) + ": draws nothing with an area at this size");
    return pieces;
}

}  // namespace morvex
