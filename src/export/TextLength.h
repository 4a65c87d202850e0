#pragma once

#include <QString>

namespace morvex {

// A text's length as the export limit counts it (kMaxExportTextLength): in characters, that is
// code points, so that a text of emoji or historic scripts counts as long as it reads.
qsizetype exportTextLength(const QString& text);

} // namespace morvex
