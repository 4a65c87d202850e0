#include "viewcore/ThreadCalls.h"

#include "base/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

namespace morvex {
namespace {

const char poolToken = 0;
const char applicationToken = 0;

class CallEvent final : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(type()), m_call(std::move(call)) {}
    // An event still queued when the application ends is deleted unread, on its thread.
    ~CallEvent() override { takeOver(&applicationToken); }
    CallEvent(const CallEvent&) = delete;
    CallEvent& operator=(const CallEvent&) = delete;

    static QEvent::Type type()
    {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }

    void run() { m_call(); }

private:
    std::function<void()> m_call;
};

class CallReceiver final : public QObject {
protected:
    bool event(QEvent* event) override
    {
        takeOver(&applicationToken); // before the event is read at all
        if (event->type() != CallEvent::type())
            return QObject::event(event);
        static_cast<CallEvent*>(event)->run();
        return true;
    }
};

} // namespace

void runOnThreadPool(std::function<void()> job)
{
    QRunnable* runnable = QRunnable::create([job = std::move(job)] {
        takeOver(&poolToken);
        job();
    });
    handOver(&poolToken);
    QThreadPool::globalInstance()->start(runnable);
}

void callOnApplicationThread(std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // One receiver for the process, living on the application's thread (the main thread, which
    // outlives any one application object).
    static CallReceiver* const receiver = [app] {
        auto* made = new CallReceiver;
        made->moveToThread(app->thread());
        return made;
    }();
    auto* event = new CallEvent(std::move(call));
    handOver(&applicationToken);
    QCoreApplication::postEvent(receiver, event);
}

} // namespace morvex
