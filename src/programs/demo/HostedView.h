#pragma once

#include "model/HostWrapper.h"

#include <QWidget>

#include <functional>

namespace morvex {

// A text view as the window hosts it: the widget placed on the window, the view as a
// component (its properties by dispatch id) and how the host moves it in the stacking order.
struct HostedView {
    QWidget* widget = nullptr; // owned by the window it was created on
    Dispatch* control = nullptr;
    HostWrapper::Restacker restacker;
};

// Creates the view as a child of the given window and gives it its design-time state.
using ViewFactory = std::function<HostedView(QWidget& parent)>;

} // namespace morvex
