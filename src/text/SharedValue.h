#pragma once

// The special members every implicitly shared public value of the library has alike. A value
// starts as a copy of one shared default (no allocation until its first write), and a move
// leaves the source a valid value, never a null one: moving copies the pointer, and a move
// assignment swaps.

#include <QSharedDataPointer>

#define MORVEX_SHARED_VALUE_MEMBERS(Type)                                                       \
    Type::Type()                                                                                 \
        : d([] {                                                                                 \
              static const QSharedDataPointer<Data> shared(new Data);                            \
              return shared;                                                                     \
          }())                                                                                   \
    {                                                                                            \
    }                                                                                            \
    Type::Type(const Type& other) = default;                                                     \
    Type::Type(Type&& other) noexcept : d(other.d) {}                                            \
    Type& Type::operator=(const Type& other) = default;                                          \
    Type& Type::operator=(Type&& other) noexcept                                                 \
    {                                                                                            \
        d.swap(other.d);                                                                         \
        return *this;                                                                            \
    }                                                                                            \
    Type::~Type() = default;
