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

// A shader failed to load, compile or link: a fault in the program, not in the machine.
class ShaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace morvex::gl
