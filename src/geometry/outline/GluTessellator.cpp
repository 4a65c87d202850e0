/*
 * Wraps one GLU tessellator so that contours go in and merged boundaries or index triangles come
 * out. run feeds each contour to GLU with this object as the polygon data. The static callbacks
 * cast that pointer back and forward to the member handlers. In boundary-only mode, vertices fill
 * the merged ContourSet and each primitive closes a contour; otherwise indices gather per
 * primitive and become triangles. Output pointers are set only for the span of one call, and an
 * error is stored during a run and thrown after it.
 */
#include "geometry/outline/GluTessellator.h"

#include "geometry/GeometryError.h"
#include "geometry/outline/PlanarTriangulation.h"
#include "geometry/outline/StrictContours.h"

#include <GL/glu.h>

#include <string>

namespace morvex {
namespace {

template <typename Function>
_GLUfuncptr asGluCallback(Function function)
{
    // GLU takes every callback through one function-pointer type. Each real signature must match
    // what GLU passes for the constant it is registered under.
    return reinterpret_cast<_GLUfuncptr>(function);
}

}  // namespace

void GluTessellator::TessDeleter::operator()(GLUtesselator* tess) const
{
    gluDeleteTess(tess);
}

GluTessellator::GluTessellator() : m_tess(gluNewTess())
{
    if (!m_tess)
        throw GeometryError("GluTessellator: gluNewTess returned no tessellator");
    GLUtesselator* tess = m_tess.get();
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    // A fixed normal keeps GLU from deriving one from the data, so counter-clockwise means the
    // same thing for every input.
    gluTessNormal(tess, 0.0, 0.0, 1.0);
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, asGluCallback(&GluTessellator::beginCallback));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, asGluCallback(&GluTessellator::vertexCallback));
    gluTessCallback(tess, GLU_TESS_END_DATA, asGluCallback(&GluTessellator::endCallback));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, asGluCallback(&GluTessellator::combineCallback));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, asGluCallback(&GluTessellator::errorCallback));
    // With an edge-flag callback registered GLU emits plain triangles only, never fans or strips.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, asGluCallback(&GluTessellator::edgeFlagCallback));
}

GluTessellator::~GluTessellator() = default;
GluTessellator::GluTessellator(GluTessellator&&) noexcept = default;
GluTessellator& GluTessellator::operator=(GluTessellator&&) noexcept = default;

void GluTessellator::mergeContours(const ContourSet& input, ContourSet& merged)
{
    merged.clear();
    // The pointer is valid only during run; addVertex and endPrimitive write through it.
    m_mergedOut = &merged;
    run(input, true);
    m_mergedOut = nullptr;
    // Snapping here means the strict pass sees only grid coordinates.
    merged.snapToGrid();  // points made where contours cross
    makeStrict(merged);
}

void GluTessellator::triangulate(const ContourSet& input, std::vector<Point2>& extraPoints,
                                 std::vector<std::uint32_t>& triangles)
{
    extraPoints.clear();
    triangles.clear();
    m_extraOut = &extraPoints;
    m_trianglesOut = &triangles;
    run(input, false);
    m_extraOut = nullptr;
    m_trianglesOut = nullptr;
    // Only coordinates are rounded; triangle indices still refer to the same vertices.
    for (Point2& p : extraPoints)
        p = snapToGrid(p);

    // GLU leaves zero-area triangles where a corner lies on a diagonal it chose, common in
    // box-drawing and CJK glyphs made of aligned bars.
    m_allPoints.assign(input.points.begin(), input.points.end());
    m_allPoints.insert(m_allPoints.end(), extraPoints.begin(), extraPoints.end());
    // The repair needs one array where index i is the same point the triangles use, so input
    // points come first, then extra points.
    repairDegenerateTriangles(m_allPoints, triangles);
}

void GluTessellator::run(const ContourSet& input, bool boundaryOnly)
{
    GLUtesselator* tess = m_tess.get();
    m_boundaryOnly = boundaryOnly;
    // Clearing the error keeps a failure from an earlier run from being reported again.
    m_error = 0;
    m_combinedVertices.clear();
    m_primitive.clear();
    // Vertices made by combine are numbered after the input points, which is how triangle indices
    // reach extraPoints.
    m_nextIndex = static_cast<std::uint32_t>(input.points.size());

    // GLU keeps the coordinate and data pointers until the polygon ends, so the input copy is
    // sized once up front and never reallocated during the call.
    m_inputVertices.resize(input.points.size());
    for (std::size_t i = 0; i < input.points.size(); ++i)
        m_inputVertices[i] = Vertex{{input.points[i].x, input.points[i].y, 0.0}, static_cast<std::uint32_t>(i)};

    // One tessellator serves both operations, so boundary-only mode is set again on every run.
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, boundaryOnly ? GL_TRUE : GL_FALSE);
    gluTessBeginPolygon(tess, this);
    for (std::size_t c = 0; c < input.contourCount(); ++c) {
        gluTessBeginContour(tess);
        for (std::uint32_t i = input.contourBegin(c); i < input.contourEnd(c); ++i)
            gluTessVertex(tess, m_inputVertices[i].coords, &m_inputVertices[i]);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);

    // The error is thrown only after gluTessEndPolygon, so GLU is never left inside a polygon.
    if (m_error != 0) {
        const auto* text = reinterpret_cast<const char*>(gluErrorString(m_error));
        throw GeometryError(std::string(boundaryOnly ? "GluTessellator::mergeContours" : "GluTessellator::triangulate") +
                            ": GLU error " + std::to_string(m_error) + " (" + (text ? text : "unknown") + ")");
    }
}

GluTessellator::Vertex* GluTessellator::combine(const double coords[3])
{
    // Example: with 10 input points, the first combined vertex gets index 10 and becomes
    // extraPoints[0].
    Vertex& vertex = m_combinedVertices.emplace_back(Vertex{{coords[0], coords[1], 0.0}, m_nextIndex++});
    if (m_extraOut)
        m_extraOut->push_back({coords[0], coords[1]});
    return &vertex;
}

void GluTessellator::beginPrimitive(unsigned type)
{
    m_primitiveType = type;
    m_primitive.clear();
}

void GluTessellator::addVertex(const Vertex* vertex)
{
    // In boundary mode, coordinates are copied rather than indices, since the merged contours have
    // their own point array.
    if (m_boundaryOnly)
        m_mergedOut->points.push_back({vertex->coords[0], vertex->coords[1]});
    else
        m_primitive.push_back(vertex->index);
}

void GluTessellator::endPrimitive()
{
    // Each boundary-only primitive is one loop. closeContour drops it if it has fewer than three
    // distinct points.
    if (m_boundaryOnly) {
        m_mergedOut->closeContour();
        return;
    }
    std::vector<std::uint32_t>& out = *m_trianglesOut;
    const std::vector<std::uint32_t>& v = m_primitive;
    switch (m_primitiveType) {
    case GL_TRIANGLES:
        for (std::size_t i = 0; i + 2 < v.size(); i += 3)
            out.insert(out.end(), {v[i], v[i + 1], v[i + 2]});
        break;
    case GL_TRIANGLE_FAN:
        // Example: fan vertices 0 1 2 3 4 give the triangles (0,1,2), (0,2,3) and (0,3,4).
        for (std::size_t i = 1; i + 1 < v.size(); ++i)
            out.insert(out.end(), {v[0], v[i], v[i + 1]});
        break;
    case GL_TRIANGLE_STRIP:
        // Every other triangle of a strip is listed clockwise; swap two corners to keep them CCW.
        for (std::size_t i = 0; i + 2 < v.size(); ++i) {
            if (i % 2 == 0)
                out.insert(out.end(), {v[i], v[i + 1], v[i + 2]});
            else
                out.insert(out.end(), {v[i + 1], v[i], v[i + 2]});
        }
        break;
    default:
        break;
    }
}

void GluTessellator::beginCallback(unsigned type, void* self)
{
    static_cast<GluTessellator*>(self)->beginPrimitive(type);
}

void GluTessellator::vertexCallback(void* vertex, void* self)
{
    static_cast<GluTessellator*>(self)->addVertex(static_cast<const Vertex*>(vertex));
}

void GluTessellator::endCallback(void* self)
{
    static_cast<GluTessellator*>(self)->endPrimitive();
}

void GluTessellator::edgeFlagCallback(unsigned char, void*)
{
}

// Only the new coordinates are used. Neighbours and weights are ignored because a vertex carries
// nothing beyond its index.
void GluTessellator::combineCallback(double coords[3], void*[4], float[4], void** out, void* self)
{
    *out = static_cast<GluTessellator*>(self)->combine(coords);
}

void GluTessellator::errorCallback(unsigned error, void* self)
{
    auto* tessellator = static_cast<GluTessellator*>(self);
    // Only the first error of a run is kept and reported.
    if (tessellator->m_error == 0)
        tessellator->m_error = error;
}

}  // namespace morvex
