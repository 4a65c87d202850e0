// CPU per frame of the demo's two lines at the demo's size (313 x 265), turning 5.1 degrees a
// frame as the demo's Rotate Y does, side by side in one process: the widget (Morvex::View),
// the Qt Quick item TextView3D, and a View3D drawing a TextGeometry model. Each draws FRAMES
// frames after a warm-up; the figure is the process's CPU time (every thread) per frame.
// Needs an X display:  scripts/with-display.sh build/bench/quick/morvex-bench-quick-frames [FRAMES]

#include <morvex/TextView.h>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QVector3D>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>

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

// Sets `set` and waits for the window to show the frame that has it.
void quickFrame(QQuickView& view, const std::function<void()>& set)
{
    bool swapped = false;
    const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    set();
    view.update();
    QElapsedTimer timer;
    timer.start();
    while (!swapped && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QObject::disconnect(connection);
}

std::unique_ptr<QQuickView> showQml(const QByteArray& qml)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral(MORVEX_QML_IMPORT_DIR));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    view->setContent(QUrl(), &component, root);
    view->resize(313, 265);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        std::exit(1);
    QTest::qWait(300);
    return view;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QSG_RENDER_LOOP", "basic"); // every frame's work on this thread, measured alike
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 300;
    const QString lines = QStringLiteral("Morvex\rActiveX");

    morvex::TextView widget;
    widget.setText(lines);
    widget.resize(313, 265);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget) || !widget.hasOpenGL())
        return 1;
    const double widgetMs = perFrame(frames, [&](int i) {
        widget.setRotation({0, 5.1f * i, 0});
        widget.repaint();
        QCoreApplication::processEvents();
    });
    widget.hide();

    const auto itemView = showQml(R"(import QtQuick
import Morvex
TextView3D { text: "Morvex\rActiveX" })");
    QQuickItem* item = itemView->rootObject();
    const double itemMs = perFrame(frames, [&](int i) {
        quickFrame(*itemView, [&] { item->setProperty("textRotation", QVector3D(0, 5.1f * i, 0)); });
    });
    itemView->hide();

    // The floor of any Qt Quick window here: a plain rectangle changing colour each frame.
    const auto plainView = showQml(R"(import QtQuick
Rectangle { color: "silver" })");
    QQuickItem* plain = plainView->rootObject();
    const double plainMs = perFrame(frames, [&](int i) {
        quickFrame(*plainView, [&] { plain->setProperty("color", QColor::fromHsv(i % 360, 40, 200)); });
    });
    plainView->hide();

    const auto sceneView = showQml(R"(import QtQuick
import QtQuick3D
import Morvex
View3D {
    property alias model: model
    environment: SceneEnvironment { clearColor: "silver"; backgroundMode: SceneEnvironment.Color
                                    antialiasingMode: SceneEnvironment.MSAA }
    camera: camera
    PerspectiveCamera { id: camera; z: 500 }
    DirectionalLight { eulerRotation.x: -20 }
    Model {
        id: model
        scale: Qt.vector3d(100, 100, 100) // the view's 8.25 points: 82.5 units to the em
        geometry: TextGeometry { text: "Morvex\nActiveX"; font.pointSize: 8.25; asynchronous: false }
        materials: [ DefaultMaterial { diffuseColor: "blue" } ]
    }
})");
    QObject* model = sceneView->rootObject()->property("model").value<QObject*>();
    const double sceneMs = perFrame(frames, [&](int i) {
        quickFrame(*sceneView, [&] { model->setProperty("eulerRotation", QVector3D(0, 5.1f * i, 0)); });
    });

    std::printf("CPU per frame, 313 x 265, the demo's two lines turning, %d frames each\n", frames);
    std::printf("%-34s %8.2f ms\n", "widget (Morvex::View)", widgetMs);
    std::printf("%-34s %8.2f ms  (%.2f x the widget)\n", "Qt Quick item (TextView3D)", itemMs, itemMs / widgetMs);
    std::printf("%-34s %8.2f ms  (%.2f x the widget)\n", "View3D + TextGeometry, 4x MSAA", sceneMs, sceneMs / widgetMs);
    std::printf("%-34s %8.2f ms  (%.2f x the widget)\n", "Qt Quick window, a plain rectangle", plainMs, plainMs / widgetMs);
    return 0;
}
