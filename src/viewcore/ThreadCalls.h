#pragma once

// Work handed from one thread to another through Qt's queues: a job for Qt's thread pool, and
// a call back on the application's thread, which is how a build on the pool reports. What
// carries each one is made before it is queued, and the hand-over is marked for
// ThreadSanitizer (base/ThreadHandOff.h), so that what the function holds is seen to pass from
// one thread to the other.

#include <functional>

namespace morvex {

// Runs job on Qt's global thread pool.
void runOnThreadPool(std::function<void()> job);

// Runs call on the application's thread, queued behind its events, from any thread. Does
// nothing when there is no application object (the call is dropped).
void callOnApplicationThread(std::function<void()> call);

} // namespace morvex
