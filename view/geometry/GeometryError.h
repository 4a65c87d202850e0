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

}  // namespace morvex
