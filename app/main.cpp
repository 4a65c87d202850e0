#include "DemoStyle.h"
#include "DemoWindow.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char* argv[])
{
    // Mesa's software rasterizer hands every frame to worker threads; for a view this small
    // the hand-off costs more CPU than it saves (about a quarter of a frame's CPU here).
    // Hardware drivers ignore the variable, and a value the user set is kept.
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "0");

    QApplication app(argc, argv);
    QApplication::setStyle(new morvex::DemoStyle);

    std::unique_ptr<morvex::Form1> form;
    try {
        form = morvex::createDemoWindow();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvex-demo: cannot create the window: %s\n", error.what());
        return 1;
    }
    QObject::connect(form.get(), &morvex::Form1::programEnd, &app,
                     [](int status) { QCoreApplication::exit(status); });
    // Form_Load runs before the event loop starts, so the timer cannot tick before it ends.
    form->load();
    form->show();
    const int status = app.exec();
    form.reset();
#if defined(__SANITIZE_ADDRESS__)
    // Check for leaks while the application, and with it the GL driver it loaded, is still
    // there: once it closes the display the driver is unloaded, and what the driver keeps for
    // the life of the process could no longer be traced to it (nor suppressed by its name).
    __lsan_do_leak_check();
#endif
    return status;
}
