// CPU per frame of the demo's two lines filling a window of the demo's size (313 x 265) and of
// 1920 x 1080, turning 5.1 degrees a frame as the demo's Rotate Y does, side by side in one
// process: the widget (Morvex::View), the Qt Quick item TextView3D, a View3D drawing a
// TextGeometry model with 4x multisampling, and a Qt Quick window that only changes a
// rectangle's colour. Each draws FRAMES frames (a third as many at 1920 x 1080) after a
// warm-up; the figure is the process's CPU time (every thread) per frame.
// Needs an X display:  scripts/with-display.sh build/bench/quick/morvex-bench-quick-frames [FRAMES [ONLY]]
// ONLY (for profiling one of them) names the contenders to run, of widget, item, scene and
// rectangle, and may name one size (313x265 or 1920x1080), separated by commas; the others
// print as 0, the other size not at all.

#include "support/TestPaths.h"

#include <morvex/TextView.h>

#include <QApplication>
#include <QColor>
#include <QEventLoop>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QVector3D>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// CPU per frame over `frames` calls of drawFrame(i), after 20 unmeasured ones.
double perFrame(int frames, const std::function<void(int)>& drawFrame)
{
    for (int i = 0; i < 20; ++i)
        drawFrame(i);
    const double start = cpuMs();
    for (int i = 0; i < frames; ++i)
        drawFrame(20 + i);
    return (cpuMs() - start) / frames;
}

// Sets `set` and waits for the window to show the frame that has it, asleep in the event loop
// until then: QCoreApplication::processEvents with a time limit never sleeps (it drops
// WaitForMoreEvents), so a loop of it would spin through the wait for Qt's update timer and
// count that spinning as every Qt Quick window's CPU per frame.
void quickFrame(QQuickView& view, const std::function<void()>& set)
{
    QEventLoop loop;
    const auto swapped = QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    set();
    view.update();
    loop.exec();
    QObject::disconnect(swapped);
}

std::unique_ptr<QQuickView> showQml(const QByteArray& qml, QSize size)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(morvex::test::qmlImportDir());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    view->setContent(QUrl(), &component, root);
    view->resize(size);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        std::exit(1);
    QTest::qWait(300);
    return view;
}

struct Row {
    double widget = 0, item = 0, scene = 0, plain = 0;
};

// Every contender at one size, one after the other.
Row measure(QSize size, int frames, const QStringList& only)
{
    Row row;
    const QString lines = QStringLiteral("Morvex\rActiveX");
    const bool named = std::any_of(only.begin(), only.end(), [](const QString& o) { return !o.contains(u'x'); });
    const auto runs = [&](const char* name) { return !named || only.contains(QLatin1String(name)); };
    if (runs("widget")) {
        morvex::TextView widget;
        widget.setText(lines);
        widget.setFit(true);
        widget.resize(size);
        widget.show();
        if (!QTest::qWaitForWindowExposed(&widget) || !widget.hasOpenGL())
            std::exit(1);
        row.widget = perFrame(frames, [&](int i) {
            widget.setRotation({0, 5.1f * i, 0});
            widget.repaint();
            QCoreApplication::processEvents();
        });
    }
    if (runs("item")) {
        const auto itemView = showQml(R"(import QtQuick
import Morvex
TextView3D { text: "Morvex\rActiveX"; fit: true })", size);
        QQuickItem* item = itemView->rootObject();
        row.item = perFrame(frames, [&](int i) {
            quickFrame(*itemView, [&] { item->setProperty("textRotation", QVector3D(0, 5.1f * i, 0)); });
        });
        if (!item->property("problem").toString().isEmpty()) {
            std::fprintf(stderr, "TextView3D: %s\n", qPrintable(item->property("problem").toString()));
            std::exit(1);
        }
    }
    if (runs("rectangle")) {
        // The floor of any Qt Quick window here: a plain rectangle changing colour each frame.
        const auto plainView = showQml(R"(import QtQuick
Rectangle { color: "silver" })", size);
        QQuickItem* plain = plainView->rootObject();
        row.plain = perFrame(frames, [&](int i) {
            quickFrame(*plainView, [&] { plain->setProperty("color", QColor::fromHsv(i % 360, 40, 200)); });
        });
    }
    if (runs("scene")) {
        // The same text as large as the item draws it (turned about its centre, the fitted
        // item's lines fill the window's height; so do these, at any size, under the camera's
        // fixed vertical field of view).
        const auto sceneView = showQml(R"(import QtQuick
import QtQuick3D
import Morvex
View3D {
    property alias model: turner
    environment: SceneEnvironment { clearColor: "silver"; backgroundMode: SceneEnvironment.Color
                                    antialiasingMode: SceneEnvironment.MSAA }
    camera: camera
    PerspectiveCamera { id: camera; z: 500 }
    DirectionalLight { eulerRotation.x: -20 }
    Node {
        id: turner
        Model {
            scale: Qt.vector3d(150, 150, 150)
            position: text.boundsMin.plus(text.boundsMax).times(-0.5 * 150)
            geometry: TextGeometry { id: text; text: "Morvex\nActiveX"; asynchronous: false; font.pointSize: 10 } // one unit to the em
            materials: [ DefaultMaterial { diffuseColor: "blue" } ]
        }
    }
})", size);
        QObject* model = sceneView->rootObject()->property("model").value<QObject*>();
        row.scene = perFrame(frames, [&](int i) {
            quickFrame(*sceneView, [&] { model->setProperty("eulerRotation", QVector3D(0, 5.1f * i, 0)); });
        });
    }
    return row;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QSG_RENDER_LOOP", "basic"); // every frame's work on this thread, measured alike
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    const QStringList only = argc > 2 ? QString::fromLocal8Bit(argv[2]).split(u',', Qt::SkipEmptyParts) : QStringList();

    std::printf("CPU per frame (every thread of the process), the demo's two lines turning 5.1 degrees a frame\n");
    std::printf("%-11s %7s %7s %12s %12s %12s %9s\n", "size", "frames", "widget", "TextView3D", "View3D 4xMSAA",
                "rectangle", "item/3D");
    for (const QSize size : {QSize(313, 265), QSize(1920, 1080)}) {
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const bool sizeNamed = std::any_of(only.begin(), only.end(), [](const QString& o) { return o.contains(u'x'); });
        if (sizeNamed && !only.contains(sizeName))
            continue;
        // A large frame costs the software rasterizer far more: fewer of them measure as well.
        const int n = size.width() > 1000 ? std::max(frames / 3, 10) : frames;
        const Row row = measure(size, n, only);
        std::printf("%4d x %-4d %7d %5.2f ms %9.2f ms %10.2f ms %9.2f ms %9.2f\n", size.width(), size.height(), n,
                    row.widget, row.item, row.scene, row.plain, row.item / row.scene);
        std::fflush(stdout);
    }
    return 0;
}
