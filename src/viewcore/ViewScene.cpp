/*
 * Copies the view's properties into the scene layer's SceneState, one field at a time, and hands a
 * picture's pixels to the renderer only when their count matches its size.
 */
#include "viewcore/ViewScene.h"

namespace morvex {

SceneState sceneState(const TextViewProperties& properties)
{
    using enum Property;
    // Narrows each number to float for the QVector3D fields; the angles and specular keep the
    // number as read.
    auto f = [&](Property p) { return static_cast<float>(properties.number(p)); };
    SceneState s;
    s.position = QVector3D(f(PositionX), f(PositionY), f(PositionZ));
    s.angleX = properties.number(AngleX);
    s.angleY = properties.number(AngleY);
    s.angleZ = properties.number(AngleZ);
    s.scale = QVector3D(f(ScaleX), f(ScaleY), f(ScaleZ));
    s.pointSize = properties.font().pointSize();
    s.lightPosition = QVector3D(f(LightX), f(LightY), f(LightZ));
    s.foreColor = properties.color(ForeColor);
    s.sideColor = properties.sideColor();
    s.backColor = properties.color(BackColor);
    s.specular = properties.number(Specular);
    s.lighting = properties.flag(Lighting);
    s.transparent = properties.flag(Transparent);
    s.hasPicture = properties.picture() != nullptr;
    s.fit = properties.flag(Fit);
    return s;
}

PicturePixels picturePixels(const PictureObject* picture)
{
    // A 4 x 3 picture needs exactly 12 pixels; any other count gives empty pixels. The width is
    // widened to size_t before the multiply.
    if (!picture || picture->pixels.size() != static_cast<std::size_t>(picture->width) * picture->height)
        return {};
    return {picture->width, picture->height, picture->pixels.data()};
}

} // namespace morvex
