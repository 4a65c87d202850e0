/*
 * Builds the demo window: its view factory makes a text view on the given window, restores the
 * view's state from the built-in record, and returns the view with its dispatch control and
 * restacker for Form1 to host.
 */
#include "programs/demo/DemoWindow.h"

#include "resources/record/SavedStateRecord.h"
#include "resources/SkyPicture.h"

#include "widget/TextViewControl.h"
#include "widget/WidgetStacking.h"

#include <morvex/TextView.h>

namespace morvex {

HostedView createDesignView(QWidget& parent)
{
    auto* view = new TextView(&parent);
    TextViewControl& control = viewControl(*view);
    control.restore(savedStateStream());
    return {view, &control, widgetRestacker(*view)};
}

std::unique_ptr<Form1> createDemoWindow()
{
    return std::make_unique<Form1>(&createDesignView, skyPicture());
}

} // namespace morvex
