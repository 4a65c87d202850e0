#pragma once

// What a morvex::TextSolid holds: the description it was built from, the shape the geometry
// builder took, the built geometry (shared glyph solids and their placements) and, made on
// first use, the flattened mesh.

#include <morvex/Text.h>

#include "geometry/PlacementTree.h"
#include "geometry/TextGeometry.h"
#include "geometry/layout/TextShape.h"

#include <memory>
#include <mutex>

namespace morvex {

struct TextSolid::Data {
    TextDescription description;
    TextShape shape;
    std::shared_ptr<const TextGeometry> geometry = std::make_shared<const TextGeometry>();
    std::shared_ptr<const PlacementTree> picking; // geometry's placements boxed for characterAt
    QString faceName;

    mutable std::once_flag meshOnce;
    mutable TextMeshData mesh;
};

// What the library's own files need of a TextSolid beyond its public face.
struct TextSolidAccess {
    static TextSolid make(std::shared_ptr<const TextSolid::Data> data) { return TextSolid(std::move(data)); }
};

// The shape the builder takes for a description. Throws TextError naming a refused value.
TextShape shapeForDescription(const TextDescription& description);

// The text's placements as one mesh, the caps first and the sides after, each ordered by
// character, with every character's share of both (see TextMeshData).
TextMeshData flattenByCharacter(const TextGeometry& geometry, int characterCount);

// One glyph solid as it stands, without characters.
TextMeshData meshData(const TextMesh& mesh);

// Runs `work`, turning the libraries' own errors into TextError with the same message.
template <typename Work>
auto asTextError(Work&& work) -> decltype(work());

} // namespace morvex

#include "text/TextErrors.h"
