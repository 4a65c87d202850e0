// Both QML items drawing under an X display: letters where the text is, a text change in the
// next frames, picking in the middle of a letter, and the View3D pick turned into an index.

#include "QuickTestSupport.h"

#include <QQuick3DGeometry>
#include <QQuickItem>
#include <QTest>
#include <QVector3D>

#include <gtest/gtest.h>

namespace morvex::test {
namespace {

const QColor kBlue(0, 0, 255);     // the view's default foreground colour
const QColor kSilver(192, 192, 192); // its default background
const QColor kRed(255, 0, 0);      // GeometryScene.qml's face material
const QColor kSideBlue(0, 0, 255); // its side material

QQuickItem* child(QQuickView& view, const char* name)
{
    return view.rootObject()->findChild<QQuickItem*>(QString::fromUtf8(name));
}

int framesOf(QQuickItem* item) { return item->property("frameCount").toInt(); }

// A grab once the item has drawn more frames than `after`.
QImage grabAfterFrame(QQuickView& view, QQuickItem* item, int after)
{
    EXPECT_TRUE(waitFor([&] { return framesOf(item) > after; })) << item->property("problem").toString().toStdString();
    return view.grabWindow();
}

TEST(TextView3D, DrawsTheDemoLinesInTheMiddleOnItsBackground)
{
    const auto view = showScene("TextViewScene.qml");
    QQuickItem* item = child(*view, "view");
    ASSERT_TRUE(item);
    const QImage image = grabAfterFrame(*view, item, 0);
    ASSERT_EQ(image.size(), QSize(313, 265) * view->devicePixelRatio());
    EXPECT_TRUE(item->property("problem").toString().isEmpty());
    // Shaded blue letters across the middle, silver in the corners.
    const int letters = countPixels(image, QRect(40, 80, 233, 105), kBlue, 120);
    EXPECT_GT(letters, 2000) << "letters drawn: " << letters;
    for (const QRect corner : {QRect(0, 0, 30, 30), QRect(283, 0, 30, 30), QRect(0, 235, 30, 30), QRect(283, 235, 30, 30)})
        EXPECT_EQ(countPixels(image, corner, kSilver, 2), 900);
    image.save(QStringLiteral("quick-textview.png"));
}

TEST(TextView3D, ATextChangeShowsInTheNextFrames)
{
    const auto view = showScene("TextViewScene.qml");
    QQuickItem* item = child(*view, "view");
    const QImage before = grabAfterFrame(*view, item, 0);
    const int frames = framesOf(item);
    item->setProperty("text", QStringLiteral("I"));
    const QImage after = grabAfterFrame(*view, item, frames);
    const QRect middle(0, 0, 313, 265);
    const int was = countPixels(before, middle, kSilver, 2), is = countPixels(after, middle, kSilver, 2);
    EXPECT_GT(is, was + 3000) << "silver pixels before " << was << ", after " << is;
    EXPECT_GT(countPixels(after, QRect(140, 100, 33, 60), kBlue, 120), 50); // the I, in the middle
}

// A long text builds in the background. A short one set while it builds is what the item ends
// with: the long build, finished later, is dropped. An item deleted while its text builds goes
// quietly.
TEST(TextView3D, ATextSetWhileALongOneBuildsWinsAndADeletedItemGoesQuietly)
{
    const QString longText(30000, u'W');
    {
        const auto view = showScene("TextViewScene.qml");
        QQuickItem* item = child(*view, "view");
        grabAfterFrame(*view, item, 0);
        item->setProperty("text", longText);
        QTest::qWait(30); // polished: the long text is building
        const int frames = framesOf(item);
        item->setProperty("text", QStringLiteral("I"));
        grabAfterFrame(*view, item, frames);
        QTest::qWait(1500); // the long build ends meanwhile
        const QImage image = grabAfterFrame(*view, item, framesOf(item) - 1);
        EXPECT_GT(countPixels(image, QRect(0, 0, 313, 265), kSilver, 2), 313 * 265 - 3000);
        EXPECT_GT(countPixels(image, QRect(140, 100, 33, 60), kBlue, 120), 50); // the I, in the middle
        int hit = -1;
        QMetaObject::invokeMethod(item, "characterAt", Q_RETURN_ARG(int, hit), Q_ARG(qreal, 156.5), Q_ARG(qreal, 132.5));
        EXPECT_EQ(hit, 0);
        EXPECT_TRUE(item->property("problem").toString().isEmpty());
    }
    {
        auto view = showScene("TextViewScene.qml");
        QQuickItem* item = child(*view, "view");
        grabAfterFrame(*view, item, 0);
        item->setProperty("text", longText);
        QTest::qWait(30);
        view.reset(); // while the long text builds
        QTest::qWait(1500);
    }
}

TEST(TextView3D, PropertiesChangeTheFrame)
{
    const auto view = showScene("TextViewScene.qml");
    QQuickItem* item = child(*view, "view");
    grabAfterFrame(*view, item, 0);
    int frames = framesOf(item);
    item->setProperty("backgroundColor", QColor(Qt::white));
    item->setProperty("foregroundColor", QColor(Qt::red));
    item->setProperty("lighting", false);
    const QImage image = grabAfterFrame(*view, item, frames);
    EXPECT_EQ(countPixels(image, QRect(0, 0, 30, 30), Qt::white, 2), 900);
    EXPECT_GT(countPixels(image, QRect(40, 80, 233, 105), Qt::red, 2), 2000); // flat colour: exact
    frames = framesOf(item);
    item->setProperty("sideColor", QColor(Qt::green));
    item->setProperty("textRotation", QVector3D(0, 90, 0)); // edge on: the sides, hardly a face
    const QImage edgeOn = grabAfterFrame(*view, item, frames);
    EXPECT_LT(countPixels(edgeOn, QRect(0, 0, 313, 265), Qt::red, 2), 300);
    EXPECT_GT(countPixels(edgeOn, QRect(0, 0, 313, 265), Qt::green, 2), 1000);
}

TEST(TextView3D, CharacterAtTheMiddleOfALetterGivesItsIndex)
{
    const auto view = showScene("TextViewScene.qml");
    QQuickItem* item = child(*view, "view");
    grabAfterFrame(*view, item, 0); // frames come back from the render thread: the first is the design text
    const int frames = framesOf(item);
    item->setProperty("text", QStringLiteral("I   I"));
    const QImage image = grabAfterFrame(*view, item, frames);
    // Along the middle row, the runs of x where a letter is picked.
    const int y = 132;
    QList<QPair<int, int>> runs; // first x, last x
    int hit = -1;
    QList<int> indices;
    for (int x = 0; x < 313; ++x) {
        QMetaObject::invokeMethod(item, "characterAt", Q_RETURN_ARG(int, hit), Q_ARG(qreal, x + 0.5), Q_ARG(qreal, y + 0.5));
        if (hit < 0)
            continue;
        if (runs.isEmpty() || runs.last().second != x - 1) {
            runs.append({x, x});
            indices << hit;
        } else {
            runs.last().second = x;
        }
    }
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(indices, (QList<int>{0, 4}));
    // The picked pixels are the drawn ones.
    for (const auto& run : runs)
        EXPECT_GT(countPixels(image, QRect((run.first + run.second) / 2, y, 1, 1), kBlue, 120), 0);
    EXPECT_EQ(countPixels(image, QRect(156, y, 1, 1), kSilver, 2), 1);
    int outside = 0;
    QMetaObject::invokeMethod(item, "characterAt", Q_RETURN_ARG(int, outside), Q_ARG(qreal, -5), Q_ARG(qreal, y));
    EXPECT_EQ(outside, -1);
}

TEST(TextGeometryInView3D, DrawsFacesAndSidesInTheirOwnMaterials)
{
    const auto view = showScene("GeometryScene.qml");
    QObject* geometry = view->rootObject()->property("geometry").value<QObject*>();
    ASSERT_TRUE(geometry);
    ASSERT_TRUE(waitFor([&] { return geometry->property("status").toInt() == 2; }));
    QTest::qWait(300);
    const QImage front = view->grabWindow();
    front.save(QStringLiteral("quick-geometry.png"));
    const QRect all(0, 0, 400, 300);
    EXPECT_GT(countPixels(front, QRect(50, 75, 300, 150), kRed, 10), 3000);
    // Seen from the front, the sides show only as a rim.
    EXPECT_LT(countPixels(front, all, kSideBlue, 10), countPixels(front, all, kRed, 10) / 3);
    EXPECT_EQ(countPixels(front, QRect(0, 0, 30, 30), Qt::white, 2), 900);

    QObject* model = view->rootObject()->property("model").value<QObject*>();
    model->setProperty("eulerRotation", QVector3D(0, 50, 0));
    QTest::qWait(300);
    const QImage turned = view->grabWindow();
    // Turned, the sides take a far larger share of what is drawn.
    const auto sideShare = [&](const QImage& image) {
        return double(countPixels(image, all, kSideBlue, 10)) / countPixels(image, all, kRed, 10);
    };
    EXPECT_GT(sideShare(turned), 1.5 * sideShare(front)) << sideShare(turned) << " against " << sideShare(front);
    EXPECT_GT(countPixels(turned, all, kRed, 10), 1000);
    turned.save(QStringLiteral("quick-geometry-turned.png"));

    // A text change shows in the next frames.
    model->setProperty("eulerRotation", QVector3D(0, 0, 0));
    geometry->setProperty("text", QStringLiteral("I"));
    ASSERT_TRUE(waitFor([&] { return geometry->property("status").toInt() == 2; }));
    QTest::qWait(300);
    EXPECT_LT(countPixels(view->grabWindow(), all, kRed, 10), countPixels(front, all, kRed, 10) / 5);
}

TEST(TextGeometryInView3D, APickInTheMiddleOfALetterGivesItsIndex)
{
    const auto view = showScene("GeometryScene.qml");
    QObject* geometry = view->rootObject()->property("geometry").value<QObject*>();
    geometry->setProperty("text", QStringLiteral("I   I"));
    ASSERT_TRUE(waitFor([&] { return geometry->property("status").toInt() == 2 &&
                                     geometry->property("triangleCount").toInt() > 0; }));
    QTest::qWait(300);
    const auto* g = qobject_cast<QQuick3DGeometry*>(geometry);
    const QVector3D lo = g->boundsMin(), hi = g->boundsMax();
    const float y = (lo.y() + hi.y()) / 2;
    struct Case { QVector3D local; int index; };
    for (const Case& c : {Case{{lo.x() + 0.04f, y, hi.z()}, 0}, Case{{hi.x() - 0.04f, y, hi.z()}, 4}}) {
        QVariant index;
        QMetaObject::invokeMethod(view->rootObject(), "characterAtModelPoint", Q_RETURN_ARG(QVariant, index),
                                  Q_ARG(QVariant, QVariant::fromValue(c.local)));
        EXPECT_EQ(index.toInt(), c.index) << "at " << c.local.x();
    }
}

} // namespace
} // namespace morvex::test
