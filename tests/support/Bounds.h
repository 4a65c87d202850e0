#pragma once

#include <QVector3D>

#include <algorithm>
#include <limits>

namespace morvex::test {

// The smallest box holding every point added: the extent of a mesh's vertices, of a file read
// back, or of points to fit into a picture. Empty until the first point.
struct Bounds {
    QVector3D min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::max()};
    QVector3D max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                  -std::numeric_limits<float>::max()};

    void add(const QVector3D& p)
    {
        for (int axis = 0; axis < 3; ++axis) {
            min[axis] = std::min(min[axis], p[axis]);
            max[axis] = std::max(max[axis], p[axis]);
        }
    }

    bool isEmpty() const { return min.x() > max.x(); }
    QVector3D size() const { return isEmpty() ? QVector3D() : max - min; }
};

} // namespace morvex::test
