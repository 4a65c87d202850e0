#include "viewcore/ApplicationThreadCall.h"

#include "base/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace morvex {
namespace {

const char handOffToken = 0;

class CallEvent final : public QEvent {
public:
    explicit CallEvent(std::function<void()> call) : QEvent(type()), m_call(std::move(call)) {}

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
        takeOver(&handOffToken); // before the event is read at all
        if (event->type() != CallEvent::type())
            return QObject::event(event);
        static_cast<CallEvent*>(event)->run();
        return true;
    }
};

} // namespace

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
    handOver(&handOffToken);
    QCoreApplication::postEvent(receiver, event);
}

} // namespace morvex
