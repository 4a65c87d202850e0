/*
 * Hands Form1 createDesignView for making design views, plus the sky picture; each such view is a
 * TextView restored from the saved state and returned with its control and placer.
 */
#include "DemoWindow.h"

#include "SavedStateRecord.h"
#include "SkyPicture.h"

#include "TextViewControl.h"
#include "WidgetPlacer.h"

#include <morvex/TextView.h>

namespace morvex {

HostedView createDesignView(QWidget& parent)
{
    auto* view = new TextView(&parent);
    TextViewControl& control = viewControl(*view);
    control.restore(savedStateStream());
    return {view, &control, widgetPlacer(*view)};
}

std::unique_ptr<Form1> createDemoWindow()
{
    return std::make_unique<Form1>(&createDesignView, skyPicture());
}

} // namespace morvex
