#pragma once

#include <Qt>

namespace morvex {

// A check box's value as the handlers see it: 0 unchecked, 1 checked, 2 grayed. Qt numbers
// the states differently (Checked 2, PartiallyChecked 1).
int checkBoxValue(Qt::CheckState state) noexcept;

} // namespace morvex
