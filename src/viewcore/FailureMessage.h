#pragma once

// What a view says of a failure it caught, for its warnings and for callers that ask: the
// exception's own message, "out of memory" for a failed allocation.

#include <QString>

namespace morvex {

// Call only inside a catch block: describes the exception being handled.
QString currentFailureMessage();

} // namespace morvex
