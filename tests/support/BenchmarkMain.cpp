// main for benchmarks: an application object, then every registered benchmark. Built twice:
// morvex_bench_main for benchmarks that need fonts only (Qt's offscreen platform unless
// QT_QPA_PLATFORM names another), morvex_bench_main_display (MORVEX_BENCH_DISPLAY) for those
// that draw, on the X display they are started on (scripts/with-display.sh).

#include "support/Benchmarks.h"
#include "support/QtTests.h"

#if defined(MORVEX_BENCH_DISPLAY)
#include <QApplication>
#else
#include <QGuiApplication>
#endif

int main(int argc, char* argv[])
{
#if defined(MORVEX_BENCH_DISPLAY)
    QApplication app(argc, argv);
#else
    morvex::test::preferOffscreenPlatform();
    QGuiApplication app(argc, argv);
#endif
    return morvex::test::runBenchmarks(argc, argv);
}
