// The view on a machine with no fonts at all (main sets up an empty fontconfig before Qt
// starts): it says so in its rectangle, logs why once, keeps its properties, and draws as soon
// as a font becomes available.

#include "support/DesignView.h"
#include "support/DisplayTests.h"
#include "support/FontFiles.h"
#include "support/NoFonts.h"
#include "support/QtTests.h"
#include "support/ViewPixels.h"

#include <morvex/TextView.h>

#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace morvex {
namespace {

const QRgb kSilver = qRgb(192, 192, 192);

using test::settle;

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(TextViewWithoutFonts, SaysSoKeepsWorkingAndDrawsOnceAFontArrives)
{
    testing::internal::CaptureStderr();
    TextView view;
    test::setUpDesignView(view);
    view.show();
    const bool exposed = QTest::qWaitForWindowExposed(&view);
    settle();
    if (!view.hasOpenGL())
        (void)testing::internal::GetCapturedStderr();
    MORVEX_REQUIRE_OPENGL(view);
    (void)view.renderedImage(); // the first attempt, whenever the paint comes
    view.setRotation(QVector3D(0, 10, 0)); // a frame change: no second attempt, no second line
    settle();
    view.setText(QStringLiteral("Again")); // a shape change tries again, and still logs nothing new
    settle();
    (void)view.renderedImage();
    const std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(exposed);

    EXPECT_EQ(occurrences(errors, "no font could be loaded"), 1) << errors;
    EXPECT_TRUE(view.faceName().isEmpty());
    EXPECT_EQ(view.triangleCount(), 0u);
    EXPECT_EQ(view.rotation(), QVector3D(0, 10, 0));
    EXPECT_EQ(view.text(), QStringLiteral("Again"));
    const QImage frame = view.renderedImage();
    ASSERT_FALSE(frame.isNull()) << "OpenGL is fine; only the letters are missing";
    EXPECT_EQ(test::coverage(frame, kSilver).count, 0);

    // The widget marks its rectangle (the message's text may have no font to draw in either).
    const QImage shown = view.grab().toImage();
    const test::Coverage border = test::coverage(shown.copy(0, 0, shown.width(), 1), kSilver);
    EXPECT_GT(border.count, shown.width() / 4);

    const char* const latoBlack = test::fontfiles::kLatoBlack;
    ASSERT_GE(QFontDatabase::addApplicationFont(QString::fromLatin1(latoBlack)), 0) << latoBlack;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.triangleCount() > 0; }, 5000)) << "no letters after a font arrived";
    settle();
    EXPECT_FALSE(view.faceName().isEmpty());
    EXPECT_GT(test::coverage(view.renderedImage(), kSilver).count, 500);
    const QImage after = view.grab().toImage();
    EXPECT_LT(test::coverage(after.copy(0, 0, after.width(), 1), kSilver).count, border.count)
        << "the message's frame is gone";
}

} // namespace
} // namespace morvex

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    if (!morvex::test::useNoFonts(dir))
        return 2;
    return morvex::test::runTestsInApplication(argc, argv);
}
