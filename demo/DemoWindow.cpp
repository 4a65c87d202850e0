#include "DemoWindow.h"

#include "SavedStateRecord.h"
#include "SkyPicture.h"

#if MORVEX_HAVE_TEXT_VIEW
#include "TextView.h"
#include "WidgetPlacer.h"
#else
#include "PlaceholderView.h"
#endif

namespace morvex {

HostedView createDesignView(QWidget& parent)
{
#if MORVEX_HAVE_TEXT_VIEW
    auto* view = new TextView(&parent);
    view->restore(savedStateStream());
    return {view, view, widgetPlacer(*view)};
#else
    // Built without the 3D view: the flat stand-in with the same properties.
    HostedView hosted = PlaceholderView::create(parent);
    static_cast<PlaceholderView*>(hosted.widget)->restore(savedStateStream());
    return hosted;
#endif
}

std::unique_ptr<Form1> createDemoWindow()
{
    return std::make_unique<Form1>(&createDesignView, skyPicture());
}

} // namespace morvex
