/*
 * Rethrows the exception being handled to name it: a failed allocation, a std::exception's
 * message, or a generic text.
 */
#include "viewcore/FailureMessage.h"

#include <exception>
#include <new>

namespace morvex {

QString currentFailureMessage()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("out of memory");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace morvex
