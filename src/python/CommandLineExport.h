#pragma once

// morvex.export: a text written exactly as morvex-text3d writes it, from the program's own
// arguments, through its own parser and export.

#include "export/TextExport.h"

#include <QString>
#include <QStringList>

namespace morvex::python {

struct CommandLineExport {
    QString summary;         // the program's summary line
    QStringList notes;       // what the program would say on standard error
    TextExportResult result; // the same, as numbers
};

// Options as the command line takes them ("--plate=rect", "--stencil"), without TEXT and -o.
// Throws text3d::UsageError for what the program refuses as a usage error (exit code 2), and
// what runText3d throws for the rest (ExportFileError where the path cannot be used). Any
// thread; needs a QGuiApplication.
CommandLineExport exportWithArguments(const QString& text, const QString& path, const QStringList& options);

// The program's options that steer the program rather than a file (--batch, --help, ...), which
// a single export refuses.
bool isProgramOption(const QString& name);

} // namespace morvex::python
