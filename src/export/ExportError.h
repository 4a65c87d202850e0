#pragma once

#include <stdexcept>
#include <string>

namespace morvex {

// Raised when a mesh cannot be written: bad options, a path that cannot be used, or a write
// that failed. The message names the file and the cause.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const std::string& message) : std::runtime_error(message) {}
};

// The file side of it: a path that cannot be used (a missing directory, a file that exists, a
// directory or device in the way) or a write, lock or rename that failed.
class ExportFileError : public ExportError {
public:
    using ExportError::ExportError;
};

}  // namespace morvex
