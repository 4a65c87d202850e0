/*
 * Wakes the view's thread after a frame finishes by posting a custom Qt event to this object;
 * event() runs m_onFrame when that event arrives.
 */
#include "gl/FrameNotice.h"

#include "base/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>

namespace morvex::gl {
namespace {

QEvent::Type noticeType()
{
    // Registered once; post and event compare against the same type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

void FrameNotice::post()
{
    auto* event = new QEvent(noticeType());
    handOver(this);
    QCoreApplication::postEvent(this, event);
}

bool FrameNotice::event(QEvent* event)
{
    takeOver(this);
    if (event->type() != noticeType())
        return QObject::event(event);
    if (m_onFrame)
        m_onFrame();
    return true;
}

} // namespace morvex::gl
