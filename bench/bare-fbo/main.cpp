// The floor for an offscreen 3D view on this machine: a Qt program that, every 100 ms, clears a
// whole 313 x 265 4x multisampled framebuffer (colour and depth), resolves it and reads it back
// into an image, and draws nothing. bench/compare-cpu.sh measures the demo against it.
//   morvex-bench-bare-fbo [SECONDS]   (runs until killed without SECONDS; needs an X display)

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "0"); // as the demo runs
    QGuiApplication app(argc, argv);
    // atoi gives 0 for a missing or non-numeric argument, and 0 or a negative value leaves the
    // program running until killed.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 0;

    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QOpenGLContext context;
    context.setFormat(format);
    QOffscreenSurface surface;
    // The comma expression gives the surface the format the context actually got before creating
    // it; any of the three failures ends the program with status 1.
    if (!context.create() || (surface.setFormat(context.format()), surface.create(), !surface.isValid()) ||
        !context.makeCurrent(&surface)) {
        std::fprintf(stderr, "morvex-bench-bare-fbo: no OpenGL context\n");
        return 1;
    }
    // get returns null when the context cannot supply 3.3 core functions, and every gl call below
    // needs initializeOpenGLFunctions to have succeeded.
    auto* gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(&context);
    if (!gl || !gl->initializeOpenGLFunctions()) {
        std::fprintf(stderr, "morvex-bench-bare-fbo: no OpenGL 3.3 core functions\n");
        return 1;
    }

    const int w = 313, h = 265;
    // Renderbuffers: 4x colour, 4x depth, single-sample colour; framebuffer 0 is the multisampled
    // target, framebuffer 1 receives the resolve.
    GLuint buffers[3] = {};
    GLuint framebuffers[2] = {};
    gl->glGenRenderbuffers(3, buffers);
    gl->glGenFramebuffers(2, framebuffers);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    gl->glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, w, h);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    gl->glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, w, h);
    gl->glBindRenderbuffer(GL_RENDERBUFFER, buffers[2]);
    // The single-sample target exists because glReadPixels cannot read a multisampled framebuffer;
    // the blit resolves into it first.
    gl->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[1]);
    gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[2]);

    // 313 pixels of 4 bytes make 1252-byte rows, a multiple of 4, so the default pack alignment
    // adds no padding and the rows match the image's own.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        context.makeCurrent(&surface);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[0]);
        gl->glViewport(0, 0, w, h);
        gl->glClearColor(0.75f, 0.75f, 0.75f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
        gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
        gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[1]);
        // With GL_UNSIGNED_INT_8_8_8_8_REV, B lands in the low byte and A in the high one, giving
        // the 0xAARRGGBB word ARGB32 stores; rows arrive bottom-up.
        gl->glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
    });
    // One frame every 100 ms, the rate the header describes.
    timer.start(100);
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    const int status = app.exec();

    // The GL names belong to this context, so it is made current again before they are deleted.
    context.makeCurrent(&surface);
    gl->glDeleteFramebuffers(2, framebuffers);
    gl->glDeleteRenderbuffers(3, buffers);
    context.doneCurrent();
    return status;
}
