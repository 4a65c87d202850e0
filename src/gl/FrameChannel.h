#pragma once

// One view's line to the render thread. The view (on the application's thread) submits plain
// frame data and takes the newest finished frame; the render thread keeps the view's renderer
// and draws what was submitted last. A submitted frame replaces one the render thread has not
// begun, so a view that changes faster than frames are drawn never queues up stale work, and
// a finished frame is handed over whole: the view never sees one half drawn.

#include "gl/FrameRequest.h"


#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace morvex::gl {

class FrameNotice;
class RenderThread;
class TextRenderer;

class FrameChannel : public std::enable_shared_from_this<FrameChannel> {
public:
    // Made by RenderThread::open. The notice is posted after frames finish, at most one at a
    // time until newest() or waitFor() is called, never after close().
    FrameChannel(RenderThread& thread, FrameNotice* notice);
    ~FrameChannel();
    FrameChannel(const FrameChannel&) = delete;
    FrameChannel& operator=(const FrameChannel&) = delete;

    // The view's side.
    // Hands over a frame; returns its serial (increasing from 1).
    std::uint64_t submit(FrameRequest request);
    // The newest finished frame (serial 0 before the first). Its `changed` covers every frame
    // finished since the one returned last, so a view that skipped some still paints all it must.
    FinishedFrame newest();
    // Blocks until the frame `serial`, or a newer one, is finished; returns the newest.
    FinishedFrame waitFor(std::uint64_t serial);
    // Makes the renderer for `samples` now, with a frame of nothing, and waits for it: the answer
    // says NoOpenGL, and why, when OpenGL cannot be used here. Frames submitted later are newer.
    FinishedFrame probe(int samples);
    // Whether a submitted frame has not finished yet.
    bool busy() const;
    // No more frames or notices; the render thread lets the renderer go. Call before the
    // notice goes.
    void close();

    // The render thread's side.
    // Begins the frame submitted last, if any: draws it and starts its read-back. False when
    // there was nothing to begin, or it failed (its answer is published then).
    bool beginPending(const QString& threadFailure);
    // Finishes the oldest frame begun and publishes it. False when none was under way.
    bool finishOldest();
    // Lets the renderer go (the drawing thread's context must still be alive, or gone), and
    // answers what is left with `why`.
    void shutDown(const QString& why);

private:
    void publish(FinishedFrame frame);
    bool ended() const;
    void fail(std::uint64_t serial, const QString& why);

    RenderThread& m_thread;

    mutable std::mutex m_mutex; // guards everything down to the render thread's own state
    std::condition_variable m_finishedChanged;
    FrameNotice* m_notice = nullptr; // null once closed
    bool m_noticePending = false;
    bool m_taken = true;  // the view has had m_finished (newest() or waitFor() returned it)
    QString m_failure;    // why OpenGL failed, once m_ended is set by a failure
    bool m_closed = false;
    bool m_ended = false; // no more frames: the thread stopped or OpenGL failed
    std::optional<FrameRequest> m_pending;
    std::uint64_t m_pendingSerial = 0;
    std::uint64_t m_lastSerial = 0;
    FinishedFrame m_finished;

    // The render thread's own: touched only by the thread that draws.
    std::unique_ptr<TextRenderer> m_renderer;
    int m_rendererSamples = 0;
    std::uint64_t m_pictureVersion = 0;
    std::shared_ptr<const OwnedPicture> m_picture;
    struct Begun {
        std::uint64_t serial;
        QRect rect;
    };
    std::deque<Begun> m_begun;
};

} // namespace morvex::gl
