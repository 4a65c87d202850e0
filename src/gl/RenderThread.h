#pragma once

// The process's render thread: every 3D text view draws there, with one OpenGL context, so
// that the application's thread never waits for the driver. Views open a FrameChannel each and
// hand it plain frame data; the thread draws every view's newest frame, then finishes the
// read-backs, and the views paint what came back. Where the platform cannot use OpenGL from
// another thread, frames are drawn on the application's thread when submitted, the same way.

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QOffscreenSurface;
class QThread;

namespace morvex::gl {

class FrameChannel;
class FrameNotice;
class RenderContext;

class RenderThread {
public:
    // Set (to anything) in the environment, it makes views draw on the application's thread, as
    // where the platform cannot use OpenGL from another thread: for checking that way.
    static constexpr const char* kNoThreadVariable = "MORVEX_NO_RENDER_THREAD";

    // The process's render thread, started on first use; it stops when the last holder lets it
    // go, or when the application object is destroyed. Only on the application's thread. Throws
    // OpenGLUnavailableError when there can be no OpenGL (no QGuiApplication, turned off).
    static std::shared_ptr<RenderThread> instance();

    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    // A channel for one view, which hears of finished frames through notice (see FrameChannel).
    std::shared_ptr<FrameChannel> open(FrameNotice* notice);
    // Whether frames are drawn on a thread of their own (false: on the application's thread).
    bool threaded() const noexcept { return m_thread != nullptr; }

private:
    friend class FrameChannel;
    RenderThread();
    // The channel has something for the drawing thread: a frame, or its renderer to let go.
    void schedule(std::shared_ptr<FrameChannel> channel);
    // Whether the thread has stopped (frames are answered at once then); why, when it has.
    bool stopped(QString* why) const;
    void run();
    void stop() noexcept;
    static void stopAtApplicationEnd();

    std::unique_ptr<QOffscreenSurface> m_surface; // made here, used there, deleted here after
    QThread* m_thread = nullptr;                  // null when frames are drawn on this thread
    std::shared_ptr<RenderContext> m_context;     // the drawing thread's own

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<FrameChannel>> m_queue; // channels with work, each once
    std::vector<std::weak_ptr<FrameChannel>> m_channels; // every channel opened, for the end
    bool m_stopping = false;
    QString m_stopReason;
    QString m_failure;         // why the thread's context could not be made; empty when it was
    bool m_threadDone = false; // set by the thread as it ends
};

} // namespace morvex::gl
