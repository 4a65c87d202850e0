/*
 * Reads framebuffer regions into two pixel-pack buffers in turn, so the driver copies pixels while
 * the caller goes on, and copies them into an image later. start() takes the slot m_next names,
 * grows its buffer only when the region needs more bytes, queues the read behind a fence and
 * appends the slot to m_underWay. finishInto() takes the oldest slot from the front, waits on its
 * fence, maps the buffer and copies it row by row. At most kBuffers reads may be under way, and
 * every call needs the context current.
 */
#include "gl/PixelReadback.h"

#include "gl/GlErrors.h"

#include <cstring>
#include <string>

namespace morvex::gl {
namespace {

// Long enough for the slowest software rasterizer's largest frame; a driver that takes longer
// has lost the device.
constexpr GLuint64 kFenceTimeoutNs = 10'000'000'000ull;

} // namespace

PixelReadback::PixelReadback(Functions& gl) : m_gl(gl) {}

PixelReadback::~PixelReadback()
{
    reset();
}

void PixelReadback::start(QRect region)
{
    if (!canStart())
        throw OpenGLUnavailableError("read back frame: both pixel buffers are still under way");
    // Reads finish in the order they started, so once canStart() holds, the slot m_next names is
    // the one with no read under way.
    Slot& slot = m_slots[static_cast<std::size_t>(m_next)];
    // Four bytes per pixel: a 640 x 480 region needs 1,228,800 bytes.
    const std::size_t bytes = static_cast<std::size_t>(region.width()) * static_cast<std::size_t>(region.height()) * 4;
    if (!slot.buffer)
        slot.buffer = GlBuffer::create(m_gl);
    m_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer.id());
    // Storage only grows: a smaller region reuses the larger buffer, and glBufferData with nullptr
    // allocates without filling it.
    if (bytes > slot.capacity) {
        m_gl.glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
        slot.capacity = bytes;
    }
    // Row length 0 packs rows tightly, region.width() * 4 bytes apart, which is how finishInto
    // steps through the mapped rows.
    m_gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    m_gl.glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // BGRA read as 8_8_8_8_REV packs each pixel as 0xAARRGGBB in a native 32-bit word.
    m_gl.glReadPixels(region.x(), region.y(), region.width(), region.height(), GL_BGRA,
                      GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    // While a pack buffer is bound, glReadPixels takes its pointer as an offset into that buffer,
    // so it is unbound before anyone else reads into client memory.
    m_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // The fence follows the read, so it signals only once the copy into the buffer is done.
    slot.fence = m_gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    slot.region = region;
    m_underWay.push_back(m_next);
    m_next = (m_next + 1) % kBuffers;
}

void PixelReadback::finishInto(QImage& image)
{
    if (m_underWay.empty())
        return;
    Slot& slot = m_slots[static_cast<std::size_t>(m_underWay.front())];
    m_underWay.pop_front();
    // The flush bit makes the driver submit the fence; otherwise the wait could run out with the
    // fence never sent.
    const GLenum waited = m_gl.glClientWaitSync(slot.fence, GL_SYNC_FLUSH_COMMANDS_BIT, kFenceTimeoutNs);
    // The fence goes before the outcome is checked, so a failed wait still leaves the slot without
    // one and reset() never deletes it twice.
    m_gl.glDeleteSync(slot.fence);
    slot.fence = nullptr;
    if (waited == GL_WAIT_FAILED || waited == GL_TIMEOUT_EXPIRED)
        throw OpenGLUnavailableError(std::string("read back frame: the driver did not finish the frame (") +
                                     (waited == GL_WAIT_FAILED ? "wait failed" : "timed out") + ")");
    const QRect region = slot.region;
    const std::size_t rowBytes = static_cast<std::size_t>(region.width()) * 4;
    const std::size_t bytes = rowBytes * static_cast<std::size_t>(region.height());
    // An empty region read nothing; the slot has already left the queue, so this read is finished.
    if (bytes == 0)
        return;
    m_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, slot.buffer.id());
    const auto* mapped = static_cast<const uchar*>(
        m_gl.glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT));
    if (!mapped) {
        m_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        throw OpenGLUnavailableError("read back frame: the driver refused to map the pixel buffer");
    }
    // Each row lands at column region.x() of the image's row; image rows may be longer than
    // rowBytes, so rows are copied one at a time.
    for (int row = 0; row < region.height(); ++row)
        std::memcpy(image.scanLine(region.y() + row) + static_cast<std::size_t>(region.x()) * 4,
                    mapped + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    m_gl.glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    m_gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

void PixelReadback::reset() noexcept
{
    for (Slot& slot : m_slots) {
        if (slot.fence)
            m_gl.glDeleteSync(slot.fence);
        slot.fence = nullptr;
        slot.buffer.reset();
        slot.capacity = 0;
    }
    m_underWay.clear();
}

} // namespace morvex::gl
