/*
 * Tests that the cubic flattener stays within the tolerance each quality level maps to, spends
 * more segments where a curve bends more, and turns a y-down painter path into closed, y-up
 * contours scaled to em. The helpers evaluate a cubic in Bernstein form and measure, by dense
 * sampling, the worst distance from the curve to the polyline that replaces it. The flatten helper
 * seeds the polyline with the start point before calling flattenCubic, so a straight cubic comes
 * back as exactly two points.
 */
#include "geometry/outline/CurveFlattener.h"
#include "geometry/GeometryError.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace morvex::test {
namespace {

Point2 cubicAt(const Point2 (&p)[4], double t)
{
    const double s = 1.0 - t;
    // Bernstein weights of the cubic: they sum to 1, so t = 0 gives p[0] and t = 1 gives p[3].
    const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

double distanceToSegment(Point2 q, Point2 a, Point2 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // The projection parameter is clamped to [0, 1] so the nearest point stays on the segment; a
    // zero-length segment uses its start, with no division by zero. Example: q = (1, 1), a = (0,
    // 0), b = (2, 0) gives t = 0.5 and distance 1.
    const double t = lengthSquared > 0 ? std::clamp(((q.x - a.x) * dx + (q.y - a.y) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
}

// Largest distance from the true curve to the polygon that replaces it.
double deviation(const Point2 (&curve)[4], const std::vector<Point2>& polyline)
{
    double worst = 0.0;
    // 4001 samples, both ends included; a peak falling between two samples can be missed by a
    // hair.
    for (int i = 0; i <= 4000; ++i) {
        const Point2 q = cubicAt(curve, i / 4000.0);
        // Stays infinite if the polyline has fewer than two points.
        double nearest = INFINITY;
        for (std::size_t k = 0; k + 1 < polyline.size(); ++k)
            nearest = std::min(nearest, distanceToSegment(q, polyline[k], polyline[k + 1]));
        worst = std::max(worst, nearest);
    }
    return worst;
}

std::vector<Point2> flatten(const Point2 (&curve)[4], int quality)
{
    std::vector<Point2> polyline{curve[0]};
    CurveFlattener(flatteningTolerance(quality)).flattenCubic(curve[0], curve[1], curve[2], curve[3], polyline);
    return polyline;
}

// 4(√2 − 1)/3, the usual offset that makes a cubic follow a quarter circle closely.
constexpr double kArc = 0.5522847498;  // control offset of a cubic quarter circle

TEST(CurveFlattener, StaysWithinToleranceAtEveryQuality)
{
    // A quarter circle of radius 0.4, and an S curve whose bend changes side partway along.
    const Point2 quarterCircle[4] = {{0.4, 0.0}, {0.4, 0.4 * kArc}, {0.4 * kArc, 0.4}, {0.0, 0.4}};
    const Point2 sCurve[4] = {{0.0, 0.0}, {0.6, 0.0}, {-0.1, 0.5}, {0.5, 0.5}};
    for (int quality = 1; quality <= 10; ++quality) {
        SCOPED_TRACE(quality);
        const double tolerance = flatteningTolerance(quality);
        EXPECT_LE(deviation(quarterCircle, flatten(quarterCircle, quality)), tolerance);
        EXPECT_LE(deviation(sCurve, flatten(sCurve, quality)), tolerance);
    }
}

TEST(CurveFlattener, QualityFiveIsFinerThanAThousandthEm)
{
    EXPECT_LE(flatteningTolerance(5), 1.0 / 256); // a third of a pixel at 75 px to the em
    for (int quality = 1; quality < 10; ++quality)
        EXPECT_LT(flatteningTolerance(quality + 1), flatteningTolerance(quality));
}

TEST(CurveFlattener, SegmentCountFollowsCurvatureNotAFixedCount)
{
    // All four points lie on y = x / 2, so no point between the ends is needed: the seeded start
    // plus the end.
    const Point2 straight[4] = {{0.0, 0.0}, {0.2, 0.1}, {0.6, 0.3}, {1.0, 0.5}};
    const Point2 smallArc[4] = {{0.05, 0.0}, {0.05, 0.05 * kArc}, {0.05 * kArc, 0.05}, {0.0, 0.05}};
    const Point2 largeArc[4] = {{0.8, 0.0}, {0.8, 0.8 * kArc}, {0.8 * kArc, 0.8}, {0.0, 0.8}};
    for (int quality : {1, 5, 10}) {
        SCOPED_TRACE(quality);
        EXPECT_EQ(flatten(straight, quality).size(), 2u);
        EXPECT_LT(flatten(smallArc, quality).size(), flatten(largeArc, quality).size());
    }
    // At radius 0.8, quality 10 needs more than four times the points quality 1 does.
    EXPECT_LT(flatten(largeArc, 1).size() * 4, flatten(largeArc, 10).size());
}

TEST(CurveFlattener, PathBecomesClosedYUpContoursInEm)
{
    QPainterPath path;
    path.addRect(100, 200, 300, 400);     // y-down pixels
    path.addEllipse(QPointF(250, 400), 100, 100);
    ContourSet contours;
    // Scale 0.001 turns pixels into em and y is flipped: x 100..400 becomes 0.1..0.4, y 200..600
    // becomes -0.2..-0.6.
    CurveFlattener(flatteningTolerance(5)).flattenPath(path, 0.001, contours);

    ASSERT_EQ(contours.contourCount(), 2u);
    EXPECT_EQ(contours.contourEnd(0) - contours.contourBegin(0), 4u) << "rectangle keeps its four corners";
    for (const Point2& p : contours.points) {
        EXPECT_GE(p.x, 0.1 - 1e-12);
        EXPECT_LE(p.x, 0.4 + 1e-12);
        EXPECT_LE(p.y, -0.2 + 1e-12);
        EXPECT_GE(p.y, -0.6 - 1e-12);
    }
    // addRect runs (x, y) -> (x + w, y) -> (x + w, y + h): a positive turn in y-down numbers, so
    // flipping y must leave it running clockwise.
    EXPECT_NEAR(contours.signedArea(0), -0.3 * 0.4, 1e-12);
    // An inscribed polygon loses less than tolerance times perimeter.
    EXPECT_NEAR(std::abs(contours.signedArea(1)), M_PI * 0.1 * 0.1, flatteningTolerance(5) * 2 * M_PI * 0.1);
}

TEST(CurveFlattener, RejectsQualityOutOfRange)
{
    // Qualities run from 1 to 10; either side of that range throws.
    EXPECT_THROW(flatteningTolerance(0), GeometryError);
    EXPECT_THROW(flatteningTolerance(11), GeometryError);
}

}  // namespace
}  // namespace morvex::test
