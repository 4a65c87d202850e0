#pragma once

// The sky picture behind the demo window: a 640 x 480, 8-bit palettised BMP embedded
// as the Qt resource ":/morvex/sky.bmp". The window shows its top-left 327 x 325 pixels.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace morvex {

// Resource path of the embedded BMP.
QString skyPicturePath();

// The BMP file's bytes exactly as embedded. Throws ResourceError if the resource is missing.
QByteArray skyPictureBytes();

// The decoded picture. Throws ResourceError if it is missing or does not decode.
QImage skyPicture();

} // namespace morvex
