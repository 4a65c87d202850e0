#pragma once

#include <QTemporaryDir>

namespace morvex::test {

// Points fontconfig at a set-up with no fonts at all, written into `dir` (which must outlive
// the application). Call before the Qt application is made: fontconfig reads its set-up once
// per process. False when the set-up could not be written.
bool useNoFonts(const QTemporaryDir& dir);

} // namespace morvex::test
