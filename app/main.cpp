#include "DemoStyle.h"
#include "DemoWindow.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(new morvex::DemoStyle);

    const std::unique_ptr<morvex::Form1> form = morvex::createDemoWindow();
    QObject::connect(form.get(), &morvex::Form1::programEnd, &app,
                     [](int status) { QCoreApplication::exit(status); });
    // Form_Load runs before the event loop starts, so the timer cannot tick before it ends.
    form->load();
    form->show();
    return app.exec();
}
