/*
 * Defines the lcMorvexView logging category, named "morvex.view".
 */
#include "widget/ViewLogging.h"

Q_LOGGING_CATEGORY(lcMorvexView, "morvex.view")
