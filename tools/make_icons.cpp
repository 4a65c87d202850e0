// Renders the demo's icon with the view itself: a turned, lit "M" on a clear background,
// drawn once at 512 pixels and scaled down to each icon size. Run it under an X display from
// the source root and commit the result:
//   scripts/with-display.sh build/tools/make-icons packaging/icons

#include <morvex/TextView.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-icons OUTPUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);

    morvex::TextView view;
    view.resize(512, 512);
    view.setTransparent(true);
    view.setText(QStringLiteral("M"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setWeight(QFont::Black);
    font.setPointSizeF(8.25);
    view.setFont(font);
    view.setExtrusion(0.45);
    view.setForegroundColor(QColor(30, 110, 230));
    view.setSpecular(0.8);
    view.setLightPosition(QVector3D(-6, 14, 20));
    view.setRotation(QVector3D(-12, 28, 0));
    view.setPosition(QVector3D(-0.06f, -0.02f, -2.0f));

    if (!view.hasOpenGL()) {
        std::fprintf(stderr, "make-icons: no OpenGL: %s\n", qPrintable(view.openGLProblem()));
        return 1;
    }
    const QImage large = view.renderedImage().convertToFormat(QImage::Format_ARGB32);
    for (const int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
        const QString dir = out + QStringLiteral("/%1x%1").arg(size);
        QDir().mkpath(dir);
        const QImage icon = size == large.width() ? large
                                                  : large.scaled(size, size, Qt::IgnoreAspectRatio,
                                                                 Qt::SmoothTransformation);
        const QString file = dir + QStringLiteral("/org.morvex.Demo.png");
        if (!icon.save(file)) {
            std::fprintf(stderr, "make-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    std::printf("make-icons: drew \"M\" in %s\n", qPrintable(view.faceName()));
    return 0;
}
