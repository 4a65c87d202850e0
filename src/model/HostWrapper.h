#pragma once

#include "model/Dispatch.h"

#include <functional>

namespace morvex {

enum class StackingPlace { Front, Back };

// The host's wrapper around a hosted control. It answers its own identifier, PlaceAtBack
// (one argument: 1 puts the control behind its sibling controls, 0 in front of them), and
// passes every other identifier to the control unchanged.
class HostWrapper final : public Dispatch {
public:
    using Restacker = std::function<void(StackingPlace)>;

    HostWrapper(Dispatch& control, Restacker restacker);

    Variant getProperty(DispId id) override;
    void setProperty(DispId id, const Variant& value) override;
    Variant invoke(DispId id, std::span<const Variant> arguments) override;

    Dispatch& control() const noexcept { return m_control; }

private:
    Dispatch& m_control;
    Restacker m_restacker;
};

} // namespace morvex
