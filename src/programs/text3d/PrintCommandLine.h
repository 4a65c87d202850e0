#pragma once

// The options that make a text a print (plates, engraving, stencils, layers, one file per
// body) and the batch options, parsed apart from the rest of the command line.

#include "export/PrintOptions.h"

#include <QCommandLineParser>

namespace morvex::text3d {

void addPrintOptions(QCommandLineParser& parser);

// Throws UsageError naming the option and the value.
PrintOptions parsePrintOptions(const QCommandLineParser& parser);

// --batch FILE and --jobs N: the batch file, empty without --batch (then `jobs` stays 0).
// Throws UsageError for a TEXT given with --batch, or --jobs without it.
QString parseBatchOptions(const QCommandLineParser& parser, const QStringList& positional, int& jobs);

}  // namespace morvex::text3d
