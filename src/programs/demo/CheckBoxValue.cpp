/*
 * Maps Qt check states to the handlers' numbering, where checked is 1 and grayed 2.
 */
#include "programs/demo/CheckBoxValue.h"

namespace morvex {

int checkBoxValue(Qt::CheckState state) noexcept
{
    switch (state) {
    case Qt::Unchecked: return 0;
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    }
    return 0;
}

} // namespace morvex
