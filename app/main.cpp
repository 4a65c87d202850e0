#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Morvex ActiveX Demo"));
    window.setFixedSize(327, 325);
    window.show();
    return app.exec();
}
