#pragma once

#include <stdexcept>
#include <string>

namespace morvex {

// Raised when text cannot be turned into a mesh: bad shape parameters, no usable font,
// or a tessellator failure. The message names the operation and the offending value.
class GeometryError : public std::runtime_error {
public:
    explicit GeometryError(const std::string& message) : std::runtime_error(message) {}
};

// The machine has no font at all that can draw outlines (e.g. an empty fontconfig setup).
class NoFontError : public GeometryError {
public:
    using GeometryError::GeometryError;
};

// A build stopped because its caller raised the cancel flag; nothing is wrong with the input.
class BuildCancelledError : public GeometryError {
public:
    using GeometryError::GeometryError;
};

}  // namespace morvex
