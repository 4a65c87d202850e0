#pragma once

// Where tests and benchmarks find the checkout's files and the build's programs and folders.
// The paths are written into one small generated source (TestPaths.cpp in the build tree)
// rather than into compile definitions: a path differs in every checkout, and a compile that
// has one in its definitions is never found in ccache by another clone.

#include <QString>

namespace morvex::test {

// A file or folder of the checkout, given relative to its root ("fuzz/corpus").
QString sourcePath(const QString& relative);

QString text3dProgram();      // morvex-text3d
QString demoProgram();        // the demo
QString qmlImportDir();       // the QML module as built, laid out as in Qt's QML folder
QString designerPluginDir();  // the Designer plugin as built
QString colourFontsDir();     // the colour fonts made for the tests (make-colour-fonts.py)
QString testToolsDir();       // tools installed for the tests (install-test-tools.sh)

}  // namespace morvex::test
