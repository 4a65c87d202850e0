// A write that fails at any point leaves the directory as it was: no partial file, no companion,
// no staging directory, and an older file at the path untouched.

#include "ExportTestSupport.h"

#include "export/ExportError.h"
#include "export/MeshWriter.h"
#include "export/StagedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>
#include <string>

namespace morvex {
namespace {

struct Interruption {
    const char* name;
    ExportFormat format;
    const char* fileName;
    const char* failAtStep;
};

void PrintTo(const Interruption& c, std::ostream* os)
{
    *os << c.name;
}

const Interruption kInterruptions[] = {
    {"stl_while_encoding", ExportFormat::Stl, "t.stl", "encoding"},
    {"stl_before_commit", ExportFormat::Stl, "t.stl", "committing"},
    {"obj_while_writing", ExportFormat::Obj, "t.obj", "writing"},
    {"obj_before_commit", ExportFormat::Obj, "t.obj", "committing"},
    {"glb_before_commit", ExportFormat::Glb, "t.glb", "committing"},
    {"gltf_before_commit", ExportFormat::Gltf, "t.gltf", "committing"},
    {"gltf_while_placing", ExportFormat::Gltf, "t.gltf", "placing"},
};

struct InjectedFailure : std::runtime_error {
    InjectedFailure() : std::runtime_error("injected") {}
};

class InterruptedWriteTest : public ::testing::TestWithParam<Interruption> {};

TEST_P(InterruptedWriteTest, LeavesNoFileAndKeepsTheOldOne)
{
    const Interruption& c = GetParam();
    const TextMesh mesh = test::sampleTextMesh(QStringLiteral("Ok"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromUtf8(c.fileName));
    ExportOptions options;
    options.format = c.format;

    bool reached = false;
    const auto failAt = [&](const char* step) {
        if (std::string(step) == c.failAtStep) {
            reached = true;
            throw InjectedFailure();
        }
    };
    EXPECT_THROW(writeMesh(mesh, options, path, failAt), InjectedFailure);
    EXPECT_TRUE(reached) << "the writer never reached " << c.failAtStep;
    EXPECT_EQ(test::directoryEntries(dir.path()), QStringList()) << "nothing written";

    // An older export at the same path survives a failed replacement whole.
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older export");
    }
    EXPECT_THROW(writeMesh(mesh, options, path, failAt), InjectedFailure);
    EXPECT_EQ(test::directoryEntries(dir.path()), QStringList(QString::fromUtf8(c.fileName)));
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("older export"));

    // Without the injected failure the same call replaces it.
    writeMesh(mesh, options, path);
    EXPECT_GT(QFileInfo(path).size(), 100);
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptedWriteTest, ::testing::ValuesIn(kInterruptions),
                         [](const auto& info) { return std::string(info.param.name); });

std::string messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ExportError& e) {
        return e.what();
    }
    return "(no ExportError)";
}

TEST(FailedWrite, PathsThatCannotBeWritten)
{
    const TextMesh mesh = test::sampleTextMesh(QStringLiteral("Ok"));
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("taken.stl"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("model.mtl"))).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir(QStringLiteral("folder.stl"));
    QFile(dir.filePath(QStringLiteral("plainfile"))).open(QIODevice::WriteOnly);
    const QStringList before = test::directoryEntries(dir.path());

    struct Row {
        const char* name;
        QString path;
        ExportFormat format;
        const char* messagePart;
    };
    const Row rows[] = {
        {"missing_directory", dir.filePath(QStringLiteral("no/such/dir/t.stl")), ExportFormat::Stl, "does not exist"},
        {"parent_is_a_file", dir.filePath(QStringLiteral("plainfile/t.stl")), ExportFormat::Stl, "not a directory"},
        {"path_is_a_directory", dir.filePath(QStringLiteral("folder.stl")), ExportFormat::Stl, "is a directory"},
        {"file_exists", dir.filePath(QStringLiteral("taken.stl")), ExportFormat::Stl, "already exists"},
        {"companion_exists", dir.filePath(QStringLiteral("model.obj")), ExportFormat::Obj, "model.mtl\": the file already exists"},
        {"companion_is_the_file", dir.filePath(QStringLiteral("x.bin")), ExportFormat::Gltf, "same name"},
        {"empty_path", QString(), ExportFormat::Stl, "no file name"},
    };
    for (const Row& row : rows) {
        ExportOptions options;
        options.format = row.format;
        options.overwrite = false;
        const std::string message = messageOf([&] { writeMesh(mesh, options, row.path); });
        EXPECT_NE(message.find(row.messagePart), std::string::npos) << row.name << ": " << message;
    }
    EXPECT_EQ(test::directoryEntries(dir.path()), before);
}

TEST(FailedWrite, EmptyOrBrokenMeshIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.stl"));
    EXPECT_NE(messageOf([&] { writeMesh(TextMesh{}, ExportOptions{}, path); }).find("nothing drawable"), std::string::npos);
    TextMesh broken = test::sampleTextMesh(QStringLiteral("x"));
    broken.indices.back() = static_cast<std::uint32_t>(broken.vertices.size());
    EXPECT_NE(messageOf([&] { writeMesh(broken, ExportOptions{}, path); }).find("refers to vertex"), std::string::npos);
    EXPECT_EQ(test::directoryEntries(dir.path()), QStringList());
}

TEST(FailedWrite, UnwritableDirectory)
{
    QTemporaryDir dir;
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QString target = locked;
    // Permissions do not stop root; a read-only system directory does.
    if (QFile probe(QDir(locked).filePath(QStringLiteral("probe"))); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        target = QStringLiteral("/sys");
        if (::access("/sys", W_OK) == 0 && QDir(target).mkdir(QStringLiteral(".morvex-probe"))) {
            QDir(target).rmdir(QStringLiteral(".morvex-probe"));
            GTEST_SKIP() << "no directory here refuses writes to this user";
        }
    }
    const std::string message = messageOf([&] { writeMesh(test::sampleTextMesh(QStringLiteral("x")), ExportOptions{},
                                                          QDir(target).filePath(QStringLiteral("t.stl"))); });
    EXPECT_NE(message.find("cannot write into the directory"), std::string::npos) << message;
    EXPECT_FALSE(QFileInfo::exists(QDir(target).filePath(QStringLiteral("t.stl"))));
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The main file is renamed last; if that fails, the companion renamed just before is taken away
// again, so no .mtl or .bin is left without its file.
TEST(StagedFiles, FailedCommitTakesBackWhatItPlaced)
{
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("m.obj"));
    const QString companion = dir.filePath(QStringLiteral("m.mtl"));
    {
        StagedFiles files(dir.path());
        files.write(main, "obj");
        files.write(companion, "mtl");
        // Something takes the main file's name before the commit: a directory with content,
        // which rename cannot replace.
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("m.obj/inside")));
        EXPECT_THROW(files.commit(), ExportError);
        EXPECT_FALSE(QFileInfo::exists(companion));
    }
    EXPECT_EQ(test::directoryEntries(dir.path()), QStringList(QStringLiteral("m.obj")));
}

TEST(StagedFiles, UncommittedFilesVanish)
{
    QTemporaryDir dir;
    {
        StagedFiles files(dir.path());
        files.write(dir.filePath(QStringLiteral("a.stl")), "a");
        EXPECT_EQ(test::directoryEntries(dir.path()).size(), 1) << "only the staging directory";
    }
    EXPECT_EQ(test::directoryEntries(dir.path()), QStringList());
}

TEST(StagedFiles, StagedButNeverWrittenIsAnError)
{
    QTemporaryDir dir;
    StagedFiles files(dir.path());
    files.write(dir.filePath(QStringLiteral("a.gltf")), "{}");
    files.stage(dir.filePath(QStringLiteral("a.bin")));
    EXPECT_THROW(files.commit(), ExportError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a.gltf"))));
}

}  // namespace
}  // namespace morvex
