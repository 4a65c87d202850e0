// morvex-text3d --batch: a file of texts, one per line, each written where the -o template says;
// bad lines reported by number while the others are written.

#include "ExportTestSupport.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace morvex {
namespace {

struct BatchRunResult {
    int exitCode = -1;
    QString out;
    QString err;
};

BatchRunResult runBatch(const QString& dir, const QByteArray& batch, const QStringList& more)
{
    QFile file(QDir(dir).filePath(QStringLiteral("names.txt")));
    if (!file.open(QIODevice::WriteOnly) || file.write(batch) != batch.size())
        return {};
    file.close();
    QProcess process;
    process.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(test::text3dProgram(), QStringList{QStringLiteral("--batch"), QStringLiteral("names.txt")} + more);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Good lines are written whatever the bad ones around them hold; each bad one is named by its
// line number, and the run ends with 1.
TEST(Batch, BadLinesAreReportedAndTheOthersWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tags")));
    QByteArray batch;
    batch += "Anna\n";                     // 1
    batch += "\n";                         // 2: blank, skipped
    batch += "\xff\xfe\x80junk\x01\n";     // 3: not UTF-8
    batch += QByteArray("Bo\0b\n", 5);     // 4: a NUL byte
    batch += "Cy Lee\r\n";                 // 5
    batch += "Cy_Lee\n";                   // 6: the same file name as line 5
    batch += "Two\\nlines";                // 7, no line end
    const BatchRunResult run = runBatch(dir.path(), batch, {QStringLiteral("-o"), QStringLiteral("tags/{text}.3mf"),
                                                 QStringLiteral("--plate"), QStringLiteral("rounded")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("line 3: not UTF-8 text"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("line 4: holds control characters"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("line 6: would write \"Cy_Lee.3mf\", as line 5 does")))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("line 2")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("3 of 6 texts written, 3 failed"))) << run.out.toStdString();
    EXPECT_EQ(test::directoryEntries(QDir(dir.path()).filePath(QStringLiteral("tags"))),
              (QStringList{QStringLiteral("Anna.3mf"), QStringLiteral("Cy_Lee.3mf"), QStringLiteral("Two_lines.3mf")}));
}

// {n} is the line number; a clean batch exits with 0 and one summary line per file.
TEST(Batch, LineNumbersInTheTemplate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const BatchRunResult run = runBatch(dir.path(), "x\nx\n\nx\n", {QStringLiteral("-o"), QStringLiteral("{n}-{text}.stl"),
                                                          QStringLiteral("--jobs"), QStringLiteral("2")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (QStringList{QStringLiteral("1-x.stl"), QStringLiteral("2-x.stl"), QStringLiteral("4-x.stl"),
                           QStringLiteral("names.txt")}));
    EXPECT_EQ(run.out.count(QStringLiteral("closed")), 3);
}

// A line's length is counted in characters, as a text's on the command line is: 5,000 letters
// outside the Basic Multilingual Plane in 50 lines (10,049 UTF-16 units) are a text; 10,001
// letters are not.
TEST(Batch, LineLengthsAreCountedInCharacters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray mathBoldA = QStringView(QChar::fromUcs4(0x1D400)).toUtf8();
    QByteArray lines = mathBoldA.repeated(100);
    for (int i = 1; i < 50; ++i)
        lines += "\\n" + mathBoldA.repeated(100);
    const QByteArray batch = lines + '\n' + QByteArray(10001, 'x') + '\n';
    const BatchRunResult run = runBatch(dir.path(), batch, {QStringLiteral("-o"), QStringLiteral("{n}.stl")});
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("line 2: longer than 10000 characters"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("line 1"))) << run.err.toStdString();
    EXPECT_EQ(test::directoryEntries(dir.path()), (QStringList{QStringLiteral("1.stl"), QStringLiteral("names.txt")}));
}

// Refused before anything is written: too many lines, no line at all, a template that names
// one file for every line.
TEST(Batch, WholeBatchesRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray many;
    for (int i = 0; i < 100000; ++i)
        many += "n" + QByteArray::number(i) + '\n';
    BatchRunResult run = runBatch(dir.path(), many, {QStringLiteral("-o"), QStringLiteral("{n}.stl")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("more than 10000 texts"))) << run.err.toStdString();
    EXPECT_EQ(test::directoryEntries(dir.path()), QStringList{QStringLiteral("names.txt")});

    run = runBatch(dir.path(), "\n \n\n", {QStringLiteral("-o"), QStringLiteral("{n}.stl")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("holds no text")));

    run = runBatch(dir.path(), "a\nb\n", {QStringLiteral("-o"), QStringLiteral("same.stl")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("line 2: would write \"same.stl\", as line 1 does")));
    EXPECT_EQ(test::directoryEntries(dir.path()), (QStringList{QStringLiteral("names.txt"), QStringLiteral("same.stl")}));

    run = runBatch(dir.path(), "a\n", {QStringLiteral("Text"), QStringLiteral("-o"), QStringLiteral("x.stl")});
    EXPECT_EQ(run.exitCode, 2);

    // A folder the template names that is not there: said once, before any work.
    run = runBatch(dir.path(), "a\nb\n", {QStringLiteral("-o"), QStringLiteral("tags/{n}.stl")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("\"tags\" that -o names"))) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral("does not exist")), 1) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("tags"))));
}

}  // namespace
}  // namespace morvex
