#pragma once

#include <QLoggingCategory>

// Every diagnostic of the view library: "morvex.view". Programs silence or redirect it with
// QLoggingCategory::setFilterRules or QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcMorvexView)
