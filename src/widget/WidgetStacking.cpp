/*
 * Returns a lambda holding the widget by reference; every place but Back raises it.
 */
#include "widget/WidgetStacking.h"

#include <QWidget>

namespace morvex {

HostWrapper::Restacker widgetRestacker(QWidget& widget)
{
    return [&widget](StackingPlace place) {
        if (place == StackingPlace::Back)
            widget.lower();
        else
            widget.raise();
    };
}

} // namespace morvex
