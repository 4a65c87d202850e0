/*
 * Turns 0x00BBGGRR words into 0..1 RGB, red lowest: 0xFF0000 gives (0, 0, 1).
 */
#include "scene/SceneState.h"

namespace morvex {

QVector3D colorFromBgr(std::uint32_t bgr)
{
    return {static_cast<float>(bgr & 0xFFu) / 255.0f, static_cast<float>((bgr >> 8) & 0xFFu) / 255.0f,
            static_cast<float>((bgr >> 16) & 0xFFu) / 255.0f};
}

} // namespace morvex
