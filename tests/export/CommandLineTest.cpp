// morvex-text3d run as a program: arguments against exit code, message and files left behind.

#include "ExportTestSupport.h"
#include "support/ColourFonts.h"
#include "support/TestPaths.h"

#include <morvex/MorvexVersion.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstring>

namespace morvex {
namespace {

// Outcome of one run of the program. The default exitCode of -1 is what runText3d returns when the
// program fails to start or finish in time. A run that ends by a crash or signal gets -2. Neither
// value equals an expected code of 0, 1 or 2.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Builds the child's environment from this process's environment. QT_QPA_PLATFORM, DISPLAY and
// WAYLAND_DISPLAY are removed first, so the program sees only what a test puts back. A non-empty
// platform is set as QT_QPA_PLATFORM. Each extra "NAME=value" entry is then inserted, and may
// override anything set before it.
QProcessEnvironment programEnvironment(const QString& platform, const QStringList& extra = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program must choose a platform that needs no display by itself.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Both display variables are dropped, so a display-platform test reaches a display only when
    // it passes DISPLAY or WAYLAND_DISPLAY among its extra entries.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (!platform.isEmpty())
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // The name is the part before the first '=' and the value is everything after it, further '='
    // signs included. For example, "FONTCONFIG_FILE=/tmp/x/fonts.conf" gives the name
    // FONTCONFIG_FILE and the value /tmp/x/fonts.conf.
    for (const QString& assignment : extra)
        env.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
    return env;
}

// Runs the program in workingDir and feeds it input on standard input. Both output streams are
// collected as UTF-8. The program has 10 s to start and 60 s to finish; if either runs out, a
// default ProgramRun comes back with exitCode -1 and empty streams.
ProgramRun runText3d(const QStringList& arguments, const QString& workingDir, const QByteArray& input = {},
                     const QString& platform = {}, const QStringList& environment = {})
{
    QProcess process;
    process.setWorkingDirectory(workingDir);
    process.setProcessEnvironment(programEnvironment(platform, environment));
    process.start(test::text3dProgram(), arguments);
    if (!process.waitForStarted(10000))
        return {};
    // The input is written, even when empty, and the channel is then closed. A program told to
    // read its TEXT from "-" therefore meets end of input instead of waiting for more.
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return {};
    ProgramRun run;
    // exitCode() is only meaningful after a normal exit, so a run ended by a signal is recorded as
    // -2 rather than as whatever code Qt reports.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// One row of the argument table: the arguments, the expected exit code, a fragment of the expected
// message and the stream it must appear on, the exact directory listing afterwards, and the bytes
// sent to standard input.
struct CliCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* stream;   // "out" or "err": where the message goes
    QString message;      // a part of it
    // The listing is compared with directoryEntries as a whole. Rows build it with plus, which
    // keeps it sorted, so order counts as well as content.
    QStringList filesAfter = {};  // the working directory afterwards (it starts with taken.stl, taken.mtl)
    QByteArray input = {};
};

// gtest calls this to print a parameter in failure messages. Printing only the row name keeps
// those messages short instead of dumping every field.
void PrintTo(const CliCase& c, std::ostream* os)
{
    *os << c.name;
}

// Already in sorted order. taken.stl gives the file_exists and force_replaces rows an occupied
// output path. taken.mtl gives companion_exists an occupied material file beside an OBJ output.
const QStringList kStart{QStringLiteral("taken.mtl"), QStringLiteral("taken.stl")};

// Takes the list by value, appends and sorts. For example, plus(kStart, {"h.obj", "h.mtl"}) gives
// h.mtl, h.obj, taken.mtl, taken.stl.
QStringList plus(QStringList files, const QStringList& more)
{
    files << more;
    files.sort();
    return files;
}

// The table is grouped by exit code: 0 for runs that write their files, 2 for argument errors, and
// 1 for failures found after the arguments are accepted. Every row with a nonzero code expects the
// directory to be left exactly as it started.
const std::vector<CliCase>& cliCases()
{
    using S = QStringList;
    // Built once, on first call, and kept for the program's life, so ValuesIn and the returned
    // reference always see the same storage. In these literals "\\n" is a backslash followed by n,
    // which the program turns into a line break. The emoji rows replace each three-byte UTF-8
    // sequence of the base character with a four-byte one. Each character then takes two UTF-16
    // units, so 10,000 characters make 20,000 units, yet only 10,001 characters trip the length
    // limit.
    static const std::vector<CliCase> cases = {
        {"stl_by_extension", S{"Morvex", "-o", "m.stl", "--height", "20"}, 0, "out", "m.stl: ", plus(kStart, {"m.stl"})},
        {"obj_with_mtl", S{"Hi", "-o", "h.obj"}, 0, "out", "h.obj (+ h.mtl)", plus(kStart, {"h.obj", "h.mtl"})},
        {"glb_all_options",
         S{"Hi", "-o", "h.glb", "--font", "TeX Gyre Heros", "--weight", "700", "--italic", "--depth", "0.5",
           "--quality", "8", "--align", "right", "--height", "12.5", "--color", "gold", "--side-color", "#203040"},
         0, "out", "closed", plus(kStart, {"h.glb"})},
        {"format_option_wins", S{"Hi", "-o", "h.model", "--format", "gltf"}, 0, "out", "h.model (+ h.bin)",
         plus(kStart, {"h.bin", "h.model"})},
        {"text_from_stdin", S{"-", "-o", "in.stl"}, 0, "out", "in.stl", plus(kStart, {"in.stl"}), "From\nstdin\n"},
        {"force_replaces", S{"Hi", "-o", "taken.stl", "--force"}, 0, "out", "taken.stl: ", kStart},
        {"fallback_allowed", S{"Hi", "-o", "f.stl", "--font", "Latto", "--allow-fallback"}, 0, "err",
         "\"Latto\" is not installed", plus(kStart, {"f.stl"})},
        {"help", S{"--help"}, 0, "out", "Usage: ", kStart},
        {"help_advertises_help_all", S{"--help"}, 0, "out", "--help-all", kStart},
        {"help_all", S{"--help-all"}, 0, "out", "Exit codes:", kStart},
        // --weight alone weighs the default family instead of leaving its heaviest face.
        {"weight_without_font", S{"Hi", "-o", "w.stl", "--weight", "100"}, 0, "out", "; face: Lato Hairline",
         plus(kStart, {"w.stl"})},
        {"default_face_named", S{"Hi", "-o", "d.stl"}, 0, "out", "; face: Lato Black", plus(kStart, {"d.stl"})},
        {"plate_face_named", S{"Hi", "-o", "p.stl", "--plate", "rect"}, 0, "out", "; face: Lato Black",
         plus(kStart, {"p.stl"})},
        {"fallback_faces_named", S{QStringLiteral("Hi \u4e2d"), "-o", "d.stl"}, 0, "out",
         "; faces: Lato Black, ", plus(kStart, {"d.stl"})},
        // Lengths with units: the depth and the capital height come out as asked.
        {"depth_in_mm", S{"H", "-o", "u.stl", "--depth", "3mm", "--bevel-size", "0.2mm", "--bevel-depth", "0.02em"}, 0,
         "out", " x 3.00 mm, closed", plus(kStart, {"u.stl"})},
        {"height_in_cm", S{"H", "-o", "u.stl", "--height", "2cm"}, 0, "out", " x 20.0 x ", plus(kStart, {"u.stl"})},
        {"plain_numbers_keep_their_meaning", S{"H", "-o", "u.stl", "--height", "20", "--depth", "0.1"}, 0, "out",
         " x 20.0 x ", plus(kStart, {"u.stl"})},
        {"line_distance_in_mm", S{"H\\nH", "-o", "u.stl", "--line-spacing", "30mm"}, 0, "out", " x 40.0 x ",
         plus(kStart, {"u.stl"})},
        {"spacing_options", S{"Hello wide world", "-o", "u.stl", "--wrap", "3", "--line-spacing", "1.5",
                              "--letter-spacing", "0.1"}, 0, "out", "closed", plus(kStart, {"u.stl"})},
        {"short_hex_colour", S{"Hi", "-o", "c.obj", "--color", "#abc", "--side-color", "DarkCyan"}, 0, "out", "closed",
         plus(kStart, {"c.mtl", "c.obj"})},
        // A character drawn as a box is named on standard error, once, with its code point.
        {"control_character_boxed", S{QStringLiteral("A\u0007B\u0007"), "-o", "b.stl"}, 0, "err",
         "U+0007 is drawn as a box", plus(kStart, {"b.stl"})},
        {"unassigned_character_boxed", S{QStringLiteral("A\u0378B"), "-o", "b.stl"}, 0, "err",
         "U+0378 is drawn as a box", plus(kStart, {"b.stl"})},
        {"version", S{"--version"}, 0, "out", "morvex-text3d " MORVEX_VERSION_STRING, kStart},

        {"no_arguments", S{}, 2, "err", "no TEXT given", kStart},
        {"no_output", S{"Hi"}, 2, "err", "no output file", kStart},
        {"two_texts", S{"Hi", "there", "-o", "x.stl"}, 2, "err", "one TEXT expected", kStart},
        {"unknown_option", S{"Hi", "-o", "x.stl", "--frobnicate"}, 2, "err", "frobnicate", kStart},
        {"option_twice", S{"Hi", "-o", "x.stl", "--height", "5", "--height", "6"}, 2, "err", "more than once", kStart},
        {"weight_too_high", S{"Hi", "-o", "x.stl", "--weight", "1000"}, 2, "err", "--weight: 1000 is out of range 100..900", kStart},
        {"weight_not_a_number", S{"Hi", "-o", "x.stl", "--weight", "bold"}, 2, "err", "--weight: expected a whole number", kStart},
        {"quality_zero", S{"Hi", "-o", "x.stl", "--quality", "0"}, 2, "err", "--quality", kStart},
        {"height_zero", S{"Hi", "-o", "x.stl", "--height", "0"}, 2, "err", "--height: 0 is out of range", kStart},
        {"height_absurd", S{"Hi", "-o", "x.stl", "--height", "1e9"}, 2, "err", "--height: 1e9 is out of range", kStart},
        {"height_nan", S{"Hi", "-o", "x.stl", "--height", "nan"}, 2, "err", "--height: expected a number", kStart},
        {"depth_negative", S{"Hi", "-o", "x.stl", "--depth", "-1"}, 2, "err", "--extrusion", kStart},
        {"depth_absurd", S{"Hi", "-o", "x.stl", "--depth", "500"}, 2, "err", "--extrusion: 500 is out of range", kStart},
        {"extrusion_too_thin", S{"Hi", "-o", "x.stl", "--extrusion", "0.005"}, 2, "err", "--extrusion: 0.005 is out of range 0.01..10 em", kStart},
        {"bevels_eat_the_depth", S{"Hi", "-o", "x.stl", "--depth", "0.1", "--bevel-size", "0.02", "--bevel-depth", "0.05"},
         2, "err", "--bevel-depth", kStart},
        {"bevel_segments_zero", S{"Hi", "-o", "x.stl", "--bevel-segments", "0"}, 2, "err", "--bevel-segments", kStart},
        {"palette_negative", S{"Hi", "-o", "x.stl", "--palette", "-1"}, 2, "err", "--palette: -1 is out of range 0..65535", kStart},
        {"palette_not_a_number", S{"Hi", "-o", "x.stl", "--palette", "red"}, 2, "err", "--palette: expected a whole number", kStart},
        {"bad_alignment", S{"Hi", "-o", "x.stl", "--align", "justify"}, 2, "err", "--align: expected left, center or right", kStart},
        {"bad_colour", S{"Hi", "-o", "x.stl", "--color", "blurple"}, 2, "err", "--color: \"blurple\" is not a colour", kStart},
        {"bad_format", S{"Hi", "-o", "x.stl", "--format", "ply"}, 2, "err", "--format: expected stl, obj, glb, gltf or 3mf", kStart},
        {"unknown_extension", S{"Hi", "-o", "x.ply"}, 2, "err", "cannot tell the format from \"x.ply\"", kStart},
        {"where_to_read_more", S{"Hi"}, 2, "err", "Try 'morvex-text3d --help' for more information.", kStart},
        {"alpha_rrggbbaa", S{"Hi", "-o", "x.stl", "--color", "#ff000080"}, 2, "err", "--color: \"#ff000080\" has an alpha part", kStart},
        {"alpha_aarrggbb", S{"Hi", "-o", "x.stl", "--side-color", "#80ff0000"}, 2, "err", "--side-color: \"#80ff0000\" has an alpha part", kStart},
        {"alpha_rgba", S{"Hi", "-o", "x.stl", "--color", "#f008"}, 2, "err", "has an alpha part", kStart},
        {"transparent", S{"Hi", "-o", "x.stl", "--color", "transparent"}, 2, "err", "mesh files hold opaque colours", kStart},
        {"unknown_unit", S{"Hi", "-o", "x.stl", "--depth", "3px"}, 2, "err", "--extrusion: expected a number, optionally with a unit", kStart},
        {"height_in_em", S{"Hi", "-o", "x.stl", "--height", "1em"}, 2, "err", "--height: the capital height sets how large an em is", kStart},
        {"height_in_cm_too_large", S{"Hi", "-o", "x.stl", "--height", "2000cm"}, 2, "err", "--height: 2000cm is out of range", kStart},
        {"depth_in_mm_out_of_range", S{"Hi", "-o", "x.stl", "--extrusion", "300mm"}, 2, "err", "--extrusion: 300mm is 21.", kStart},
        {"bevel_in_mm_eats_the_depth", S{"Hi", "-o", "x.stl", "--depth", "1mm", "--bevel-size", "0.1", "--bevel-depth", "0.5mm"},
         2, "err", "--bevel-depth: front and back bevels", kStart},
        {"letter_spacing_out_of_range", S{"Hi", "-o", "x.stl", "--letter-spacing", "11"}, 2, "err", "--letter-spacing: 11 is out of range -1..10", kStart},
        {"line_spacing_out_of_range", S{"Hi", "-o", "x.stl", "--line-spacing", "0.05"}, 2, "err", "--line-spacing: 0.05 is out of range 0.1..10", kStart},
        {"line_distance_out_of_range", S{"Hi", "-o", "x.stl", "--line-spacing", "1mm"}, 2, "err", "times the line height, which is out of range", kStart},
        {"wrap_negative", S{"Hi", "-o", "x.stl", "--wrap", "-1"}, 2, "err", "--wrap: -1 is out of range 0..100000", kStart},

        {"unknown_font", S{"Hi", "-o", "x.stl", "--font", "Latto"}, 1, "err",
         "font family \"Latto\" is not installed (close matches: Lato", kStart},
        {"unknown_font_names_the_stand_in", S{"Hi", "-o", "x.stl", "--font", "Nosuchfamily Zq"}, 1, "err",
         "the stand-in would be \"Lato Black\"", kStart},
        {"only_spaces", S{"  \\n ", "-o", "x.stl"}, 1, "err", "nothing to draw", kStart},
        {"nothing_visible", S{QString(QChar(0x200b)), "-o", "x.stl"}, 1, "err", "nothing to draw", kStart},
        {"missing_directory", S{"Hi", "-o", "no/such/x.stl"}, 1, "err", "\"no/such\" does not exist", kStart},
        {"file_exists", S{"Hi", "-o", "taken.stl"}, 1, "err", "\"taken.stl\" already exists (--force replaces it)", kStart},
        {"companion_exists", S{"Hi", "-o", "taken.obj"}, 1, "err", "\"taken.mtl\" already exists", kStart},
        {"output_is_directory", S{"Hi", "-o", "."}, 2, "err", "cannot tell the format", kStart},
        {"output_is_directory_with_format", S{"Hi", "-o", ".", "--format", "stl"}, 1, "err", "is a directory", kStart},
        {"object_too_large", S{"WWWWWWWWWW", "-o", "x.stl", "--height", "5000"}, 1, "err", "at most 10000 mm", kStart},
        {"text_too_long", S{"-", "-o", "x.stl"}, 1, "err", "the text is too long", kStart, QByteArray(10001, 'a')},
        // Limits are checked from the layout before anything is built: "about" is the estimate's word.
        {"ten_metre_line_refused_from_the_estimate", S{"-", "-o", "x.stl", "--height", "20"}, 1, "err",
         "the text would be about ", kStart, QByteArray(1000, 'W')},
        {"triangles_refused_from_the_estimate",
         S{"-", "-o", "x.stl", "--height", "3", "--quality", "10", "--bevel-size", "0.02", "--bevel-depth", "0.02",
           "--bevel-segments", "16"},
         1, "err", "triangles (about ", kStart, []{ QByteArray t; for (int i = 0; i < 100; ++i) t += QByteArray(99, 'S') + '\n'; return t; }()},
        // The length limit counts characters, not UTF-16 units: 10,000 emoji are not too long
        // (they are too wide at this height), 10,001 are.
        {"emoji_counted_as_characters", S{"-", "-o", "x.stl"}, 1, "err", "the text would be about ", kStart,
         QString(10000, QChar(0x2764)).toUtf8().replace("\xe2\x9d\xa4", "\xf0\x9f\x98\x80")},
        {"emoji_too_long", S{"-", "-o", "x.stl"}, 1, "err", "the text is too long", kStart,
         QString(10001, QChar(0x2764)).toUtf8().replace("\xe2\x9d\xa4", "\xf0\x9f\x98\x80")},
    };
    // The reference stays valid because the vector is a function-local static.
    return cases;
}

class CommandLineTest : public ::testing::TestWithParam<CliCase> {};

// Each row runs in a fresh temporary directory that holds the two kStart files. The test then
// checks the exit code, the message and the exact file list, plus rules that apply to every row
// with the same exit code.
TEST_P(CommandLineTest, ExitCodeMessageAndFiles)
{
    const CliCase& c = GetParam();
    QTemporaryDir dir;
    // Opening for writing creates each file empty. The QFile temporaries are destroyed, and so
    // closed, at the end of each statement.
    for (const QString& name : kStart)
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);

    // With no platform and no extra entries, the program runs with QT_QPA_PLATFORM and both
    // display variables unset.
    const ProgramRun run = runText3d(c.arguments, dir.path(), c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << "out: " << run.out.toStdString() << "\nerr: " << run.err.toStdString();
    // Binds a reference to whichever stream the row names, so the message check reads the right
    // stream.
    const QString& stream = QLatin1String(c.stream) == QLatin1String("out") ? run.out : run.err;
    EXPECT_TRUE(stream.contains(c.message)) << "expected \"" << c.message.toStdString() << "\" on std" << c.stream
                                            << ", got:\n" << stream.toStdString();
    // The listing must match exactly. A failing run must not leave a partial output, a companion
    // file or a staging entry behind.
    EXPECT_EQ(test::directoryEntries(dir.path()), c.filesAfter);

    // Runtime failures must give exactly one line on standard error and nothing on standard
    // output. The pattern rejects code-like names such as "exportText(", a word glued to a
    // parenthesis, or "textExport: ", a camel-case word before a colon. Ordinary wording such as
    // "(close matches: " contains neither.
    if (c.exitCode == 1) {
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << "one line: " << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.contains(QRegularExpression(QStringLiteral("[a-z][A-Za-z]+\\(|[a-z]+[A-Z][a-z]+: "))))
            << "no internal names: " << run.err.toStdString();
    }
    // An argument error gives exactly two lines, the reason and the "Try ... --help" line checked
    // by the where_to_read_more row, never the full usage text.
    if (c.exitCode == 2) {
        // The reason and where to read more, not the whole usage.
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 2) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("Usage: "))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // The control_character_boxed text holds U+0007 twice, so this catches a warning printed once
    // per occurrence instead of once per character.
    if (QLatin1String(c.stream) == QLatin1String("err") && c.message.contains(QLatin1String("drawn as a box"))) {
        EXPECT_EQ(run.err.count(c.message), 1) << "once per character: " << run.err.toStdString();
    }
    // Applies to successful exports whose expected message is on standard output, so the help and
    // version rows are excluded. Rows whose message is on standard error, such as the
    // boxed-character and fallback rows, are also skipped, because they carry warnings.
    if (c.exitCode == 0 && QLatin1String(c.stream) == QLatin1String("out") && !c.arguments.contains(QStringLiteral("--help")) && !c.arguments.contains(QStringLiteral("--help-all")) &&
        !c.arguments.contains(QStringLiteral("--version"))) {
        EXPECT_EQ(run.out.count(QLatin1Char('\n')), 1) << "one summary line: " << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(" triangles, "))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1String(" mm, closed"))) << run.out.toStdString();
        // Nothing on standard error but, for hairline faces, the warning that a nozzle may not print them.
        QString err = run.err;
        // Removes every stroke-thickness warning line, with or without its newline. A hairline
        // face such as the one picked by weight_without_font still passes, and anything left over
        // fails the check.
        err.remove(QRegularExpression(QStringLiteral("morvex-text3d: warning: the thinnest stroke is [^\n]*\n?")));
        EXPECT_TRUE(err.isEmpty()) << run.err.toStdString();
    }
}

// Test names come from the rows' name fields. gtest accepts only letters, digits and underscores
// there, which is why the names use underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(cliCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The command of the done-when: a closed, outward STL whose capitals are 20 mm high.
TEST(CommandLineOutput, PrintableStlWithTheCapitalHeightAsked)
{
    // An empty directory, so the only file afterwards is the one the program writes.
    QTemporaryDir dir;
    const ProgramRun run = runText3d({QStringLiteral("Morvex"), QStringLiteral("-o"), QStringLiteral("morvex.stl"),
                               QStringLiteral("--height"), QStringLiteral("20")},
                              dir.path());
    // Stops here when the run failed, so assimp is never asked to read a file that may not exist.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const test::ReadBack read = test::readWithAssimp(dir.filePath(QStringLiteral("morvex.stl")));
    EXPECT_TRUE(test::isWatertight(read.corners));
    // "M" is a flat-topped capital: it reaches the capital height exactly.
    EXPECT_NEAR(read.boundsMax.y(), 20.0, 0.05);
    EXPECT_NEAR(read.boundsMin.x(), 0.0, 1e-4) << "left-aligned text starts at x = 0";
    EXPECT_NEAR(read.boundsMin.z(), 0.0, 1e-4);
    // The triangle count in the summary must equal the number assimp reads back, so the printed
    // figure describes the file that was actually written.
    EXPECT_TRUE(run.out.startsWith(QLatin1String("morvex.stl: ") + QString::number(read.triangles) +
                                   QLatin1String(" triangles, ")))
        << run.out.toStdString();
}

// A font of colour bitmaps alone that Qt falls back to is named once with the reason, and the
// characters it was given come from a font with outlines (the partner test font) or are boxes;
// the program sees the test fonts through a fontconfig setup of its own.
TEST(CommandLineOutput, FontOfBitmapsAloneIsNamedAndPassedOver)
{
    // The fontconfig setup lives in the temporary directory and so does its cache. The test's
    // fonts are added on top of the system configuration, which is included only if it exists, and
    // nothing is written to the user's own font cache.
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                "  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                                "  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n</fontconfig>\n")
                     .arg(test::colourFontsDir(), dir.filePath(QStringLiteral("cache")))
                     .toUtf8());
    config.close();
    // The text is four characters between two plain letters. fromUcs4 is given the count 4, so no
    // terminator is needed.
    const char32_t characters[] = {U'A', test::kPartnerCharacter, test::kBitmapOnlyCharacter, U'A'};
    const ProgramRun run = runText3d({QString::fromUcs4(characters, 4), QStringLiteral("-o"), QStringLiteral("b.stl")},
                                     dir.path(), {}, {}, {QStringLiteral("FONTCONFIG_FILE=") + config.fileName()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The bitmap-only font must be named exactly once, with its reason, however many characters
    // fall back to it.
    EXPECT_EQ(run.err.count(QLatin1String("\"Morvex Bitmap Colour\" is passed over: it has colour bitmaps (sbix)")), 1)
        << run.err.toStdString();
    // The character that no outline font covers is named once, by its code point.
    EXPECT_EQ(run.err.count(QLatin1String("U+F0001 is drawn as a box")), 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("Morvex Outline Partner"))) << run.out.toStdString();
    EXPECT_TRUE(test::isWatertight(test::readWithAssimp(dir.filePath(QStringLiteral("b.stl"))).corners));
}

// The "minimal" platform is forced for this run. It must end in a runtime failure with a message
// about fonts, and the directory must stay empty.
TEST(CommandLineOutput, PlatformWithoutFontsIsAFailureNotACrash)
{
    QTemporaryDir dir;
    const ProgramRun run = runText3d({QStringLiteral("Hi"), QStringLiteral("-o"), QStringLiteral("x.stl")}, dir.path(),
                                     {}, QStringLiteral("minimal"));
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("offers no fonts"))) << run.err.toStdString();
    EXPECT_EQ(test::directoryEntries(dir.path()), QStringList());
}

// An inherited display platform with no display to open does not abort the program: it needs
// none, and runs offscreen.
TEST(CommandLineOutput, DisplayPlatformWithoutADisplayRunsOffscreen)
{
    // Each row names a display platform together with a display or compositor that cannot be
    // opened. One row, "wayland;xcb", lists both platforms for the program to try.
    const struct {
        const char* name;
        QString platform;
        QStringList environment;
    } rows[] = {
        {"xcb_no_display", QStringLiteral("xcb"), {}},
        {"xcb_unreachable_display", QStringLiteral("xcb"), {QStringLiteral("DISPLAY=:9731")}},
        {"wayland_no_compositor", QStringLiteral("wayland"), {QStringLiteral("WAYLAND_DISPLAY=morvex-none-9731")}},
        {"wayland_then_xcb", QStringLiteral("wayland;xcb"), {QStringLiteral("DISPLAY=:9731")}},
    };
    // SCOPED_TRACE labels each failure with its row, since all rows share one test.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const ProgramRun run = runText3d({QStringLiteral("Hi"), QStringLiteral("-o"), QStringLiteral("x.stl")},
                                         dir.path(), {}, row.platform, row.environment);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(QLatin1String("x.stl: "))) << run.out.toStdString();
        // Exactly one file afterwards: the output, with nothing left behind by the attempt to use
        // a display.
        EXPECT_EQ(test::directoryEntries(dir.path()), QStringList(QStringLiteral("x.stl")));
    }
}

// A FIFO or device at the output path is never replaced, with --force or without; a symbolic
// link is replaced only with --force, and then the link becomes the file and its target stays.
TEST(CommandLineOutput, OnlyRegularFilesAndLinksAreReplaced)
{
    // Each row puts a FIFO, a symbolic link to an existing file, or a dangling link at out.stl. It
    // then records whether --force is given, the expected exit code, and the message expected on
    // standard output when the run succeeds or on standard error when it fails.
    const struct {
        const char* name;
        const char* occupant;  // "fifo", "link", "dangling"
        bool force;
        int exitCode;
        const char* message;
    } rows[] = {
        {"fifo", "fifo", false, 1, "it is a FIFO (named pipe)"},
        {"fifo_force", "fifo", true, 1, "it is a FIFO (named pipe)"},
        {"link", "link", false, 1, "already exists as a symbolic link"},
        {"dangling_link", "dangling", false, 1, "already exists as a symbolic link"},
        {"link_force", "link", true, 0, "out.stl: "},
        {"dangling_link_force", "dangling", true, 0, "out.stl: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out.stl"));
        const QString target = dir.filePath(QStringLiteral("target"));
        const std::string occupant = row.occupant;
        // The FIFO is readable and writable only by its owner. An ASSERT stops the row if mkfifo
        // fails, since the rest would test nothing.
        if (occupant == "fifo") {
            ASSERT_EQ(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
        } else {
            // Only the "link" occupant gets a target file, holding the bytes "target". The
            // "dangling" link points at a name that does not exist.
            if (occupant == "link") {
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("target");
            }
            // The link's target is the relative name "target", so it resolves inside the same
            // temporary directory as out.stl.
            ASSERT_TRUE(QFile::link(QStringLiteral("target"), out));
        }
        QStringList arguments{QStringLiteral("Hi"), QStringLiteral("-o"), QStringLiteral("out.stl")};
        if (row.force)
            arguments << QStringLiteral("--force");
        // The row passes "out.stl" relative to the working directory, which is the same path as
        // out.
        const ProgramRun run = runText3d(arguments, dir.path());
        EXPECT_EQ(run.exitCode, row.exitCode) << run.err.toStdString();
        // A successful run is checked by its summary on standard output, a refusal by its reason
        // on standard error.
        EXPECT_TRUE((row.exitCode == 0 ? run.out : run.err).contains(QLatin1String(row.message)))
            << run.out.toStdString() << run.err.toStdString();
        // lstat does not follow links, so it reports what sits at out.stl itself.
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(out).constData(), &st), 0);
        // After success, out.stl must be a regular file. After a refusal, the FIFO or the link
        // must still be in place.
        if (row.exitCode == 0)
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";
        else if (occupant == "fifo")
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        else
            EXPECT_TRUE(S_ISLNK(st.st_mode));
        // The existing target must still hold exactly "target". For a dangling link, no file may
        // have been created at the name it points to.
        if (occupant == "link") {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("target"));
        } else {
            EXPECT_FALSE(QFileInfo::exists(target)) << "nothing written through a dangling link";
        }
        const QStringList left = test::directoryEntries(dir.path());
        // Link rows leave out.stl and target, every other row only out.stl. Any further entry
        // means a stray staging file.
        EXPECT_EQ(left.size(), occupant == "link" ? 2 : 1) << left.join(QLatin1Char(' ')).toStdString();
    }
}

// An export ended by SIGINT, SIGTERM or SIGHUP while it writes leaves nothing behind: no file,
// no staging directory, no lock file; the program ends by that signal.
TEST(CommandLineOutput, InterruptedExportLeavesNothing)
{
    // Long enough that the staging directory is there for a while: 10,000 characters of OBJ.
    QByteArray input;
    // The text is 100 lines of 99 letters, cycling through M, W, B and O, plus a newline each:
    // 10,000 bytes.
    for (int line = 0; line < 100; ++line)
        input += QByteArray(99, "MWBO"[line % 4]) + '\n';
    // Each signal gets a fresh, empty directory and a fresh process.
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        QTemporaryDir dir;
        QProcess process;
        process.setWorkingDirectory(dir.path());
        // The default environment: no platform set and no display variables.
        process.setProcessEnvironment(programEnvironment({}));
        // The signals as a shell would leave them, whatever this test inherited.
        process.setChildProcessModifier([] {
            for (const int s : {SIGINT, SIGTERM, SIGHUP})
                ::signal(s, SIG_DFL);
        });
        process.start(test::text3dProgram(),
                      {QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("big.obj"), QStringLiteral("--height"),
                       QStringLiteral("2")});
        ASSERT_TRUE(process.waitForStarted(10000));
        process.write(input);
        process.closeWriteChannel();
        bool staged = false;
        // Polls up to 12,000 times with 5 ms waits, about 60 s, until any entry appears in the
        // directory. The loop stops early if the program exits first.
        for (int i = 0; i < 12000 && !staged && process.state() == QProcess::Running; ++i) {
            staged = !test::directoryEntries(dir.path()).isEmpty();
            if (!staged)
                process.waitForFinished(5);
        }
        // If the program finished before anything appeared in the directory, the signal would
        // arrive too late to test cleanup, so the row stops here.
        ASSERT_TRUE(staged) << "the export finished before it could be interrupted: "
                            << process.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(process.processId()), number);
        ASSERT_TRUE(process.waitForFinished(60000));
        // Qt reports a run ended by a signal as a crash exit whose exit code is the signal number.
        // The program must therefore end by the very signal sent, not exit normally after cleaning
        // up.
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.exitCode(), number);
        // No output file, staging directory or lock file may remain.
        EXPECT_EQ(test::directoryEntries(dir.path()), QStringList());
    }
}

// Compares the height of one line of "H" with two texts, to tell a line break from a literal
// backslash.
TEST(CommandLineOutput, BackslashNStartsALine)
{
    QTemporaryDir dir;
    // Runs the program on one text and returns the y extent of the STL it wrote, read back by
    // assimp.
    const auto heightOf = [&dir](const QString& text, const QString& file) {
        const ProgramRun run = runText3d({text, QStringLiteral("-o"), file}, dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const test::ReadBack read = test::readWithAssimp(dir.filePath(file));
        return read.boundsMax.y() - read.boundsMin.y();
    };
    const float one = heightOf(QStringLiteral("H"), QStringLiteral("one.stl"));
    // In C++ this is H, backslash, n, H, which the program treats as two lines. With the gap
    // between lines, the height exceeds twice that of one line.
    const float two = heightOf(QStringLiteral("H\\nH"), QStringLiteral("two.stl"));
    // In C++ this is H, two backslashes, n, H. The escaped backslash prints as a character, so
    // everything stays on one line, below 1.5 times the single-line height.
    const float literal = heightOf(QStringLiteral("H\\\\nH"), QStringLiteral("literal.stl"));
    EXPECT_GT(two, 2.0f * one);
    EXPECT_LT(literal, 1.5f * one) << "\\\\n is a backslash and an n on one line";
}

}  // namespace
}  // namespace morvex
