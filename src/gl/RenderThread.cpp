#include "gl/RenderThread.h"

#include "gl/FrameChannel.h"
#include "gl/GlErrors.h"
#include "gl/RenderContext.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

#include <algorithm>

namespace morvex::gl {
namespace {

std::weak_ptr<RenderThread>& current()
{
    static std::weak_ptr<RenderThread> instance; // the application's thread only
    return instance;
}

const QString kApplicationEnded = QStringLiteral("make OpenGL context current: it ended with the application");

} // namespace

std::shared_ptr<RenderThread> RenderThread::instance()
{
    if (std::shared_ptr<RenderThread> live = current().lock())
        return live;
    std::shared_ptr<RenderThread> made(new RenderThread());
    current() = made;
    return made;
}

RenderThread::RenderThread()
{
    // Throws when there can be no OpenGL at all; the context itself is made on the thread.
    m_surface = RenderContext::makeSurface();
    if (!QOpenGLContext::supportsThreadedOpenGL() || qEnvironmentVariableIsSet(kNoThreadVariable)) {
        // Frames are drawn where they are submitted, with that thread's own context and surface.
        m_surface.reset();
        return;
    }
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("morvex render"));
    {
        std::lock_guard lock(m_mutex); // what was set up is seen by the thread through the lock
    }
    m_thread->start();
    // Qt calls this from the application object's destructor while the platform still exists;
    // the thread's GL objects and context must be gone by then.
    qAddPostRoutine(&RenderThread::stopAtApplicationEnd);
}

RenderThread::~RenderThread()
{
    if (m_thread)
        qRemovePostRoutine(&RenderThread::stopAtApplicationEnd);
    stop();
}

void RenderThread::stopAtApplicationEnd()
{
    if (const std::shared_ptr<RenderThread> live = current().lock())
        live->stop();
}

void RenderThread::stop() noexcept
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
        m_stopReason = kApplicationEnded;
    }
    m_wake.notify_all();
    if (m_thread) {
        m_thread->wait();
        {
            // The thread said it was done under the lock: what it wrote is ours now (a
            // handshake that ThreadSanitizer sees, where it cannot see inside QThread::wait).
            std::lock_guard lock(m_mutex);
            Q_ASSERT(m_threadDone);
        }
        delete m_thread;
        m_thread = nullptr;
    } else {
        // Drawn on this thread: the renderers go now, while the context can still be made current.
        std::vector<std::weak_ptr<FrameChannel>> channels;
        {
            std::lock_guard lock(m_mutex);
            channels.swap(m_channels);
        }
        for (const std::weak_ptr<FrameChannel>& weak : channels)
            if (const std::shared_ptr<FrameChannel> channel = weak.lock())
                channel->shutDown(kApplicationEnded);
    }
    m_surface.reset();
}

std::shared_ptr<FrameChannel> RenderThread::open(FrameNotice* notice)
{
    auto channel = std::make_shared<FrameChannel>(*this, notice);
    std::lock_guard lock(m_mutex);
    std::erase_if(m_channels, [](const std::weak_ptr<FrameChannel>& c) { return c.expired(); });
    m_channels.push_back(channel);
    return channel;
}

bool RenderThread::stopped(QString* why) const
{
    std::lock_guard lock(m_mutex);
    if (m_stopping && why)
        *why = m_stopReason;
    return m_stopping;
}

void RenderThread::schedule(std::shared_ptr<FrameChannel> channel)
{
    QString why;
    if (stopped(&why)) {
        channel->shutDown(why);
        return;
    }
    if (!m_thread) {
        // No thread of its own: drawn here and now, with this thread's context.
        if (channel->beginPending(QString()))
            channel->finishOldest();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_queue.begin(), m_queue.end(), channel) == m_queue.end())
            m_queue.push_back(std::move(channel));
    }
    m_wake.notify_one();
}

void RenderThread::run()
{
    {
        // Pairs with the constructor's writes, likewise seen through the lock.
        std::lock_guard lock(m_mutex);
    }
    try {
        m_context = RenderContext::start(*m_surface);
    } catch (const std::exception& e) {
        m_failure = QString::fromLocal8Bit(e.what());
    }
    // Frames begun and not yet finished, oldest first.
    std::vector<std::shared_ptr<FrameChannel>> underWay;
    std::vector<std::shared_ptr<FrameChannel>> work;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty() || !underWay.empty(); });
            if (m_stopping)
                break;
            work.swap(m_queue);
        }
        // Every view's new frame is drawn before any read-back is waited for, so that the driver
        // has the next frame's work while the last one's pixels come back.
        const std::size_t earlier = underWay.size();
        for (const std::shared_ptr<FrameChannel>& channel : work)
            if (channel->beginPending(m_failure))
                underWay.push_back(channel);
        work.clear();
        bool moreWork = false;
        {
            std::lock_guard lock(m_mutex);
            moreWork = !m_queue.empty();
        }
        // With more frames already waiting, this round's read-backs stay under way while they are
        // drawn; otherwise nothing is gained by waiting, and every frame is finished now.
        const std::size_t finishing = moreWork ? earlier : underWay.size();
        for (std::size_t i = 0; i < finishing; ++i)
            underWay[i]->finishOldest();
        underWay.erase(underWay.begin(), underWay.begin() + static_cast<std::ptrdiff_t>(finishing));
    }

    // The application is ending or the last view went: every renderer goes while the context
    // can still be made current, then the context.
    std::vector<std::weak_ptr<FrameChannel>> channels;
    {
        std::lock_guard lock(m_mutex);
        channels.swap(m_channels);
        m_queue.clear();
    }
    underWay.clear();
    for (const std::weak_ptr<FrameChannel>& weak : channels)
        if (const std::shared_ptr<FrameChannel> channel = weak.lock())
            channel->shutDown(m_stopReason);
    if (m_context) {
        m_context->release();
        m_context.reset();
    }
    std::lock_guard lock(m_mutex);
    m_threadDone = true;
}

} // namespace morvex::gl
