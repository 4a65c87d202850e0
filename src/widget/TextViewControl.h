#pragma once

// The text view as its host window reaches it: properties by dispatch id with variants and
// typed errors, by Property, and the saved-state record. For code built with the library's
// internals (the demo, tests, tools); programs use the Qt properties of <morvex/TextView.h>.
// Every write through it announces its changes through the view's NOTIFY signals, like a Qt
// setter would, and the property set it shows is read-only: nothing here can stop the view
// from hearing about a change.

#include "model/Dispatch.h"
#include "model/Property.h"
#include "model/TextViewProperties.h"

#include <QRect>

#include <cstdint>
#include <span>

namespace morvex {

class TextView;

class TextViewControl : public Dispatch {
public:
    // Converts, checks and stores; throws ComponentError and changes nothing when unfit.
    virtual void set(Property property, const Variant& value) = 0;
    virtual const TextViewProperties& properties() const = 0;
    // Takes the record behind its 32-bit length, as the window design hands it over. All
    // values or none: on SavedStateError nothing has changed.
    virtual void restore(std::span<const std::uint8_t> stream) = 0;
    // The device pixels of the widget that the last frame covers: all of it, or the part that
    // showed when it was painted (a scroll area's viewport). Empty before the first frame.
    virtual QRect frameRect() const = 0;

protected:
    ~TextViewControl() override = default;
};

// Whether some view of the process has a frame on the way (changed, and its frame not yet back
// from the render thread): for tests and tools that wait until every view shows what it holds.
bool viewsDrawing();

// The view's control face; it lives as long as the view.
TextViewControl& viewControl(TextView& view);
const TextViewControl& viewControl(const TextView& view);

} // namespace morvex
