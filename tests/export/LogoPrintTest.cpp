// A logo from an SVG file before the text: one body per colour, each colour showing what later
// shapes leave of it, through every print option; and files that are no drawing to print,
// refused with the reason and nothing written.

#include "ExportTestSupport.h"
#include "MeshChecks.h"
#include "ThreeMfReadBack.h"

#include "export/ExportError.h"
#include "export/LogoDrawing.h"
#include "export/MeshSummary.h"
#include "export/TextExport.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

namespace morvex {
namespace {

QString fixture(const char* name)
{
    return test::sourcePath(QStringLiteral("tests/export/logos/") + QString::fromLatin1(name));
}

TEST(LogoDrawing, FilesThatAreNoDrawingToPrintAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Made here rather than kept: a file over the size limit, and a compressed drawing.
    const QString huge = dir.filePath(QStringLiteral("huge.svg"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">");
        const QByteArray rect = "<rect width=\"1\" height=\"1\"/>\n";
        while (file.size() <= kMaxLogoFileBytes)
            file.write(rect);
        file.write("</svg>");
    }
    const QString gzip = dir.filePath(QStringLiteral("packed.svgz"));
    {
        QFile file(gzip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromHex("1f8b0800000000000003"));
    }
    const struct {
        QString path;
        const char* says;
    } cases[] = {
        {fixture("empty.svg"), "draws no filled shape or stroke"},
        {fixture("strokes-only-none.svg"), "draws no filled shape or stroke"},
        {fixture("not-svg.svg"), "is not an SVG drawing"},
        {fixture("html.svg"), "is not an SVG drawing (its first element is <html>"},
        {fixture("script.svg"), "holds a <script>"},
        {fixture("onload.svg"), "holds a script (the attribute onload of <svg>)"},
        {fixture("external.svg"), "refers to \"other.svg#shape\" outside the file"},
        {fixture("image.svg"), "holds an <image>"},
        {fixture("entities.svg"), "declares XML entities"},
        {fixture("huge-coordinates.svg"), "--logo "},
        {fixture("no-such-file.svg"), "no such file"},
        {huge, "more than the 4096 KiB a logo may have"},
        {gzip, "is compressed (SVGZ)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            LogoDrawing::read(c.path);
            ADD_FAILURE() << "read";
        } catch (const ExportError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("--logo " + c.path.toStdString() + ": "), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
}

struct LogoPrint {
    TextExportResult result;
    test::ThreeMf file;
};

LogoPrint printWithLogo(const QString& path, const char* logo, void (*configure)(PrintOptions&))
{
    TextExportOptions options;
    options.format = path.endsWith(QLatin1String(".3mf")) ? ExportFormat::ThreeMf : ExportFormat::Stl;
    options.capHeightMm = 10.0;
    options.print.logo = LogoDrawing::read(fixture(logo));
    if (configure)
        configure(options.print);
    TextShape shape;
    shape.text = QStringLiteral("Ada");
    shape.font.family = QStringLiteral("Lato");
    LogoPrint print;
    print.result = exportText(shape, options, path);
    if (options.format == ExportFormat::ThreeMf)
        print.file = test::readThreeMf(path);
    return print;
}

const test::ThreeMfBody* bodyNamed(const test::ThreeMf& file, const char* name)
{
    for (const test::ThreeMfBody& body : file.bodies) {
        if (body.name == QLatin1String(name))
            return &body;
    }
    return nullptr;
}

// Each colour is a body of its own in the drawing's colour, the blue square cut out of the red
// disc it lies on: the colours together are exactly the one-colour logo, without overlap.
TEST(LogoPrint, EachColourIsABodyAndTheyPartitionTheDrawing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const LogoPrint coloured = printWithLogo(dir.filePath(QStringLiteral("coloured.3mf")), "two-colours.svg",
                                             [](PrintOptions& p) {
                                                 p.plate = PlateShape::Rounded;
                                                 p.embossMm = 1.0;
                                             });
    ASSERT_TRUE(coloured.file.read) << coloured.file.error.toStdString();
    EXPECT_EQ(coloured.result.bodies, (QStringList{QStringLiteral("plate"), QStringLiteral("text"),
                                                   QStringLiteral("logo-1"), QStringLiteral("logo-2")}));
    const test::ThreeMfBody* red = bodyNamed(coloured.file, "logo-1");
    const test::ThreeMfBody* blue = bodyNamed(coloured.file, "logo-2");
    const test::ThreeMfBody* letters = bodyNamed(coloured.file, "text");
    ASSERT_TRUE(red && blue && letters);
    EXPECT_EQ(red->colour, QColor(0xc0, 0x39, 0x2b));
    EXPECT_EQ(blue->colour, QColor(0x29, 0x80, 0xb9));
    for (const test::ThreeMfBody& body : coloured.file.bodies) {
        SCOPED_TRACE(body.name.toStdString());
        EXPECT_TRUE(test::isClosedManifold(body.mesh));
        EXPECT_GT(summarizeMesh(body.mesh).volume, 0.0);
    }

    const LogoPrint one = printWithLogo(dir.filePath(QStringLiteral("one.3mf")), "two-colours.svg", [](PrintOptions& p) {
        p.plate = PlateShape::Rounded;
        p.embossMm = 1.0;
        p.logoColor = QColor(Qt::darkGreen);
    });
    ASSERT_TRUE(one.file.read);
    const test::ThreeMfBody* whole = bodyNamed(one.file, "logo");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->colour, QColor(Qt::darkGreen));
    const double redVolume = summarizeMesh(red->mesh).volume, blueVolume = summarizeMesh(blue->mesh).volume;
    EXPECT_NEAR(redVolume + blueVolume, summarizeMesh(whole->mesh).volume, 1e-3 * redVolume);
    // The square: 40 units of a drawing 90 units tall (the disc's), in a logo as tall as the
    // capitals (10 mm), 1 mm high.
    const double side = 40.0 * 10.0 / 90.0;
    EXPECT_NEAR(blueVolume, side * side, 0.01 * side * side);

    // The logo stands before the letters, as tall as the capitals and as high as the letters.
    const auto box = [](const TextMesh& mesh) {
        PointBounds b;
        for (const MeshVertex& v : mesh.vertices)
            b.add(v.position);
        return b;
    };
    const PointBounds logoBox = box(whole->mesh), textBox = box(bodyNamed(one.file, "text")->mesh);
    EXPECT_LT(logoBox.max.x(), textBox.min.x());
    EXPECT_NEAR(logoBox.max.y() - logoBox.min.y(), 10.0, 0.01);
    EXPECT_FLOAT_EQ(logoBox.max.z(), textBox.max.z());
}

// A fill by the even-odd rule keeps its hole; a self-crossing outline fills as the rule says.
TEST(LogoPrint, FillRulesAreKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const LogoPrint ring = printWithLogo(dir.filePath(QStringLiteral("ring.3mf")), "ring-evenodd.svg",
                                         [](PrintOptions& p) { p.embossMm = 2.0; });
    ASSERT_TRUE(ring.file.read);
    const test::ThreeMfBody* logo = bodyNamed(ring.file, "logo");
    ASSERT_TRUE(logo);
    EXPECT_TRUE(test::isClosedManifold(logo->mesh));
    // 10 mm square less its 5 mm middle, 2 mm high.
    EXPECT_NEAR(summarizeMesh(logo->mesh).volume, (100.0 - 25.0) * 2.0, 0.5);

    const LogoPrint bowtie = printWithLogo(dir.filePath(QStringLiteral("bowtie.3mf")), "bowtie.svg",
                                           [](PrintOptions& p) { p.embossMm = 2.0; });
    ASSERT_TRUE(bowtie.file.read);
    const test::ThreeMfBody* tie = bodyNamed(bowtie.file, "logo");
    ASSERT_TRUE(tie);
    EXPECT_TRUE(test::isClosedManifold(tie->mesh));
    // Two triangles, each half of a 20 x 10 mm box's area halved.
    EXPECT_NEAR(summarizeMesh(tie->mesh).volume, 0.5 * 20.0 * 10.0 * 2.0, 0.5);
}

// The logo goes wherever the letters go: on a plate, cut into it or through it, round a
// cylinder, fused into one STL solid or one file per body.
TEST(LogoPrint, TakesEveryPrintOption)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        const char* file;
        void (*configure)(PrintOptions&);
        QStringList bodies;
    } cases[] = {
        {"fused", "fused.stl", [](PrintOptions& p) { p.plate = PlateShape::Rectangle; }, {QStringLiteral("plate")}},
        {"engraved", "engraved.3mf",
         [](PrintOptions& p) {
             p.plate = PlateShape::Rounded;
             p.relief = Relief::Engrave;
             p.engraveMm = 1.0;
         },
         {QStringLiteral("plate")}},
        {"stencil", "stencil.3mf",
         [](PrintOptions& p) {
             p.plate = PlateShape::Rectangle;
             p.stencil = true;
         },
         {QStringLiteral("plate")}},
        {"cylinder", "cylinder.3mf",
         [](PrintOptions& p) {
             p.cylinderDiameterMm = 50.0;
             p.plate = PlateShape::Rectangle;
         },
         {QStringLiteral("plate"), QStringLiteral("text"), QStringLiteral("logo-1"), QStringLiteral("logo-2")}},
        {"split", "split.stl",
         [](PrintOptions& p) {
             p.plate = PlateShape::Capsule;
             p.split = true;
         },
         {QStringLiteral("plate"), QStringLiteral("text"), QStringLiteral("logo-1"), QStringLiteral("logo-2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LogoPrint print = printWithLogo(dir.filePath(QString::fromLatin1(c.file)), "two-colours.svg", c.configure);
        EXPECT_TRUE(print.result.summary.closed());
        EXPECT_EQ(print.result.bodies, c.bodies);
        for (const test::ThreeMfBody& body : print.file.bodies)
            EXPECT_TRUE(test::isClosedManifold(body.mesh)) << body.name.toStdString();
    }
}

// Shapes of different colours all piled on each other would need every later one cut out of
// every earlier one: refused, with the way out, rather than taking minutes.
TEST(LogoPrint, APileOfColoursIsRefusedWithTheWayOut)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">";
    for (int i = 0; i < 4000; ++i)
        svg += QByteArray("<rect x=\"") + QByteArray::number(i % 7) + "\" width=\"90\" height=\"90\" fill=\"" +
               (i % 2 ? "red" : "blue") + "\"/>";
    svg += "</svg>";
    TextExportOptions options;
    options.format = ExportFormat::ThreeMf;
    options.print.logo = LogoDrawing::fromSvg(svg, QStringLiteral("pile.svg"));
    TextShape shape;
    shape.text = QStringLiteral("Ada");
    shape.font.family = QStringLiteral("Lato");
    const QString path = dir.filePath(QStringLiteral("pile.3mf"));
    try {
        exportText(shape, options, path);
        ADD_FAILURE() << "written";
    } catch (const ExportError& e) {
        EXPECT_NE(std::string(e.what()).find("give --logo-color for one colour"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(QFile::exists(path));
    // In one colour the same pile is simply its outline.
    options.print.logoColor = QColor(Qt::black);
    EXPECT_TRUE(exportText(shape, options, path).summary.closed());
}

}  // namespace
}  // namespace morvex
