// Compiles the test programs' shared precompiled header (TestHeaders.h) once per build tree.
