/*
 * Counts code points: each high surrogate followed by a low one is skipped, so the pair counts
 * once.
 */
#include "export/TextLength.h"

namespace morvex {

qsizetype exportTextLength(const QString& text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()))
            ++n;
    }
    return n;
}

} // namespace morvex
