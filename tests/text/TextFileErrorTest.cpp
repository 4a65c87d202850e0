// What the file system refuses is a TextFileError; what the text or the options refuse is a
// plain TextError, so that callers (the Python module among them) can tell the two apart.

#include <morvex/Text.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace {

// The exception's own type: TextFileError, or TextError when it is no file problem.
bool failsAsFileError(const std::function<void()>& work)
{
    try {
        work();
    } catch (const morvex::TextFileError&) {
        return true;
    } catch (const morvex::TextError&) {
        return false;
    }
    ADD_FAILURE() << "no TextError thrown";
    return false;
}

TEST(TextLibraryFileErrors, FileProblemsAreTextFileErrorsAndOthersAreNot)
{
    QTemporaryDir dir;
    morvex::TextDescription d;
    d.setText(QStringLiteral("File"));
    const morvex::TextSolid solid = morvex::buildText(d);
    const QString existing = dir.filePath(QStringLiteral("existing.stl"));
    ASSERT_EQ(solid.save(existing), QStringList{existing});
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.stl")));
    morvex::TextFileOptions keep;
    keep.setOverwrite(false);
    morvex::TextFileOptions transparent;
    transparent.setFaceColor(Qt::transparent);

    EXPECT_TRUE(failsAsFileError([&] { solid.save(dir.filePath(QStringLiteral("missing/a.stl"))); }));
    EXPECT_TRUE(failsAsFileError([&] { solid.save(existing, keep); }));
    EXPECT_TRUE(failsAsFileError([&] { solid.save(dir.filePath(QStringLiteral("folder.stl"))); }));
    EXPECT_TRUE(failsAsFileError([&] { solid.save(QStringLiteral("/dev/null.stl/x.stl")); }));

    EXPECT_FALSE(failsAsFileError([&] { solid.save(dir.filePath(QStringLiteral("a.png"))); }));
    EXPECT_FALSE(failsAsFileError([&] { morvex::TextSolid().save(dir.filePath(QStringLiteral("empty.stl"))); }));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.png"))));
}

} // namespace
