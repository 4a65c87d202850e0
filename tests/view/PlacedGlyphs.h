#pragma once

// A text's geometry as glyph placements, made with the outliner and extruder: one mesh per
// distinct glyph, shared by each of its placements, placed where the outliner put it. Glyphs
// that overlap are drawn overlapping rather than merged, and glyphs are given the indices of the
// text's characters in order, skipping line breaks and spaces: exact for plain Latin text, one
// off after a ligature (Lato joins "ti"). Enough for the renderer's tests and benchmarks, which
// only need each placement to carry an index.

#include "FontResolver.h"
#include "MeshExtruder.h"
#include "TextGeometry.h"
#include "TextOutliner.h"
#include "TextViewProperties.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

namespace morvex::test {

inline TextShape textShapeOf(const TextViewProperties& properties)
{
    const FontObject& font = properties.font();
    TextShape shape;
    shape.text = QString::fromStdU16String(properties.text());
    shape.font.family = QString::fromStdU16String(font.name);
    shape.font.weight = font.weight;
    shape.font.italic = font.italic;
    shape.extrusion = properties.number(Property::Extrusion);
    shape.alignment = static_cast<TextAlignment>(properties.integer(Property::Alignment));
    shape.quality = properties.integer(Property::Quality);
    return shape;
}

inline TextGeometry placedGlyphs(const TextShape& shape)
{
    TextOutliner outliner(resolveFont(shape.font).rawFont);
    std::vector<PlacedRegion> regions;
    outliner.outline(shape, regions);

    std::vector<int> characters; // index in the text of each drawn character, in order
    for (int i = 0; i < shape.text.size(); ++i) {
        const QChar c = shape.text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && !c.isSpace())
            characters.push_back(i);
    }

    TextGeometry geometry;
    MeshExtruder extruder;
    std::unordered_map<const FilledRegion*, GlyphMeshPtr> meshes;
    for (std::size_t i = 0; i < regions.size(); ++i) {
        const PlacedRegion& placed = regions[i];
        if (!placed.region || placed.region->empty())
            continue;
        GlyphMeshPtr& mesh = meshes[placed.region];
        if (!mesh) {
            auto made = std::make_shared<GlyphMesh>();
            made->mesh = extruder.extrude(std::vector<PlacedRegion>{{placed.region, 0.0, 0.0}}, shape.extrusion,
                                          MeshExtruder::Placement::AsGiven);
            mesh = std::move(made);
        }
        const int character = i < characters.size() ? characters[i] : static_cast<int>(shape.text.size()) - 1;
        geometry.placements.push_back({mesh, placed.dx, placed.dy, character, 1});
    }
    if (!geometry.empty()) {
        const TextMesh flat = geometry.flatten();
        geometry.boundsMin = flat.boundsMin;
        geometry.boundsMax = flat.boundsMax;
    }
    return geometry;
}

inline TextGeometry placedGlyphs(const TextViewProperties& properties)
{
    return placedGlyphs(textShapeOf(properties));
}

} // namespace morvex::test
