#pragma once

// The demo window's event handlers, free of any widget code so they run against scripted
// controls in tests. Each handler carries the name the window's design gives it (control
// name and event). What a handler lets through is for the host to report; Timer_Timer lets
// nothing through.

#include "programs/demo/Form1Controls.h"

namespace morvex {

class Form1Handlers {
public:
    explicit Form1Handlers(Form1Controls& controls) : m_controls(controls) {}

    // Sets the text, the first depth step and sends the view behind its siblings. Catches
    // nothing: an error skips the remaining steps.
    void Form_Load();
    // The animation tick: turns the text about the checked axes and sweeps its depth
    // between -10 and -1. Every statement that fails moves on to the next one.
    void Timer_Timer();
    // "Rest": angles to 0 and depth to -4, in that order; a failing write stops there.
    void Command2_Click();
    // "Transparent": the view's transparency follows the box.
    void T_Click();
    // "Exit".
    void Command1_Click();

    // The window's one variable: the depth added on each tick while "Position Z" is checked.
    double stepZ() const noexcept { return m_stepZ; }

    static constexpr double kAngleStep = 5.1;
    static constexpr double kDepthStep = 0.3;
    static constexpr double kNearLimit = -1.0;
    static constexpr double kFarLimit = -10.0;
    static constexpr double kRestDepth = -4.0;

private:
    bool isSet(Control box);
    double readNumber(DispId id);
    // property := property + delta, written only when the read, the conversion and the sum all succeed.
    void addTo(DispId id, double delta);

    Form1Controls& m_controls;
    double m_stepZ = 0.0;
};

} // namespace morvex
