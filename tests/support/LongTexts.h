#pragma once

// Long texts that benchmarks set, made the same way wherever they are measured.

#include <QString>

namespace morvex::test {

// Prose of `length` characters, broken into lines of about 80 as a long text is usually written
// (one line when breakLines is false).
inline QString proseOf(int length, bool breakLines = true)
{
    static const QString prose = QStringLiteral(
        "The quick brown fox jumps over the lazy dog while Vexing Wizards quietly pack AVATAR boxes. ");
    QString text;
    text.reserve(length);
    int column = 0;
    while (text.size() < length) {
        for (QChar c : prose) {
            if (text.size() >= length)
                break;
            if (breakLines && c == u' ' && column >= 80) {
                text += u'\n';
                column = 0;
                continue;
            }
            text += c;
            ++column;
        }
    }
    return text;
}

// One sentence about the view repeated to `characters`, a line break about every 80.
inline QString longText(int characters)
{
    static const QString words = QStringLiteral("Morvex draws extruded letters lit from one side, quickly. ");
    QString text;
    text.reserve(characters + characters / 80 + words.size());
    while (text.size() < characters) {
        text += words;
        if (text.size() % 80 < words.size())
            text += QLatin1Char('\n');
    }
    text.truncate(characters);
    return text;
}

} // namespace morvex::test
