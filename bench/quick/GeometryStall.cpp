// Whether a TextGeometry with a long asynchronous text holds up Qt Quick's render loop: a
// View3D turning a TextGeometry model redraws continuously while the text is set to N
// characters (lines of about 80). Recorded: the longest gap between two frames, and between
// two ticks of a 1 ms timer on the GUI thread, while the text builds / in the second after, when
// Quick 3D copies and uploads the new mesh; how long the build took; and, as a control, the
// longest frame gap while a thread that is none of ours keeps a core busy for as long. Needs an X display:
//   scripts/with-display.sh build/bench/quick/morvex-bench-quick-stall 10000 100000

#include "support/LongTexts.h"
#include "support/TestPaths.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QDateTime>

#include <atomic>
#include <functional>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

using morvex::test::longText;

// The longest gap between calls of tick() since start(); tick() may come from another thread
// (the render thread's frameSwapped).
struct Gaps {
    QElapsedTimer clock;
    std::atomic<qint64> last = 0;
    std::atomic<qint64> longest = 0;
    void start()
    {
        clock.start();
        last = 0;
        longest = 0;
    }
    void tick()
    {
        const qint64 now = clock.elapsed();
        const qint64 gap = now - last.exchange(now);
        qint64 seen = longest;
        while (gap > seen && !longest.compare_exchange_weak(seen, gap)) {
        }
    }
    qint64 longestSoFar() const { return std::max<qint64>(longest, clock.elapsed() - last); }
};

// Frame and GUI gaps while `work` runs, until done() says it has finished.
struct Stall {
    qint64 frameGap = 0;
    qint64 guiGap = 0;
    qint64 elapsed = 0;
};

Stall measure(QQuickWindow& window, const std::function<void()>& work, const std::function<bool()>& done)
{
    Gaps frames, gui;
    const auto swapped =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { frames.tick(); }, Qt::DirectConnection);
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { gui.tick(); });
    frames.start();
    gui.start();
    ticker.start();
    work();
    while (!done() && frames.clock.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    Stall stall{frames.longestSoFar(), gui.longestSoFar(), frames.clock.elapsed()};
    ticker.stop();
    QObject::disconnect(swapped);
    return stall;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.engine()->addImportPath(morvex::test::qmlImportDir());
    QQmlComponent component(view.engine());
    component.setData(R"(import QtQuick
import QtQuick3D
import Morvex
View3D {
    property alias geometry: textGeometry
    environment: SceneEnvironment { clearColor: "silver"; backgroundMode: SceneEnvironment.Color }
    camera: camera
    PerspectiveCamera { id: camera; z: 500 }
    DirectionalLight { }
    Model {
        scale: Qt.vector3d(20, 20, 20)
        geometry: TextGeometry { id: textGeometry; text: "Morvex\nActiveX"; font.pointSize: 10 }
        materials: [ DefaultMaterial { diffuseColor: "blue" } ]
        NumberAnimation on eulerRotation.y { from: 0; to: 360; duration: 4000; loops: Animation.Infinite }
    }
})", QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, root);
    view.resize(313, 265);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return 1;
    QObject* geometry = root->property("geometry").value<QObject*>();
    QTest::qWait(500);

    std::printf("%12s %20s %20s %16s %12s %24s\n", "characters", "frame gap (ms)", "GUI gap (ms)",
                "built (ms)", "triangles", "control frame gap (ms)");
    for (int i = 1; i < argc; ++i) {
        const int characters = std::atoi(argv[i]);
        // The build, until the geometry says Ready (everything up to here runs on the pool).
        const Stall build = measure(
            view, [&] { geometry->setProperty("text", longText(characters)); },
            [&, loading = false]() mutable {
                const int status = geometry->property("status").toInt();
                loading = loading || status == 1; // Loading, once the build has started
                return loading && status == 2;    // then Ready
            });
        // The mesh handed to Quick 3D, which copies and uploads it: a few frames later.
        const Stall swap = measure(view, [] {}, [started = QDateTime::currentMSecsSinceEpoch()] {
            return QDateTime::currentMSecsSinceEpoch() - started >= 1000;
        });
        // The control: a thread that is none of ours keeps a core busy for as long as the build
        // took, to tell the machine's contention from the geometry's own stalls.
        std::atomic<bool> stop = false;
        const Stall control = measure(
            view,
            [&] {
                QThreadPool::globalInstance()->start([&stop, ms = build.elapsed] {
                    QElapsedTimer spin;
                    spin.start();
                    while (!stop && spin.elapsed() < ms) {
                    }
                });
            },
            [&, started = QDateTime::currentMSecsSinceEpoch(), ms = build.elapsed] {
                return QDateTime::currentMSecsSinceEpoch() - started >= ms;
            });
        stop = true;
        QThreadPool::globalInstance()->waitForDone();
        std::printf("%12d %13lld / %-4lld %13lld / %-4lld %16lld %12d %24lld\n", characters,
                    static_cast<long long>(build.frameGap), static_cast<long long>(swap.frameGap),
                    static_cast<long long>(build.guiGap), static_cast<long long>(swap.guiGap),
                    static_cast<long long>(build.elapsed), geometry->property("triangleCount").toInt(),
                    static_cast<long long>(control.frameGap));
        std::fflush(stdout);
    }
    return 0;
}
