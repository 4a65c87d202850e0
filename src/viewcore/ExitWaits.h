#pragma once

// Work a view let go of without waiting for it (a build cancelled as its view was destroyed)
// must still end before the application's fonts and platform go. What it takes to wait for it
// is kept here and run as the application object is destroyed, before the platform is taken
// down; work already done is dropped from the list as more comes.

#include <functional>

namespace morvex {

// done: whether the work has ended (checked from the application's thread as more is added);
// wait: blocks until it has. Without an application object, waits at once.
void waitBeforeApplicationEnds(std::function<bool()> done, std::function<void()> wait);

} // namespace morvex
