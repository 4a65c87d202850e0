#include "geometry/layout/TextSanitizer.h"

#include "geometry/GeometryLog.h"

#include <QChar>

namespace morvex {
namespace {

// Characters Qt would turn into nothing, a replacement glyph or a line break of its own: each
// becomes one UTF-16 unit that every face draws as its box, so indices stay put.
bool drawnAsBox(char16_t c, bool loneSurrogate)
{
    if (loneSurrogate)
        return true;
    if (c == u'\t')
        return false;  // a tab is white space, as in any text
    return QChar::category(static_cast<char32_t>(c)) == QChar::Other_Control || c == 0xFFFC;
}

char32_t codePointAt(QStringView text, qsizetype i)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()))
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    return c;
}

}  // namespace

QString sanitize(QStringView text)
{
    QString out = text.toString();
    char16_t* data = reinterpret_cast<char16_t*>(out.data());
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        bool lone = false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(data[i + 1])) {
                ++i;
                continue;
            }
            lone = true;
        } else if (QChar::isLowSurrogate(c)) {
            lone = true;
        }
        if (drawnAsBox(c, lone))
            data[i] = kBoxCharacter;
    }
    return out;
}

void reportBox(QStringView original, QStringView sanitized, qsizetype i, const char* missing)
{
    const char32_t cp = codePointAt(original, i);
    if (sanitized[i].unicode() == kBoxCharacter && cp != kBoxCharacter)
        reportBoxedCharacter(cp, "it is a control character, an unpaired surrogate or an object mark, not a drawable character");
    else if (QChar::category(cp) == QChar::Other_NotAssigned)
        reportBoxedCharacter(cp, "it is not an assigned character");
    else
        reportBoxedCharacter(cp, missing);
}

}  // namespace morvex
