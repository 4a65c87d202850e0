/*
 * Suggests installed font families close to a misspelt one. Names are compared after case folding
 * and dropping everything but letters and digits. A family matches by edit distance within about a
 * third of the wanted name's length, or by one name containing the other. Results are ordered by
 * score, then by shorter family name, with duplicates dropped, up to `limit`.
 */
#include "programs/text3d/FamilyMatches.h"

#include <algorithm>
#include <vector>

namespace morvex::text3d {
namespace {

QString folded(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        if (c.isLetterOrNumber())
            out += c.toCaseFolded();
    }
    return out;
}

// Levenshtein distance; family names are short.
int editDistance(const QString& a, const QString& b)
{
    // A single row of dynamic programming: row[j] holds the distance from the first i characters
    // of `a` to the first j of `b`, and `diagonal` keeps the previous row's row[j-1].
    std::vector<int> row(static_cast<std::size_t>(b.size()) + 1);
    for (std::size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[static_cast<std::size_t>(j)];
            row[static_cast<std::size_t>(j)] =
                std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

}  // namespace

QStringList closeFamilyMatches(const QString& wanted, const QStringList& families, int limit)
{
    const QString key = folded(wanted);
    if (key.isEmpty())
        return {};
    struct Scored {
        int score;
        QString family;
    };
    std::vector<Scored> scored;
    // For example, "Helvetca" folds to 8 characters and allows 2 slips, while a key of 5
    // characters or fewer still allows 1.
    const int allowedSlips = std::max(1, static_cast<int>(key.size()) / 3);
    for (const QString& family : families) {
        const QString candidate = folded(family);
        if (candidate.isEmpty())
            continue;
        int score = editDistance(key, candidate);
        if (score > allowedSlips) {
            // "Heros" for "TeX Gyre Heros": one name inside the other counts as close.
            if (key.size() >= 3 && (candidate.contains(key) || key.contains(candidate)))
                score = allowedSlips + 1 + static_cast<int>(std::abs(candidate.size() - key.size()));
            else
                continue;
        }
        scored.push_back({score, family});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& l, const Scored& r) {
        return l.score != r.score ? l.score < r.score : l.family.size() < r.family.size();
    });
    QStringList out;
    for (const Scored& s : scored) {
        if (out.size() >= limit)
            break;
        if (!out.contains(s.family))
            out.push_back(s.family);
    }
    return out;
}

}  // namespace morvex::text3d
