#include "support/QtTests.h"

#include <QApplication>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace morvex::test {

void preferOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int runTestsInApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    // Check for leaks while the application, and with it the GL driver it loaded, is still
    // there: after it closes the display the driver is unloaded, and leaks it keeps for the
    // life of the process could no longer be traced to it (nor suppressed by its name).
    __lsan_do_leak_check();
#endif
    return result;
}

} // namespace morvex::test
