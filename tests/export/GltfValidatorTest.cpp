// glTF output checked by the Khronos validator (npm gltf-validator, run with node).

#include "ExportTestSupport.h"

#include "export/MeshWriter.h"
#include "support/TestPaths.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace morvex {
namespace {

// One validator run per row: the output format, the file name it is written to, and the text
// extruded into it.
struct ValidatorCase {
    const char* name;
    ExportFormat format;
    const char* fileName;
    const char* text;
};

// Makes gtest print a failing parameter by its case name.
void PrintTo(const ValidatorCase& c, std::ostream* os)
{
    *os << c.name;
}

// The rows cover a GLB with a two-line text, a glTF with its separate .bin, and a glTF whose file
// name holds spaces, '#' and '%'.
const ValidatorCase kCases[] = {
    {"glb_two_colours", ExportFormat::Glb, "text.glb", "Morvex\n3D text"},
    {"gltf_with_bin", ExportFormat::Gltf, "text.gltf", "Morvex"},
    {"gltf_name_needing_escapes", ExportFormat::Gltf, "my text #2 %.gltf", "Ab"},
};

class GltfValidatorTest : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(GltfValidatorTest, NoErrors)
{
    // A missing node skips the test, but a missing validator module fails it, with the command
    // that installs it.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        GTEST_SKIP() << "node is not installed: the glTF validator cannot run (scripts/install-deps.sh installs nodejs)";
    const QString module = test::testToolsDir() + QStringLiteral("/node_modules/gltf-validator");
    ASSERT_TRUE(QFileInfo::exists(module + QStringLiteral("/package.json")))
        << "gltf-validator is not installed in " << module.toStdString()
        << "; run scripts/install-test-tools.sh " << QFileInfo(module).path().toStdString() << "/..";

    const ValidatorCase& c = GetParam();
    ExportOptions options;
    options.format = c.format;
    // Distinct face and side colours make the file carry more than one material for the validator
    // to check.
    options.millimetresPerEm = 30.0;
    options.faceColor = QColor(255, 200, 0);
    options.sideColor = QColor(40, 40, 160);
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(c.fileName));
    writeMesh(test::sampleTextMesh(QString::fromUtf8(c.text)), options, path);

    QProcess validator;
    // The script gets the module directory and the written file, and its report is read as JSON
    // from standard output.
    validator.start(node, {test::sourcePath(QStringLiteral("tests/export/validate-gltf.cjs")), module, path});
    ASSERT_TRUE(validator.waitForFinished(60000)) << "validator did not finish";
    const QByteArray output = validator.readAllStandardOutput();
    const QByteArray errors = validator.readAllStandardError();
    EXPECT_EQ(validator.exitCode(), 0) << output.toStdString() << errors.toStdString();
    // An empty object means the output was not a JSON report, so the counts below would mean
    // nothing.
    const QJsonObject issues = QJsonDocument::fromJson(output).object();
    ASSERT_FALSE(issues.isEmpty()) << "no report: " << output.toStdString() << errors.toStdString();
    // toInt(-1) makes a missing count fail instead of passing as zero.
    EXPECT_EQ(issues.value(QStringLiteral("numErrors")).toInt(-1), 0) << output.toStdString();
    // Warnings would show a tool a file it may read differently; there should be none either.
    EXPECT_EQ(issues.value(QStringLiteral("numWarnings")).toInt(-1), 0) << output.toStdString();
}

// Tests are named after each row's name, which gtest needs to be letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, GltfValidatorTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvex
