// Whether a TextGeometry with a long asynchronous text holds up Qt Quick's render loop: a
// View3D turning a TextGeometry model redraws continuously while the text is set to N
// characters (lines of about 80). Recorded: the longest gap between two frames, and between
// two ticks of a 1 ms timer on the GUI thread, while the text builds; the longest frame gap from
// then until the new mesh is on screen (Quick 3D copying and uploading it); and the time until then. Needs an X display:
//   scripts/with-display.sh build/bench/quick/morvex-bench-quick-stall 10000 100000

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QString longText(int characters)
{
    static const QString words = QStringLiteral("Morvex draws extruded letters lit from one side, quickly. ");
    QString text;
    while (text.size() < characters) {
        text += words;
        if (text.size() % 80 < words.size())
            text += QLatin1Char('\n');
    }
    text.truncate(characters);
    return text;
}

// The longest gap between calls of tick() since start().
struct Gaps {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    void start() { clock.start(); last = 0; longest = 0; }
    void tick()
    {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(MORVEX_QML_IMPORT_DIR));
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
        geometry: TextGeometry { id: textGeometry; text: "Morvex\nActiveX" }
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

    std::printf("%12s %26s %26s %22s %16s %12s\n", "characters", "frame gap, building (ms)",
                "GUI gap, building (ms)", "frame gap, swap (ms)", "on screen (ms)", "triangles");
    for (int i = 1; i < argc; ++i) {
        const int characters = std::atoi(argv[i]);
        Gaps frames, gui;
        bool ready = false;
        qint64 readyAt = -1;
        const auto swapped = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
            frames.tick();
            if (ready && readyAt < 0)
                readyAt = frames.clock.elapsed();
        }); // on the render thread with the threaded loop: only reads a clock and a flag
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] { gui.tick(); });
        frames.start();
        gui.start();
        ticker.start();
        geometry->setProperty("text", longText(characters));
        qint64 buildingFrameGap = -1, buildingGuiGap = -1;
        while (readyAt < 0 && frames.clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            ready = geometry->property("status").toInt() == 2;
            if (ready && buildingFrameGap < 0) {
                // Built off the GUI and render threads until here; from here the mesh is
                // handed to Quick 3D, which copies and uploads it.
                buildingFrameGap = std::max(frames.longest, frames.clock.elapsed() - frames.last);
                buildingGuiGap = gui.longest;
                frames.longest = 0;
            }
        }
        ticker.stop();
        QObject::disconnect(swapped);
        std::printf("%12d %26lld %26lld %22lld %16lld %12d\n", characters, static_cast<long long>(buildingFrameGap),
                    static_cast<long long>(buildingGuiGap), static_cast<long long>(frames.longest),
                    static_cast<long long>(readyAt),
                    geometry->property("triangleCount").toInt());
        std::fflush(stdout);
    }
    return 0;
}
