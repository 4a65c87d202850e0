#pragma once

// A property set as the public text library describes a text, for the QML types' builds and
// files through Morvex::Text.

#include <morvex/Text.h>

#include "model/TextViewProperties.h"

namespace morvex::quick {

TextDescription textDescription(const TextViewProperties& properties);

} // namespace morvex::quick
