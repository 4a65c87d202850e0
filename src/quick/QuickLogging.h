#pragma once

#include <QLoggingCategory>

// The QML module's diagnostics: refused property values, failed builds and saves, and a
// TextView3D that cannot draw: "morvex.quick". QML authors silence or redirect it with
// QT_LOGGING_RULES or QLoggingCategory::setFilterRules.
Q_DECLARE_LOGGING_CATEGORY(lcMorvexQuick)
