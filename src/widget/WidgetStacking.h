#pragma once

#include "model/HostWrapper.h"

class QWidget;

namespace morvex {

// Stacking for a hosted control that is a widget: Back lowers it beneath its siblings,
// Front raises it above them. The widget must outlive the restacker.
HostWrapper::Restacker widgetRestacker(QWidget& widget);

} // namespace morvex
