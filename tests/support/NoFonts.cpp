/*
 * Writes a fontconfig set-up that names only a cache folder inside dir and no font folders, then
 * points FONTCONFIG_FILE at it; false if dir is invalid or the file cannot be opened.
 */
#include "support/NoFonts.h"

#include <QDir>
#include <QFile>

namespace morvex::test {

bool useNoFonts(const QTemporaryDir& dir)
{
    if (!dir.isValid())
        return false;
    QFile config(dir.filePath(QStringLiteral("fonts.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" +
                 QDir::toNativeSeparators(dir.filePath(QStringLiteral("cache"))).toUtf8() +
                 "</cachedir></fontconfig>\n");
    config.close();
    qputenv("FONTCONFIG_FILE", config.fileName().toUtf8());
    return true;
}

} // namespace morvex::test
