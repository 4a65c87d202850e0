// What the widget and the QML item share from the view core, checked once over both faces: a
// font added brings back a text that had none (a TextGeometry's too), a long build is overtaken
// by a newer text, refused values change nothing, a text the builder refuses says why and the
// next one draws, saveMesh writes the geometry held with its options, OpenGL lost says so and a
// face shown again once it is back draws, a face destroyed mid-build leaves nothing behind, and
// picking finds the letter drawn. Runs with no fonts at all until the first test adds one. Needs
// an X display. (How long a destruction stalls the GUI thread is measured in
// bench/quick/DestroyStall.cpp.)

#include "QuickTestSupport.h"

#include "support/FontFiles.h"
#include "support/LongTexts.h"
#include "support/NoFonts.h"
#include "support/QtTests.h"
#include "support/StlFiles.h"
#include "support/ViewPixels.h"

#include <morvex/TextView.h>

#include <QFontDatabase>
#include <QFile>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVariantMap>
#include <QVector3D>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>

namespace morvex::test {
namespace {

const QRgb kSilver = qRgb(192, 192, 192);
const QColor kBlue(0, 0, 255);

// One face of the view, shown at the demo's size, as the tests see it.
struct Face {
    virtual ~Face() = default;
    virtual QObject* object() = 0;
    virtual QImage grab() = 0;
    virtual int frames() = 0;
    virtual int characterAt(QPointF at) = 0;
    virtual const char* rotation() const = 0;
    // The face's saveMesh with the file options by their names (the widget's MeshFileOptions,
    // the item's options object).
    virtual bool saveMesh(const QString& path, const QVariantMap& options) = 0;
    // Shown again as a program would bring it back: the widget hidden and shown, the item taken
    // out of its window and put back.
    virtual void showAgain() = 0;
};

struct WidgetFace final : Face {
    TextView view;
    WidgetFace()
    {
        view.resize(313, 265);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QObject* object() override { return &view; }
    QImage grab() override { return view.grab().toImage(); }
    int frames() override { return static_cast<int>(view.frameCount()); }
    int characterAt(QPointF at) override { return view.characterAt(at.toPoint()); }
    const char* rotation() const override { return "rotation"; }
    bool saveMesh(const QString& path, const QVariantMap& options) override
    {
        TextView::MeshFileOptions file;
        if (options.contains(QStringLiteral("capHeightMm")))
            file.setCapHeightMm(options.value(QStringLiteral("capHeightMm")).toDouble());
        if (options.contains(QStringLiteral("maxTriangles")))
            file.setMaxTriangles(options.value(QStringLiteral("maxTriangles")).toULongLong());
        QString error;
        const bool saved = view.saveMesh(path, file, &error);
        EXPECT_EQ(error.isEmpty(), saved) << error.toStdString();
        return saved;
    }
    void showAgain() override
    {
        view.hide();
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

struct ItemFace final : Face {
    std::unique_ptr<QQuickView> window = std::make_unique<QQuickView>();
    QQuickItem* item = nullptr;
    ItemFace()
    {
        addModuleImportPath(*window->engine());
        window->setResizeMode(QQuickView::SizeRootObjectToView);
        QQmlComponent component(window->engine());
        component.setData("import QtQuick\nimport Morvex\nTextView3D {}", QUrl());
        item = qobject_cast<QQuickItem*>(component.create());
        EXPECT_TRUE(item) << component.errorString().toStdString();
        window->setContent(QUrl(), &component, item);
        window->resize(313, 265);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QObject* object() override { return item; }
    QImage grab() override { return window->grabWindow(); }
    int frames() override { return item->property("frameCount").toInt(); }
    int characterAt(QPointF at) override
    {
        int hit = -2;
        QMetaObject::invokeMethod(item, "characterAt", Q_RETURN_ARG(int, hit), Q_ARG(qreal, at.x()),
                                  Q_ARG(qreal, at.y()));
        return hit;
    }
    const char* rotation() const override { return "textRotation"; }
    bool saveMesh(const QString& path, const QVariantMap& options) override
    {
        bool saved = false;
        EXPECT_TRUE(QMetaObject::invokeMethod(item, "saveMesh", Q_RETURN_ARG(bool, saved), Q_ARG(QString, path),
                                              Q_ARG(QVariantMap, options)));
        return saved;
    }
    void showAgain() override
    {
        item->setParentItem(nullptr);
        item->setParentItem(window->contentItem());
    }
};

using MakeFace = std::function<std::unique_ptr<Face>()>;

struct FaceRow {
    const char* name;
    MakeFace make;
};

const FaceRow kFaces[] = {
    {"widget", [] { return std::make_unique<WidgetFace>(); }},
    {"item", [] { return std::make_unique<ItemFace>(); }},
};

// The letters drawn: pixels that are not the silver background.
int letters(Face& face)
{
    return coverage(face.grab(), kSilver).count;
}

// Waits for a frame after `after` and for the events it brings to settle.
void settleAfter(Face& face, int after)
{
    EXPECT_TRUE(waitFor([&] { return face.frames() > after; }));
    QTest::qWait(100);
}

class BothFaces : public ::testing::TestWithParam<FaceRow> {};

// First of all: the process has no font until this adds one.
TEST(BothFacesAtOnce, AFontAddedBringsBackTheTextOfEach)
{
    std::vector<std::unique_ptr<Face>> faces;
    for (const FaceRow& row : kFaces)
        faces.push_back(row.make());
    // And a TextGeometry, which builds with the same text library.
    QQmlEngine engine;
    addModuleImportPath(engine);
    const auto geometry = createQml(engine, "import Morvex\nTextGeometry { text: \"Again\" }");
    ASSERT_TRUE(geometry);
    QTest::qWait(500);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        faces[i]->object()->setProperty("text", QStringLiteral("Again"));
        QTest::qWait(300);
        EXPECT_LT(countPixels(faces[i]->grab(), QRect(0, 0, 313, 265), kBlue, 60), 20) << kFaces[i].name;
    }
    EXPECT_EQ(geometry->property("triangleCount").toInt(), 0);
    // The item says why, as the widget writes over its frame.
    QObject* item = faces[1]->object();
    EXPECT_TRUE(item->property("problem").toString().startsWith(QStringLiteral("No font could be loaded")))
        << item->property("problem").toString().toStdString();
    ASSERT_GE(QFontDatabase::addApplicationFont(QString::fromLatin1(fontfiles::kLatoBlack)), 0);
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(kFaces[i].name);
        EXPECT_TRUE(waitFor([&] { return countPixels(faces[i]->grab(), QRect(0, 0, 313, 265), kBlue, 60) > 500; }))
            << "no letters after a font arrived";
    }
    EXPECT_TRUE(waitFor([&] { return item->property("problem").toString().isEmpty(); }))
        << item->property("problem").toString().toStdString();
    EXPECT_TRUE(waitFor([&] { return geometry->property("triangleCount").toInt() > 100; }))
        << geometry->property("errorString").toString().toStdString();
}

TEST_P(BothFaces, ALongTextBuildingIsOvertakenByANewerOne)
{
    const auto face = GetParam().make();
    face->object()->setProperty("text", QStringLiteral("I"));
    settleAfter(*face, 0);
    const int frames = face->frames();
    face->object()->setProperty("text", QString(30000, u'W'));
    QTest::qWait(30); // the long text is building
    face->object()->setProperty("text", QStringLiteral("I"));
    QTest::qWait(1500); // the long build, cancelled, would have ended meanwhile
    const QImage image = face->grab();
    EXPECT_GE(face->frames(), frames);
    EXPECT_EQ(face->object()->property("text").toString(), QStringLiteral("I"));
    // The I in the middle, and nothing of the Ws.
    EXPECT_GT(countPixels(image, QRect(120, 60, 73, 145), kBlue, 120), 50);
    EXPECT_LT(coverage(image, kSilver).count, 313 * 265 / 8);
    EXPECT_EQ(face->characterAt({156.5, 132.5}), 0);
}

TEST_P(BothFaces, PickingFindsTheLetterDrawnAndNothingBesideIt)
{
    const auto face = GetParam().make();
    face->object()->setProperty("text", QStringLiteral("I"));
    face->object()->setProperty(face->rotation(), QVector3D(0, 30, 0));
    settleAfter(*face, 0);
    EXPECT_EQ(face->characterAt({156.5, 132.5}), 0);
    EXPECT_EQ(face->characterAt({5, 5}), -1);
    EXPECT_EQ(face->characterAt({-3, 400}), -1);
}

struct Refused {
    const char* property; // the same name on both faces
    QVariant value;
};

TEST_P(BothFaces, RefusedValuesChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Refused rows[] = {
        {"extrusion", nan},          {"extrusion", -1.0},      {"specular", 1.5},
        {"quality", 0},              {"bevelSegments", 99},    {"lineSpacing", 11.0},
        {"foregroundColor", QColor()}, {"antialiasing", 3},    {"wrapWidth", -3.0},
        {"font", QVariant::fromValue(QFont(QString()))},
    };
    const auto face = GetParam().make();
    for (const Refused& row : rows) {
        SCOPED_TRACE(row.property);
        const QVariant before = face->object()->property(row.property);
        face->object()->setProperty(row.property, row.value);
        EXPECT_EQ(face->object()->property(row.property), before);
    }
    // Still drawing.
    const int frames = face->frames();
    face->object()->setProperty("text", QStringLiteral("Ok"));
    settleAfter(*face, frames);
    EXPECT_GT(letters(*face), 500);
}

// A text longer than the builder takes is kept as given, draws nothing and says why; the next
// text draws again.
TEST_P(BothFaces, ATextTheBuilderRefusesDrawsNothingAndTheNextDraws)
{
    const auto face = GetParam().make();
    const QString huge(2 * 1024 * 1024 + 1, u'W');
    face->object()->setProperty("text", huge);
    QTest::qWait(300);
    EXPECT_EQ(face->object()->property("text").toString().size(), huge.size());
    EXPECT_LT(countPixels(face->grab(), QRect(0, 0, 313, 265), kBlue, 60), 20);
    if (QString(GetParam().name) == QLatin1String("item")) {
        EXPECT_TRUE(face->object()->property("problem").toString().contains(QStringLiteral("2097152")))
            << face->object()->property("problem").toString().toStdString();
    }
    const int frames = face->frames();
    face->object()->setProperty("text", QStringLiteral("I"));
    settleAfter(*face, frames);
    EXPECT_GT(countPixels(face->grab(), QRect(120, 60, 73, 145), kBlue, 120), 50);
    EXPECT_EQ(face->characterAt({156.5, 132.5}), 0);
}

// saveMesh writes the geometry the face holds, sized and bounded by the same options on both
// faces; a refused option writes nothing.
TEST_P(BothFaces, SaveMeshWritesWithTheOptions)
{
    const auto face = GetParam().make();
    face->object()->setProperty("text", QStringLiteral("HI")); // capitals only: the height is theirs
    face->object()->setProperty(face->rotation(), QVector3D(20, 40, 0)); // not in the file
    settleAfter(*face, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hi.stl"));
    struct Row {
        const char* name;
        QVariantMap options;
        double heightMm; // 0: nothing written
    } const rows[] = {
        {"the defaults", {}, 10.0},
        {"taller", {{"capHeightMm", 42.0}}, 42.0},
        {"smaller, within a bound", {{"capHeightMm", 5.0}, {"maxTriangles", 1000000}}, 5.0},
        {"over the bound", {{"maxTriangles", 1}}, 0},
        {"a height of zero", {{"capHeightMm", 0.0}}, 0},
        {"a height not a number", {{"capHeightMm", std::numeric_limits<double>::quiet_NaN()}}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool written = face->saveMesh(path, row.options);
        EXPECT_EQ(written, row.heightMm > 0);
        EXPECT_EQ(QFile::exists(path), written);
        if (written) {
            const test::StlMesh mesh = test::readBinaryStl(path);
            ASSERT_TRUE(mesh.wellFormed);
            EXPECT_NEAR(test::heightOf(mesh), row.heightMm, row.heightMm * 0.01);
        }
        QFile::remove(path);
    }
}

// What a script can give the item's saveMesh that a C++ caller cannot: names that are no option
// and values of the wrong kind, refused with nothing written.
TEST(TextView3DSaveMesh, RefusesWhatIsNoOption)
{
    ItemFace face;
    face.item->setProperty("text", QStringLiteral("HI"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hi.stl"));
    const QVariantMap rows[] = {
        {{"capHeight", 5.0}},
        {{"maxTriangles", -1}},
        {{"maxTriangles", QStringLiteral("many")}},
        {{"capHeightMm", QStringLiteral("tall")}},
    };
    for (const QVariantMap& options : rows) {
        SCOPED_TRACE(options.firstKey().toStdString());
        QuickWarnings warnings;
        EXPECT_FALSE(face.saveMesh(path, options));
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_EQ(warnings.messages().size(), 1);
        EXPECT_TRUE(warnings.messages().front().contains(options.firstKey())) << warnings.messages().front().toStdString();
    }
}

// OpenGL that could not be used (turned off here, as on a machine without it) says so, and a
// face shown again once it can be used draws again.
TEST_P(BothFaces, OpenGLLostAndBack)
{
    qputenv("MORVEX_NO_OPENGL", "1");
    const auto face = GetParam().make();
    face->object()->setProperty("text", QStringLiteral("I"));
    QTest::qWait(300);
    EXPECT_LT(countPixels(face->grab(), QRect(120, 60, 73, 145), kBlue, 120), 20);
    if (QString(GetParam().name) == QLatin1String("item")) {
        EXPECT_TRUE(face->object()->property("problem").toString().contains(QStringLiteral("OpenGL")));
    }
    qunsetenv("MORVEX_NO_OPENGL");
    const int frames = face->frames();
    face->showAgain();
    settleAfter(*face, frames);
    EXPECT_GT(countPixels(face->grab(), QRect(120, 60, 73, 145), kBlue, 120), 50);
    EXPECT_TRUE(face->object()->property("problem").toString().isEmpty());
}

// A face destroyed while its long text builds: the build is cancelled and left to end on its
// own, and when it does it finds nobody (under the sanitizers, no use of the face after it went);
// the next face draws as usual.
TEST_P(BothFaces, DestroyedMidBuildLeavesNothingBehind)
{
    {
        const auto face = GetParam().make();
        face->object()->setProperty("text", test::longText(80000));
        QTest::qWait(300); // the build is under way
    }
    QThreadPool::globalInstance()->waitForDone();
    QTest::qWait(100); // the abandoned build's queued report runs, and finds nobody
    const auto face = GetParam().make();
    face->object()->setProperty("text", QStringLiteral("I"));
    settleAfter(*face, 0);
    EXPECT_GT(countPixels(face->grab(), QRect(120, 60, 73, 145), kBlue, 120), 50);
    EXPECT_EQ(face->characterAt({156.5, 132.5}), 0);
}

INSTANTIATE_TEST_SUITE_P(Faces, BothFaces, ::testing::ValuesIn(kFaces),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace morvex::test

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!morvex::test::useNoFonts(dir))
        return 2;
    return morvex::test::runTestsInApplication(argc, argv);
}
