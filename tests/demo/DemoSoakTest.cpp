// A long run of the demo fast-forwarded: the real window, its real tick handler and the real
// 3D text view, every box checked, ticks back to back instead of every 100 ms.

#include "programs/demo/DemoWindow.h"
#include "scene/FrameSettings.h"
#include "resources/record/SavedStateRecord.h"
#include <morvex/TextView.h>
#include "widget/TextViewControl.h"
#include "support/DisplayTests.h"
#include "support/ProcessMemory.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace morvex {
namespace {

constexpr int kTicks = 100'000;
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer keeps freed memory in quarantine (256 MB by default) before reusing
// it, so resident memory grows by design; the leak checker at exit stands in for the bound.
constexpr bool kCheckMemory = false;
#else
constexpr bool kCheckMemory = true;
#endif
constexpr int kTicksPerFrame = 100; // the handler and the writes run every tick, a frame now and then
constexpr int kWarmUpTicks = 10'000;
constexpr std::int64_t kMemoryGrowthBytes = 8L << 20;
constexpr int kSweepPeriod = 62;

double number(Dispatch& view, DispId id)
{
    return view.getProperty(id).asDouble();
}

TEST(DemoSoak, LongRunStaysExactPeriodicAndFlatAndEndsAsAFreshView)
{
    std::unique_ptr<Form1> form = createDemoWindow();
    std::vector<std::string> errors;
    form->setErrorReporter([&](const QString& handler, const QString& message) {
        errors.push_back((handler + ": " + message).toStdString());
    });
    form->load();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    auto* view = dynamic_cast<TextView*>(form->control(Control::Morvex));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->hasOpenGL()) << view->openGLProblem().toStdString();

    // Ticks come from here, back to back, through the timer's own signal and connection.
    form->timer()->stop();
    QTimer* timer = form->timer();
    const auto tick = [timer] { return QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection); };

    // "Rest", then every box checked ("Transparent" by a click, so its handler runs).
    form->button(Control::Command2)->click();
    for (Control box : {Control::X, Control::Y, Control::Z, Control::PosZ})
        form->checkBox(box)->setChecked(true);
    form->checkBox(Control::T)->click();
    ASSERT_TRUE(form->checkBox(Control::T)->isChecked());
    Dispatch& host = form->hostedView();

    double expectedAngle = 0.0; // the sum as the handler makes it, one 5.1 at a time
    std::vector<double> depths;
    depths.reserve(kTicks);
    std::int64_t residentAfterWarmUp = 0;
    const std::uint64_t framesBefore = view->frameCount();
    for (int t = 1; t <= kTicks; ++t) {
        ASSERT_TRUE(tick());
        expectedAngle += 5.1;
        depths.push_back(number(host, dispid::PositionZ));
        if (t % kTicksPerFrame == 0) {
            test::settle(); // the frame of this tick comes back from the render thread and is painted
            for (DispId angle : {dispid::AngleX, dispid::AngleY, dispid::AngleZ})
                ASSERT_EQ(number(host, angle), expectedAngle) << "tick " << t;
        }
        if (t == kWarmUpTicks)
            residentAfterWarmUp = test::residentBytes();
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_GE(view->frameCount() - framesBefore, std::uint64_t{kTicks / kTicksPerFrame / 2}) << "the view hardly drew";

    // Angles: never wrapped in the property, and reduced for drawing as exactly as the sum allows.
    for (DispId angle : {dispid::AngleX, dispid::AngleY, dispid::AngleZ}) {
        const double stored = number(host, angle);
        EXPECT_EQ(stored, expectedAngle);
        EXPECT_EQ(reducedDegrees(stored), static_cast<float>(std::fmod(expectedAngle, 360.0)));
    }
    EXPECT_GT(expectedAngle, kTicks * 5.1 - 1e-3);

    // Depth: from -4 it first passes -10 at the 20th tick, then repeats every 62 ticks exactly,
    // never beyond the bounds by a whole step.
    ASSERT_EQ(depths.size(), std::size_t{kTicks});
    EXPECT_GE(depths[18], -10.0);
    EXPECT_LT(depths[19], -10.0);
    int offPeriod = 0;
    for (std::size_t t = kSweepPeriod; t < depths.size(); ++t)
        offPeriod += depths[t] != depths[t - kSweepPeriod];
    EXPECT_EQ(offPeriod, 0) << "ticks whose depth differs from the one a period earlier";
    const auto [lowest, highest] = std::minmax_element(depths.begin(), depths.end());
    EXPECT_GT(*lowest, -10.3);
    EXPECT_LT(*highest, -0.7 + 1e-9);

    const std::int64_t residentAtEnd = test::residentBytes();
    std::printf("soak: %d ticks, %llu frames, resident %.1f MB after warm-up, %.1f MB at the end\n", kTicks,
                static_cast<unsigned long long>(view->frameCount() - framesBefore),
                test::megabytes(residentAfterWarmUp), test::megabytes(residentAtEnd));
    if (kCheckMemory) {
        const std::int64_t growth = residentAtEnd - residentAfterWarmUp;
        EXPECT_LT(growth, kMemoryGrowthBytes) << "resident memory grew by " << growth / 1024 << " KB after warm-up";
    }

    // The picture after the run equals that of a new view given the same state.
    QApplication::processEvents();
    const QImage soaked = view->renderedImage();
    TextView fresh;
    fresh.resize(view->size());
    TextViewControl& freshControl = viewControl(fresh);
    freshControl.restore(savedStateStream());
    for (DispId id : {dispid::Text, dispid::AngleX, dispid::AngleY, dispid::AngleZ, dispid::PositionZ,
                      dispid::Transparent})
        freshControl.setProperty(id, host.getProperty(id));
    const QImage expected = fresh.renderedImage();
    ASSERT_FALSE(soaked.isNull());
    ASSERT_EQ(soaked.size(), expected.size());
    long differing = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differing += soaked.pixel(x, y) != expected.pixel(x, y);
    EXPECT_EQ(differing, 0) << "pixels unlike a fresh view's";
}

} // namespace
} // namespace morvex
