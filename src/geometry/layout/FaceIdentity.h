#pragma once

#include <QRawFont>

#include <cstdint>

namespace morvex {

// A process-wide number for a font face, equal for every thread's handle of the same face, so
// meshes built from it in one thread serve every other. Faces are told apart by family, style,
// weight and the file's own header (checksum and dates), not by the thread's handle.
using FaceId = std::uint32_t;

FaceId faceIdOf(const QRawFont& face);

// Whether `face` is the stand-in Qt lays out with when no installed face has a character: it
// draws every character as a hollow box, has no font tables and no family, and asking for its
// family name crashes.
bool isBoxDrawer(const QRawFont& face);

// Drops this thread's handles of the faces it has met (they must go before the font database).
void forgetThreadFaces();

}  // namespace morvex
