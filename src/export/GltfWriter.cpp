/*
 * Turns a placed TextMesh into a tinygltf model and writes it either as one binary .glb or as a
 * .gltf with its .bin, both through StagedFiles. buildModel cuts the index list into ranges: face
 * caps, sides, then one per colour span. addPrimitive copies each range's vertices into the
 * model's single buffer and adds the views, accessors and primitive that describe them. writeGltf
 * serialises the model: binary output goes to a memory stream and one staged file, while text
 * output hands staged paths to the library and then checks the sizes of what it wrote.
 */
#include "export/FormatWriters.h"

#include "export/ColourBodies.h"
#include "export/ExportError.h"
#include "export/SolidInFile.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace morvex {
namespace {

// glTF colour factors are linear; QColor holds sRGB.
double linearFromSrgb(double c)
{
    // Below 0.04045 the sRGB curve is a straight line; above it a power curve, so 0.5 in sRGB
    // gives about 0.214 linear.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Only translucent colours switch the material to BLEND; opaque ones keep glTF's default OPAQUE
// mode. Every material is non-metallic with roughness 0.5.
tinygltf::Material material(const std::string& name, const QColor& colour, double alpha = 1.0)
{
    tinygltf::Material m;
    m.name = name;
    m.pbrMetallicRoughness.baseColorFactor = {linearFromSrgb(colour.redF()), linearFromSrgb(colour.greenF()),
                                              linearFromSrgb(colour.blueF()), alpha};
    if (alpha < 1.0)
        m.alphaMode = "BLEND";
    m.pbrMetallicRoughness.metallicFactor = 0.0;
    m.pbrMetallicRoughness.roughnessFactor = 0.5;
    return m;
}

// Returns the byte offset where the copy starts, which becomes the view's byteOffset. Only 4-byte
// types are appended here, so every offset stays a multiple of 4 as accessors need.
template <typename T>
std::size_t appendBytes(std::vector<unsigned char>& buffer, const std::vector<T>& values)
{
    const std::size_t offset = buffer.size();
    buffer.resize(offset + values.size() * sizeof(T));
    // An empty vector may have a null data(), so memcpy is skipped rather than handed it.
    if (!values.empty())
        std::memcpy(buffer.data() + offset, values.data(), values.size() * sizeof(T));
    return offset;
}

int addView(tinygltf::Model& model, std::size_t offset, std::size_t length, int target)
{
    tinygltf::BufferView view;
    // All views point into buffer 0, the model's only buffer.
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = length;
    view.target = target;
    model.bufferViews.push_back(view);
    return static_cast<int>(model.bufferViews.size() - 1);
}

int addAccessor(tinygltf::Model& model, int view, int componentType, int type, std::size_t count)
{
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    // Each view holds exactly one accessor's data, so the accessor starts at the view's first
    // byte.
    accessor.byteOffset = 0;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size() - 1);
}

// One material's triangles with only the vertices they use, renumbered from 0. The data is
// little-endian floats and 32-bit indices, as glTF stores them.
void addPrimitive(tinygltf::Model& model, std::vector<unsigned char>& buffer, const TextMesh& mesh, std::size_t begin,
                  std::size_t end, int materialIndex)
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint32_t> indices;
    indices.reserve(end - begin);
    // Maps a mesh vertex index to its index within this primitive, assigned in order of first use.
    std::unordered_map<std::uint32_t, std::uint32_t> renumbered;
    // The bounds start at the extremes so that the first vertex sets them; glTF requires min and
    // max on POSITION accessors.
    double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                    std::numeric_limits<double>::max()};
    double hi[3] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::lowest()};
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint32_t source = mesh.indices[i];
        // size() is read before the insertion, so the third distinct vertex met gets 2 and new
        // indices run 0, 1, 2 without gaps.
        const auto [it, added] = renumbered.try_emplace(source, static_cast<std::uint32_t>(renumbered.size()));
        if (added) {
            // at() throws if an index points past the vertex list, instead of reading past it.
            const MeshVertex& v = mesh.vertices.at(source);
            const QVector3D stored = storedPosition(v.position, ExportFormat::Glb);
            for (int axis = 0; axis < 3; ++axis) {
                const float p = stored[axis];
                positions.push_back(p);
                normals.push_back(v.normal[axis]);
                // Bounds come from the float actually stored, so min and max match the written
                // data exactly.
                lo[axis] = std::min(lo[axis], static_cast<double>(p));
                hi[axis] = std::max(hi[axis], static_cast<double>(p));
            }
        }
        indices.push_back(it->second);
    }

    const std::size_t vertexCount = renumbered.size();
    const int positionView = addView(model, appendBytes(buffer, positions), positions.size() * sizeof(float),
                                     TINYGLTF_TARGET_ARRAY_BUFFER);
    const int normalView =
        addView(model, appendBytes(buffer, normals), normals.size() * sizeof(float), TINYGLTF_TARGET_ARRAY_BUFFER);
    const int indexView = addView(model, appendBytes(buffer, indices), indices.size() * sizeof(std::uint32_t),
                                  TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);

    const int positionAccessor =
        addAccessor(model, positionView, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, vertexCount);
    model.accessors[positionAccessor].minValues.assign(lo, lo + 3);
    model.accessors[positionAccessor].maxValues.assign(hi, hi + 3);
    const int normalAccessor =
        addAccessor(model, normalView, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, vertexCount);
    const int indexAccessor =
        addAccessor(model, indexView, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());

    tinygltf::Primitive primitive;
    primitive.attributes["POSITION"] = positionAccessor;
    primitive.attributes["NORMAL"] = normalAccessor;
    primitive.indices = indexAccessor;
    primitive.material = materialIndex;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;
    // Appends to the model's only mesh, which buildModel creates before any call here.
    model.meshes.front().primitives.push_back(primitive);
}

tinygltf::Model buildModel(const TextMesh& mesh, const ExportOptions& options)
{
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "Morvex text export";
    // Material 0 is "face" and 1 is "side"; the two addPrimitive calls below rely on these
    // indices.
    model.materials = {material("face", options.faceColor), material("side", options.sideColor)};
    model.meshes.emplace_back().name = "text";
    model.buffers.emplace_back();

    // Own-colour triangles end at ownColourEnd, clamped to the index count and rounded down to
    // whole triangles: an end of 100 with 120 indices gives 99.
    const std::size_t usable = std::min(mesh.ownColourEnd(), mesh.indices.size()) / 3 * 3;
    // The face/side boundary is clamped into the usable range and also rounded to a triangle:
    // faceIndexCount 40 gives 39.
    const std::size_t split = std::min(mesh.faceIndexCount, usable) / 3 * 3;
    std::vector<unsigned char>& data = model.buffers.front().data;
    // Empty ranges are skipped so that no primitive has zero indices.
    if (split > 0)
        addPrimitive(model, data, mesh, 0, split, 0);
    if (usable > split)
        addPrimitive(model, data, mesh, split, usable, 1);
    // The colour glyphs' layers: a material and primitive per colour.
    for (const ColourSpan& span : mesh.colourSpans) {
        // A span running past the index list is cut to it: first 30, count 10, with 35 indices
        // gives an end of 33.
        const std::size_t end = std::min(span.first + span.count, mesh.indices.size()) / 3 * 3;
        if (end <= span.first)
            continue;
        const QColor colour = colourOf(span);
        // Each span gets a new material carrying its colour's alpha; its index is the last one in
        // the list.
        model.materials.push_back(material(colourName(span.rgba).toStdString(), colour, colour.alphaF()));
        addPrimitive(model, data, mesh, span.first, end, static_cast<int>(model.materials.size()) - 1);
    }
    // A GLB chunk's length is a 32-bit field, so a larger buffer cannot be written in either form.
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        throw ExportError("glTF: the mesh needs " + std::to_string(data.size()) + " bytes, more than one buffer holds");

    // One node shows mesh 0, and it is the only node of the only scene, which is also the default.
    tinygltf::Node node;
    node.name = "text";
    node.mesh = 0;
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;
    return model;
}

std::string text(const QString& s)
{
    return s.toStdString();
}

// The .bin's name as a relative URI. Only what would change the URI's meaning is escaped ('%',
// '#', '?', '\\', controls): readers differ in whether they decode escapes, and a name with a
// space or a non-ASCII letter is read right by more of them left as it is.
std::string binUri(const QString& fileName)
{
    // Works on UTF-8 bytes, writing each escaped byte as %XX in upper-case hex ('#' becomes %23);
    // bytes of 0x80 and above pass through unchanged.
    std::string out;
    for (const char c : fileName.toStdString()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '#' || c == '?' || c == '\\' || byte < 0x20 || byte == 0x7f) {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void writeGltf(const TextMesh& mesh, const ExportOptions& options, const QString& path, bool binary,
               StagedFiles& files)
{
    tinygltf::Model model = buildModel(mesh, options);
    tinygltf::TinyGLTF gltf;
    if (binary) {
        std::ostringstream stream;
        // Arguments are prettyPrint false and writeBinary true; a failed stream is treated as a
        // failure even when the library returns true.
        if (!gltf.WriteGltfSceneToStream(&model, stream, false, true) || !stream)
            throw ExportError("cannot encode \"" + text(path) + "\" as binary glTF");
        const std::string bytes = std::move(stream).str();
        files.write(path, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        return;
    }

    // The library writes the .bin itself, beside the .gltf it is given and under the name the
    // buffer's URI holds; both land in the staging directory. Where the URI has escapes, the
    // staged .bin carries the escaped name until it is renamed into place.
    const QString binPath = companionPath(ExportFormat::Gltf, path);
    // The URI holds only the file name, so the .bin is found beside the .gltf wherever the pair is
    // moved.
    const std::string uri = binUri(QFileInfo(binPath).fileName());
    model.buffers.front().uri = uri;
    const std::size_t binBytes = model.buffers.front().data.size();
    const QString stagedGltf = files.stage(path);
    // The .bin is staged under the URI's own spelling because that is the name the library will
    // create.
    const QString stagedBin = files.stage(binPath, QString::fromStdString(uri));
    // Arguments are embedImages false, embedBuffers false, prettyPrint true and writeBinary false,
    // so the buffer goes to the separate .bin named by its URI.
    if (!gltf.WriteGltfSceneToFile(&model, text(stagedGltf), false, false, true, false))
        throw ExportFileError("cannot write \"" + text(path) + "\" or \"" + text(binPath) + "\"");
    // The library does not check its writes; a short file means the disk refused some. Written
    // again here, the refusal names its cause ("No space left on device").
    if (QFileInfo(stagedBin).size() != static_cast<qint64>(binBytes)) {
        QFile bin(stagedBin);
        const std::vector<unsigned char>& data = model.buffers.front().data;
        if (!bin.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            bin.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size())) !=
                static_cast<qint64>(data.size()) ||
            !bin.flush())
            throw ExportFileError("cannot write \"" + text(binPath) + "\": " + text(bin.errorString()));
        bin.close();
        // close() flushes what is still buffered, so its error and the final size are checked only
        // after it.
        if (bin.error() != QFileDevice::NoError || QFileInfo(stagedBin).size() != static_cast<qint64>(binBytes))
            throw ExportFileError("cannot write \"" + text(binPath) + "\": the file came out short");
    }
    // The JSON is never empty when written, so a size of zero means the write failed.
    if (QFileInfo(stagedGltf).size() <= 0)
        throw ExportFileError("cannot write \"" + text(path) + "\": the file came out empty");
}

}  // namespace morvex
