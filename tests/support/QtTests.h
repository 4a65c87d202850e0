#pragma once

// Running GoogleTest inside a Qt application.

namespace morvex::test {

// Puts Qt on its offscreen platform unless QT_QPA_PLATFORM names another: for programs that
// need fonts but no display. Call before the application object is made.
void preferOffscreenPlatform();

// Runs every test inside a QApplication made from argc and argv, so that tests can make
// widgets, fonts and GL contexts and process events; returns main's result. Under
// AddressSanitizer leaks are checked before the application ends (see QtTests.cpp).
int runTestsInApplication(int argc, char** argv);

} // namespace morvex::test
