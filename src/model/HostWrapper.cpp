/*
 * Intercepts the host-level PlaceAtBack identifier and forwards every other id to the wrapped
 * control. Only a reference to the control is kept, so the control must outlive the wrapper.
 * PlaceAtBack is reachable only through invoke: reading or writing it as a property is refused. A
 * valid call hands the stacking choice to the restacker callback.
 */
#include "model/HostWrapper.h"

#include "model/Errors.h"
#include "model/VariantConversions.h"

namespace morvex {

HostWrapper::HostWrapper(Dispatch& control, Restacker restacker) : m_control(control), m_restacker(std::move(restacker)) {}

Variant HostWrapper::getProperty(DispId id)
{
    if (id == dispid::PlaceAtBack)
        throw MemberNotFoundError("member not found: PlaceAtBack is a method, not a property");
    return m_control.getProperty(id);
}

void HostWrapper::setProperty(DispId id, const Variant& value)
{
    if (id == dispid::PlaceAtBack)
        throw MemberNotFoundError("member not found: PlaceAtBack is a method, not a property");
    m_control.setProperty(id, value);
}

Variant HostWrapper::invoke(DispId id, std::span<const Variant> arguments)
{
    if (id != dispid::PlaceAtBack)
        return m_control.invoke(id, arguments);
    if (arguments.size() != 1)
        throw InvalidArgumentError("invalid argument: PlaceAtBack takes one argument, got " +
                                   std::to_string(arguments.size()));
    const Variant& where = arguments.front();
    // The argument is a 16-bit integer; other numeric forms of 0 and 1 coerce as a host would.
    const double value = toDouble(where);
    // Fractions such as 0.5 are refused rather than rounded; only exactly 0 or 1 passes.
    if (value != 0.0 && value != 1.0)
        throw InvalidArgumentError("invalid argument: PlaceAtBack takes 0 (front) or 1 (back), got " +
                                   where.describe());
    // With no restacker set, a valid call still succeeds and does nothing.
    if (m_restacker)
        m_restacker(value == 1.0 ? StackingPlace::Back : StackingPlace::Front);
    return {};
}

} // namespace morvex
