// Renders the pictures the README shows, with the view itself: a bevelled two-colour "Morvex"
// and a line that mixes scripts, each character from whichever installed face has it. Run it
// under an X display from the source root and commit the result:
//   scripts/with-display.sh build/tools/make-showcase docs

#include <morvex/TextView.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

namespace {

// Draws the view's current frame and writes it to the file. It then prints the triangle count and
// the face that was drawn. It returns false on any failure, so main can exit with 1.
bool save(morvex::TextView& view, const QString& file)
{
    // renderedImage gives a null image when the view cannot draw, and that is reported the same
    // way as a failed save.
    const QImage frame = view.renderedImage();
    if (frame.isNull() || !frame.save(file)) {
        std::fprintf(stderr, "make-showcase: cannot write %s\n", qPrintable(file));
        return false;
    }
    // The counts are read after renderedImage because the mesh reaches the renderer only when a
    // frame is drawn. Before that, triangleCount reports 0.
    std::printf("make-showcase: %s (%zu triangles, %s)\n", qPrintable(file), view.triangleCount(),
                qPrintable(view.faceName()));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-showcase OUTPUT_DIR\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);

    morvex::TextView bevelled;
    // Only the first view is checked up front, and a failure exits with the renderer's reason. If
    // the second view cannot draw, save reports it through its null frame.
    if (!bevelled.hasOpenGL()) {
        std::fprintf(stderr, "make-showcase: no OpenGL: %s\n", qPrintable(bevelled.openGLProblem()));
        return 1;
    }
    bevelled.resize(640, 300);
    bevelled.setText(QStringLiteral("Morvex"));
    QFont heavy(QStringLiteral("Lato"));
    heavy.setWeight(QFont::Black);
    heavy.setPointSizeF(8.25);
    bevelled.setFont(heavy);
    bevelled.setExtrusion(0.35);
    bevelled.setBevelSize(0.035);
    bevelled.setBevelDepth(0.05);
    bevelled.setBevelSegments(4);
    bevelled.setForegroundColor(QColor(232, 180, 48));
    bevelled.setSideColor(QColor(40, 90, 200));
    bevelled.setBackgroundColor(QColor(28, 30, 36));
    bevelled.setSpecular(0.7);
    bevelled.setRotation(QVector3D(-18, 16, 0));
    // The camera sits at the origin, so a depth of -2.6 keeps the word close and large.
    bevelled.setPosition(QVector3D(0, 0, -2.6f));
    if (!save(bevelled, out + QStringLiteral("/bevelled-morvex.png")))
        return 1;

    morvex::TextView scripts;
    scripts.resize(800, 220);
    scripts.setText(QStringLiteral("Hello Привет שלום 你好 \U0001F600"));
    QFont sans(QStringLiteral("DejaVu Sans"));
    sans.setWeight(QFont::Bold);
    sans.setPointSizeF(8.25);
    scripts.setFont(sans);
    scripts.setExtrusion(0.25);
    scripts.setForegroundColor(QColor(30, 110, 230));
    scripts.setSideColor(QColor(20, 50, 110));
    scripts.setBackgroundColor(QColor(235, 235, 235));
    scripts.setRotation(QVector3D(-6, 8, 0));
    // A depth of -6.2, further than the first picture's -2.6, makes the longer line appear smaller
    // on screen.
    scripts.setPosition(QVector3D(0, 0, -6.2f));
    // The exit status is 0 only when both pictures were written.
    return save(scripts, out + QStringLiteral("/mixed-scripts.png")) ? 0 : 1;
}
