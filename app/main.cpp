#include "DemoStyle.h"
#include "Form1.h"
#include "PlaceholderView.h"

#include <QApplication>
#include <QImage>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(new morvex::DemoStyle);

    morvex::Form1 form(&morvex::PlaceholderView::create, QImage());
    QObject::connect(&form, &morvex::Form1::programEnd, &app, [](int status) { QCoreApplication::exit(status); });
    // Form_Load runs before the event loop starts, so the timer cannot tick before it ends.
    form.load();
    form.show();
    return app.exec();
}
