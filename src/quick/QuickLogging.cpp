/*
 * Defines the morvex.quick logging category that the header declares.
 */
#include "quick/QuickLogging.h"

Q_LOGGING_CATEGORY(lcMorvexQuick, "morvex.quick")
