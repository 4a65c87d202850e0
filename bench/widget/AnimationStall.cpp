// What an animating view costs the GUI thread of the program around it. A shown view turns the
// design's two lines; a 2 ms precise timer stands for the program's other widgets and records
// how late it fires. Two ways of animating, each at every size given:
//   tick   5.1 degrees every 100 ms, as the demo turns: the timer's longest lateness, and the
//          GUI thread's CPU per frame on screen
//   fast   a new angle as soon as the last one is on screen: frames per second, and the GUI
//          thread's CPU per frame
// The lateness is measured in one run, the CPU in another without the 2 ms timer.
// Needs an X display large enough for the sizes:
//   scripts/with-display.sh --screen 2048x1152x24 build/bench/widget/morvex-bench-animation
//       [--seconds S] [WxH ...]          (default 313x265 and 1920x1080, 5 s each)

#include "support/ThreadCpu.h"

#include <morvex/TextView.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using morvex::test::threadCpuMilliseconds;

// Calls `after` once each paint of the view is done.
class AfterPaint : public QObject {
public:
    AfterPaint(QWidget& view, std::function<void()> after) : m_view(view), m_after(std::move(after))
    {
        view.installEventFilter(this);
    }
    ~AfterPaint() override { m_view.removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(this, m_after, Qt::QueuedConnection);
        return false;
    }

private:
    QWidget& m_view;
    std::function<void()> m_after;
};

struct Result {
    double longestLateMs = 0;
    double guiCpuPerFrameMs = 0;
    double framesPerSecond = 0;
};

Result animate(morvex::TextView& view, bool fast, bool watch, int seconds)
{
    Result result;
    double angle = view.rotation().y();
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestLateNs = 0;
    QTimer watcher;
    watcher.setTimerType(Qt::PreciseTimer);
    watcher.setInterval(2);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestLateNs = std::max(longestLateNs, now - lastTick - 2'000'000);
        lastTick = now;
    });

    QTimer driver;
    driver.setTimerType(Qt::PreciseTimer);
    std::uint64_t seen = view.frameCount();
    std::unique_ptr<AfterPaint> afterPaint;
    if (fast) {
        afterPaint = std::make_unique<AfterPaint>(view, [&] {
            if (view.frameCount() == seen)
                return;
            seen = view.frameCount();
            angle += 5.1;
            view.setRotation({0.0f, static_cast<float>(angle), 0.0f});
        });
    } else {
        driver.setInterval(100);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            angle += 5.1;
            view.setRotation({0.0f, static_cast<float>(angle), 0.0f});
        });
    }

    const std::uint64_t framesBefore = view.frameCount();
    const double cpuBefore = threadCpuMilliseconds();
    clock.start();
    if (watch)
        watcher.start();
    if (!fast)
        driver.start();
    view.setRotation({0.0f, static_cast<float>(angle += 5.1), 0.0f});
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    driver.stop();
    watcher.stop();
    const double elapsedS = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double cpu = threadCpuMilliseconds() - cpuBefore;
    const auto frames = static_cast<double>(view.frameCount() - framesBefore);
    afterPaint.reset();
    result.longestLateMs = static_cast<double>(longestLateNs) / 1e6;
    result.guiCpuPerFrameMs = frames > 0 ? cpu / frames : 0;
    result.framesPerSecond = frames / elapsedS;
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int seconds = 5;
    std::vector<QSize> sizes;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--seconds") && i + 1 < argc) {
            seconds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        const QStringList parts = arg.split(QLatin1Char('x'));
        if (parts.size() != 2 || parts[0].toInt() <= 0 || parts[1].toInt() <= 0) {
            std::fprintf(stderr, "morvex-bench-animation: not a size: %s (usage: [--seconds S] [WxH ...])\n",
                         argv[i]);
            return 2;
        }
        sizes.emplace_back(parts[0].toInt(), parts[1].toInt());
    }
    if (sizes.empty())
        sizes = {QSize(313, 265), QSize(1920, 1080)};

    std::printf("%12s %6s %22s %22s %8s\n", "size", "mode", "longest timer late (ms)", "GUI CPU per frame (ms)",
                "fps");
    for (const QSize size : sizes) {
        morvex::TextView view;
        view.resize(size);
        view.move(0, 0);
        view.setText(QStringLiteral("Morvex\rActiveX"));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view) || !view.hasOpenGL()) {
            std::fprintf(stderr, "morvex-bench-animation: no window or no OpenGL\n");
            return 1;
        }
        QTest::qWait(300);
        // The timer's lateness with the timer running; the CPU without it, whose own wake-ups
        // every 2 ms would count as the view's.
        const Result late = animate(view, false, true, seconds);
        const Result tick = animate(view, false, false, seconds);
        std::printf("%5dx%-6d %6s %22.1f %22.2f %8.1f\n", size.width(), size.height(), "tick", late.longestLateMs,
                    tick.guiCpuPerFrameMs, tick.framesPerSecond);
        const Result fast = animate(view, true, false, seconds);
        std::printf("%5dx%-6d %6s %22s %22.2f %8.1f\n", size.width(), size.height(), "fast", "", fast.guiCpuPerFrameMs,
                    fast.framesPerSecond);
        std::fflush(stdout);
    }
    return 0;
}
