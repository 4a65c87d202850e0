#pragma once

namespace morvex::python {

// Fonts need a QGuiApplication. When the process has none (a plain Python program), one is made
// on Qt's offscreen platform (or the display the environment names, if it opens) and kept for
// the life of the process; Qt's own notes are then kept off standard error, as morvex-text3d
// keeps them. A program that already runs a QGuiApplication keeps its own. Throws
// std::runtime_error when the program's Qt application has no GUI part. Thread-safe.
void ensureGuiApplication();

} // namespace morvex::python
