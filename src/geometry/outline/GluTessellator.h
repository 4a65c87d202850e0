#pragma once

#include "geometry/outline/ContourSet.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct GLUtesselator;

namespace morvex {

// Owns one GLU tessellator and the scratch memory its callbacks write into. Both operations use
// the non-zero winding rule with the normal (0, 0, 1), so overlapping contours that run the same
// way merge and contours running the other way cut holes.
class GluTessellator {
public:
    GluTessellator();
    ~GluTessellator();
    GluTessellator(GluTessellator&&) noexcept;
    GluTessellator& operator=(GluTessellator&&) noexcept;
    GluTessellator(const GluTessellator&) = delete;
    GluTessellator& operator=(const GluTessellator&) = delete;

    // Replaces `merged` with the boundary of the filled region: exterior contours counter-clockwise,
    // holes clockwise, intersections resolved into shared vertices, all on the grid and strict
    // (StrictContours.h), so that parts touching in a point come out a grid step apart.
    void mergeContours(const ContourSet& input, ContourSet& merged);

    // Replaces `triangles` with counter-clockwise triangles of non-zero area filling the region.
    // Indices below input.points.size() refer to input points; higher ones to `extraPoints`,
    // which is replaced with the vertices the tessellator made where edges meet (none for a
    // strict boundary), on the grid.
    void triangulate(const ContourSet& input, std::vector<Point2>& extraPoints, std::vector<std::uint32_t>& triangles);

private:
    struct Vertex {
        double coords[3] = {0.0, 0.0, 0.0};
        std::uint32_t index = 0;
    };
    struct TessDeleter {
        void operator()(GLUtesselator* tess) const;
    };

    void run(const ContourSet& input, bool boundaryOnly);
    Vertex* combine(const double coords[3]);
    void beginPrimitive(unsigned type);
    void addVertex(const Vertex* vertex);
    void endPrimitive();

    static void beginCallback(unsigned type, void* self);
    static void vertexCallback(void* vertex, void* self);
    static void endCallback(void* self);
    static void edgeFlagCallback(unsigned char flag, void* self);
    static void combineCallback(double coords[3], void* neighbours[4], float weights[4], void** out, void* self);
    static void errorCallback(unsigned error, void* self);

    std::unique_ptr<GLUtesselator, TessDeleter> m_tess;
    std::vector<Vertex> m_inputVertices;
    std::deque<Vertex> m_combinedVertices;  // stable addresses: GLU keeps pointers to them
    std::vector<std::uint32_t> m_primitive;
    unsigned m_primitiveType = 0;
    unsigned m_error = 0;
    bool m_boundaryOnly = false;
    std::uint32_t m_nextIndex = 0;
    ContourSet* m_mergedOut = nullptr;
    std::vector<Point2>* m_extraOut = nullptr;
    std::vector<std::uint32_t>* m_trianglesOut = nullptr;
    std::vector<Point2> m_allPoints;  // input and extra points, for the clean-up after triangulating
};

}  // namespace morvex
