#pragma once

// morvex-text3d --batch: one text per line of a file, each written to the file the output
// template names, on every core.

#include "programs/text3d/CommandLine.h"

#include <QByteArray>
#include <QString>
#include <QTextStream>

#include <vector>

namespace morvex::text3d {

// One line of a batch file and what becomes of it.
struct BatchItem {
    int line = 0;       // 1-based line number in the file
    QString text;       // with \n and \\ resolved
    QString output;     // the template filled in
    QString error;      // non-empty: the line is not written, for this reason
};

// `{text}` made safe for a file name: letters, digits, '-', '_' and '.' kept, spaces and
// anything else as '_', no leading dot, at most 64 characters, "text" when nothing is left.
QString safeFileName(const QString& text);

// Splits a batch file into items: blank lines are skipped, a line that is not UTF-8 text
// (invalid bytes, NUL or other control characters) or too long gets an error, outputs come from
// the template (`{n}` the line number, `{text}` the safe text), and a line whose output
// (or a file it writes beside it) a line before it already writes gets an error naming that
// line. Throws Text3dFailure for more than kMaxBatchLines texts.
std::vector<BatchItem> planBatch(const QByteArray& file, const Text3dRequest& request);

// Runs the batch: writes every good line on `jobs` threads (0: one per core), shows progress
// on a terminal, prints one summary line per file (in line order) and a total. Returns the exit
// code: 0 when every line was written, 1 otherwise.
int runBatch(const Text3dRequest& request, QTextStream& out, QTextStream& err);

}  // namespace morvex::text3d
