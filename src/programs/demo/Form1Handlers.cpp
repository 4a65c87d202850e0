/*
 * Implements the window's handlers against Form1Controls: they read check boxes and view
 * properties through that interface and write the view's properties back through Dispatch.
 * Timer_Timer wraps every test and statement so that no std::exception leaves it. The other
 * handlers let errors pass to run in Form1.
 */
#include "programs/demo/Form1Handlers.h"

#include "model/Errors.h"
#include "model/VariantConversions.h"

#include <cmath>
#include <exception>
#include <string>

namespace morvex {
namespace {

// Runs one statement; an error is dropped and execution goes on with the next statement.
template <typename Statement>
void resumeNext(Statement&& statement)
{
    try {
        // Only std::exception is caught; anything else still leaves the statement.
        statement();
    } catch (const std::exception&) {
    }
}

// The condition of an "if": a failing test counts as true, so the block is entered.
template <typename Condition>
bool entersBlock(Condition&& condition)
{
    try {
        return condition();
    } catch (const std::exception&) {
        // A failed test enters the block, so the statement inside still gets its own try.
        return true;
    }
}

} // namespace

bool Form1Handlers::isSet(Control box)
{
    return m_controls.checkBoxValue(box) != 0;
}

double Form1Handlers::readNumber(DispId id)
{
    return toDouble(m_controls.view().getProperty(id));
}

void Form1Handlers::addTo(DispId id, double delta)
{
    const double value = readNumber(id);
    const double sum = value + delta;
    // An infinite or NaN sum throws before the write, so the property keeps its old value.
    if (!std::isfinite(sum)) {
        auto text = [](double v) { return toUtf8(toString(Variant::real(v))); };
        throw OverflowError("overflow: property " + formatDispId(id) + ": " + text(value) + " + " + text(delta) +
                            " is not a finite number");
    }
    m_controls.view().setProperty(id, Variant::real(sum));
}

void Form1Handlers::Form_Load()
{
    Dispatch& view = m_controls.view();
    view.setProperty(dispid::Text, Variant::string(u"Morvex\rActiveX"));
    // The sweep starts with a step of -0.3, toward the far limit of -10.
    m_stepZ = -kDepthStep;
    const Variant back[] = {Variant::int16(1)};
    view.invoke(dispid::PlaceAtBack, back);
}

void Form1Handlers::Timer_Timer()
{
    if (entersBlock([&] { return isSet(Control::X); }))
        resumeNext([&] { addTo(dispid::AngleX, kAngleStep); });
    if (entersBlock([&] { return isSet(Control::Y); }))
        resumeNext([&] { addTo(dispid::AngleY, kAngleStep); });
    if (entersBlock([&] { return isSet(Control::Z); }))
        resumeNext([&] { addTo(dispid::AngleZ, kAngleStep); });
    if (entersBlock([&] { return isSet(Control::PosZ); })) {
        // Each bound reads the depth anew; reaching a bound exactly does not turn the sweep.
        if (entersBlock([&] { return readNumber(dispid::PositionZ) < kFarLimit; }))
            m_stepZ = kDepthStep;
        if (entersBlock([&] { return readNumber(dispid::PositionZ) > kNearLimit; }))
            m_stepZ = -kDepthStep;
        // The step is added even when neither bound changed it, so the depth moves on every tick
        // while the box is checked.
        resumeNext([&] { addTo(dispid::PositionZ, m_stepZ); });
    }
}

void Form1Handlers::Command2_Click()
{
    Dispatch& view = m_controls.view();
    view.setProperty(dispid::AngleX, Variant::real(0.0));
    view.setProperty(dispid::AngleY, Variant::real(0.0));
    view.setProperty(dispid::AngleZ, Variant::real(0.0));
    view.setProperty(dispid::PositionZ, Variant::real(kRestDepth));
}

void Form1Handlers::T_Click()
{
    const int value = m_controls.checkBoxValue(Control::T);
    m_controls.view().setProperty(dispid::Transparent, Variant::boolean(value != 0));
}

void Form1Handlers::Command1_Click()
{
    m_controls.endProgram();
}

} // namespace morvex
