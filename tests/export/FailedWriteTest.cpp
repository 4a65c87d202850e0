// A write that fails at any point leaves the directory as it was: no partial file, no companion,
// no staging directory, and an older file at the path untouched.

#include "ExportTestSupport.h"

#include "export/ExportError.h"
#include "export/MeshWriter.h"
#include "export/StagedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QProcess>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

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

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Only a regular file (or nothing) is ever replaced: a device, FIFO, socket or directory at the
// path is refused, whatever the overwrite option, and stays what it was. A symbolic link,
// dangling or not, is replaced only when overwriting, and then the link itself becomes the new
// file while its target is left alone.
TEST(FailedWrite, OnlyARegularFileOrALinkIsReplaced)
{
    const TextMesh mesh = test::sampleTextMesh(QStringLiteral("Ok"));
    struct Row {
        const char* name;
        const char* occupant;  // "fifo", "socket", "link", "dangling"
        bool overwrite;
        const char* messagePart;  // empty: written
    };
    const Row rows[] = {
        {"fifo", "fifo", false, "it is a FIFO (named pipe)"},
        {"fifo_overwrite", "fifo", true, "it is a FIFO (named pipe)"},
        {"socket_overwrite", "socket", true, "it is a socket"},
        {"link", "link", false, "already exists (as a symbolic link)"},
        {"dangling_link", "dangling", false, "already exists (as a symbolic link)"},
        {"link_overwrite", "link", true, ""},
        {"dangling_link_overwrite", "dangling", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.stl"));
        const QString target = dir.filePath(QStringLiteral("target"));
        const std::string occupant = row.occupant;
        if (occupant == "fifo") {
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << std::strerror(errno);
        } else if (occupant == "socket") {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            ASSERT_LT(static_cast<std::size_t>(name.size()), sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
            ::close(fd);
        } else {
            if (occupant == "link")
                putFile(target, "the link's target");
            ASSERT_TRUE(QFile::link(target, path));
        }
        const DestinationKind before = destinationKind(path);

        ExportOptions options;
        options.overwrite = row.overwrite;
        const std::string message = messageOf([&] { writeMesh(mesh, options, path); });
        if (*row.messagePart) {
            EXPECT_NE(message.find(row.messagePart), std::string::npos) << message;
            EXPECT_EQ(destinationKind(path), before) << "what was there is left as it was";
        } else {
            EXPECT_EQ(message, "(no ExportError)");
            EXPECT_EQ(destinationKind(path), DestinationKind::RegularFile) << "the link became the file";
            EXPECT_GT(QFileInfo(path).size(), 100);
        }
        if (occupant == "link") {
            EXPECT_EQ(contentOf(target), QByteArray("the link's target"));
        }
        if (occupant == "dangling") {
            EXPECT_FALSE(QFileInfo::exists(target)) << "nothing is created through a dangling link";
        }
        const QStringList left = test::directoryEntries(dir.path());
        for (const QString& name : left)
            EXPECT_TRUE(name == QLatin1String("t.stl") || name == QLatin1String("target")) << name.toStdString();
    }
}

// The companion is checked like the main file: an .mtl that is a FIFO stops an OBJ export.
TEST(FailedWrite, CompanionThatIsNotAFileIsRefused)
{
    QTemporaryDir dir;
    const QString mtl = dir.filePath(QStringLiteral("m.mtl"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(mtl).constData(), 0600), 0);
    ExportOptions options;
    options.format = ExportFormat::Obj;
    const std::string message =
        messageOf([&] { writeMesh(test::sampleTextMesh(QStringLiteral("Ok")), options, dir.filePath(QStringLiteral("m.obj"))); });
    EXPECT_NE(message.find("m.mtl\": it is a FIFO"), std::string::npos) << message;
    EXPECT_EQ(test::directoryEntries(dir.path()), QStringList(QStringLiteral("m.mtl")));
    EXPECT_EQ(destinationKind(mtl), DestinationKind::Fifo);
}

// When the main file's rename fails after its companion was put in place, the old pair comes
// back as it was: the companion that was replaced gets its old content, not the new one.
TEST(StagedFiles, FailedMainRenameRestoresTheOldCompanion)
{
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("m.gltf"));
    const QString companion = dir.filePath(QStringLiteral("m.bin"));
    putFile(main, "old gltf");
    putFile(companion, "old bin");
    {
        StagedFiles files(dir.path());
        files.write(main, "new gltf");
        files.write(companion, "new bin");
        // Once the companion is in, the main file's place is taken by something a rename cannot
        // replace: a directory with content.
        files.beforeRename = [&](const QString& destination) {
            if (destination == main) {
                ASSERT_EQ(contentOf(companion), QByteArray("new bin"));
                ASSERT_TRUE(QFile::remove(main));
                ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("m.gltf/inside")));
            }
        };
        EXPECT_THROW(files.commit(), ExportError);
    }
    EXPECT_EQ(contentOf(companion), QByteArray("old bin"));
    EXPECT_EQ(test::directoryEntries(dir.path()), (QStringList{QStringLiteral("m.bin"), QStringLiteral("m.gltf")}))
        << "no staging directory or lock file left";
}

// Two writers of the same files take turns: a commit waits while another holds the lock
// beside the main file, and the lock file is gone once the last commit is done.
TEST(StagedFiles, CommitWaitsForTheLockOfTheSameFiles)
{
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("m.gltf"));
    const QString lockPath = dir.filePath(QStringLiteral(".m.gltf.lock"));
    const int held = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    StagedFiles files(dir.path());
    files.write(main, "gltf");
    files.write(dir.filePath(QStringLiteral("m.bin")), "bin");
    std::thread committer([&files] { files.commit(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(QFileInfo::exists(main)) << "committed while another held the lock";
    ::flock(held, LOCK_UN);
    ::close(held);
    committer.join();
    EXPECT_EQ(contentOf(main), QByteArray("gltf"));
    EXPECT_FALSE(QFileInfo::exists(lockPath));
}

// A staging directory left by a process that was killed outright is removed by the next
// export there; one of a process still running, and anything else, is left alone.
TEST(StagedFiles, StaleStagingOfAGoneProcessIsRemoved)
{
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());

    QTemporaryDir dir;
    const QString stale = QStringLiteral(".morvex-export-%1-AbC123").arg(deadPid);
    const QString live = QStringLiteral(".morvex-export-%1-XyZ789").arg(::getppid());
    const QString unrelated = QStringLiteral(".morvex-export-notapid");
    for (const QString& name : {stale, live, unrelated}) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(name));
        putFile(QDir(dir.filePath(name)).filePath(QStringLiteral("half.stl")), "half");
    }
    writeMesh(test::sampleTextMesh(QStringLiteral("x")), ExportOptions{}, dir.filePath(QStringLiteral("t.stl")));
    QStringList expected{live, unrelated, QStringLiteral("t.stl")};
    expected.sort();
    EXPECT_EQ(test::directoryEntries(dir.path()), expected);
}

}  // namespace
}  // namespace morvex
