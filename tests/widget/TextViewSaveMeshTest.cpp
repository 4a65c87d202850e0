// saveMesh writes what the view shows as a mesh file, and refuses what it cannot write with a
// reason, leaving nothing behind. No drawing involved: it runs on the offscreen platform.

#include <morvex/TextView.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

namespace morvex {
namespace {

using Point = std::array<float, 3>;

struct StlMesh {
    std::vector<std::array<Point, 3>> triangles;
    bool wellFormed = false;
};

StlMesh readBinaryStl(const QString& path)
{
    StlMesh mesh;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return mesh;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 84)
        return mesh;
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.constData() + 80, 4);
    if (bytes.size() != 84 + qsizetype(count) * 50)
        return mesh;
    for (std::uint32_t i = 0; i < count; ++i) {
        const char* record = bytes.constData() + 84 + qsizetype(i) * 50 + 12; // past the normal
        std::array<Point, 3> triangle{};
        std::memcpy(triangle.data(), record, sizeof(triangle));
        mesh.triangles.push_back(triangle);
    }
    mesh.wellFormed = true;
    return mesh;
}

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

} // namespace
} // namespace morvex
