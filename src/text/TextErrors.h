#pragma once

// Inside the text library, failures are the geometry and export layers' typed errors; at its
// public face they become morvex::TextError with the same message.

#include <morvex/Text.h>

#include "export/ExportError.h"
#include "geometry/GeometryError.h"

#include <exception>
#include <new>
#include <string>

namespace morvex {

template <typename Work>
auto asTextError(Work&& work) -> decltype(work())
{
    try {
        return work();
    } catch (const TextError&) {
        throw;
    } catch (const BuildCancelledError&) {
        throw; // a cancelled background build ends its future; it is no failure
    } catch (const ExportFileError& e) {
        throw TextFileError(e.what());
    } catch (const std::bad_alloc&) {
        throw TextError("out of memory");
    } catch (const std::exception& e) {
        throw TextError(e.what());
    }
}

} // namespace morvex
