// A peer to compare the demo with: the same two lines as extruded text in Qt 3D (its own
// extruded-text mesh, Phong material, forward renderer, frames on demand), in a window of the
// demo view's size, animated like the demo with all four motion boxes checked: every 100 ms
// each angle grows by 5.1 degrees and the depth sweeps between -10 and -1 in steps of 0.3.
//   morvex-bench-qt3d-peer [SECONDS]   (runs until closed without SECONDS; needs an X display)

#include <Qt3DCore/QEntity>
#include <Qt3DCore/QTransform>
#include <Qt3DExtras/QExtrudedTextMesh>
#include <Qt3DExtras/QForwardRenderer>
#include <Qt3DExtras/QPhongMaterial>
#include <Qt3DExtras/Qt3DWindow>
#include <Qt3DRender/QCamera>
#include <Qt3DRender/QPointLight>
#include <Qt3DRender/QRenderSettings>

#include <QFont>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;

    Qt3DExtras::Qt3DWindow window;
    window.setTitle(QStringLiteral("Qt 3D extruded text"));
    window.resize(313, 265);
    window.defaultFrameGraph()->setClearColor(QColor(192, 192, 192));
    // Frames only when something changed, as the demo's view draws: the fair comparison.
    window.renderSettings()->setRenderPolicy(Qt3DRender::QRenderSettings::OnDemand);

    auto* root = new Qt3DCore::QEntity;
    Qt3DRender::QCamera* camera = window.camera();
    camera->lens()->setPerspectiveProjection(40.0f, 313.0f / 265.0f, 0.05f, 100.0f);
    camera->setPosition(QVector3D(0, 0, 0));
    camera->setViewCenter(QVector3D(0, 0, -1));

    auto* lightEntity = new Qt3DCore::QEntity(root);
    auto* light = new Qt3DRender::QPointLight(lightEntity);
    auto* lightPlace = new Qt3DCore::QTransform(lightEntity);
    lightPlace->setTranslation(QVector3D(0, 0, 10));
    lightEntity->addComponent(light);
    lightEntity->addComponent(lightPlace);

    // The text turns about its middle: each line is centred on the parent's origin.
    auto* text = new Qt3DCore::QEntity(root);
    auto* pose = new Qt3DCore::QTransform(text);
    text->addComponent(pose);
    auto* material = new Qt3DExtras::QPhongMaterial(text);
    material->setDiffuse(QColor(0, 0, 255));
    material->setAmbient(QColor(0, 0, 72));
    QFont font(QStringLiteral("Lato"), 8);
    font.setWeight(QFont::Black);
    const char* lines[] = {"Morvex", "ActiveX"};
    for (int i = 0; i < 2; ++i) {
        auto* line = new Qt3DCore::QEntity(text);
        auto* mesh = new Qt3DExtras::QExtrudedTextMesh(line);
        mesh->setFont(font);
        mesh->setText(QString::fromLatin1(lines[i]));
        mesh->setDepth(0.3f);
        auto* place = new Qt3DCore::QTransform(line);
        place->setScale(0.825f);
        place->setTranslation(QVector3D(-1.3f, i == 0 ? 0.2f : -0.8f, -0.12f));
        line->addComponent(mesh);
        line->addComponent(material);
        line->addComponent(place);
    }
    window.setRootEntity(root);
    window.show();

    double angle = 0.0, depth = -5.0, step = -0.3;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        angle += 5.1;
        if (depth < -10.0)
            step = 0.3;
        if (depth > -1.0)
            step = -0.3;
        depth += step;
        QMatrix4x4 m;
        m.translate(0.0f, 0.0f, static_cast<float>(depth));
        m.rotate(static_cast<float>(angle), 0, 0, 1);
        m.rotate(static_cast<float>(angle), 0, 1, 0);
        m.rotate(static_cast<float>(angle), 1, 0, 0);
        pose->setMatrix(m);
    });
    timer.start(100);
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
