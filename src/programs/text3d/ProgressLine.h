#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace morvex::text3d {

// Shows the current step and the time taken on standard error, once a run has lasted longer
// than `delay` and only when standard error is a terminal. A thread of its own draws it, so a
// long step that reports nothing still shows the clock moving. Touches no Qt object.
class ProgressLine {
public:
    explicit ProgressLine(std::chrono::milliseconds delay = std::chrono::milliseconds(1000));
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // `step` must outlive the line (a string literal).
    void setStep(const char* step);
    // Clears the line; called before the summary or an error message is printed.
    void finish();

private:
    void run();

    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::chrono::milliseconds m_delay{1000};
    std::atomic<const char*> m_step{"starting"};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    bool m_drawn = false;
    std::thread m_thread;
};

}  // namespace morvex::text3d
