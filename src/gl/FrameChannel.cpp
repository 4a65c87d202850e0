/*
 * Passes one view's frames between two threads through state guarded by m_mutex. submit stores the
 * newest request and schedules the channel; on the render thread, beginPending takes that request,
 * draws it and queues it in m_begun, and finishOldest reads it back and publishes it as
 * m_finished, which wakes waiters and posts the notice. Failures and closing also end in publish.
 * A NoOpenGL answer ends the channel, and its serial is raised to the last one handed out. The
 * renderer, the picture and m_begun are used only on the render thread, outside the lock.
 */
#include "gl/FrameChannel.h"

#include "gl/FrameNotice.h"
#include "gl/GlErrors.h"
#include "gl/RenderThread.h"
#include "gl/TextRenderer.h"


#include <exception>
#include <new>

namespace morvex::gl {

FrameChannel::FrameChannel(RenderThread& thread, FrameNotice* notice) : m_thread(thread), m_notice(notice) {}

FrameChannel::~FrameChannel() = default;

std::uint64_t FrameChannel::submit(FrameRequest request)
{
    std::uint64_t serial = 0;
    {
        std::lock_guard lock(m_mutex);
        serial = ++m_lastSerial;
        // The serial still counts up, and the answer is stored under the lock, so waitFor(serial)
        // returns at once.
        if (m_closed || m_ended) {
            // Answered at once: nothing will draw it.
            FinishedFrame answer;
            answer.serial = serial;
            answer.status = FinishedFrame::Status::NoOpenGL;
            answer.problem = m_failure.isEmpty() ? QStringLiteral("the view's frames have ended") : m_failure;
            m_finished = std::move(answer);
            m_taken = false;
            m_finishedChanged.notify_all();
            return serial;
        }
        // Replaces any request not yet begun; its serial is never drawn, and its waiters are
        // released by a later frame, since waitFor accepts newer serials.
        m_pending = std::move(request);
        m_pendingSerial = serial;
    }
    m_thread.schedule(shared_from_this());
    return serial;
}

FinishedFrame FrameChannel::probe(int samples)
{
    FrameRequest request;
    // Empty geometry draws nothing, but making the renderer shows whether OpenGL works.
    request.geometry = std::make_shared<const TextGeometry>();
    request.samples = samples;
    return waitFor(submit(std::move(request)));
}

FinishedFrame FrameChannel::newest()
{
    std::lock_guard lock(m_mutex);
    m_noticePending = false;
    m_taken = true;
    return m_finished;
}

FinishedFrame FrameChannel::waitFor(std::uint64_t serial)
{
    std::unique_lock lock(m_mutex);
    // Closing or ending also releases the wait, and then the frame returned may be older than
    // `serial`.
    m_finishedChanged.wait(lock, [&] { return m_finished.serial >= serial || m_closed || m_ended; });
    m_noticePending = false;
    m_taken = true;
    return m_finished;
}

bool FrameChannel::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

bool FrameChannel::busy() const
{
    std::lock_guard lock(m_mutex);
    return m_finished.serial < m_lastSerial && !m_closed && !m_ended;
}

void FrameChannel::close()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        m_notice = nullptr;
        m_pending.reset();
        m_finishedChanged.notify_all();
    }
    // The render thread then runs beginPending, sees m_closed and calls shutDown with no reason,
    // so nothing more is published.
    m_thread.schedule(shared_from_this()); // the drawing thread lets the renderer go
}

void FrameChannel::publish(FinishedFrame frame)
{
    using Status = FinishedFrame::Status;
    std::lock_guard lock(m_mutex);
    // Drops late results, such as frame 3 finishing after a failure answer that was raised to
    // serial 5.
    if (frame.serial < m_finished.serial)
        return;
    if (frame.status == Status::NoOpenGL) {
        m_ended = true;
        m_failure = frame.problem;
        // For example, with the last serial 7 and a failure on 5, waiters for 6 and 7 return too.
        frame.serial = m_lastSerial; // answers every wait: nothing more will be drawn
        m_pending.reset();
    }
    // What changed since the frame the view took last, when it has not taken this channel's last.
    if (!m_taken && frame.status == Status::Drawn)
        frame.changed = m_finished.status == Status::Drawn && m_finished.rect == frame.rect
                            ? frame.changed.united(m_finished.changed)
                            : frame.rect;
    m_finished = std::move(frame);
    m_taken = false;
    m_finishedChanged.notify_all();
    // m_noticePending is cleared only by newest() or waitFor(), so at most one notice is in
    // flight.
    if (m_notice && !m_noticePending) {
        m_noticePending = true;
        m_notice->post();
    }
}

void FrameChannel::fail(std::uint64_t serial, const QString& why)
{
    FinishedFrame answer;
    answer.serial = serial;
    answer.status = FinishedFrame::Status::NoOpenGL;
    answer.problem = why;
    publish(std::move(answer));
}

bool FrameChannel::beginPending(const QString& threadFailure)
{
    std::optional<FrameRequest> request;
    std::uint64_t serial = 0;
    bool closed = false;
    {
        std::lock_guard lock(m_mutex);
        closed = m_closed;
        // The request is taken under the lock, and drawing happens outside it, so submit is never
        // blocked by a frame being drawn.
        request = std::exchange(m_pending, std::nullopt);
        serial = m_pendingSerial;
    }
    if (closed) {
        shutDown(QString());
        return false;
    }
    // ended() takes the lock again; after an end, the request is dropped unanswered because every
    // wait has already been released.
    if (!request || ended())
        return false;
    if (!threadFailure.isEmpty()) {
        fail(serial, threadFailure);
        return false;
    }
    try {
        // A new sample count needs a new renderer; frames begun on the old one are finished first
        // so that their serials get answers.
        if (m_renderer && m_rendererSamples != request->samples) {
            while (finishOldest()) {
            }
            m_renderer.reset();
        }
        if (!m_renderer) {
            m_renderer = std::make_unique<TextRenderer>(request->samples);
            m_rendererSamples = request->samples;
            // Zero matches no picture version, so the new renderer is always given the request's
            // picture.
            m_pictureVersion = 0;
        }
        // Two frames of this view under way: the older is finished to free its pixel buffer.
        if (!m_renderer->canBeginFrame())
            finishOldest();
        // Batches win over geometry; with neither, the renderer keeps what it was given before.
        if (request->batches)
            m_renderer->setGeometry(request->batches, request->geometryVersion);
        else if (request->geometry)
            m_renderer->setGeometry(*request->geometry, request->geometryVersion);
        if (m_pictureVersion != request->pictureVersion) { // versions start at 1
            m_picture = request->picture;
            m_renderer->setPicture(m_picture ? m_picture->view() : PicturePixels{});
            m_pictureVersion = request->pictureVersion;
        }
        // Clipped to the frame's pixel size: for example, visible (-10,0) 100x50 on an 80x40 frame
        // gives (0,0) 80x40.
        const QRect part = request->visibleRect & QRect(QPoint(0, 0), request->settings.pixelSize);
        m_renderer->beginFrame(request->settings, part);
        m_begun.push_back({serial, part});
        return true;
    } catch (const FramebufferSizeError& e) {
        FinishedFrame answer;
        answer.serial = serial;
        answer.status = FinishedFrame::Status::TooLarge;
        answer.problem = QString::fromUtf8(e.what());
        answer.asked = QSize(e.width(), e.height());
        publish(std::move(answer));
    } catch (const std::bad_alloc&) {
        FinishedFrame answer;
        answer.serial = serial;
        answer.status = FinishedFrame::Status::TooLarge;
        answer.problem = QStringLiteral("out of memory");
        answer.asked = request->visibleRect.size();
        publish(std::move(answer));
    } catch (const std::exception& e) {
        m_begun.clear();
        m_renderer.reset();
        fail(serial, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

bool FrameChannel::finishOldest()
{
    if (m_begun.empty() || !m_renderer)
        return false;
    // Front first, the same order in which beginFrame was called.
    const Begun begun = m_begun.front();
    m_begun.pop_front();
    FinishedFrame frame;
    frame.serial = begun.serial;
    frame.rect = begun.rect;
    try {
        frame.image = m_renderer->finishFrame();
        // A null image gets an empty rect, so the intersection below makes `changed` empty too.
        if (frame.image.isNull())
            frame.rect = QRect();
        frame.changed = m_renderer->lastFrameChange().translated(frame.rect.topLeft()) & frame.rect;
    } catch (const std::bad_alloc&) {
        frame.status = FinishedFrame::Status::TooLarge;
        frame.problem = QStringLiteral("out of memory");
        frame.asked = begun.rect.size();
        frame.rect = QRect();
    } catch (const std::exception& e) {
        // Frames begun earlier are dropped without their own answers, but the NoOpenGL answer is
        // raised to the last serial and releases their waiters.
        m_begun.clear();
        m_renderer.reset();
        fail(begun.serial, QString::fromLocal8Bit(e.what()));
        // True because a frame was handled; with the renderer gone, the next call returns false.
        return true;
    }
    publish(std::move(frame));
    return true;
}

void FrameChannel::shutDown(const QString& why)
{
    m_begun.clear();
    m_renderer.reset();
    m_picture.reset();
    if (why.isEmpty())
        return;
    std::uint64_t serial = 0;
    {
        std::lock_guard lock(m_mutex);
        m_pending.reset();
        // Answers with the newest serial handed out, so no waiter is left blocked.
        serial = m_lastSerial;
    }
    fail(serial, why);
}

} // namespace morvex::gl
