// main for tests that need a Qt application object (fonts, widgets, GL): morvex_test_qt_main.

#include "support/QtTests.h"

int main(int argc, char* argv[])
{
    return morvex::test::runTestsInApplication(argc, argv);
}
