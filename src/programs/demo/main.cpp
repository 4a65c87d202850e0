#include "programs/demo/DemoStyle.h"
#include "programs/demo/DemoWindow.h"

#include <morvex/MorvexViewVersion.h>

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr const char* kUsage =
    "Usage: morvex-demo [Qt options]\n"
    "\n"
    "Shows a text as turning 3D letters. The check boxes turn it about each axis and\n"
    "sweep its depth; Transparent shows the picture behind it; Rest stops it; Exit ends.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "Qt's own options (-platform, -style, -display, ...) are passed on to Qt.\n";

// --help and --version are answered before Qt starts, so they work without a display.
bool answersBeforeStart(int argc, char* argv[], int& status)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            status = 0;
            return true;
        }
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-v") == 0) {
            std::printf("morvex-demo %s\n", MORVEX_VIEW_VERSION_STRING);
            status = 0;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    int status = 0;
    if (answersBeforeStart(argc, argv, status))
        return status;

    // Mesa's software rasterizer hands every frame to worker threads; for a view this small
    // the hand-off costs more CPU than it saves (about a quarter of a frame's CPU here).
    // Hardware drivers ignore the variable, and a value the user set is kept.
    if (!qEnvironmentVariableIsSet("LP_NUM_THREADS"))
        qputenv("LP_NUM_THREADS", "0");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("morvex-demo"));
    QApplication::setApplicationVersion(QStringLiteral(MORVEX_VIEW_VERSION_STRING));
    QApplication::setDesktopFileName(QStringLiteral("org.morvex.Demo"));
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
    status = app.exec();
    form.reset();
#if defined(__SANITIZE_ADDRESS__)
    // Check for leaks while the application, and with it the GL driver it loaded, is still
    // there: once it closes the display the driver is unloaded, and what the driver keeps for
    // the life of the process could no longer be traced to it (nor suppressed by its name).
    __lsan_do_leak_check();
#endif
    return status;
}
