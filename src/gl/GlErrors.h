#pragma once

#include <stdexcept>
#include <string>

namespace morvex::gl {

// OpenGL 3.3 core cannot be used here: no context, no such profile, or no usable framebuffer.
// The message names the step that failed and what was found instead.
class OpenGLUnavailableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A frame of the asked size cannot be drawn, while OpenGL itself works: the size is beyond
// what the implementation or the memory budget allows (TooLarge: it will not work at this
// size, a smaller one will), or the driver refused buffers of an allowed size (Refused: it
// may work on a later try, e.g. once memory is free). Nothing is left half built: the next
// request of a size that fits draws again.
class FramebufferSizeError : public std::runtime_error {
public:
    enum class Reason { TooLarge, Refused };

    FramebufferSizeError(Reason reason, int width, int height, const std::string& message)
        : std::runtime_error(message), m_reason(reason), m_width(width), m_height(height)
    {
    }

    Reason reason() const noexcept { return m_reason; }
    // The size that was asked for, in device pixels.
    int width() const noexcept { return m_width; }
    int height() const noexcept { return m_height; }

private:
    Reason m_reason = Reason::TooLarge;
    int m_width = 0;
    int m_height = 0;
};

// A shader failed to load, compile or link: a fault in the program, not in the machine.
class ShaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace morvex::gl
