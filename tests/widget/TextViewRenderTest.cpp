// Pixels of the real view at the design's size and values, drawn with OpenGL under an X
// display. Set MORVEX_SAVE_FRAMES=DIR to keep the frames as PNG files.

#include "widget/TextViewControl.h"

#include <morvex/TextView.h>
#include "gl/TextRenderer.h"
#include "support/DesignView.h"
#include "support/ViewMeshes.h"
#include "support/ViewPixels.h"
#include "viewcore/ViewScene.h"
#include "viewcore/ViewText.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>

namespace morvex {
namespace {

using test::Coverage;
using test::coverage;

const QRgb kSilver = qRgb(192, 192, 192);

class TextViewRenderTest : public testing::Test {
protected:
    void SetUp() override
    {
        test::setUpDesignView(m_view);
        ASSERT_TRUE(m_view.hasOpenGL()) << m_view.openGLProblem().toStdString();
    }

    void set(Property property, const Variant& value) { viewControl(m_view).set(property, value); }

    QImage frame(const QString& name)
    {
        const QImage image = m_view.renderedImage();
        test::saveFrame(image, name);
        return image;
    }

    // Pixels covered by letters in an opaque frame on the default silver.
    Coverage letters(const QString& name) { return coverage(frame(name), kSilver); }

    TextView m_view;
};

int brightness(QRgb c)
{
    return qRed(c) + qGreen(c) + qBlue(c);
}

bool isLitBlue(QRgb c)
{
    return qBlue(c) >= 150 && qBlue(c) > qRed(c) + 40 && qBlue(c) > qGreen(c) + 40;
}

TEST_F(TextViewRenderTest, OpaqueDesignViewIsLitBlueTextOnSilver)
{
    EXPECT_EQ(m_view.faceName(), QStringLiteral("Lato Black")); // standing in for the absent Arial Black
    const QImage image = frame(QStringLiteral("design"));
    ASSERT_EQ(image.size(), QSize(test::kViewWidth, test::kViewHeight));
    for (const QPoint corner : {QPoint(0, 0), QPoint(312, 0), QPoint(0, 264), QPoint(312, 264)})
        EXPECT_EQ(image.pixel(corner), kSilver) << corner.x() << "," << corner.y();

    const Coverage c = coverage(image, kSilver);
    ASSERT_GT(c.count, 2000);
    // Centred in the view.
    EXPECT_NEAR(c.bounds.center().x(), test::kViewWidth / 2, 3);
    EXPECT_NEAR(c.bounds.center().y(), test::kViewHeight / 2, 4);
    // The covered pixel nearest the centre is blue and lit, not flat blue.
    const QPoint centre(test::kViewWidth / 2, test::kViewHeight / 2);
    QPoint nearest;
    int best = 1 << 30;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kSilver) {
                const int d = (QPoint(x, y) - centre).manhattanLength();
                if (d < best) {
                    best = d;
                    nearest = QPoint(x, y);
                }
            }
    // Step a few pixels into the letter, away from its antialiased edge.
    const QPoint inside = nearest + (nearest - centre) * 4 / std::max(1, best);
    const QRgb c0 = image.pixel(inside);
    EXPECT_TRUE(isLitBlue(c0)) << std::hex << c0;
    // Most letter pixels are blue; shading gives them more than one brightness.
    const auto blue = std::count_if(c.colors.begin(), c.colors.end(), isLitBlue);
    EXPECT_GT(blue, c.count * 6 / 10);
    const auto [lo, hi] = std::minmax_element(c.colors.begin(), c.colors.end(),
                                              [](QRgb a, QRgb b) { return brightness(a) < brightness(b); });
    EXPECT_GT(brightness(*hi) - brightness(*lo), 60);
}

TEST_F(TextViewRenderTest, TurnedTextShowsBrightFrontsAndDarkerWalls)
{
    set(Property::AngleY, Variant::real(30.0));
    const Coverage c = letters(QStringLiteral("turned-y30"));
    ASSERT_GT(c.count, 1000);
    std::vector<int> blues;
    for (QRgb p : c.colors)
        blues.push_back(qBlue(p));
    std::sort(blues.begin(), blues.end());
    // Fronts cover most of the letters: the upper half is front. The darkest tenth is walls.
    const auto mean = [](auto first, auto last) {
        return std::accumulate(first, last, 0.0) / static_cast<double>(std::distance(first, last));
    };
    const double front = mean(blues.begin() + static_cast<long>(blues.size() / 2), blues.end());
    const double walls = mean(blues.begin(), blues.begin() + static_cast<long>(blues.size() / 10));
    EXPECT_GT(front, walls + 50) << "front " << front << " walls " << walls;

    // Without lighting every fully covered pixel is exactly the fore colour.
    set(Property::Lighting, Variant::boolean(false));
    const Coverage flat = letters(QStringLiteral("turned-y30-flat"));
    const auto exact = std::count(flat.colors.begin(), flat.colors.end(), qRgb(0, 0, 255));
    EXPECT_GT(exact, flat.count * 7 / 10);
}

// Side colour apart from the fore colour: unlit, the fronts stay exactly blue and the walls
// turn exactly red; an invalid colour gives the sides the fore colour again.
TEST_F(TextViewRenderTest, SideColourPaintsTheWallsOnly)
{
    set(Property::AngleY, Variant::real(35.0));
    set(Property::Lighting, Variant::boolean(false));
    const auto count = [](const Coverage& c, QRgb color) { return std::count(c.colors.begin(), c.colors.end(), color); };

    m_view.setSideColor(QColor(255, 0, 0));
    const Coverage twoColours = letters(QStringLiteral("side-colour-red"));
    ASSERT_GT(twoColours.count, 1000);
    EXPECT_GT(count(twoColours, qRgb(0, 0, 255)), twoColours.count / 3) << "fronts";
    EXPECT_GT(count(twoColours, qRgb(255, 0, 0)), twoColours.count / 20) << "walls";

    m_view.setSideColor(QColor());
    const Coverage oneColour = letters(QStringLiteral("side-colour-none"));
    EXPECT_EQ(count(oneColour, qRgb(255, 0, 0)), 0);
    EXPECT_GT(count(oneColour, qRgb(0, 0, 255)), count(twoColours, qRgb(0, 0, 255)));
}

enum class Measure { Pixels, Width };

struct CoverageRow {
    const char* name;
    std::function<void(TextViewControl&)> change;
    double depth;     // PositionZ before the change
    Measure measure;  // covered pixels, or width of the covered area
    double minRatio;  // against the view before the change
    double maxRatio;
};

TEST_F(TextViewRenderTest, CoverageChangesWithPoseAndDistance)
{
    const CoverageRow rows[] = {
        {"edge on: turned 90 degrees about Y", [](auto& p) { p.set(Property::AngleY, Variant::real(90)); }, -5,
         Measure::Width, 0.0, 0.15},
        {"from depth -4 to -10", [](auto& p) { p.set(Property::PositionZ, Variant::real(-10)); }, -4,
         Measure::Pixels, 0.08, 0.3},
        {"mirrored by a negative X scale", [](auto& p) { p.set(Property::ScaleX, Variant::real(-1)); }, -5,
         Measure::Pixels, 0.97, 1.03},
        {"upside down by AngleZ 180", [](auto& p) { p.set(Property::AngleZ, Variant::real(180)); }, -5,
         Measure::Pixels, 0.97, 1.03},
        {"turned right round (AngleY 360)", [](auto& p) { p.set(Property::AngleY, Variant::real(360)); }, -5,
         Measure::Pixels, 1.0, 1.0},
        {"twice as wide", [](auto& p) { p.set(Property::ScaleX, Variant::real(2)); }, -10, Measure::Width, 1.9, 2.1},
    };
    auto measure = [](const Coverage& c, Measure m) {
        return m == Measure::Pixels ? static_cast<double>(c.count) : static_cast<double>(c.bounds.width());
    };
    for (const CoverageRow& row : rows) {
        SCOPED_TRACE(row.name);
        TextView view;
        test::setUpDesignView(view);
        viewControl(view).set(Property::PositionZ, Variant::real(row.depth));
        const Coverage before = coverage(view.renderedImage(), kSilver);
        row.change(viewControl(view));
        const Coverage after = coverage(view.renderedImage(), kSilver);
        test::saveFrame(view.renderedImage(), QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        EXPECT_GE(measure(after, row.measure), measure(before, row.measure) * row.minRatio);
        EXPECT_LE(measure(after, row.measure), measure(before, row.measure) * row.maxRatio);
    }
}

TEST_F(TextViewRenderTest, MirroredTextStillShowsItsLitFront)
{
    const Coverage plain = letters(QStringLiteral("plain"));
    set(Property::ScaleX, Variant::real(-1.0));
    const Coverage mirrored = letters(QStringLiteral("mirrored"));
    auto meanBrightness = [](const Coverage& c) {
        double sum = 0;
        for (QRgb p : c.colors)
            sum += brightness(p);
        return sum / c.count;
    };
    EXPECT_NEAR(meanBrightness(mirrored), meanBrightness(plain), 10.0);
}

// The design lines fill most of the width at depth -4 without touching the edges, are small
// at -10, and overflow the view close to the camera.
TEST_F(TextViewRenderTest, FramingAtDepth)
{
    struct Row {
        double depth;
        double minWidthShare, maxWidthShare;
        bool touchesEdges;
    };
    for (const Row& row : {Row{-4, 0.7, 0.97, false}, Row{-5, 0.55, 0.9, false}, Row{-10, 0.2, 0.45, false},
                           Row{-1, 1.0, 1.0, true}}) {
        SCOPED_TRACE(row.depth);
        set(Property::PositionZ, Variant::real(row.depth));
        const Coverage c = letters(QStringLiteral("depth%1").arg(-row.depth));
        const double share = static_cast<double>(c.bounds.width()) / test::kViewWidth;
        EXPECT_GE(share, row.minWidthShare);
        EXPECT_LE(share, row.maxWidthShare);
        const bool touches = c.bounds.left() == 0 && c.bounds.right() == test::kViewWidth - 1;
        EXPECT_EQ(touches, row.touchesEdges);
    }
}

// With fit on, a line far too long for the view, one word, and the design text brought close
// to the camera all end up filling the view's width (less a thin margin), edges untouched.
TEST_F(TextViewRenderTest, FitFillsTheViewWithAnyText)
{
    set(Property::Fit, Variant::boolean(true));
    struct Row {
        const char* name;
        std::u16string text;
        double depth;
    };
    const Row rows[] = {
        {"a long line", u"A line far too long for this little view, which fit shrinks to show whole", -5},
        {"one short word", u"Hi", -5},
        {"the design text, close", u"Morvex\rActiveX", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        set(Property::Text, Variant::string(row.text));
        set(Property::PositionZ, Variant::real(row.depth));
        const Coverage c = letters(QStringLiteral("fit-%1").arg(QString::fromLatin1(row.name).replace(' ', '-')));
        ASSERT_GT(c.count, 0);
        EXPECT_GT(c.bounds.left(), 0);
        EXPECT_LT(c.bounds.right(), test::kViewWidth - 1);
        EXPECT_GT(c.bounds.top(), 0);
        EXPECT_LT(c.bounds.bottom(), test::kViewHeight - 1);
        const double share = std::max(static_cast<double>(c.bounds.width()) / test::kViewWidth,
                                      static_cast<double>(c.bounds.height()) / test::kViewHeight);
        EXPECT_GT(share, 0.85);
    }
}

TEST_F(TextViewRenderTest, TextCloseToTheCameraIsNotCut)
{
    // The letters' front at depth -0.7 + half the extrusion is well beyond the near plane.
    set(Property::PositionZ, Variant::real(-0.7));
    const Coverage c = letters(QStringLiteral("depth0.7"));
    EXPECT_GT(c.count, test::kViewWidth * test::kViewHeight / 20);
}

TEST_F(TextViewRenderTest, HugeAnglesDrawTheSamePicture)
{
    for (const Property angle : {Property::AngleX, Property::AngleY, Property::AngleZ}) {
        SCOPED_TRACE(std::string(propertyInfo(angle).name));
        set(angle, Variant::real(5.1));
        const QImage small = frame(QStringLiteral("angle-small"));
        set(angle, Variant::real(5.1 + 360.0 * 1e6));
        const QImage huge = frame(QStringLiteral("angle-huge"));
        EXPECT_EQ(small, huge);
        set(angle, Variant::real(0.0));
        EXPECT_NE(frame(QStringLiteral("angle-zero")), small);
    }
}

TEST_F(TextViewRenderTest, ColourPropertiesAreBlueGreenRed)
{
    set(Property::BackColor, Variant::uint32(0x000080FF)); // orange: red FF, green 80, blue 00
    set(Property::ForeColor, Variant::uint32(0x0000FF00)); // green
    set(Property::Lighting, Variant::boolean(false));
    const QImage image = frame(QStringLiteral("colours"));
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 128, 0));
    const Coverage c = coverage(image, qRgb(255, 128, 0));
    EXPECT_GT(std::count(c.colors.begin(), c.colors.end(), qRgb(0, 255, 0)), c.count / 2);
}

TEST_F(TextViewRenderTest, TransparentFrameIsPremultipliedWithSoftEdges)
{
    set(Property::Transparent, Variant::boolean(true));
    const QImage image = frame(QStringLiteral("transparent-frame"));
    EXPECT_EQ(image.pixel(0, 0), 0u); // clear
    int opaque = 0, partial = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int a = qAlpha(p);
            ASSERT_LE(std::max({qRed(p), qGreen(p), qBlue(p)}), a) << "not premultiplied at " << x << "," << y;
            opaque += a == 255;
            partial += a > 0 && a < 255;
        }
    EXPECT_GT(opaque, 2000);
    EXPECT_GT(partial, 100); // multisampled edges
}

// The antialiasing property: no samples give hard edges, more samples softer ones (more
// partly covered edge pixels), and the default of 4 draws what 4 drew before it existed.
TEST_F(TextViewRenderTest, AntialiasingChoosesTheEdges)
{
    set(Property::Transparent, Variant::boolean(true));
    const QImage byDefault = frame(QStringLiteral("antialiasing-default"));
    const auto partial = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += qAlpha(image.pixel(x, y)) > 0 && qAlpha(image.pixel(x, y)) < 255;
        return count;
    };
    std::map<int, int> soft;
    for (const int samples : {0, 2, 8, 4}) {
        SCOPED_TRACE(samples);
        m_view.setAntialiasing(samples);
        const QImage image = frame(QStringLiteral("antialiasing-%1").arg(samples));
        soft[samples] = partial(image);
        if (samples == 4) {
            EXPECT_EQ(image, byDefault);
        }
    }
    // More samples never give fewer soft pixels; a driver may round a count to the one it offers
    // (Mesa's software rasterizer draws 4 for 2, 4 and 8), so equal counts are allowed.
    EXPECT_EQ(soft[0], 0);
    EXPECT_GT(soft[2], 100);
    EXPECT_GE(soft[4], soft[2]);
    EXPECT_GE(soft[8], soft[4]);
}

// Without multisampling (as where the driver has none) frames still draw, with hard edges.
TEST(TextRendererTest, SingleSamplingGivesHardEdgesMultisamplingSoftOnes)
{
    TextViewProperties properties = test::designProperties();
    properties.set(Property::Transparent, Variant::boolean(true));
    const FrameSettings settings = makeFrameSettings(properties, {test::kViewWidth, test::kViewHeight}, 1.0);
    const TextMesh mesh = buildViewMesh(properties);
    struct Row {
        int wanted;
        int samples;
        bool softEdges;
    };
    for (const Row row : {Row{1, 1, false}, Row{4, 4, true}}) {
        SCOPED_TRACE(row.wanted);
        gl::TextRenderer renderer(row.wanted);
        EXPECT_EQ(renderer.samples(), row.samples);
        renderer.setMesh(mesh);
        EXPECT_EQ(renderer.triangleCount(), mesh.indices.size() / 3);
        EXPECT_EQ(renderer.vertexCount(), mesh.vertices.size());
        QImage image;
        renderer.render(settings, image);
        test::saveFrame(image, QStringLiteral("samples%1").arg(row.wanted));
        int opaque = 0, partial = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int a = qAlpha(image.pixel(x, y));
                opaque += a == 255;
                partial += a > 0 && a < 255;
            }
        EXPECT_GT(opaque, 2000);
        EXPECT_EQ(partial > 0, row.softEdges);
    }
}

// The view drawn over a parent that paints a pattern: wherever no letter is drawn the
// parent's pixels come through unchanged, and edges blend into them without a fringe.
TEST(TextViewCompositionTest, TransparentViewShowsTheParentAroundTheLetters)
{
    class Patterned : public QWidget {
    public:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            for (int y = 0; y < height(); y += 8)
                for (int x = 0; x < width(); x += 8)
                    p.fillRect(x, y, 8, 8, ((x + y) / 8) % 2 ? QColor(250, 220, 40) : QColor(30, 160, 90));
        }
    };
    Patterned parent;
    parent.resize(test::kViewWidth + 40, test::kViewHeight + 40);
    const QImage pattern = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto* view = new TextView(&parent);
    test::setUpDesignView(*view);
    view->move(20, 20);
    viewControl(*view).set(Property::Transparent, Variant::boolean(true));
    viewControl(*view).set(Property::AngleY, Variant::real(20.0));
    const QImage shot = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage letters = view->renderedImage();
    test::saveFrame(shot, QStringLiteral("transparent-over-pattern"));

    int compared = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QPoint inView(x - 20, y - 20);
            const QRgb under = pattern.pixel(x, y);
            const QRgb top = letters.rect().contains(inView) ? letters.pixel(inView) : 0u;
            const int a = qAlpha(top);
            // Premultiplied "over": letter + (1 - alpha) * parent.
            auto over = [&](int s, int d) { return s + d * (255 - a) / 255; };
            const QRgb expected = qRgb(over(qRed(top), qRed(under)), over(qGreen(top), qGreen(under)),
                                       over(qBlue(top), qBlue(under)));
            const QRgb got = shot.pixel(x, y);
            if (a == 0) {
                ASSERT_EQ(got, under) << "parent changed at " << x << "," << y;
            } else {
                ++compared;
                ASSERT_NEAR(qRed(got), qRed(expected), 2) << x << "," << y;
                ASSERT_NEAR(qGreen(got), qGreen(expected), 2) << x << "," << y;
                ASSERT_NEAR(qBlue(got), qBlue(expected), 2) << x << "," << y;
            }
        }
    EXPECT_GT(compared, 2000);
}

TEST_F(TextViewRenderTest, PictureSitsUnscaledAtTheTopLeftBehindOpaqueText)
{
    auto picture = std::make_shared<PictureObject>();
    picture->width = 40;
    picture->height = 30;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture->pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(x * 6) << 16 |
                                      static_cast<std::uint32_t>(y * 8) << 8 | 0x40u);
    set(Property::Picture, Variant::object(picture));
    const QImage image = frame(QStringLiteral("picture"));
    for (const QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29), QPoint(17, 11)})
        EXPECT_EQ(image.pixel(p), picture->pixels[static_cast<std::size_t>(p.y() * 40 + p.x())])
            << p.x() << "," << p.y();
    EXPECT_EQ(image.pixel(40, 0), kSilver);
    EXPECT_EQ(image.pixel(0, 30), kSilver);

    set(Property::Transparent, Variant::boolean(true));
    EXPECT_EQ(frame(QStringLiteral("picture-transparent")).pixel(0, 0), 0u);
}

} // namespace
} // namespace morvex

namespace morvex {
namespace {

// Frames after the first redraw only where the text was or is. A run of changes must leave
// exactly the picture a fresh view draws for the final values: no trace of earlier poses.
TEST(TextViewPartialFrameTest, AFrameAfterChangesEqualsAFreshViewsFrame)
{
    struct Step {
        const char* name;
        Property property;
        Variant value;
    };
    const std::vector<Step> steps = {
        {"turn about Y", Property::AngleY, Variant::real(40.0)},
        {"move far", Property::PositionZ, Variant::real(-10.0)},
        {"turn about X", Property::AngleX, Variant::real(75.0)},
        {"move near", Property::PositionZ, Variant::real(-1.2)},
        {"transparent", Property::Transparent, Variant::boolean(true)},
        {"move while transparent", Property::PositionX, Variant::real(0.8)},
        {"opaque again", Property::Transparent, Variant::boolean(false)},
        {"new back colour", Property::BackColor, Variant::uint32(0x00336699)},
        {"shorter text", Property::Text, Variant::string(u"Mo")},
        {"turn about Z", Property::AngleZ, Variant::real(200.0)},
    };
    TextView moving;
    test::setUpDesignView(moving);
    ASSERT_TRUE(moving.hasOpenGL()) << moving.openGLProblem().toStdString();
    moving.renderedImage();
    std::vector<Step> applied;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        viewControl(moving).set(step.property, step.value);
        applied.push_back(step);
        const QImage partial = moving.renderedImage();

        TextView fresh;
        test::setUpDesignView(fresh);
        for (const Step& s : applied)
            viewControl(fresh).set(s.property, s.value);
        EXPECT_EQ(partial, fresh.renderedImage());
    }
}

} // namespace
} // namespace morvex
