#pragma once

#include <charconv>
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

// A number as messages quote it: the shortest form that reads back as the same double ("3",
// "0.2", "1e+30"), never padded with zeros.
inline std::string numberText(double value)
{
    char buffer[64];
    const double size = value < 0.0 ? -value : value;
    const auto format = size == 0.0 || (size >= 1e-6 && size < 1e15) ? std::chars_format::fixed : std::chars_format::general;
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace morvex
