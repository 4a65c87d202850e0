#pragma once

// For tests that draw on an X display.

#include <QCoreApplication>

namespace morvex::test {

// Lets pending events, and with them a view's pending paint, happen.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace morvex::test
