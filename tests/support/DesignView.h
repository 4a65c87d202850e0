#pragma once

// The demo's view as tests and benchmarks draw it: the design's size and two lines, restored
// from the record the demo ships. Uses the view: link morvex_view.

#include "model/SavedState.h"
#include "model/TextViewProperties.h"
#include "resources/record/SavedStateRecord.h"
#include "widget/TextViewControl.h"

#include <morvex/TextView.h>

#include <string>

namespace morvex::test {

inline constexpr int kViewWidth = 313;
inline constexpr int kViewHeight = 265;
inline const char16_t* const kDesignText = u"Morvex\rActiveX";

// A view of the design's size, restored from the record the demo ships, with the design's two lines.
inline void setUpDesignView(TextView& view)
{
    view.resize(kViewWidth, kViewHeight);
    viewControl(view).restore(savedStateStream());
    viewControl(view).set(Property::Text, Variant::string(kDesignText));
}

// The same values without a widget, for the scene and the renderer: the record, then the text.
inline TextViewProperties designProperties(std::u16string text = kDesignText)
{
    TextViewProperties properties;
    properties.restore(readSavedStateStream(savedStateStream()));
    properties.set(Property::Text, Variant::string(std::move(text)));
    return properties;
}

} // namespace morvex::test
