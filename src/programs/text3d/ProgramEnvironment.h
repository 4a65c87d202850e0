#pragma once

// What morvex-text3d sets up before its QGuiApplication: a Qt platform that starts without a
// display, and an end on SIGINT, SIGTERM or SIGHUP that leaves no staged files behind.

namespace morvex::text3d {

// Sets QT_QPA_PLATFORM to "offscreen" when it is unset or empty, or when it names only
// display platforms (xcb, wayland) and none of their displays can be opened: the program draws
// nothing, and Qt would abort on a platform it cannot start.
void chooseQtPlatform();

// Blocks SIGINT, SIGTERM and SIGHUP (those not ignored when the program started) in every
// thread and waits for them on a thread of its own, which removes this process's staging
// directories and commit locks and then ends the program by the same signal. Call before any
// other thread starts.
void endCleanlyOnSignals();

}  // namespace morvex::text3d
