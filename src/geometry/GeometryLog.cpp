/*
 * Keeps two process-wide sets of what has already been warned about, each behind its own mutex, so
 * that each boxed code point, and each skipped-glyph text with its reason, is logged once under
 * the morvex.geometry category.
 */
#include "geometry/GeometryLog.h"

#include <QStringList>

#include <mutex>
#include <string>
#include <unordered_set>

namespace morvex {

Q_LOGGING_CATEGORY(lcGeometry, "morvex.geometry")

void reportBoxedCharacter(char32_t codePoint, const char* why)
{
    // Bounded, so a hostile text of a million distinct code points cannot grow it for ever.
    static std::mutex mutex;
    static std::unordered_set<char32_t> reported;
    {
        const std::lock_guard lock(mutex);
        // Once 4096 entries are held, every later report returns unlogged, new or not. A false
        // insert().second means this exact one was already logged.
        if (reported.size() >= 4096 || !reported.insert(codePoint).second)
            return;
    }
    qCWarning(lcGeometry, "U+%04X is drawn as a box: %s", static_cast<unsigned>(codePoint), why);
}

void reportSkippedGlyph(const QString& characters, const char* why)
{
    QStringList codes;
    for (const char32_t c : characters.toUcs4())
        codes << QStringLiteral("U+%1").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0')).toUpper();
    // The key joins the code points and the reason with a newline, so the same characters left out
    // for a different reason warn again.
    const std::string key = codes.join(QLatin1Char(' ')).toStdString() + '\n' + why;
    static std::mutex mutex;
    static std::unordered_set<std::string> reported;
    {
        const std::lock_guard lock(mutex);
        if (reported.size() >= 4096 || !reported.insert(key).second)
            return;
    }
    qCWarning(lcGeometry, "%s (%s) is left out: %s", qPrintable(codes.join(QLatin1Char(' '))), qPrintable(characters), why);
}

}  // namespace morvex
