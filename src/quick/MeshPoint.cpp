/*
 * Finds the nearest point on a triangle by working out which region the point falls in (a corner,
 * an edge or the inside), and uses that to pick the character whose face and side triangles come
 * nearest to a point. characterAtPoint skips characters whose padded boxes miss the point, then
 * checks every triangle of the rest, keeping the nearest one within tolerance.
 */
#include "quick/MeshPoint.h"

#include <limits>

namespace morvex::quick {

QVector3D closestPointOnTriangle(const QVector3D& p, const QVector3D& a, const QVector3D& b, const QVector3D& c)
{
    const QVector3D ab = b - a, ac = c - a, ap = p - a;
    const float d1 = QVector3D::dotProduct(ab, ap), d2 = QVector3D::dotProduct(ac, ap);
    // The point lies behind both edges that leave a, so a is the nearest point.
    if (d1 <= 0 && d2 <= 0)
        return a;
    const QVector3D bp = p - b;
    const float d3 = QVector3D::dotProduct(ab, bp), d4 = QVector3D::dotProduct(ac, bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    // When vc is not positive and the point lies between the ends of ab, it projects onto ab. For
    // example, with a=(0,0,0), b=(2,0,0), c=(0,2,0) and p=(1,-1,0): d1=2, d3=-2, d2=d4=-2 and
    // vc=-8, so t=2/4 and the result is (1,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const QVector3D cp = p - c;
    const float d5 = QVector3D::dotProduct(ab, cp), d6 = QVector3D::dotProduct(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Here the point lies inside the triangle: va, vb and vc are proportional to its barycentric
    // weights, so dividing by their sum normalizes them.
    const float denominator = 1.0f / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

int characterAtPoint(const TextMeshData& mesh, const QVector3D& point, float tolerance)
{
    const float* positions = mesh.positions().data();
    const std::vector<std::uint32_t>& indices = mesh.indices();
    const std::vector<CharacterMesh>& characters = mesh.characters();
    const auto position = [&](std::uint32_t index) {
        const float* f = positions + static_cast<std::size_t>(index) * 3;
        return QVector3D(f[0], f[1], f[2]);
    };
    int best = -1;
    // Starting at the tolerance means only strictly nearer triangles count. On a tie, the earlier
    // character is kept.
    float bestDistance = tolerance;
    for (std::size_t c = 0; c < characters.size(); ++c) {
        const CharacterMesh& character = characters[c];
        // The box is padded by the tolerance so that a point just outside it, but near enough to a
        // surface, is still tested.
        const QVector3D lo = character.boundsMin - QVector3D(tolerance, tolerance, tolerance);
        const QVector3D hi = character.boundsMax + QVector3D(tolerance, tolerance, tolerance);
        if (point.x() < lo.x() || point.y() < lo.y() || point.z() < lo.z() || point.x() > hi.x() ||
            point.y() > hi.y() || point.z() > hi.z())
            continue;
        for (const IndexRange& range : {character.faces, character.sides}) {
            // first and count index into indices. The i + 2 test stops before a trailing partial
            // triangle.
            for (std::uint32_t i = range.first; i + 2 < range.first + range.count; i += 3) {
                const QVector3D q = closestPointOnTriangle(point, position(indices[i]),
                                                           position(indices[i + 1]),
                                                           position(indices[i + 2]));
                const float distance = (q - point).length();
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<int>(c);
                }
            }
        }
    }
    return best;
}

} // namespace morvex::quick
