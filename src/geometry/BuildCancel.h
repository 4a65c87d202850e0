#pragma once

// How a build learns that it is no longer wanted, checked per line and per group of glyphs:
// a flag its caller raises, or a question the build asks at each check (whether a QFuture was
// cancelled, say). Empty: never.

#include <atomic>
#include <functional>
#include <utility>

namespace morvex {

class BuildCancel {
public:
    BuildCancel() = default;
    // A flag the caller raises from any thread; null: never.
    BuildCancel(const std::atomic<bool>* flag) : m_flag(flag) {}
    // Asked at each check, on the building thread.
    explicit BuildCancel(std::function<bool()> asked) : m_asked(std::move(asked)) {}

    bool requested() const
    {
        return (m_flag && m_flag->load(std::memory_order_relaxed)) || (m_asked && m_asked());
    }

private:
    const std::atomic<bool>* m_flag = nullptr;
    std::function<bool()> m_asked;
};

} // namespace morvex
