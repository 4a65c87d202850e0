#pragma once

// Frames read back through two pixel-pack buffers. A read is started into one buffer (the
// driver copies the pixels when it gets to them, while the caller goes on) and finished later:
// the caller waits for its fence and copies the mapped rows into an image. With two buffers, a
// frame's read can be under way while the one before it is being copied out, so a GPU driver
// never has to finish its queue to hand the pixels over.

#include "gl/GlHandle.h"

#include <QImage>
#include <QRect>

#include <array>
#include <cstddef>
#include <deque>

namespace morvex::gl {

class PixelReadback {
public:
    static constexpr int kBuffers = 2;

    explicit PixelReadback(Functions& gl);
    ~PixelReadback();
    PixelReadback(const PixelReadback&) = delete;
    PixelReadback& operator=(const PixelReadback&) = delete;

    // Whether another read can start (fewer than kBuffers are under way).
    bool canStart() const noexcept { return m_underWay.size() < kBuffers; }
    bool underWay() const noexcept { return !m_underWay.empty(); }
    // Starts reading region of the framebuffer bound for reading into the next free buffer, as
    // 32-bit 0xAARRGGBB words (ARGB32_Premultiplied's layout), GL's rows in order.
    void start(QRect region);
    // Waits for the oldest read under way and copies its pixels into image at its region (GL's
    // row y is the image's row y). image must be large enough to hold the region.
    void finishInto(QImage& image);
    // Drops every read under way and the buffers. The context must be current.
    void reset() noexcept;

private:
    struct Slot {
        GlBuffer buffer;
        std::size_t capacity = 0;
        GLsync fence = nullptr;
        QRect region;
    };

    Functions& m_gl;
    std::array<Slot, kBuffers> m_slots;
    std::deque<int> m_underWay; // slots in the order their reads started
    int m_next = 0;
};

} // namespace morvex::gl
