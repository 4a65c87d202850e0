#pragma once

#include <QString>
#include <QStringList>

namespace morvex::text3d {

// Installed families that look like `wanted`: the same letters ignoring case, spaces, '-' and
// '_', one containing the other, or a few typing slips apart. Closest first, at most `limit`.
QStringList closeFamilyMatches(const QString& wanted, const QStringList& families, int limit = 3);

}  // namespace morvex::text3d
