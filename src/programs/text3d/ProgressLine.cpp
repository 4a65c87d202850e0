/*
 * Draws a progress line on standard error from a worker thread, started only when standard error
 * is a terminal. The caller updates the step name through an atomic pointer. finish() sets m_done
 * under the mutex, wakes and joins the worker, then erases the line if the worker ever drew it.
 */
#include "programs/text3d/ProgressLine.h"

#include <cstdio>
#include <unistd.h>

namespace morvex::text3d {

ProgressLine::ProgressLine(std::chrono::milliseconds delay) : m_delay(delay)
{
    if (isatty(STDERR_FILENO))
        m_thread = std::thread([this] { run(); });
}

ProgressLine::~ProgressLine()
{
    finish();
}

void ProgressLine::setStep(const char* step)
{
    m_step.store(step);
}

void ProgressLine::finish()
{
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // m_drawn is read only after the join, so the worker's last write to it is visible here.
    if (m_drawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_drawn = false;
    }
}

void ProgressLine::run()
{
    std::unique_lock lock(m_mutex);
    // wait_until returns true when finish() came before the delay ran out, so a quick run draws
    // nothing.
    if (m_wake.wait_until(lock, m_start + m_delay, [this] { return m_done; }))
        return;
    // Redraws every 200 ms: "\r" returns to the line start and "\033[K" clears what the previous
    // draw left.
    do {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        std::fprintf(stderr, "\r\033[Kmorvex-text3d: %s... %.1f s", m_step.load(), seconds);
        std::fflush(stderr);
        m_drawn = true;
    } while (!m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_done; }));
}

}  // namespace morvex::text3d
