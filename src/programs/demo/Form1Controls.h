#pragma once

#include "model/Dispatch.h"
#include "programs/demo/Form1Design.h"

namespace morvex {

// What the window's event handlers need from the window: the check boxes' values, the
// hosted text view (through the host's wrapper) and the way to end the program. The real
// window implements it with widgets; tests implement it with scripted values.
class Form1Controls {
public:
    virtual ~Form1Controls() = default;

    // A check box's value: 0 unchecked, 1 checked, 2 grayed. May raise.
    virtual int checkBoxValue(Control box) = 0;
    // The text view as the handlers reach it: properties pass through to the view, and the
    // host answers PlaceAtBack.
    virtual Dispatch& view() = 0;
    // Ends the program at once with status 0.
    virtual void endProgram() = 0;
};

} // namespace morvex
