#pragma once

// Which character of a built text has its surface at a point: the nearest triangle of the
// characters whose boxes hold the point, within a tolerance.

#include <morvex/Text.h>

#include <QVector3D>

namespace morvex::quick {

// Closest point to p on the triangle a, b, c (Ericson, Real-Time Collision Detection, 5.1.5).
QVector3D closestPointOnTriangle(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c);

// The index of the character whose triangles come nearest to point, when nearer than
// tolerance (em); -1 otherwise.
int characterAtPoint(const TextMeshData& mesh, const QVector3D& point, float tolerance);

} // namespace morvex::quick
