// TextView3D where Qt Quick does not render with OpenGL (here its software renderer): a
// message in its rectangle, one warning, properties and refusals working as ever.

#include "QuickTestSupport.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QVector3D>

#include <gtest/gtest.h>

#include <limits>

namespace morvex::test {
namespace {

TEST(TextView3DWithoutOpenGL, SaysSoInItsRectangleAndLogsOnce)
{
    // Created first, so warnings from both scenes are captured.
    QuickWarnings warnings;
    const auto view = showScene("TextViewScene.qml");
    // The checks assume Qt Quick's software renderer.
    ASSERT_EQ(view->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
    // A second view of the same scene; the single warning expected below means the message is
    // logged once across both views.
    const auto second = showScene("TextViewScene.qml");
    // The TextView3D is found by its objectName "view".
    QQuickItem* item = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("view"));
    ASSERT_TRUE(item);
    ASSERT_TRUE(waitFor([&] { return !item->property("problem").toString().isEmpty(); }));
    EXPECT_TRUE(item->property("problem").toString().contains(QStringLiteral("OpenGL")));
    // A short wait so the message is drawn before the grab.
    QTest::qWait(100);
    const QImage image = view->grabWindow();
    // The silver background with a dashed frame and dark words, no blue letters.
    EXPECT_GT(countPixels(image, image.rect(), QColor(192, 192, 192), 2), image.width() * image.height() / 2);
    // Tolerance 100 also counts antialiased grey around the dark words.
    EXPECT_GT(countPixels(image, QRect(20, 60, 273, 145), Qt::black, 100), 30);
    EXPECT_EQ(countPixels(image, image.rect(), QColor(0, 0, 255), 60), 0);
    // No 3D frame is drawn without OpenGL.
    EXPECT_EQ(item->property("frameCount").toInt(), 0);
    EXPECT_EQ(warnings.messages().size(), 1) << warnings.messages().join(QLatin1Char('\n')).toStdString();

    // Its properties keep working.
    const QMetaObject* meta = item->metaObject();
    QSignalSpy rotated(item, meta->property(meta->indexOfProperty("textRotation")).notifySignal());
    item->setProperty("textRotation", QVector3D(10, 20, 30));
    EXPECT_EQ(item->property("textRotation").value<QVector3D>(), QVector3D(10, 20, 30));
    EXPECT_EQ(rotated.count(), 1);
    // The same value again must emit no second signal.
    item->setProperty("textRotation", QVector3D(10, 20, 30));
    EXPECT_EQ(rotated.count(), 1);
}

// A value the widget refuses: one warning naming the property, nothing changes, no signal.
struct RefusedValue {
    // Also expected right after "TextView3D: " at the start of the warning.
    const char* property;
    QVariant value;
};

class TextView3DRefuses : public ::testing::TestWithParam<RefusedValue> {};

TEST_P(TextView3DRefuses, WithAWarningNamingThePropertyAndChangesNothing)
{
    QQmlEngine engine;
    // Created without a window, so the refusals are checked apart from rendering.
    const auto item = createQml(engine, "import QtQuick\nimport Morvex\nTextView3D { width: 100; height: 80 }");
    ASSERT_TRUE(item);
    const char* name = GetParam().property;
    const QVariant before = item->property(name);
    const QMetaObject* meta = item->metaObject();
    QSignalSpy changed(item.get(), meta->property(meta->indexOfProperty(name)).notifySignal());
    // Created after the item, so only the set's warning is counted.
    QuickWarnings warnings;
    item->setProperty(name, GetParam().value);
    EXPECT_EQ(item->property(name), before);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(warnings.messages().size(), 1);
    // The prefix must be followed directly by the property name.
    EXPECT_TRUE(warnings.messages().first().startsWith(QStringLiteral("TextView3D: ") + QLatin1String(name)))
        << warnings.messages().first().toStdString();
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Float infinity, for QVector3D's float components.
const float kInfF = std::numeric_limits<float>::infinity();

// Refused values include default-constructed (invalid) colours, non-finite vector components,
// out-of-range numbers, justified alignment, a font with an empty family, and antialiasing of 3
// and 16.
INSTANTIATE_TEST_SUITE_P(Values, TextView3DRefuses,
    ::testing::Values(
        RefusedValue{"extrusion", 0.0}, RefusedValue{"extrusion", kNaN}, RefusedValue{"specular", 1.5},
        RefusedValue{"specular", -0.1}, RefusedValue{"quality", 0}, RefusedValue{"bevelSegments", 99},
        RefusedValue{"smoothAngle", -1.0}, RefusedValue{"lineSpacing", 11.0}, RefusedValue{"wrapWidth", -3.0},
        RefusedValue{"foregroundColor", QColor()}, RefusedValue{"backgroundColor", QColor()},
        RefusedValue{"textRotation", QVector3D(kInfF, 0, 0)}, RefusedValue{"textPosition", QVector3D(0, kNaN, 0)},
        RefusedValue{"textScale", QVector3D(1, 1, kInfF)}, RefusedValue{"lightPosition", QVector3D(kNaN, 0, 0)},
        RefusedValue{"alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignJustify))},
        RefusedValue{"font", QVariant::fromValue(QFont(QString()))}, RefusedValue{"antialiasing", 3},
        RefusedValue{"antialiasing", 16}));

TEST(TextView3D, SaveMeshWritesTheTextOrSaysWhyNot)
{
    QQmlEngine engine;
    const auto item = createQml(engine, "import QtQuick\nimport Morvex\nTextView3D { text: \"Hi\"; font.family: \"DejaVu Sans\" }");
    ASSERT_TRUE(item);
    // The directory and the files in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    bool saved = false;
    const QString path = dir.filePath(QStringLiteral("hi.stl"));
    // saveMesh is called by name through the meta-object, and its bool result lands in saved.
    QMetaObject::invokeMethod(item.get(), "saveMesh", Q_RETURN_ARG(bool, saved), Q_ARG(QString, path));
    EXPECT_TRUE(saved);
    // A mesh of "Hi" must take more than 1000 bytes.
    EXPECT_GT(QFileInfo(path).size(), 1000);

    QuickWarnings warnings;
    QMetaObject::invokeMethod(item.get(), "saveMesh", Q_RETURN_ARG(bool, saved),
                              Q_ARG(QString, dir.filePath(QStringLiteral("missing/dir/hi.stl"))));
    EXPECT_FALSE(saved);
    QMetaObject::invokeMethod(item.get(), "saveMesh", Q_RETURN_ARG(bool, saved),
                              Q_ARG(QString, dir.filePath(QStringLiteral("hi.unknown"))));
    EXPECT_FALSE(saved);
    // One warning for each failed save.
    EXPECT_EQ(warnings.messages().size(), 2);
    // The refused format leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("hi.unknown"))));
}

} // namespace
} // namespace morvex::test
