// saveMesh writes what the view shows as a mesh file, and refuses what it cannot write with a
// reason, leaving nothing behind. No drawing involved: it runs on the offscreen platform.

#include <morvex/TextView.h>

#include "support/StlFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace morvex {
namespace {

using test::heightOf;
using test::readBinaryStl;
using test::StlMesh;
using Point = test::StlPoint;

// Every directed edge, after welding equal positions, is met once and its reverse once: a
// closed surface whose triangles agree on their orientation.
bool closedAndOriented(const StlMesh& mesh)
{
    std::map<Point, int> ids;
    const auto id = [&](const Point& p) { return ids.emplace(p, int(ids.size())).first->second; };
    std::map<std::pair<int, int>, int> directed;
    for (const auto& triangle : mesh.triangles) {
        const int v[3] = {id(triangle[0]), id(triangle[1]), id(triangle[2])};
        for (int i = 0; i < 3; ++i)
            ++directed[{v[i], v[(i + 1) % 3]}];
    }
    for (const auto& [edge, count] : directed) {
        const auto reverse = directed.find({edge.second, edge.first});
        if (count != 1 || reverse == directed.end() || reverse->second != 1)
            return false;
    }
    return true;
}

TEST(TextViewSaveMesh, WritesTheShownTextAsAClosedStl)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextView view;
    view.setText(QStringLiteral("Mo\rA"));
    view.setBevelSize(0.02);
    view.setBevelDepth(0.02);
    view.setSideColor(Qt::red);
    const QString path = dir.filePath(QStringLiteral("text.stl"));
    QString error = QStringLiteral("stale");
    ASSERT_TRUE(view.saveMesh(path, &error)) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());

    const StlMesh mesh = readBinaryStl(path);
    ASSERT_TRUE(mesh.wellFormed);
    EXPECT_GT(mesh.triangles.size(), 100u);
    EXPECT_TRUE(closedAndOriented(mesh));

    // A longer text makes more triangles: the file follows the view's text.
    view.setText(QStringLiteral("Mo\rAX"));
    ASSERT_TRUE(view.saveMesh(path));
    EXPECT_GT(readBinaryStl(path).triangles.size(), mesh.triangles.size());
}

TEST(TextViewSaveMesh, RefusesWhatItCannotWriteAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextView view;
    view.setText(QStringLiteral("Morvex"));
    struct Row {
        const char* name;
        QString path;
    } const rows[] = {
        {"missing directory", dir.filePath(QStringLiteral("missing/text.stl"))},
        {"unknown extension", dir.filePath(QStringLiteral("text.xyz"))},
        {"no extension", dir.filePath(QStringLiteral("text"))},
        {"empty path", QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        EXPECT_FALSE(view.saveMesh(row.path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(view.saveMesh(row.path)) << "without a place for the reason too";
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // Nothing drawable is refused too, and says so.
    view.setText(QStringLiteral("   "));
    QString error;
    EXPECT_FALSE(view.saveMesh(dir.filePath(QStringLiteral("blank.stl")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("blank.stl"))));
}

// The capital height sets the size in the file; a bound on triangles refuses a text that makes
// more, before anything is written; options that make no sense are refused with a reason.
TEST(TextViewSaveMesh, OptionsSizeTheLettersAndBoundTheWork)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextView view;
    view.setText(QStringLiteral("HI")); // capitals only: the text's height is the capital height
    const QString path = dir.filePath(QStringLiteral("text.stl"));
    for (const double mm : {5.0, 10.0, 42.0}) {
        SCOPED_TRACE(mm);
        TextView::MeshFileOptions options;
        options.setCapHeightMm(mm);
        QString error;
        ASSERT_TRUE(view.saveMesh(path, options, &error)) << error.toStdString();
        EXPECT_NEAR(heightOf(readBinaryStl(path)), mm, mm * 0.01);
    }
    const std::size_t triangles = view.triangleCount(); // of the geometry saved
    ASSERT_GT(triangles, 0u);
    QFile::remove(path);

    struct Row {
        const char* name;
        double capHeightMm;
        std::size_t maxTriangles;
        bool written;
    } const rows[] = {
        {"exactly the bound", 10.0, triangles, true},
        {"one triangle over the bound", 10.0, triangles - 1, false},
        {"no bound", 10.0, 0, true},
        {"zero height", 0.0, 0, false},
        {"negative height", -3.0, 0, false},
        {"not a number", std::nan(""), 0, false},
        {"infinite", std::numeric_limits<double>::infinity(), 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        TextView::MeshFileOptions options;
        options.setCapHeightMm(row.capHeightMm);
        options.setMaxTriangles(row.maxTriangles);
        const bool written = view.saveMesh(path, options, &error);
        EXPECT_EQ(written, row.written) << error.toStdString();
        EXPECT_EQ(QFile::exists(path), row.written);
        EXPECT_EQ(error.isEmpty(), row.written);
        QFile::remove(path);
    }
}

// The options are a value of one pointer (fields can be added without breaking programs):
// copies are independent and compare field by field.
TEST(TextViewSaveMesh, OptionsAreAValue)
{
    static_assert(sizeof(TextView::MeshFileOptions) == sizeof(void*));
    const TextView::MeshFileOptions defaults;
    EXPECT_EQ(defaults.capHeightMm(), 10.0);
    EXPECT_EQ(defaults.maxTriangles(), 0u);
    TextView::MeshFileOptions copy = defaults;
    EXPECT_EQ(copy, defaults);
    copy.setMaxTriangles(100);
    EXPECT_NE(copy, defaults);
    EXPECT_EQ(defaults.maxTriangles(), 0u);
    copy.setMaxTriangles(0);
    copy.setCapHeightMm(5);
    EXPECT_NE(copy, defaults);
    copy.setCapHeightMm(10);
    EXPECT_EQ(copy, defaults);
}

// A refused height is named, with the value given.
TEST(TextViewSaveMesh, RefusedHeightIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TextView view;
    TextView::MeshFileOptions options;
    options.setCapHeightMm(-3);
    QString error;
    EXPECT_FALSE(view.saveMesh(dir.filePath(QStringLiteral("x.stl")), options, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("capHeightMm"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("-3"))) << error.toStdString();
}

} // namespace
} // namespace morvex
