/*
 * Turns a widget into a placer: Back lowers it beneath its siblings, any other place raises it.
 */
#include "widget/WidgetPlacer.h"

#include <QWidget>

namespace morvex {

HostWrapper::Placer widgetPlacer(QWidget& widget)
{
    return [&widget](StackingPlace place) {
        if (place == StackingPlace::Back)
            widget.lower();
        else
            widget.raise();
    };
}

} // namespace morvex
