#pragma once

#include <stdexcept>
#include <string>

namespace morvex {

// An embedded resource is missing or cannot be decoded.
class ResourceError : public std::runtime_error {
public:
    explicit ResourceError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace morvex
