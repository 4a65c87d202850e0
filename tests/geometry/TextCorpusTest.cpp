// Every input of the text fuzzer's regression corpus, built in the ordinary test run (and so
// under the sanitizer build's checks too): each once crashed or was slow. As in the fuzzer,
// each is refused by the shape's limits or gives sound geometry: closed, 2-manifold, outward
// solids as deep as asked. Their speed is the fuzzer's and the corpus benchmark's business.

#include "geometry/GeometryError.h"
#include "MeshChecks.h"
#include "TextFuzzInput.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/ShapeValidation.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <unordered_set>
#include <vector>

namespace morvex::test {
namespace {

std::vector<std::string> corpusInputs()
{
    std::vector<std::string> names;
    const QDir dir(test::sourcePath(QStringLiteral("fuzz/text-corpus")));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

class TextCorpus : public ::testing::TestWithParam<std::string> {};

TEST_P(TextCorpus, BuildsSoundGeometry)
{
    QFile file(QDir(test::sourcePath(QStringLiteral("fuzz/text-corpus"))).filePath(QString::fromStdString(GetParam())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
    const QByteArray input = file.readAll();
    const TextShape shape =
        fuzz::decodeTextInput(reinterpret_cast<const std::uint8_t*>(input.constData()), static_cast<std::size_t>(input.size()));

    try {
        validateShape(shape, "corpus");
    } catch (const GeometryError&) {
        return;  // refused with a message before any work: fine
    }
    const TextGeometry geometry = buildTextGeometry(shape);
    const float half = static_cast<float>(0.5 * shape.extrusion);
    std::unordered_set<const GlyphMesh*> checked;
    for (const GlyphPlacement& p : geometry.placements) {
        ASSERT_TRUE(p.mesh && !p.mesh->mesh.empty());
        EXPECT_GE(p.firstCharacter, 0);
        EXPECT_LE(p.firstCharacter + p.characterCount, shape.text.size());
        if (!checked.insert(p.mesh.get()).second)
            continue;
        const TextMesh& mesh = p.mesh->mesh;
        EXPECT_TRUE(normalsAgreeWithWinding(mesh));
        EXPECT_TRUE(boundsMatchVertices(mesh));
        if (shape.extrusion > 0.0) {
            // A flat text's caps meet; a deep one's solids are strict.
            EXPECT_TRUE(isClosedManifold(mesh));
            EXPECT_GT(signedVolume(mesh), 0.0);
            EXPECT_EQ(mesh.boundsMin.z(), -half);
            EXPECT_EQ(mesh.boundsMax.z(), half);
        } else {
            EXPECT_TRUE(isClosedManifold(mesh, EdgeSharing::EvenPerDirection));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, TextCorpus, ::testing::ValuesIn(corpusInputs()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace morvex::test
