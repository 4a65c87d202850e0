/*
 * Tests the demo window's event handlers against a ScriptedForm that logs every box read, property
 * get and set, invoke and program end as a Call. It answers each call from its boxes and values
 * maps, and fails the calls chosen with failOn or fails. Most tests compare the logged calls to an
 * exact expected order. The LoadedForm fixture first runs Form_Load and forgets its calls.
 * TickErrors tables how Timer_Timer behaves when each of its statements fails. A last group drives
 * the handlers through HostWrapper over real TextViewProperties, checking that the written values
 * are accepted.
 */
#include "programs/demo/Form1Handlers.h"
#include "model/HostWrapper.h"
#include "ScriptedForm.h"
#include "model/TextViewProperties.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvex {
namespace {

using test::box;
using test::Call;
using test::get;
using test::invoke;
using test::Op;
using test::ScriptedForm;
using test::set;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Used to make AngleX infinite, so that adding 5.1 cannot give a finite sum.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Gives a control's enum value as the number that failOn and Call use to name the target of a box
// read.
long target(Control c) { return static_cast<long>(c); }

// A window after Form_Load (StepZ -0.3), with the load's calls forgotten.
class LoadedForm : public testing::Test {
protected:
    // Form_Load leaves StepZ at -0.3; clearing the log drops its text write and PlaceAtBack call,
    // so each test sees only the calls of the handler it runs.
    void SetUp() override
    {
        handlers.Form_Load();
        form.clearLog();
    }

    // Tallies the logged calls of one kind. The cast turns count_if's signed result into size_t so
    // it compares with the unsigned literals below.
    std::size_t count(Op op) const
    {
        return static_cast<std::size_t>(std::count_if(form.log.begin(), form.log.end(),
                                                      [op](const Call& c) { return c.op == op; }));
    }

    // Declared before handlers, so form is already constructed when handlers is built from it.
    ScriptedForm form;
    Form1Handlers handlers{form};
};

// ---- Timer_Timer

TEST_F(LoadedForm, TickWithEveryBoxSetReadsAndWritesInStatementOrder)
{
    // All four boxes are set, so all four statements of the tick do their work.
    form.boxes = {{Control::X, 1}, {Control::Y, 1}, {Control::Z, 1}, {Control::PosZ, 1}};
    form.values = {{dispid::AngleX, Variant::real(1.0)},
                   {dispid::AngleY, Variant::real(2.0)},
                   {dispid::AngleZ, Variant::real(3.0)},
                   {dispid::PositionZ, Variant::real(-5.0)}};

    handlers.Timer_Timer();

    // Each angle is read and then written 5.1 higher. The depth is read three times: for the far
    // bound, for the near bound, and for the sum. -5.0 passes neither bound, so the step stays
    // -0.3 and -5.3 is written.
    EXPECT_THAT(form.asked(), ElementsAre(box(Control::X), get(dispid::AngleX),
                                          set(dispid::AngleX, Variant::real(1.0 + 5.1)), box(Control::Y),
                                          get(dispid::AngleY), set(dispid::AngleY, Variant::real(2.0 + 5.1)),
                                          box(Control::Z), get(dispid::AngleZ),
                                          set(dispid::AngleZ, Variant::real(3.0 + 5.1)), box(Control::PosZ),
                                          get(dispid::PositionZ), get(dispid::PositionZ), get(dispid::PositionZ),
                                          set(dispid::PositionZ, Variant::real(-5.0 - 0.3))));
    // Four box reads, six gets (three angles plus three depth reads) and four writes.
    EXPECT_EQ(count(Op::Box), 4u);
    EXPECT_EQ(count(Op::Get), 6u);
    EXPECT_EQ(count(Op::Set), 4u);
    EXPECT_DOUBLE_EQ(handlers.stepZ(), -0.3);
}

TEST_F(LoadedForm, TickWithNoBoxSetReadsTheFourBoxesAndChangesNothing)
{
    // Values are present but no box is set, so none of them is read. A depth of -20 lies past the
    // bound, yet StepZ stays put because the sweep never runs.
    form.values = {{dispid::AngleX, Variant::real(1.0)}, {dispid::PositionZ, Variant::real(-20.0)}};

    handlers.Timer_Timer();

    EXPECT_THAT(form.asked(), ElementsAre(box(Control::X), box(Control::Y), box(Control::Z), box(Control::PosZ)));
    EXPECT_DOUBLE_EQ(handlers.stepZ(), -0.3);
}

TEST_F(LoadedForm, AnyNonZeroBoxValueCountsAsSet)
{
    // 1, 2, -1 and 7 are all nonzero, so each makes Y count as checked; only Y's get and set
    // appear.
    for (int value : {1, 2, -1, 7}) {
        SCOPED_TRACE(value);
        form.boxes = {{Control::Y, value}};
        form.values = {{dispid::AngleY, Variant::real(0.0)}};
        // The log and the AngleY value are reset on each pass, so every pass expects one write of
        // exactly 5.1.
        form.clearLog();
        handlers.Timer_Timer();
        EXPECT_THAT(form.asked(), ElementsAre(box(Control::X), box(Control::Y), get(dispid::AngleY),
                                              set(dispid::AngleY, Variant::real(5.1)), box(Control::Z),
                                              box(Control::PosZ)));
    }
}

// One row per statement of the tick: what fails, and what the tick then does. An error in
// a condition enters its block; an error in an assignment moves on to the next statement.
struct TickErrorRow {
    // Becomes the test name through the generator below, and is what PrintTo shows.
    const char* name;
    // Runs after the starting values are set, so it can override them as well as set boxes and
    // failures.
    std::function<void(ScriptedForm&)> script;
    std::vector<Call> expected;
    // StepZ after the tick; by default it is the -0.3 that Form_Load leaves.
    double stepZAfter = -0.3;
};

// Lets gtest print a row by its name rather than as raw bytes.
void PrintTo(const TickErrorRow& row, std::ostream* out) { *out << row.name; }

class TickErrors : public testing::TestWithParam<TickErrorRow> {};

TEST_P(TickErrors, FollowTheResumeNextRule)
{
    const TickErrorRow& row = GetParam();
    ScriptedForm form;
    Form1Handlers handlers(form);
    handlers.Form_Load();
    form.clearLog();
    // Each angle write is therefore 5.1 above its start: 15.1, 25.1 or 35.1. The depth goes from
    // -5.0 to -5.3.
    form.values = {{dispid::AngleX, Variant::real(10.0)},
                   {dispid::AngleY, Variant::real(20.0)},
                   {dispid::AngleZ, Variant::real(30.0)},
                   {dispid::PositionZ, Variant::real(-5.0)}};
    row.script(form);

    // Whatever fails, the error must not leave the tick handler.
    EXPECT_NO_THROW(handlers.Timer_Timer());

    EXPECT_THAT(form.asked(), ElementsAreArray(row.expected));
    EXPECT_DOUBLE_EQ(handlers.stepZ(), row.stepZAfter);
}

const Call kBoxX = box(Control::X), kBoxY = box(Control::Y), kBoxZ = box(Control::Z), kBoxPosZ = box(Control::PosZ);
const Call kGetX = get(dispid::AngleX), kGetY = get(dispid::AngleY), kGetZ = get(dispid::AngleZ),
           kGetDepth = get(dispid::PositionZ);

// In the s1 row no box is set, yet the failing X box read enters its block, so AngleX still goes
// from 10 to 15.1. In the last row, every call fails and all reads are still made while no write
// succeeds.
INSTANTIATE_TEST_SUITE_P(
    Statements, TickErrors,
    testing::Values(
        TickErrorRow{"s1_XBoxReadFails_TurnsX", [](ScriptedForm& f) { f.failOn(Op::Box, target(Control::X)); },
                     {kBoxX, kGetX, set(dispid::AngleX, Variant::real(15.1)), kBoxY, kBoxZ, kBoxPosZ}},
        TickErrorRow{"s2_AngleXReadFails_GoesOnToY",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::X, 1}, {Control::Y, 1}};
                         // The AngleX read fails, so X's assignment is abandoned and the tick goes
                         // on to the Y statement.
                         f.failOn(Op::Get, dispid::AngleX);
                     },
                     {kBoxX, kGetX, kBoxY, kGetY, set(dispid::AngleY, Variant::real(25.1)), kBoxZ, kBoxPosZ}},
        TickErrorRow{"s2_AngleXWriteFails_GoesOnToY",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::X, 1}, {Control::Y, 1}};
                         // The failing write is still logged; its error is dropped and Y is still
                         // turned.
                         f.failOn(Op::Set, dispid::AngleX);
                     },
                     {kBoxX, kGetX, set(dispid::AngleX, Variant::real(15.1)), kBoxY, kGetY,
                      set(dispid::AngleY, Variant::real(25.1)), kBoxZ, kBoxPosZ}},
        TickErrorRow{"s2_AngleXNotANumber_WritesNothing",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::X, 1}};
                         // The read succeeds, but text like this gives no number to add 5.1 to, so
                         // no write follows.
                         f.values[dispid::AngleX] = Variant::string(u"ten");
                     },
                     {kBoxX, kGetX, kBoxY, kBoxZ, kBoxPosZ}},
        TickErrorRow{"s2_AngleXInfinite_SumOverflowsAndWritesNothing",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::X, 1}};
                         // Infinity plus 5.1 is not finite; the row expects the sum to fail and
                         // nothing to be written.
                         f.values[dispid::AngleX] = Variant::real(kInf);
                     },
                     {kBoxX, kGetX, kBoxY, kBoxZ, kBoxPosZ}},
        TickErrorRow{"s2_AngleXNaN_SumOverflowsAndWritesNothing",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::X, 1}};
                         f.values[dispid::AngleX] = Variant::real(std::numeric_limits<double>::quiet_NaN());
                     },
                     {kBoxX, kGetX, kBoxY, kBoxZ, kBoxPosZ}},
        TickErrorRow{"s2_AngleXAsIntegerOrNumericText_WrittenAsDouble",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::X, 1}, {Control::Y, 1}};
                         // A 16-bit integer and text padded with spaces both convert to numbers
                         // and are written back as doubles: 15.1 and 25.1.
                         f.values[dispid::AngleX] = Variant::int16(10);
                         f.values[dispid::AngleY] = Variant::string(u" 20 ");
                     },
                     {kBoxX, kGetX, set(dispid::AngleX, Variant::real(15.1)), kBoxY, kGetY,
                      set(dispid::AngleY, Variant::real(25.1)), kBoxZ, kBoxPosZ}},
        TickErrorRow{"s3_YBoxReadFails_TurnsY", [](ScriptedForm& f) { f.failOn(Op::Box, target(Control::Y)); },
                     {kBoxX, kBoxY, kGetY, set(dispid::AngleY, Variant::real(25.1)), kBoxZ, kBoxPosZ}},
        TickErrorRow{"s4_AngleYReadFails_GoesOnToZ",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::Y, 1}, {Control::Z, 1}};
                         // Y's read fails, so Y is skipped while Z is still turned: 30 to 35.1.
                         f.failOn(Op::Get, dispid::AngleY);
                     },
                     {kBoxX, kBoxY, kGetY, kBoxZ, kGetZ, set(dispid::AngleZ, Variant::real(35.1)), kBoxPosZ}},
        TickErrorRow{"s5_ZBoxReadFails_TurnsZ", [](ScriptedForm& f) { f.failOn(Op::Box, target(Control::Z)); },
                     {kBoxX, kBoxY, kBoxZ, kGetZ, set(dispid::AngleZ, Variant::real(35.1)), kBoxPosZ}},
        TickErrorRow{"s6_AngleZWriteFails_GoesOnToPosZ",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::Z, 1}, {Control::PosZ, 1}};
                         // A failing AngleZ write does not stop the depth sweep, which still
                         // writes -5.3.
                         f.failOn(Op::Set, dispid::AngleZ);
                     },
                     {kBoxX, kBoxY, kBoxZ, kGetZ, set(dispid::AngleZ, Variant::real(35.1)), kBoxPosZ, kGetDepth,
                      kGetDepth, kGetDepth, set(dispid::PositionZ, Variant::real(-5.3))}},
        TickErrorRow{"s7_PosZBoxReadFails_SweepRuns", [](ScriptedForm& f) { f.failOn(Op::Box, target(Control::PosZ)); },
                     {kBoxX, kBoxY, kBoxZ, kBoxPosZ, kGetDepth, kGetDepth, kGetDepth,
                      set(dispid::PositionZ, Variant::real(-5.3))}},
        TickErrorRow{"s8_FarBoundReadFails_StepsOutward",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::PosZ, 1}};
                         // The far-bound read fails, and the failing condition enters its block.
                         // StepZ becomes 0.3 and -5.0 + 0.3 is written.
                         f.failOn(Op::Get, dispid::PositionZ, 1);
                     },
                     {kBoxX, kBoxY, kBoxZ, kBoxPosZ, kGetDepth, kGetDepth, kGetDepth,
                      set(dispid::PositionZ, Variant::real(-5.0 + 0.3))},
                     0.3},
        TickErrorRow{"s10_NearBoundReadFails_StepsInward",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::PosZ, 1}};
                         // At -11 the far-bound test sets 0.3. The failing near-bound read then
                         // enters its block and resets the step to -0.3, giving -11.3.
                         f.values[dispid::PositionZ] = Variant::real(-11.0); // statement 9 sets 0.3 first
                         f.failOn(Op::Get, dispid::PositionZ, 2);
                     },
                     {kBoxX, kBoxY, kBoxZ, kBoxPosZ, kGetDepth, kGetDepth, kGetDepth,
                      set(dispid::PositionZ, Variant::real(-11.0 - 0.3))}},
        TickErrorRow{"s12_DepthReadFails_WritesNothing",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::PosZ, 1}};
                         // The read for the sum fails, so the three reads happen but nothing is
                         // written.
                         f.failOn(Op::Get, dispid::PositionZ, 3);
                     },
                     {kBoxX, kBoxY, kBoxZ, kBoxPosZ, kGetDepth, kGetDepth, kGetDepth}},
        TickErrorRow{"s12_DepthWriteFails_TickEndsQuietly",
                     [](ScriptedForm& f) {
                         f.boxes = {{Control::PosZ, 1}};
                         // The depth write is logged, fails, and the tick still returns normally.
                         f.failOn(Op::Set, dispid::PositionZ);
                     },
                     {kBoxX, kBoxY, kBoxZ, kBoxPosZ, kGetDepth, kGetDepth, kGetDepth,
                      set(dispid::PositionZ, Variant::real(-5.3))}},
        TickErrorRow{"all_EveryCallFails_NothingWritten",
                     [](ScriptedForm& f) { f.fails = [](const Call&) { return true; }; },
                     {kBoxX, kGetX, kBoxY, kGetY, kBoxZ, kGetZ, kBoxPosZ, kGetDepth, kGetDepth, kGetDepth}}),
    [](const testing::TestParamInfo<TickErrorRow>& info) { return std::string(info.param.name); });

// ---- Command2_Click ("Rest")

TEST_F(LoadedForm, RestWritesAnglesThenDepthAsDoublesAndNothingElse)
{
    // Checked boxes and nonzero values show that Rest ignores both: it reads nothing.
    form.boxes = {{Control::X, 1}, {Control::T, 1}};
    form.values = {{dispid::AngleX, Variant::real(99.0)}, {dispid::PositionZ, Variant::real(-7.7)}};

    handlers.Command2_Click();

    // Three zero angles, then the starting depth -4.0, all as doubles.
    EXPECT_THAT(form.asked(), ElementsAre(set(dispid::AngleX, Variant::real(0.0)), set(dispid::AngleY, Variant::real(0.0)),
                                          set(dispid::AngleZ, Variant::real(0.0)),
                                          set(dispid::PositionZ, Variant::real(-4.0))));
    // Rest leaves the sweep direction as it was.
    EXPECT_DOUBLE_EQ(handlers.stepZ(), -0.3);
}

TEST_F(LoadedForm, RestStopsAtTheFirstFailingWrite)
{
    const std::vector<Call> all = {set(dispid::AngleX, Variant::real(0.0)), set(dispid::AngleY, Variant::real(0.0)),
                                   set(dispid::AngleZ, Variant::real(0.0)), set(dispid::PositionZ, Variant::real(-4.0))};
    for (std::size_t failing = 0; failing < all.size(); ++failing) {
        SCOPED_TRACE(all[failing]);
        form.clearLog();
        // Clears the previous pass's failure, so only one write fails per pass.
        form.fails = {};
        form.failOn(Op::Set, all[failing].target);

        // Unlike the tick, Rest lets the error out to the caller.
        EXPECT_THROW(handlers.Command2_Click(), ComponentError);

        // The log stops at the failing write; for the third write, the first three sets are
        // expected.
        EXPECT_THAT(form.asked(), ElementsAreArray(all.begin(), all.begin() + static_cast<long>(failing) + 1));
    }
}

// ---- T_Click ("Transparent")

TEST_F(LoadedForm, TransparentFollowsTheBoxAndTwoClicksEndFalse)
{
    // Sets the box to the value it would hold after the click, runs the handler and returns what
    // it wrote to Transparent.
    const auto click = [&](int valueAfterClick) {
        form.boxes[Control::T] = valueAfterClick;
        handlers.T_Click();
        return form.values.at(dispid::Transparent);
    };
    EXPECT_EQ(click(1), Variant::boolean(true));
    EXPECT_EQ(click(0), Variant::boolean(false));
    EXPECT_EQ(click(2), Variant::boolean(true)); // grayed counts as set
    EXPECT_THAT(form.asked(), ElementsAre(box(Control::T), set(dispid::Transparent, Variant::boolean(true)),
                                          box(Control::T), set(dispid::Transparent, Variant::boolean(false)),
                                          box(Control::T), set(dispid::Transparent, Variant::boolean(true))));
}

TEST_F(LoadedForm, TransparentWithAFailingBoxReadRaisesAndWritesNothing)
{
    // The box read itself fails, so there is no value to copy.
    form.failOn(Op::Box, target(Control::T));
    EXPECT_THROW(handlers.T_Click(), ComponentError);
    EXPECT_THAT(form.asked(), ElementsAre(box(Control::T)));
}

// ---- Form_Load and Command1_Click

TEST(FormLoad, SetsTwoLineTextThenStepThenSendsTheViewToTheBack)
{
    ScriptedForm form;
    Form1Handlers handlers(form);
    // Before Form_Load, StepZ is still 0.0.
    EXPECT_DOUBLE_EQ(handlers.stepZ(), 0.0);

    handlers.Form_Load();

    // Only two calls: the text write and PlaceAtBack.
    ASSERT_EQ(form.log.size(), 2u);
    const Variant& text = form.log[0].value;
    ASSERT_EQ(text.type(), VarType::String);
    // 14 UTF-16 units, with one carriage return and no line feed, so the text splits into two
    // lines.
    EXPECT_EQ(text.asString().size(), 14u);
    EXPECT_EQ(std::count(text.asString().begin(), text.asString().end(), u'\r'), 1);
    EXPECT_EQ(text.asString().find(u'\n'), std::u16string::npos);
    EXPECT_THAT(form.asked(), ElementsAre(set(dispid::Text, Variant::string(u"Morvex\rActiveX")),
                                          invoke(dispid::PlaceAtBack, {Variant::int16(1)})));
    EXPECT_DOUBLE_EQ(handlers.stepZ(), -0.3);
}

TEST(FormLoad, AFailingTextWriteSkipsTheRest)
{
    ScriptedForm form;
    Form1Handlers handlers(form);
    // Failing the first call shows that nothing after it runs.
    form.failOn(Op::Set, dispid::Text);

    EXPECT_THROW(handlers.Form_Load(), ComponentError);

    EXPECT_THAT(form.asked(), ElementsAre(set(dispid::Text, Variant::string(u"Morvex\rActiveX"))));
    // StepZ is still 0.0, so the step is set only after the text write succeeds.
    EXPECT_DOUBLE_EQ(handlers.stepZ(), 0.0);
}

// The handlers against the real property set behind the host's wrapper: the values they
// write are accepted, and PlaceAtBack reaches the restacker.
TEST(FormLoad, ThroughTheHostWrapperReachesThePropertiesAndThePlacer)
{
    // Implements the form's controls over a real property set. The placer lambda records each
    // stacking place that HostWrapper passes on.
    struct WrappedView final : Form1Controls {
        TextViewProperties properties;
        std::vector<StackingPlace> placed;
        HostWrapper host{properties, [this](StackingPlace p) { placed.push_back(p); }};
        std::map<Control, int> boxes;
        // operator[] inserts 0 for a control not yet in the map, so an unlisted box counts as
        // unchecked.
        int checkBoxValue(Control c) override { return boxes[c]; }
        Dispatch& view() override { return host; }
        void endProgram() override {}
    } form;
    Form1Handlers handlers(form);

    handlers.Form_Load();
    // One tick with X and PosZ checked, then a Transparent click with T set.
    form.boxes = {{Control::X, 1}, {Control::PosZ, 1}, {Control::T, 1}};
    handlers.Timer_Timer();
    handlers.T_Click();

    EXPECT_EQ(form.properties.text(), u"Morvex\rActiveX");
    EXPECT_THAT(form.placed, ElementsAre(StackingPlace::Back));
    EXPECT_DOUBLE_EQ(form.properties.number(Property::AngleX), 5.1);
    // The property set's starting depth, -5.0, moved by one step of -0.3.
    EXPECT_DOUBLE_EQ(form.properties.number(Property::PositionZ), -5.0 - 0.3);
    EXPECT_TRUE(form.properties.flag(Property::Transparent));

    // Rest works through the wrapper too: the angle goes back to 0 and the depth to -4.0.
    handlers.Command2_Click();
    EXPECT_DOUBLE_EQ(form.properties.number(Property::AngleX), 0.0);
    EXPECT_DOUBLE_EQ(form.properties.number(Property::PositionZ), -4.0);
}

TEST(Exit, EndsTheProgramAndTouchesNothingElse)
{
    ScriptedForm form;
    Form1Handlers handlers(form);
    handlers.Command1_Click();
    EXPECT_TRUE(form.ended);
    // A single End call with target 0, and no reads or writes of boxes or properties.
    EXPECT_THAT(form.asked(), ElementsAre(Call{Op::End, 0}));
}

} // namespace
} // namespace morvex
