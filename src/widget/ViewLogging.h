#pragma once

#include <QLoggingCategory>

// The widget's diagnostics: refused values, OpenGL and font problems: "morvex.view". The
// geometry logs in "morvex.geometry" (geometry/GeometryLog.h) and the renderer's GPU mesh cache
// in "morvex.render.meshes". Programs silence or redirect them with
// QLoggingCategory::setFilterRules or QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcMorvexView)
