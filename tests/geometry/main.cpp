/*
 * Chooses the offscreen platform before the QGuiApplication exists, runs all gtest tests, and
 * releases the test fonts while the application is still alive.
 */
#include "TestFonts.h"
#include "support/QtTests.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Geometry needs fonts but no display.
    morvex::test::preferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    morvex::test::releaseTestFonts();
    return result;
}
