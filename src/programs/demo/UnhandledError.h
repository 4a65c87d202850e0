#pragma once

#include <QString>

class QWidget;

namespace morvex {

// The host's answer to an error an event handler let through: a line on standard error and
// a message box naming the handler and the error. The box does not block: the handler has
// returned by the time it shows, and the program keeps running.
void reportUnhandledError(QWidget* window, const QString& handler, const QString& message);

} // namespace morvex
