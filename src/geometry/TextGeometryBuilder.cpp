#include "geometry/TextGeometryBuilder.h"

#include "geometry/GeometryError.h"
#include "geometry/assembly/GeometryAssembler.h"
#include "geometry/assembly/ThreadTextCaches.h"
#include "geometry/layout/FontResolver.h"

namespace morvex {
namespace {

TextGeometry buildWith(const TextShape& shape, const LayoutFaces& faces, const BuildCancel& cancel,
                       GlyphFailures failures)
{
    const TextLayout layout = layOutText(shape, faces, cancel);
    return assembleTextGeometry(shape, layout, cancel, failures);
}

}  // namespace

TextGeometry buildTextGeometry(const TextShape& shape, const BuildCancel& cancel, GlyphFailures failures)
{
    validateShape(shape, "buildTextGeometry");
    registerThreadCleanup();
    const ResolvedFont& resolved = resolvedFont(shape.font);
    return buildWith(shape, LayoutFaces{resolved.rawFont, resolved.layoutFont}, cancel, failures);
}

TextGeometry buildTextGeometry(const TextShape& shape, const QRawFont& face, const BuildCancel& cancel,
                               GlyphFailures failures)
{
    validateShape(shape, "buildTextGeometry");
    if (!face.isValid())
        throw GeometryError("buildTextGeometry: the face given for \"" + shape.text.left(40).toStdString() +
                            "\" is not valid");
    registerThreadCleanup();
    return buildWith(shape, LayoutFaces{face, std::nullopt}, cancel, failures);
}

}  // namespace morvex
