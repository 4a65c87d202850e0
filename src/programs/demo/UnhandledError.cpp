/*
 * Reports an error that a handler let through in two ways: as one line on standard error with its
 * line breaks escaped, and as a critical message box that is shown without waiting for it to
 * close.
 */
#include "programs/demo/UnhandledError.h"

#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace morvex {

void reportUnhandledError(QWidget* window, const QString& handler, const QString& message)
{
    // Keep it to one line: a message may quote text with line breaks.
    QString line = message;
    // Each break becomes two visible characters, so "Morvex\rActiveX" prints as Morvex\rActiveX on
    // one line; the box keeps the original message.
    line.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::fprintf(stderr, "morvex-demo: run-time error in %s: %s\n", qUtf8Printable(handler), qUtf8Printable(line));
    std::fflush(stderr);

    const QString title = window ? window->windowTitle() : QString();
    auto* box = new QMessageBox(QMessageBox::Critical, title,
                                QStringLiteral("Run-time error in %1:\n%2").arg(handler, message), QMessageBox::Ok,
                                window);
    box->setObjectName(QStringLiteral("UnhandledErrorBox"));
    // The box deletes itself once closed. show() returns at once, so timer ticks keep arriving
    // while the box is up.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

} // namespace morvex
