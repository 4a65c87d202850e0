#include "viewcore/ExitWaits.h"

#include <QCoreApplication>

#include <mutex>
#include <utility>
#include <vector>

namespace morvex {
namespace {

struct Pending {
    std::function<bool()> done;
    std::function<void()> wait;
};

std::mutex& pendingMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<Pending>& pending()
{
    static std::vector<Pending> list;
    return list;
}

void waitForPending()
{
    std::vector<Pending> list;
    {
        const std::lock_guard lock(pendingMutex());
        list.swap(pending());
    }
    for (const Pending& p : list)
        p.wait();
}

} // namespace

void waitBeforeApplicationEnds(std::function<bool()> done, std::function<void()> wait)
{
    if (done())
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        wait();
        return;
    }
    const std::lock_guard lock(pendingMutex());
    // Qt runs post routines first thing in the application object's destructor, while the
    // platform and its fonts still exist; once run, they are forgotten, so each application
    // object gets its own.
    static const QCoreApplication* registeredFor = nullptr;
    if (app != registeredFor) {
        qAddPostRoutine(&waitForPending);
        registeredFor = app;
    }
    std::erase_if(pending(), [](const Pending& p) { return p.done(); });
    pending().push_back({std::move(done), std::move(wait)});
}

} // namespace morvex
