#pragma once

#include "programs/demo/Form1.h"

#include <memory>

namespace morvex {

// The text view as the window design creates it: restored from the built-in record.
HostedView createDesignView(QWidget& parent);

// The demo window as the program starts it: the sky picture behind, the view from
// createDesignView. Form_Load has not run yet.
std::unique_ptr<Form1> createDemoWindow();

} // namespace morvex
