#pragma once

#include <QRawFont>

#include <cstdint>

namespace morvex {

// A process-wide number for a font face, equal for every thread's handle of the same face, so
// meshes built from it in one thread serve every other. Faces are told apart by family, style,
// weight and the file's own header (checksum and dates), not by the thread's handle.
using FaceId = std::uint32_t;

FaceId faceIdOf(const QRawFont& face);

// Drops this thread's handles of the faces it has met (they must go before the font database).
void forgetThreadFaces();

}  // namespace morvex
