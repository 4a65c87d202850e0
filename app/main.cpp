#include "DemoStyle.h"
#include "DemoWindow.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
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
    return app.exec();
}
