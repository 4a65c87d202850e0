#include "programs/text3d/ProgramEnvironment.h"

#include "export/StagedFiles.h"

#include <QByteArray>
#include <QList>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace morvex::text3d {
namespace {

// Whether the X server in $DISPLAY accepts a connection, asked of libxcb as the xcb platform
// would ask it (loaded here only for the question, so the program does not link it).
bool xDisplayOpens()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    void* xcb = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!xcb)
        return false;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    bool opens = false;
    if (connect && hasError && disconnect) {
        void* connection = connect(nullptr, nullptr);
        opens = connection && hasError(connection) == 0;
        if (connection)
            disconnect(connection);  // also frees a connection that failed
    }
    ::dlclose(xcb);
    return opens;
}

// Whether the Wayland compositor in $WAYLAND_DISPLAY (or wayland-0) accepts a connection.
bool waylandDisplayOpens()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return false;
    void* wayland = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!wayland)
        return false;
    using Connect = void* (*)(const char*);
    using Disconnect = void (*)(void*);
    const auto connect = reinterpret_cast<Connect>(::dlsym(wayland, "wl_display_connect"));
    const auto disconnect = reinterpret_cast<Disconnect>(::dlsym(wayland, "wl_display_disconnect"));
    bool opens = false;
    if (connect && disconnect) {
        if (void* display = connect(nullptr)) {
            opens = true;
            disconnect(display);
        }
    }
    ::dlclose(wayland);
    return opens;
}

bool platformStarts(const QByteArray& entry)
{
    // "name" or "name:options"; QT_QPA_PLATFORM may list several, tried in turn, split by ';'.
    const qsizetype colon = entry.indexOf(':');
    const QByteArray name = (colon < 0 ? entry : entry.left(colon)).trimmed();
    if (name.isEmpty())
        return false;
    if (name == "xcb")
        return xDisplayOpens();
    if (name.startsWith("wayland"))
        return waylandDisplayOpens();
    return true;  // offscreen, minimal, eglfs, vnc...: the user's choice, kept
}

}  // namespace

void chooseQtPlatform()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QList<QByteArray> entries = platform.split(';');
    for (const QByteArray& entry : entries) {
        if (platformStarts(entry))
            return;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
}

void endCleanlyOnSignals()
{
    static sigset_t handled;
    sigemptyset(&handled);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // One ignored from the start (nohup) stays ignored.
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset(&handled, number);
    }
    ::pthread_sigmask(SIG_BLOCK, &handled, nullptr);
    std::thread([] {
        int number = 0;
        while (::sigwait(&handled, &number) != 0) {
        }
        morvex::abandonAllStagedFiles();
        // Ends by the signal itself, so the parent sees how the program ended.
        ::signal(number, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, number);
        ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(number);
        ::_exit(128 + number);
    }).detach();
}

}  // namespace morvex::text3d
