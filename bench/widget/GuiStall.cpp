// How long the GUI thread is blocked while a long text is set: a shown 313 x 265 view gets a
// text of N characters (lines of about 80), and a 1 ms timer records the longest gap between
// its ticks until the new text is on screen. Prints, per size: the longest gap, the most CPU the
// GUI thread spent between two ticks (the gap it caused itself, whatever the machine's load),
// the time until the frame with the new text, and the process's peak memory. Needs an X display:
//   scripts/with-display.sh build/bench/widget/morvex-bench-gui-stall 10000 100000 1000000

#include "support/LongTexts.h"
#include "support/ProcessMemory.h"
#include "support/ThreadCpu.h"

#include <morvex/TextView.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using morvex::test::longText;

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    morvex::TextView view;
    view.resize(313, 265);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !view.hasOpenGL()) {
        std::fprintf(stderr, "morvex-bench-gui-stall: no window or no OpenGL\n");
        return 1;
    }
    view.setText(QStringLiteral("Morvex\rActiveX"));
    QTest::qWait(200);

    std::printf("%12s %18s %18s %18s %14s %12s\n", "characters", "longest gap (ms)", "longest busy (ms)",
                "on screen (ms)", "triangles", "peak (MB)");
    for (int i = 1; i < argc; ++i) {
        const int characters = std::atoi(argv[i]);
        const std::size_t trianglesBefore = view.triangleCount();
        const std::uint64_t framesBefore = view.frameCount();

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        double lastCpu = morvex::test::threadCpuMilliseconds();
        double longestCpu = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            const double cpu = morvex::test::threadCpuMilliseconds();
            longest = std::max(longest, now - last);
            longestCpu = std::max(longestCpu, cpu - lastCpu);
            last = now;
            lastCpu = cpu;
        });
        const QString text = longText(characters);
        clock.start();
        lastCpu = morvex::test::threadCpuMilliseconds();
        ticker.start();
        view.setText(text);
        // The text is on screen once a frame has been drawn with a new geometry.
        while (!(view.frameCount() > framesBefore && view.triangleCount() != trianglesBefore) &&
               clock.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        const qint64 shown = clock.elapsed();
        const qint64 gap = std::max(longest, shown - last);
        longestCpu = std::max(longestCpu, morvex::test::threadCpuMilliseconds() - lastCpu);
        ticker.stop();
        std::printf("%12d %18lld %18.1f %18lld %14zu %12.1f\n", characters, static_cast<long long>(gap), longestCpu,
                    static_cast<long long>(shown), view.triangleCount(),
                    morvex::test::megabytes(morvex::test::peakResidentBytes()));
        std::fflush(stdout);
    }
    return 0;
}
