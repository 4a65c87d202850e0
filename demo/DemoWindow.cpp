#include "DemoWindow.h"

#include "PlaceholderView.h"
#include "SavedStateRecord.h"
#include "SkyPicture.h"

namespace morvex {

HostedView createDesignView(QWidget& parent)
{
    HostedView hosted = PlaceholderView::create(parent);
    static_cast<PlaceholderView*>(hosted.widget)->restore(savedStateStream());
    return hosted;
}

std::unique_ptr<Form1> createDemoWindow()
{
    return std::make_unique<Form1>(&createDesignView, skyPicture());
}

} // namespace morvex
