#pragma once

// From the view's properties to the scene layer's plain description of what one frame shows.

#include "model/PictureObject.h"
#include "model/TextViewProperties.h"
#include "scene/FrameSettings.h"
#include "scene/PicturePixels.h"
#include "scene/SceneState.h"

namespace morvex {

SceneState sceneState(const TextViewProperties& properties);
// The picture's pixels for the renderer, valid while the picture lives; empty for none.
PicturePixels picturePixels(const PictureObject* picture);

// The scene layer's frame maths for a property set (see scene/FrameSettings.h).
inline QMatrix4x4 modelMatrix(const TextViewProperties& properties, QVector3D centre = {})
{
    return modelMatrix(sceneState(properties), centre);
}
inline FrameSettings makeFrameSettings(const TextViewProperties& properties, QSize logicalSize,
                                       double devicePixelRatio, QVector3D centre = {}, const TextBox& box = {})
{
    return makeFrameSettings(sceneState(properties), logicalSize, devicePixelRatio, centre, box);
}

} // namespace morvex
