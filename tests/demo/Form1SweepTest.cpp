#include "programs/demo/Form1Handlers.h"
#include "ScriptedForm.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace morvex {
namespace {

using test::Call;
using test::Op;
using test::ScriptedForm;

// Many ticks against a view that returns what was written, starting as after load:
// depth -4, StepZ -0.3.
class Sweep : public testing::Test {
protected:
    void SetUp() override
    {
        handlers.Form_Load();
        form.values = {{dispid::AngleX, Variant::real(0.0)},
                       {dispid::AngleY, Variant::real(7.0)},
                       {dispid::AngleZ, Variant::real(0.0)},
                       {dispid::PositionZ, Variant::real(-4.0)}};
        form.clearLog();
    }

    // Runs n ticks and returns the depth after each.
    std::vector<double> ticks(int n)
    {
        std::vector<double> depths;
        for (int i = 0; i < n; ++i) {
            handlers.Timer_Timer();
            depths.push_back(depth());
        }
        return depths;
    }

    double depth() const { return form.number(dispid::PositionZ); }

    ScriptedForm form;
    Form1Handlers handlers{form};
};

// 1-based tick after which the depth first satisfies pred.
template <typename Pred>
int firstTick(const std::vector<double>& depths, Pred pred)
{
    const auto it = std::find_if(depths.begin(), depths.end(), pred);
    return it == depths.end() ? -1 : static_cast<int>(it - depths.begin()) + 1;
}

TEST_F(Sweep, TurnsBelowMinusTenAndAboveMinusOneWithAPeriodOf62Ticks)
{
    form.boxes = {{Control::PosZ, 1}};
    const std::vector<double> depths = ticks(200);

    EXPECT_EQ(firstTick(depths, [](double z) { return z < -10.0; }), 20);
    EXPECT_EQ(firstTick(depths, [](double z) { return z > -1.0; }), 51);
    EXPECT_NEAR(depths[51 - 1], -0.7, 1e-9);
    // The tick after passing a bound steps back: 21 is the first tick that moves outward.
    EXPECT_NEAR(depths[21 - 1] - depths[20 - 1], 0.3, 1e-9);
    EXPECT_NEAR(depths[52 - 1] - depths[51 - 1], -0.3, 1e-9);

    for (std::size_t i = 0; i + 62 < depths.size(); ++i)
        ASSERT_NEAR(depths[i + 62], depths[i], 1e-9) << "tick " << i + 1;
    EXPECT_NEAR(*std::min_element(depths.begin(), depths.end()), -10.0, 1e-9);
    EXPECT_NEAR(*std::max_element(depths.begin(), depths.end()), -0.7, 1e-9);
    // Only the depth is written while only "Position Z" is checked.
    for (const Call& c : form.log)
        ASSERT_TRUE(c.op != Op::Set || c.target == dispid::PositionZ) << c;
}

// A depth exactly on a bound does not turn the sweep.
struct BoundRow {
    const char* name;
    double primeDepth; // a first tick from here sets the direction
    double depth;      // the depth the tested tick starts from
    double step;       // StepZ after the tested tick
    double written;
};

class SweepBounds : public testing::TestWithParam<BoundRow> {};

TEST_P(SweepBounds, ExactBoundLeavesStepAlone)
{
    const BoundRow& row = GetParam();
    ScriptedForm form;
    Form1Handlers handlers(form);
    handlers.Form_Load();
    form.boxes = {{Control::PosZ, 1}};
    form.values[dispid::PositionZ] = Variant::real(row.primeDepth);
    handlers.Timer_Timer();
    form.values[dispid::PositionZ] = Variant::real(row.depth);

    handlers.Timer_Timer();

    EXPECT_DOUBLE_EQ(handlers.stepZ(), row.step);
    EXPECT_DOUBLE_EQ(form.number(dispid::PositionZ), row.written);
}

INSTANTIATE_TEST_SUITE_P(Bounds, SweepBounds,
                         testing::Values(BoundRow{"ExactlyMinusTenGoingOut", -5.0, -10.0, -0.3, -10.3},
                                         BoundRow{"ExactlyMinusOneGoingIn", -11.0, -1.0, 0.3, -0.7},
                                         BoundRow{"JustPastMinusTenTurns", -5.0, -10.000001, 0.3, -9.700001},
                                         BoundRow{"JustPastMinusOneTurns", -11.0, -0.999999, -0.3, -1.299999}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sweep, RotateXAndZForTenTicksTurnByFiftyOneDegreesAndLeaveY)
{
    form.boxes = {{Control::X, 1}, {Control::Z, 1}};
    ticks(10);
    EXPECT_NEAR(form.number(dispid::AngleX), 5.1 * 10, 1e-9);
    EXPECT_NEAR(form.number(dispid::AngleZ), 5.1 * 10, 1e-9);
    EXPECT_EQ(form.values.at(dispid::AngleY), Variant::real(7.0));
    EXPECT_DOUBLE_EQ(depth(), -4.0);

    // Angles keep growing past a full turn: nothing wraps them.
    ticks(90);
    EXPECT_NEAR(form.number(dispid::AngleX), 510.0, 1e-9);
    for (const Call& c : form.log)
        ASSERT_TRUE(c.op != Op::Set || c.target == dispid::AngleX || c.target == dispid::AngleZ) << c;
}

TEST_F(Sweep, FailingDepthReadsTurnStepOutThenInAndWriteNothing)
{
    form.boxes = {{Control::PosZ, 1}};
    form.failOn(Op::Get, dispid::PositionZ);
    std::vector<double> stepAtRead;
    form.onCall = [&](const Call& c) {
        if (c.op == Op::Get && c.target == dispid::PositionZ)
            stepAtRead.push_back(handlers.stepZ());
    };

    handlers.Timer_Timer();

    EXPECT_THAT(stepAtRead, testing::ElementsAre(-0.3, 0.3, -0.3));
    EXPECT_DOUBLE_EQ(handlers.stepZ(), -0.3);
    EXPECT_DOUBLE_EQ(depth(), -4.0);
    EXPECT_TRUE(std::none_of(form.log.begin(), form.log.end(), [](const Call& c) { return c.op == Op::Set; }));
}

TEST_F(Sweep, UncheckingPositionZPausesAndRecheckingResumesInTheSameDirection)
{
    form.boxes = {{Control::PosZ, 1}};
    ticks(25); // turned at tick 21, now moving toward -1
    ASSERT_DOUBLE_EQ(handlers.stepZ(), 0.3);
    const double paused = depth();

    form.boxes[Control::PosZ] = 0;
    ticks(10);
    EXPECT_DOUBLE_EQ(depth(), paused);
    EXPECT_DOUBLE_EQ(handlers.stepZ(), 0.3);

    form.boxes[Control::PosZ] = 1;
    ticks(1);
    EXPECT_NEAR(depth(), paused + 0.3, 1e-12);
}

} // namespace
} // namespace morvex
