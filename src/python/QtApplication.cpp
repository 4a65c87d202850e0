#include "python/QtApplication.h"

#include "programs/text3d/ProgramEnvironment.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace morvex::python {
namespace {

// Only the libraries' own messages (a character drawn as a box, a stand-in face) and Qt's
// critical ones reach standard error; the offscreen platform's notes do not.
void quietQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool ours = context.category && std::strncmp(context.category, "morvex.", 7) == 0;
    if ((ours && type != QtDebugMsg && type != QtInfoMsg) || type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "morvex: %s\n", qPrintable(message));
}

} // namespace

void ensureGuiApplication()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (QCoreApplication::instance())
            return;
        text3d::chooseQtPlatform();
        qInstallMessageHandler(quietQtMessages);
        // QGuiApplication keeps references to both for its whole life.
        static int argc = 1;
        static char name[] = "python";
        static char* argv[] = {name, nullptr};
        // Never deleted: Python may still call in while it shuts down.
        new QGuiApplication(argc, argv);
    });
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("the program runs a QCoreApplication without a GUI; fonts need a QGuiApplication");
}

} // namespace morvex::python
