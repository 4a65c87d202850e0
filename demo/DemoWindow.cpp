#include "DemoWindow.h"

#include "SavedStateRecord.h"
#include "SkyPicture.h"

#include "TextView.h"
#include "WidgetPlacer.h"

namespace morvex {

HostedView createDesignView(QWidget& parent)
{
    auto* view = new TextView(&parent);
    view->restore(savedStateStream());
    return {view, view, widgetPlacer(*view)};
}

std::unique_ptr<Form1> createDemoWindow()
{
    return std::make_unique<Form1>(&createDesignView, skyPicture());
}

} // namespace morvex
