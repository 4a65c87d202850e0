// A QML window with the Morvex module's two types: a TextView3D driven by a text field and
// sliders, and a TextGeometry model in a View3D turning slowly. With --quit-after MS it checks
// itself: it exits 0 after MS milliseconds when both drew letters, 1 when either did not.

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>

namespace {

// How many pixels of the window's grab inside item's rectangle are close to color.
int pixelsOf(const QImage& grab, const QQuickItem* item, const QColor& color)
{
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const double ratio = grab.devicePixelRatio();
    const QRect pixels = QRect(QPoint(int(area.left() * ratio), int(area.top() * ratio)),
                               QPoint(int(area.right() * ratio) - 1, int(area.bottom() * ratio) - 1)) &
                         grab.rect();
    int count = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) < 60 && qAbs(c.green() - color.green()) < 60 &&
                qAbs(c.blue() - color.blue()) < 60)
                ++count;
        }
    return count;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"),
                                       QStringLiteral("Check that letters were drawn and quit after <ms>."),
                                       QStringLiteral("ms"));
    parser.addOption(quitAfter);
    parser.process(app);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(MORVEX_QML_IMPORT_DIR));
    engine.load(QUrl(QStringLiteral("qrc:/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());

    if (parser.isSet(quitAfter)) {
        QTimer::singleShot(parser.value(quitAfter).toInt(), &app, [window] {
            const QImage grab = window->grabWindow();
            const auto* view = window->findChild<QQuickItem*>(QStringLiteral("textView"));
            const auto* view3d = window->findChild<QQuickItem*>(QStringLiteral("view3d"));
            const int viewPixels = view ? pixelsOf(grab, view, view->property("foregroundColor").value<QColor>()) : 0;
            // Everything in the 3D view that is not its clear colour is the model.
            const int modelPixels =
                view3d ? int(view3d->width() * view3d->height() * grab.devicePixelRatio() * grab.devicePixelRatio()) -
                             pixelsOf(grab, view3d, QColor(0x20, 0x24, 0x2a))
                       : 0;
            std::printf("TextView3D: %d letter pixels, View3D: %d model pixels\n", viewPixels, modelPixels);
            const bool drawn = viewPixels > 500 && modelPixels > 500;
            if (!drawn)
                std::fprintf(stderr, "morvex-qml-example: no letters drawn (%s)\n",
                             qPrintable(view ? view->property("problem").toString() : QStringLiteral("no view")));
            if (qEnvironmentVariableIsSet("MORVEX_EXAMPLE_SCREENSHOT"))
                grab.save(qEnvironmentVariable("MORVEX_EXAMPLE_SCREENSHOT"));
            QCoreApplication::exit(drawn ? 0 : 1);
        });
    }
    return app.exec();
}
