// TextView3D's frame wherever Qt Quick places it: one to one it is shown from its samples in
// the window's pass, and the same frame shows scaled, in a layer, under an opaque item drawn
// over it, clipped by its parent and turned inside a turned clip.

#include "QuickTestSupport.h"
#include "support/ViewPixels.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace morvex::test {
namespace {

const QColor kBlue(0, 0, 255);
const QColor kSilver(192, 192, 192);
const QColor kGreen(0, 255, 0);

TEST(TextView3DPlaced, ShowsTheSameFrameScaledInALayerCoveredAndClipped)
{
    const auto view = showScene("PlacementScene.qml");
    QQuickItem* root = view->rootObject();
    for (const char* name : {"plain", "scaled", "layered", "covered", "clipped", "turned"}) {
        QQuickItem* item = root->findChild<QQuickItem*>(QString::fromUtf8(name));
        ASSERT_TRUE(item) << name;
        ASSERT_TRUE(waitFor([&] { return item->property("frameCount").toInt() > 0; }))
            << name << ": " << item->property("problem").toString().toStdString();
    }
    // A frame more, so that every view shows the frame it drew.
    QQuickItem* plainItem = root->findChild<QQuickItem*>(QStringLiteral("plain"));
    const int drawn = plainItem->property("frameCount").toInt();
    view->update();
    waitFor([&] { return plainItem->property("frameCount").toInt() > drawn; }, 500);
    const QImage image = view->grabWindow().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(image.size(), QSize(6 * 313, 265));
    const auto panel = [&](int i) { return image.copy(QRect(313 * i, 0, 313, 265)); };
    const QImage plain = panel(0);
    saveFrame(image, QStringLiteral("placements"));
    const int area = 313 * 265;

    ASSERT_GT(countPixels(plain, plain.rect(), kBlue, 8), 2000);
    ASSERT_GT(countPixels(plain, plain.rect(), kSilver, 2), area / 3);

    // Drawn at twice the size and shown at half: the same picture but at the letters' edges.
    const QImage scaled = panel(1);
    EXPECT_EQ(countPixels(scaled, scaled.rect(), Qt::red, 60), 0);
    EXPECT_LT(differingPixels(scaled, plain, 64), area / 25);

    // In a layer of its own size the frame is still one texel to a pixel.
    EXPECT_EQ(differingPixels(panel(2), plain, 2), 0);

    // The square drawn over the view stays over it; the rest is the view's.
    const QImage covered = panel(3);
    EXPECT_EQ(countPixels(covered, QRect(100, 80, 100, 100), kGreen, 2), 100 * 100);
    EXPECT_EQ(differingPixels(covered.copy(0, 0, 100, 265), plain.copy(0, 0, 100, 265), 2), 0);

    // Clipped to its parent: its left half shows, the red behind the right half.
    const QImage clipped = panel(4);
    EXPECT_EQ(differingPixels(clipped.copy(0, 0, 156, 265), plain.copy(0, 0, 156, 265), 2), 0);
    EXPECT_EQ(countPixels(clipped, QRect(156, 0, 157, 265), Qt::red, 2), 157 * 265);

    // Turned with its parent, whose clip is a turned square: the view inside it, red outside.
    const QImage turned = panel(5);
    EXPECT_EQ(countPixels(turned, QRect(116, 92, 80, 80), Qt::red, 60), 0);
    EXPECT_GT(countPixels(turned, QRect(116, 92, 80, 80), kSilver, 2), 80 * 80 / 4);
    EXPECT_GT(countPixels(turned, turned.rect(), kBlue, 8), 2000);
    for (const QPoint corner : {QPoint(2, 2), QPoint(310, 2), QPoint(2, 262), QPoint(310, 262)})
        EXPECT_EQ(QColor(turned.pixel(corner)), QColor(Qt::red)) << corner.x() << ", " << corner.y();
}

} // namespace
} // namespace morvex::test
