/*
 * Reads a 3MF package back through lib3mf's C interface into a ThreeMf record, so tests can
 * compare it with what an independent reader sees. Ref owns each handle the library hands out and
 * releases it when it leaves scope. utf8String does the library's ask-size-then-fill string calls,
 * and attachment copies one attached file's bytes. readThreeMf creates a model, asks its 3mf
 * reader to keep two slicer relationships, reads the file, then walks mesh objects, components
 * objects, build items, metadata and the two config attachments in that order. A failure to create
 * the model or to read the file returns early, with read false and the error text set.
 */
#include "ThreeMfReadBack.h"

#include <Model/COM/NMR_DLLInterfaces.h>

#include <map>
#include <utility>

namespace morvex::test {
namespace {

using namespace NMR;

// Owns one lib3mf handle; copying is deleted so that each handle is released exactly once, by its
// own Ref.
class Ref {
public:
    Ref() = default;
    ~Ref()
    {
        if (m_ptr)
            lib3mf_release(m_ptr);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    PLib3MFBase* get() const { return m_ptr; }
    // Gives a lib3mf call the slot into which it writes a new handle.
    PLib3MFBase** out() { return &m_ptr; }

private:
    PLib3MFBase* m_ptr = nullptr;
};

// The first call, with no buffer, learns the length; the second fills a buffer one byte longer, so
// the text always ends in a null. If either call fails, the result is an empty QString, so a
// missing name reads as empty.
template <typename Get>
QString utf8String(Get get)
{
    ULONG needed = 0;
    if (get(nullptr, 0, &needed) != LIB3MF_OK)
        return {};
    std::string buffer(needed + 1, '\0');
    if (get(buffer.data(), static_cast<ULONG>(buffer.size()), &needed) != LIB3MF_OK)
        return {};
    return QString::fromUtf8(buffer.c_str());
}

// Returns an empty array when the package has no attachment at this path; otherwise the array is
// sized to the stream and filled from it.
QByteArray attachment(PLib3MFModel* model, const char* path)
{
    Ref a;
    std::string p = path;
    if (lib3mf_model_findattachmentutf8(model, p.data(), a.out()) != LIB3MF_OK || !a.get())
        return {};
    ULONG64 size = 0;
    lib3mf_attachment_getstreamsize(a.get(), &size);
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    lib3mf_attachment_writetobuffer(a.get(), reinterpret_cast<BYTE*>(bytes.data()), size);
    return bytes;
}

}  // namespace

ThreeMf readThreeMf(const QString& path)
{
    ThreeMf file;
    Ref model;
    if (lib3mf_createmodel(model.out()) != LIB3MF_OK) {
        file.error = QStringLiteral("lib3mf: no model");
        return file;
    }
    PLib3MFModel* m = model.get();
    Ref reader;
    lib3mf_model_queryreader(m, "3mf", reader.out());
    lib3mf_reader_addrelationtoreadutf8(reader.get(), "http://schemas.slic3r.org/3mf/2017/06/model-config");
    lib3mf_reader_addrelationtoreadutf8(reader.get(), "http://schemas.bambulab.com/package/2021/model-settings");
    const std::string name = path.toStdString();
    if (lib3mf_reader_readfromfileutf8(reader.get(), name.c_str()) != LIB3MF_OK) {
        DWORD code = 0;
        LPCSTR message = nullptr;
        lib3mf_getlasterror(reader.get(), &code, &message);
        file.error = QString::fromUtf8(message ? message : "unknown error");
        return file;
    }
    file.read = true;
    DWORD unit = 0;
    lib3mf_model_getunit(m, &unit);
    // Any unit other than millimetres reads as false.
    file.millimetres = unit == MODELUNIT_MILLIMETER;

    // Each mesh object's triangles, split into bodies by their base material (one body per
    // material, in the order the triangles first use it), each body's vertices its own.
    Ref meshes;
    lib3mf_model_getmeshobjects(m, meshes.out());
    // Shared by all three iterator loops below; each loop stops as soon as movenext fails or
    // reports no further item.
    BOOL more = false;
    while (lib3mf_resourceiterator_movenext(meshes.get(), &more) == LIB3MF_OK && more) {
        Ref resource;
        lib3mf_resourceiterator_getcurrent(meshes.get(), resource.out());
        PLib3MFModelMeshObject* mesh = resource.get();
        ++file.meshObjects;
        file.objectNames.push_back(
            utf8String([&](LPSTR b, ULONG n, ULONG* need) { return lib3mf_object_getnameutf8(mesh, b, n, need); }));
        DWORD vertexCount = 0, triangleCount = 0;
        lib3mf_meshobject_getvertexcount(mesh, &vertexCount);
        lib3mf_meshobject_gettrianglecount(mesh, &triangleCount);
        std::vector<MODELMESHVERTEX> vertices(vertexCount);
        std::vector<MODELMESHTRIANGLE> triangles(triangleCount);
        DWORD got = 0;
        lib3mf_meshobject_getvertices(mesh, vertices.data(), vertexCount, &got);
        lib3mf_meshobject_gettriangleindices(mesh, triangles.data(), triangleCount, &got);
        BOOL manifold = false;
        lib3mf_meshobject_ismanifoldandoriented(mesh, &manifold);

        // Without a property handler, every triangle keeps group 0 and material 0, so the object
        // becomes a single body named after it.
        std::vector<DWORD> groupIds(triangleCount, 0), materialIndices(triangleCount, 0);
        Ref properties;
        if (lib3mf_meshobject_createpropertyhandler(mesh, properties.out()) == LIB3MF_OK)
            lib3mf_propertyhandler_getbasematerialarray(properties.get(), groupIds.data(), materialIndices.data());

        std::map<std::pair<DWORD, DWORD>, std::size_t> bodyOf;
        std::vector<std::map<DWORD, std::uint32_t>> vertexMaps;
        // Bodies from earlier objects come first, so vertexMaps is indexed relative to this
        // object: if earlier objects made two bodies, body 2 uses vertexMaps[0].
        const std::size_t firstBody = file.bodies.size();
        for (DWORD t = 0; t < triangleCount; ++t) {
            const auto key = std::make_pair(groupIds[t], materialIndices[t]);
            // Inserts only on a material pair's first triangle; the new body's index is the count
            // before it is pushed.
            auto [it, added] = bodyOf.try_emplace(key, file.bodies.size());
            if (added) {
                ThreeMfBody body;
                body.manifoldAndOriented = manifold;
                body.firstTriangle = t;
                Ref materials;
                // Group 0 marks a triangle without a base material: no lookup is made, and the
                // colour stays an invalid QColor.
                if (key.first != 0 && lib3mf_model_getbasematerialbyid(m, key.first, materials.out()) == LIB3MF_OK) {
                    BYTE r = 0, g = 0, b = 0, a = 0;
                    if (lib3mf_basematerial_getdisplaycolor(materials.get(), key.second, &r, &g, &b, &a) == LIB3MF_OK)
                        body.colour = QColor(r, g, b, a);
                    body.materialName = utf8String([&](LPSTR buf, ULONG n, ULONG* need) {
                        return lib3mf_basematerial_getnameutf8(materials.get(), key.second, buf, n, need);
                    });
                }
                body.name = body.materialName.isEmpty() ? file.objectNames.back() : body.materialName;
                file.bodies.push_back(std::move(body));
                vertexMaps.emplace_back();
            }
            ThreeMfBody& body = file.bodies[it->second];
            // Vertices are renumbered per body in order of first use: a first triangle 7,3,9
            // becomes 0,1,2, and a later 3,9,12 becomes 1,2,3.
            std::map<DWORD, std::uint32_t>& vertexMap = vertexMaps[it->second - firstBody];
            for (const DWORD i : triangles[t].m_nIndices) {
                const auto [v, newVertex] = vertexMap.try_emplace(i, static_cast<std::uint32_t>(body.mesh.vertices.size()));
                if (newVertex) {
                    const MODELMESHVERTEX& p = vertices[i];
                    // Only positions are copied; normals stay zero.
                    body.mesh.vertices.push_back({QVector3D(p.m_fPosition[0], p.m_fPosition[1], p.m_fPosition[2]), {}});
                }
                body.mesh.indices.push_back(v->second);
            }
        }
    }

    Ref groups;
    lib3mf_model_getcomponentsobjects(m, groups.out());
    // Components objects and build items are only counted.
    while (lib3mf_resourceiterator_movenext(groups.get(), &more) == LIB3MF_OK && more)
        ++file.componentsObjects;
    Ref items;
    lib3mf_model_getbuilditems(m, items.out());
    while (lib3mf_builditemiterator_movenext(items.get(), &more) == LIB3MF_OK && more)
        ++file.buildItems;

    DWORD count = 0;
    lib3mf_model_getmetadatacount(m, &count);
    // Metadata is keyed by its key text, so a repeated key keeps its last value.
    for (DWORD i = 0; i < count; ++i) {
        const QString key = utf8String([&](LPSTR b, ULONG n, ULONG* need) { return lib3mf_model_getmetadatakeyutf8(m, i, b, n, need); });
        file.metadata[key.toStdString()] =
            utf8String([&](LPSTR b, ULONG n, ULONG* need) { return lib3mf_model_getmetadatavalueutf8(m, i, b, n, need); });
    }
    // Either config stays empty when the package lacks it.
    file.prusaConfig = attachment(m, "/Metadata/Slic3r_PE_model.config");
    file.bambuConfig = attachment(m, "/Metadata/model_settings.config");
    return file;
}

}  // namespace morvex::test
