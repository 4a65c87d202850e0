#pragma once

// Hand-overs between threads through a queue that ThreadSanitizer cannot see into: Qt's event
// queue and thread pool are not built with it, so what one thread queues and another runs would
// be reported as a race. The sender calls handOver(token) once the work is made and before it is
// queued; the receiver calls takeOver(token) before it reads what was handed over. In every other
// build both are nothing.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace morvex {

inline void handOver([[maybe_unused]] const void* token) noexcept
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(const_cast<void*>(token));
#endif
}

inline void takeOver([[maybe_unused]] const void* token) noexcept
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(const_cast<void*>(token));
#endif
}

} // namespace morvex
