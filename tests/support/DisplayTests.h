#pragma once

// For tests that draw on an X display: letting a view's pending paint happen, and what a test
// does when the view finds no OpenGL.

#include "widget/TextViewControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <string>

namespace morvex::test {

// Processes events until every view holds the frame of what it shows (frames come back from the
// render thread) and nothing new is pending.
inline void settle()
{
    QElapsedTimer clock;
    clock.start();
    do {
        while (viewsDrawing() && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    } while (viewsDrawing() && clock.elapsed() < 30000);
}

// Whether a view without OpenGL fails its test rather than skips it. scripts/with-display.sh,
// through which ctest runs every display test, always starts an X server drawn by Mesa's
// llvmpipe (OpenGL 4.5), and CI runs the tests that way: there a view without OpenGL means the
// view or the machine's set-up is broken, and a skip would hide that behind a passing run.
// Only a display of the developer's own may honestly lack OpenGL.
inline bool openGLRequired()
{
    return qEnvironmentVariableIsSet("MORVEX_XVFB") || !qEnvironmentVariableIsEmpty("CI");
}

} // namespace morvex::test

// Ends the current test (or its SetUp) when `view` has no OpenGL: a failure where OpenGL must
// be there (openGLRequired()), a skip on other displays.
#define MORVEX_REQUIRE_OPENGL(view)                                                                \
    do {                                                                                           \
        if (!(view).hasOpenGL()) {                                                                 \
            const std::string why = "no OpenGL: " + (view).openGLProblem().toStdString();          \
            if (::morvex::test::openGLRequired())                                                  \
                FAIL() << why << " (an X server from scripts/with-display.sh, or CI, has OpenGL)"; \
            else                                                                                   \
                GTEST_SKIP() << why;                                                               \
        }                                                                                          \
    } while (false)
