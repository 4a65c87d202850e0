// Runs with a fontconfig setup that has no fonts at all (set up by main before Qt starts).

#include "geometry/layout/FontResolver.h"
#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"
#include "support/TextMeshes.h"
#include "support/NoFonts.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace morvex::test {
namespace {

TEST(NoInstalledFont, ResolvingSaysSoInsteadOfHandingOutAnEmptyFace)
{
    FontRequest request;
    request.family = QStringLiteral("Arial Black");
    try {
        (void)resolveFont(request);
        FAIL() << "a face was resolved with no font installed";
    } catch (const NoFontError& e) {
        EXPECT_NE(std::string(e.what()).find("no installed font"), std::string::npos) << e.what();
    }
}

TEST(NoInstalledFont, BuildsFailWithTheSameTypedError)
{
    TextShape shape;
    shape.text = QStringLiteral("Morvex");
    EXPECT_THROW(buildTextGeometry(shape), NoFontError);
    EXPECT_THROW(buildTextMesh(shape), NoFontError);
    // And again: nothing half-made was cached by the first attempt.
    EXPECT_THROW(buildTextGeometry(shape), GeometryError);
}

}  // namespace
}  // namespace morvex::test

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!morvex::test::useNoFonts(dir))
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
