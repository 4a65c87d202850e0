/*
 * Loads the embedded sky BMP from the Qt resource system, as raw bytes or as a decoded QImage. A
 * resource that cannot be opened or decoded is reported as ResourceError.
 */
#include "resources/SkyPicture.h"

#include "resources/ResourceError.h"

#include <QFile>

namespace morvex {

QString skyPicturePath()
{
    return QStringLiteral(":/morvex/sky.bmp");
}

QByteArray skyPictureBytes()
{
    QFile file(skyPicturePath());
    if (!file.open(QIODevice::ReadOnly))
        throw ResourceError("opening resource " + skyPicturePath().toStdString() + " failed: "
                            + file.errorString().toStdString());
    return file.readAll();
}

QImage skyPicture()
{
    QImage image;
    if (!image.loadFromData(skyPictureBytes(), "BMP"))
        throw ResourceError("decoding resource " + skyPicturePath().toStdString() + " as BMP failed");
    return image;
}

} // namespace morvex
