// TextView3D's frames in Qt Quick's scene graph: a transparent view shows what is behind it
// around its letters, an opaque one hides it, and antialiasing smooths the letters' edges.

#include "QuickTestSupport.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace morvex::test {
namespace {

const QColor kBlue(0, 0, 255);
const QColor kSilver(192, 192, 192);
const QColor kRed(255, 0, 0);

// Pixels of an unlit view that are neither its silver background nor its blue letters: the
// mixes of the two that antialiasing makes at the letters' edges.
int edgeMixes(const QImage& image, const QRect& rect)
{
    const int pixels = rect.width() * rect.height();
    return pixels - countPixels(image, rect, kSilver, 8) - countPixels(image, rect, kBlue, 8);
}

TEST(TextView3DInTheSceneGraph, BlendsWhenTransparentAndKeepsItsAntialiasing)
{
    const auto view = showScene("BlendScene.qml");
    QQuickItem* root = view->rootObject();
    const char* names[] = {"transparent", "smooth", "jagged"};
    for (const char* name : names) {
        QQuickItem* item = root->findChild<QQuickItem*>(QString::fromUtf8(name));
        ASSERT_TRUE(item) << name;
        ASSERT_TRUE(waitFor([&] { return item->property("frameCount").toInt() > 0; }))
            << name << ": " << item->property("problem").toString().toStdString();
        EXPECT_TRUE(item->property("problem").toString().isEmpty()) << name;
    }
    const QImage image = view->grabWindow();
    ASSERT_EQ(image.size(), QSize(939, 265));
    const QRect transparent(0, 0, 313, 265), smooth(313, 0, 313, 265), jagged(626, 0, 313, 265);
    const int area = 313 * 265;

    // The red shows through around the letters, and the letters are drawn over it.
    EXPECT_GT(countPixels(image, transparent, kRed, 10), area / 2);
    EXPECT_GT(countPixels(image, QRect(0, 60, 313, 145), kBlue, 120), 2000);
    // The opaque views hide it.
    EXPECT_EQ(countPixels(image, smooth, kRed, 60), 0);
    EXPECT_EQ(countPixels(image, jagged, kRed, 60), 0);
    EXPECT_GT(countPixels(image, smooth, kSilver, 2), area / 2);

    // Four samples a pixel blend the letters' edges into the background; one does not.
    const int smoothEdges = edgeMixes(image, smooth), jaggedEdges = edgeMixes(image, jagged);
    EXPECT_GT(smoothEdges, 300);
    EXPECT_LT(jaggedEdges * 20, smoothEdges) << "smooth " << smoothEdges << ", jagged " << jaggedEdges;
}

} // namespace
} // namespace morvex::test
