#include "gl/FrameNotice.h"

#include <QCoreApplication>
#include <QEvent>

namespace morvex::gl {
namespace {

QEvent::Type noticeType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

void FrameNotice::post()
{
    QCoreApplication::postEvent(this, new QEvent(noticeType()));
}

bool FrameNotice::event(QEvent* event)
{
    if (event->type() != noticeType())
        return QObject::event(event);
    if (m_onFrame)
        m_onFrame();
    return true;
}

} // namespace morvex::gl
