#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace morvex {

// Base of every error a property call, a conversion or the saved-state reader raises.
// Callers catch this to decide what to do; the message says what failed and with which value.
class ComponentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value could not be converted to the type an operation needs ("type mismatch: ...").
class TypeMismatchError : public ComponentError {
public:
    using ComponentError::ComponentError;
};

// A dispatch identifier names no property or method of the object ("member not found: ...").
class MemberNotFoundError : public ComponentError {
public:
    using ComponentError::ComponentError;
};

// A value of the right type but outside what a property or method accepts ("invalid argument: ...").
class InvalidArgumentError : public ComponentError {
public:
    using ComponentError::ComponentError;
};

// Arithmetic on property values overflowed or gave a result that is not a number ("overflow: ...").
class OverflowError : public ComponentError {
public:
    using ComponentError::ComponentError;
};

// A saved-state record is malformed; offset() is the byte offset where reading failed.
class SavedStateError : public ComponentError {
public:
    SavedStateError(std::size_t offset, const std::string& what)
        : ComponentError("saved state: at offset " + std::to_string(offset) + ": " + what), m_offset(offset)
    {
    }
    std::size_t offset() const noexcept { return m_offset; }

private:
    std::size_t m_offset = 0;
};

} // namespace morvex
