#pragma once

// Runs a function on the application's thread, queued behind its events, from any thread: how a
// build on Qt's thread pool reports back. The event that carries the function is made before
// it is queued, and the hand-over is marked for ThreadSanitizer (base/ThreadHandOff.h), so that
// what the function holds is seen to pass from one thread to the other.

#include <functional>

namespace morvex {

// Does nothing when there is no application object (the call is dropped).
void callOnApplicationThread(std::function<void()> call);

} // namespace morvex
