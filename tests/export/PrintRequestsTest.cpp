// Requests a new user or an adversary makes of morvex-text3d: each either comes out as asked or
// is refused with a message that names the option, in the user's own numbers and units, and
// writes nothing.

#include "ExportTestSupport.h"
#include "MeshChecks.h"
#include "ThreeMfReadBack.h"

#include "export/LogoDrawing.h"
#include "export/TextExport.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include <signal.h>

namespace morvex {
namespace {

struct ProgramResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program run in `dir`, through a shell when `shellPrefix` is given (for limits and bytes
// a QStringList cannot carry): "$T" then stands for the program.
ProgramResult runProgram(const QString& dir, const QStringList& arguments, const QByteArray& input = {},
               const QString& shellPrefix = {})
{
    QProcess process;
    process.setWorkingDirectory(dir);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("T"), test::text3dProgram());
    process.setProcessEnvironment(env);
    if (shellPrefix.isEmpty())
        process.start(test::text3dProgram(), arguments);
    else
        process.start(QStringLiteral("/bin/bash"),
                      QStringList{QStringLiteral("-c"), shellPrefix + QStringLiteral(" \"$@\""), QStringLiteral("sh")} +
                          arguments);
    if (!process.waitForStarted(10000))
        return {};
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

struct RequestCase {
    const char* name;
    QStringList arguments;  // after the text "Hi" and "-o x.stl", unless `text` is set
    int exitCode;
    QString says;           // on standard output when it succeeds, standard error when not
    QString neverSays = {};
    QString text = QStringLiteral("Hi");
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<RequestCase> requestCases()
{
    using S = QStringList;
    return {
        // A bevel needs both of its lengths; one alone used to build none, silently.
        {"bevel_size_alone", S{"--bevel-size", "0.02"}, 2, "--bevel-size 0.02 builds no bevel alone: add --bevel-depth"},
        {"bevel_depth_alone", S{"--bevel-depth", "1mm"}, 2, "--bevel-depth 1mm builds no bevel alone: add --bevel-size"},
        // One lower bound for the depth, the library's.
        {"depth_under_the_library_bound", S{"--depth", "0.005"}, 2, "--extrusion: 0.005 is out of range 0.01..10 em"},
        {"depth_at_the_bound", S{"--depth", "0.01"}, 0, "closed"},
        // Arcs are judged in millimetres, by the letters' whole height, not the base line alone.
        {"arc_inside_smaller_than_the_letters", S{"--arc", "-3"}, 1,
         "--arc -3: the letters reach 10.3 mm above the base line toward the circle's centre, past a radius of 3 mm",
         " em"},
        {"arc_inside_just_over_the_letters", S{"--arc", "-12"}, 0, "closed"},
        {"arc_shorter_than_the_text", S{"--arc", "5"}, 1, " mm long, longer than the circle it follows", " em",
         QStringLiteral("Hello wide world")},
        // Options that would change nothing are refused, not dropped.
        {"corner_radius_on_a_capsule", S{"--plate", "capsule", "--corner-radius", "2"}, 2,
         "--corner-radius rounds the corners of --plate rounded"},
        {"corner_radius_on_a_circle", S{"--plate", "circle", "--corner-radius", "2"}, 2, "--corner-radius"},
        {"emboss_zero", S{"--plate", "rect", "--emboss", "0"}, 2, "--emboss 0: the letters need some height"},
        // Numbers as the user typed them, with what layers made of them.
        {"engraving_snapped_to_layers", S{"--plate", "rect", "--plate-thickness", "1", "--engrave", "0.9", "--layer-height", "0.5"},
         2, "--engrave 0.9 mm (1 mm in whole layers) must be less than the plate's thickness, 1 mm", "000"},
        {"margin_too_small", S{"--plate", "rect", "--margin", "0.0001"}, 2, "--margin: 0.0001 mm is out of range 0.1..10000 mm",
         "000000"},
        // A capsule around lines of very different lengths, with an empty line between them.
        {"capsule_around_an_empty_line", S{"--plate", "capsule"}, 0, "closed", {}, QStringLiteral("HHHH\\n\\nH")},
        {"capsule_around_an_empty_line_wide_margin", S{"--plate", "capsule", "--margin", "6"}, 0, "closed", {},
         QStringLiteral("HHHH\\n\\nH")},
        // A box the plate's margins alone overfill, and a box that is not one.
        {"fit_smaller_than_the_margins", S{"--plate", "rect", "--margin", "20", "--fit", "30x30"}, 1,
         "--fit 30x30: even with capitals 0.5 mm high the print needs"},
        {"fit_not_a_box", S{"--fit", "30"}, 2, "--fit: expected a box as WIDTHxHEIGHT"},
        {"fit_and_height", S{"--fit", "30x30", "--height", "5"}, 2, "--fit chooses the letters' height"},
        // Thickening grows by what the thinnest stroke lacks, where growing joins the i's dot to
        // its stem too, and says the width it made, not one measured across the joint.
        {"min_stroke_grows_what_is_lacking", S{"--min-stroke", "3"}, 0,
         "strokes thickened by 0.71 mm on each side (thinnest 3.01 mm, was 1.59 mm)"},
        {"min_stroke_grows_more_when_more_is_asked", S{"--min-stroke", "4"}, 0,
         "strokes thickened by 1.21 mm on each side (thinnest 4.01 mm, was 1.59 mm)"},
        // A cylinder shorter round than the text, and options a cylinder cannot take.
        {"cylinder_shorter_than_the_text", S{"--cylinder", "10"}, 1,
         "--cylinder 10: the text is 103.0 mm long, longer than the cylinder's circumference (31.4 mm); a diameter of 32.9 mm fits it", " em",
         QStringLiteral("Hello wide world")},
        {"cylinder_zero", S{"--cylinder", "0"}, 2, "--cylinder 0: a cylinder needs a diameter above 0"},
        {"cylinder_and_arc", S{"--cylinder", "30", "--arc", "20"}, 2, "--cylinder and --arc exclude each other"},
        {"cylinder_with_a_hole", S{"--cylinder", "30", "--plate", "rect", "--hole", "3"}, 2, "--hole goes through a flat plate"},
        {"cylinder_round_plate", S{"--cylinder", "30", "--plate", "rounded"}, 2, "give --plate rect"},
        {"cylinder_fit", S{"--cylinder", "30", "--fit", "30x30"}, 2, "a cylinder's size is its diameter"},
        {"cylinder_engraved_without_a_tube", S{"--cylinder", "30", "--engrave", "1"}, 2, "--engrave"},
        {"cylinder_tube", S{"--cylinder", "30", "--plate", "rect"}, 0, "30.0 x 34.1 x "},
        // A logo file that is no drawing to print fails, writing nothing; logo options need a logo.
        {"logo_with_a_script", S{"--logo", test::sourcePath(QStringLiteral("tests/export/logos/script.svg"))}, 1, "holds a <script>"},
        {"logo_height_alone", S{"--logo-height", "5"}, 2, "--logo-height shapes a logo: give --logo too"},
        {"logo_on_an_arc", S{"--logo", test::sourcePath(QStringLiteral("tests/export/logos/bowtie.svg")), "--arc", "40"}, 2, "leave out --arc"},
        {"logo_colour_translucent", S{"--logo", test::sourcePath(QStringLiteral("tests/export/logos/bowtie.svg")), "--logo-color", "#80ff0000"}, 2,
         "--logo-color: \"#80ff0000\" is not an opaque colour"},
        // A family named after its style says the style once.
        {"hairline_family_named_once", S{"--font", "Lato Hairline"}, 0, "; face: Lato Hairline\n", "Hairline Hairline"},
    };
}

class PrintRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(PrintRequestTest, ComesOutAsAskedOrIsRefusedInTheUsersTerms)
{
    const RequestCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramResult run = runProgram(dir.path(), QStringList{c.text, QStringLiteral("-o"), QStringLiteral("x.stl")} + c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    const QString& said = c.exitCode == 0 ? run.out : run.err;
    EXPECT_TRUE(said.contains(c.says)) << said.toStdString();
    if (!c.neverSays.isEmpty()) {
        EXPECT_FALSE(said.contains(c.neverSays)) << said.toStdString();
    }
    EXPECT_EQ(test::directoryEntries(dir.path()),
              c.exitCode == 0 ? QStringList{QStringLiteral("x.stl")} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Requests, PrintRequestTest, ::testing::ValuesIn(requestCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Text that is not UTF-8 is refused wherever it comes from, as a batch line already was;
// Qt would otherwise draw the bytes as U+FFFD boxes.
TEST(PrintRequests, TextThatIsNotUtf8IsRefusedEverywhere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramResult argument = runProgram(dir.path(), {QStringLiteral("-o"), QStringLiteral("x.stl")}, {},
                                    QStringLiteral("exec \"$T\" \"$(printf 'A\\xffB')\""));
    EXPECT_EQ(argument.exitCode, 2);
    EXPECT_TRUE(argument.err.contains(QLatin1String("argument 1 is not UTF-8 text"))) << argument.err.toStdString();
    const ProgramResult input = runProgram(dir.path(), {QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("x.stl")},
                                 QByteArray("A\xff" "B"));
    EXPECT_EQ(input.exitCode, 1);
    EXPECT_TRUE(input.err.contains(QLatin1String("not UTF-8 text"))) << input.err.toStdString();
    EXPECT_TRUE(test::directoryEntries(dir.path()).isEmpty());
}

// A write the file system refuses part way says the system's reason (here the file size limit,
// as a full disk would say "No space left on device"), and leaves nothing behind.
TEST(PrintRequests, AFailedWriteSaysTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* file : {"big.stl", "big.3mf"}) {
        SCOPED_TRACE(file);
        const ProgramResult run = runProgram(dir.path(),
                                   {QStringLiteral("Morvex Morvex Morvex"), QStringLiteral("-o"), QString::fromLatin1(file)},
                                   {}, QStringLiteral("trap '' XFSZ; ulimit -f 8; exec \"$T\""));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(std::strerror(EFBIG)))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("Unknown error"))) << run.err.toStdString();
        EXPECT_TRUE(test::directoryEntries(dir.path()).isEmpty());
    }
}

// A batch line's name loses the punctuation at its end: "Karen S." is Karen_S.3mf.
TEST(PrintRequests, BatchNamesEndInAWord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramResult run = runProgram(dir.path(), {QStringLiteral("--batch"), QStringLiteral("-"), QStringLiteral("-o"),
                                            QStringLiteral("{text}.stl")},
                               "Karen S.\nHi!\n...\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (QStringList{QStringLiteral("Hi.stl"), QStringLiteral("Karen_S.stl"), QStringLiteral("text.stl")}));
}

// A batch interrupted at any moment leaves no lock or staging file beside its outputs: only
// whole files it had written. Interrupted at several moments, since what it is doing differs.
TEST(PrintRequests, AnInterruptedBatchLeavesNoLockBehind)
{
    QByteArray names;
    for (int i = 0; i < 300; ++i)
        names += "Name " + QByteArray::number(i) + "\n";
    for (const int afterMs : {150, 300, 500, 800}) {
        SCOPED_TRACE(afterMs);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([] { ::signal(SIGINT, SIG_DFL); });
        process.start(test::text3dProgram(),
                      {QStringLiteral("--batch"), QStringLiteral("-"), QStringLiteral("-o"), QStringLiteral("{n}.stl"),
                       QStringLiteral("--plate"), QStringLiteral("rect"), QStringLiteral("--jobs"), QStringLiteral("2")});
        ASSERT_TRUE(process.waitForStarted(10000));
        process.write(names);
        process.closeWriteChannel();
        process.waitForFinished(afterMs);
        if (process.state() == QProcess::Running)
            ::kill(static_cast<pid_t>(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForFinished(60000));
        for (const QString& name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            EXPECT_TRUE(name.endsWith(QLatin1String(".stl")) && !name.startsWith(QLatin1Char('.'))) << name.toStdString();
    }
}

// A corner radius far past the plate's size rounds it fully, like a capsule, and grows it no
// further.
TEST(PrintRequests, ALargeCornerRadiusIsClampedNotGrown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto size = [&](PlateShape plate, double radius) {
        TextExportOptions options;
        options.format = ExportFormat::Stl;
        options.print.plate = plate;
        options.print.cornerRadiusMm = radius;
        TextShape shape;
        shape.text = QStringLiteral("Corner");
        shape.font.family = QStringLiteral("Lato");
        return exportText(shape, options, dir.filePath(QStringLiteral("plate.stl"))).sizeMm;
    };
    const QVector3D capsule = size(PlateShape::Capsule, 0.0);
    for (const double radius : {50.0, 10000.0}) {
        const QVector3D rounded = size(PlateShape::Rounded, radius);
        EXPECT_NEAR(rounded.x(), capsule.x(), 0.01) << radius;
        EXPECT_NEAR(rounded.y(), capsule.y(), 0.01) << radius;
    }
}

// --fit WxH: the largest letters whose whole print fits the box; the summary says the height.
TEST(PrintRequests, FitFillsTheBoxWithTheWholePrint)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QStringList arguments;
        double width, height;
    } cases[] = {
        {"letters_alone", {"Ada Lovelace", "--fit", "60x20"}, 60, 20},
        {"rounded_plate", {"Ada Lovelace", "--plate", "rounded", "--emboss", "1.5", "--fit", "60x20"}, 60, 20},
        {"two_lines_centred_capsule_with_hole",
         {"Ada\\nLovelace", "--align", "center", "--plate", "capsule", "--hole", "4", "--fit", "50 x 40"}, 50, 40},
        {"circle", {"Ada", "--plate", "circle", "--fit", "30x30"}, 30, 30},
        {"wrap_in_millimetres", {"Ada Lovelace wide", "--wrap", "30mm", "--fit", "40x40"}, 40, 40},
        {"stencil_tall_box", {"OBA8", "--plate", "rect", "--stencil", "--fit", "25x80"}, 25, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramResult run =
            runProgram(dir.path(), c.arguments + QStringList{QStringLiteral("-o"), QStringLiteral("%1.3mf").arg(QLatin1String(c.name))});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // "NAME.3mf: T triangles, W x D x H mm, ..., capitals C mm high to fit W x H mm; ..."
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral(" triangles, ([0-9.]+) x ([0-9.]+) x ")).match(run.out);
        ASSERT_TRUE(size.hasMatch()) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QRegularExpression(QStringLiteral(", capitals [0-9.]+ mm high to fit ")))) << run.out.toStdString();
        const test::ThreeMf file = test::readThreeMf(dir.filePath(QStringLiteral("%1.3mf").arg(QLatin1String(c.name))));
        ASSERT_TRUE(file.read);
        float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
        for (const test::ThreeMfBody& body : file.bodies) {
            for (const MeshVertex& v : body.mesh.vertices) {
                x0 = std::min(x0, v.position.x());
                x1 = std::max(x1, v.position.x());
                y0 = std::min(y0, v.position.y());
                y1 = std::max(y1, v.position.y());
            }
        }
        const double w = x1 - x0, h = y1 - y0;
        EXPECT_LE(w, c.width + 1e-3);
        EXPECT_LE(h, c.height + 1e-3);
        EXPECT_GE(std::max(w / c.width, h / c.height), 0.95) << w << " x " << h;
    }
}

// --hole: a round through-hole of the asked diameter, left of the letters with a wall of at
// least the margin (or its radius) to them and to the plate's edge, on every plate shape and
// with every relief.
TEST(PrintRequests, AKeyringHoleGoesThroughThePlateBeforeTheText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const double diameter = 4.0, margin = 3.0, wall = std::max(margin, 0.5 * diameter);
    const struct {
        const char* name;
        PlateShape plate;
        Relief relief;
        bool stencil;
    } cases[] = {
        {"rect", PlateShape::Rectangle, Relief::Emboss, false},
        {"rounded", PlateShape::Rounded, Relief::Emboss, false},
        {"capsule", PlateShape::Capsule, Relief::Emboss, false},
        {"circle", PlateShape::Circle, Relief::Emboss, false},
        {"engraved", PlateShape::Rounded, Relief::Engrave, false},
        {"stencil", PlateShape::Rectangle, Relief::Emboss, true},
    };
    std::map<PlateShape, std::pair<double, double>> centres;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextExportOptions options;
        options.format = ExportFormat::ThreeMf;
        options.print.plate = c.plate;
        options.print.relief = c.relief;
        options.print.engraveMm = 1.0;
        options.print.stencil = c.stencil;
        options.print.marginMm = margin;
        options.print.holeMm = diameter;
        TextShape shape;
        shape.text = QStringLiteral("Key");
        shape.font.family = QStringLiteral("Lato");
        shape.font.weight = 900;
        const QString path = dir.filePath(QStringLiteral("%1.3mf").arg(QLatin1String(c.name)));
        const TextExportResult result = exportText(shape, options, path);
        ASSERT_TRUE(result.summary.closed());
        const test::ThreeMf file = test::readThreeMf(path);
        ASSERT_TRUE(file.read) << file.error.toStdString();
        const TextMesh& plate = file.bodies.front().mesh;
        EXPECT_TRUE(test::isClosedManifold(plate));
        // The hole stands left of the letters (the text body), centred on their height. An
        // engraved or stencilled plate has the same outline, hole and placement as the embossed
        // one of its shape, which comes first.
        const double r = 0.5 * diameter;
        if (file.bodies.size() > 1) {
            float lettersLeft = std::numeric_limits<float>::max(), bottom = lettersLeft, top = -lettersLeft;
            for (const MeshVertex& v : file.bodies.back().mesh.vertices) {
                lettersLeft = std::min(lettersLeft, v.position.x());
                bottom = std::min(bottom, v.position.y());
                top = std::max(top, v.position.y());
            }
            centres[c.plate] = {lettersLeft - wall - r, 0.5 * (bottom + top)};
        }
        ASSERT_TRUE(centres.count(c.plate));
        const auto [cx, cy] = centres[c.plate];
        double nearest = std::numeric_limits<double>::max(), plateLeft = nearest;
        float zLow = std::numeric_limits<float>::max(), zHigh = -zLow;
        for (const MeshVertex& v : plate.vertices) {
            const double d = std::hypot(v.position.x() - cx, v.position.y() - cy);
            nearest = std::min(nearest, d);
            plateLeft = std::min(plateLeft, static_cast<double>(v.position.x()));
            if (d < r + 0.05) {
                zLow = std::min(zLow, v.position.z());
                zHigh = std::max(zHigh, v.position.z());
            }
        }
        // Nothing of the plate inside the hole, its wall no further out than a chord's worth,
        // from the bottom to the top: a hole through the plate.
        EXPECT_GE(nearest, r - 1e-4);
        EXPECT_LE(nearest, r + 0.05);
        EXPECT_EQ(zLow, 0.0f);
        EXPECT_NEAR(zHigh, 2.0f, 1e-4f);
        EXPECT_LE(plateLeft, cx - r - wall + 1e-4);
    }
}

// A text that reads from the right begins on the right: the hole and the logo stand there,
// the plate grown on that side only.
TEST(PrintRequests, AHoleAndALogoStandBeforeARightToLeftText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const double margin = 3.0, diameter = 4.0;
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        TextExportOptions options;
        options.format = ExportFormat::ThreeMf;
        options.print.plate = PlateShape::Rectangle;
        options.print.marginMm = margin;
        options.print.holeMm = diameter;
        options.print.logo = LogoDrawing::read(test::sourcePath(QStringLiteral("tests/export/logos/ring-evenodd.svg")));
        TextShape shape;
        shape.text = rightToLeft ? QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd") : QStringLiteral("Hello");
        shape.font.family = QStringLiteral("DejaVu Sans");
        const QString path = dir.filePath(QStringLiteral("%1.3mf").arg(rightToLeft ? 1 : 0));
        exportText(shape, options, path);
        const test::ThreeMf file = test::readThreeMf(path);
        ASSERT_TRUE(file.read) << file.error.toStdString();
        ASSERT_EQ(file.bodies.size(), 3u);  // plate, text, logo
        PointBounds plate, letters, logo;
        for (const MeshVertex& v : file.bodies[0].mesh.vertices)
            plate.add(v.position);
        for (const MeshVertex& v : file.bodies[1].mesh.vertices)
            letters.add(v.position);
        for (const MeshVertex& v : file.bodies[2].mesh.vertices)
            logo.add(v.position);
        EXPECT_TRUE(rightToLeft ? logo.min.x() > letters.max.x() : logo.max.x() < letters.min.x());
        // The hole's side holds the logo, the hole and two walls; the other only the margin.
        const double before = rightToLeft ? plate.max.x() - letters.max.x() : letters.min.x() - plate.min.x();
        const double after = rightToLeft ? letters.min.x() - plate.min.x() : plate.max.x() - letters.max.x();
        EXPECT_GE(before, (logo.max.x() - logo.min.x()) + diameter + 2.0 * margin - 1e-3);
        EXPECT_NEAR(after, margin, 0.05);
    }
}

}  // namespace
}  // namespace morvex
