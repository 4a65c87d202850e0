/*
 * Encodes a list of bodies as one 3MF package in memory through lib3mf's C interface. Each body
 * gets an opaque base material, and its welded triangles are appended to a single shared mesh
 * object. Per-triangle material indices then record, as runs, which body each triangle came from.
 * Metadata text is made XML-safe and escaped, and two XML attachments describe the same object,
 * one listing each body as a volume over its triangle run. Every lib3mf reference is held by a
 * Handle, so it is released even when check throws. The finished package is sized first and then
 * written into a buffer of exactly that size.
 */
#include "export/ThreeMfWriter.h"

#include "export/ExportError.h"

#include <Model/COM/NMR_DLLInterfaces.h>

#include <QXmlStreamWriter>

#include <array>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace morvex {
namespace {

using namespace NMR;

// Owns one lib3mf reference.
class Handle {
public:
    // Empty until a lib3mf call fills it through out(). Each Handle here is filled exactly once
    // and releases its reference on destruction.
    Handle() = default;
    ~Handle()
    {
        if (m_ptr)
            lib3mf_release(m_ptr);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    PLib3MFBase* get() const { return m_ptr; }
    PLib3MFBase** out() { return &m_ptr; }

private:
    PLib3MFBase* m_ptr = nullptr;
};

// Turns a failed lib3mf result into an ExportError naming the step. The library's own message is
// added only when an instance to ask exists and the message is non-empty.
void check(LIB3MFRESULT result, PLib3MFBase* instance, const char* what)
{
    if (result == LIB3MF_OK)
        return;
    // Both start empty, so a null instance or a failed query leaves no message behind.
    DWORD code = 0;
    LPCSTR message = nullptr;
    if (instance)
        lib3mf_getlasterror(instance, &code, &message);
    throw ExportError(std::string("3MF: ") + what + " failed" +
                      (message && *message ? std::string(": ") + message : std::string()));
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// What XML 1.0 can hold of `s`: control characters other than tab, line feed and carriage
// return, U+FFFE, U+FFFF and unpaired surrogates become U+FFFD. A text or a font's name table
// may hold any of them, and the package must still parse.
QString xmlCharacters(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        // A valid pair is copied whole, and the extra ++i steps past its low half.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
            out += s[i];
            out += s[++i];
        } else if (c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c < 0xD800) || (c >= 0xE000 && c < 0xFFFE)) {
            out += s[i];
        } else {
            out += QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

// Positions welded bit for bit: caps and walls are built from the same points.
void weld(const TextMesh& mesh, std::vector<MODELMESHVERTEX>& vertices, std::vector<MODELMESHTRIANGLE>& triangles)
{
    // The map is local to each call, so identical positions merge only within one body. New ids
    // continue from the shared vertex list's current size: if 100 vertices already exist, the
    // body's first distinct position becomes 100.
    std::map<std::array<float, 3>, DWORD> ids;
    std::vector<DWORD> remap(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const QVector3D& p = mesh.vertices[i].position;
        // Keys are exact float triples, so positions that differ in any bit stay separate
        // vertices.
        const auto [it, added] = ids.try_emplace({p.x(), p.y(), p.z()}, static_cast<DWORD>(vertices.size()));
        if (added)
            vertices.push_back(MODELMESHVERTEX{{p.x(), p.y(), p.z()}});
        remap[i] = it->second;
    }
    // Indices are read three at a time; a trailing incomplete triple is ignored.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        triangles.push_back(MODELMESHTRIANGLE{
            {remap[mesh.indices[t]], remap[mesh.indices[t + 1]], remap[mesh.indices[t + 2]]}});
}

// The file's one object with a volume per body, each a run of the object's triangles: what
// PrusaSlicer reads to make one object of parts. (It reads each mesh object a components object
// refers to as an object of its own, dropped to the bed apart from the others.)
QByteArray prusaModelConfig(DWORD objectId, const QString& objectName, const std::vector<FileBody>& bodies,
                            const std::vector<std::size_t>& firstTriangles, std::size_t triangleCount)
{
    // Volumes take inclusive triangle ranges. With firstTriangles {0, 120} and 200 triangles, the
    // two volumes span 0–119 and 120–199, using extruders 1 and 2.
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("config"));
    auto meta = [&](const char* type, const char* key, const QString& value) {
        w.writeEmptyElement(QStringLiteral("metadata"));
        w.writeAttribute(QStringLiteral("type"), QLatin1String(type));
        w.writeAttribute(QStringLiteral("key"), QLatin1String(key));
        w.writeAttribute(QStringLiteral("value"), value);
    };
    w.writeStartElement(QStringLiteral("object"));
    w.writeAttribute(QStringLiteral("id"), QString::number(objectId));
    w.writeAttribute(QStringLiteral("instances_count"), QStringLiteral("1"));
    meta("object", "name", objectName);
    meta("object", "extruder", QStringLiteral("1"));
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        const std::size_t last = (i + 1 < bodies.size() ? firstTriangles[i + 1] : triangleCount) - 1;
        w.writeStartElement(QStringLiteral("volume"));
        w.writeAttribute(QStringLiteral("firstid"), QString::number(firstTriangles[i]));
        w.writeAttribute(QStringLiteral("lastid"), QString::number(last));
        meta("volume", "name", bodies[i].name);
        meta("volume", "volume_type", QStringLiteral("ModelPart"));
        meta("volume", "extruder", QString::number(i + 1));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

// The same object for Bambu Studio and OrcaSlicer: its name, and its mesh as its one part.
QByteArray bambuModelSettings(DWORD objectId, const QString& objectName)
{
    // Names the object and gives it one part with the object's id, so the whole mesh is a single
    // normal part.
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("config"));
    auto meta = [&](const char* key, const QString& value) {
        w.writeEmptyElement(QStringLiteral("metadata"));
        w.writeAttribute(QStringLiteral("key"), QLatin1String(key));
        w.writeAttribute(QStringLiteral("value"), value);
    };
    w.writeStartElement(QStringLiteral("object"));
    w.writeAttribute(QStringLiteral("id"), QString::number(objectId));
    meta("name", objectName);
    meta("extruder", QStringLiteral("1"));
    w.writeStartElement(QStringLiteral("part"));
    w.writeAttribute(QStringLiteral("id"), QString::number(objectId));
    w.writeAttribute(QStringLiteral("subtype"), QStringLiteral("normal_part"));
    meta("name", objectName);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}

// `bytes` is taken by value so that data() can supply the writable buffer the read call takes.
// Path and relationship are copied into strings for writable char pointers in the same way.
void attach(PLib3MFModel* model, const char* path, const char* relationship, QByteArray bytes)
{
    Handle attachment;
    std::string p = path, r = relationship;
    check(lib3mf_model_addattachmentutf8(model, p.data(), r.data(), attachment.out()), model, "adding an attachment");
    check(lib3mf_attachment_readfrombuffer(attachment.get(), reinterpret_cast<BYTE*>(bytes.data()),
                                           static_cast<ULONG64>(bytes.size())),
          attachment.get(), "filling an attachment");
}

// lib3mf (1.8) writes a metadata value into its element as it is given: the markup characters
// are escaped here (a title "R&D" would otherwise make the package unreadable).
void addMetadata(PLib3MFModel* model, const char* key, const QString& value)
{
    // An empty value adds no metadata element at all.
    if (value.isEmpty())
        return;
    // Unusable characters are replaced before escaping, so the replacement survives escaping;
    // "R&D" is stored as "R&amp;D".
    const std::string v = utf8(xmlCharacters(value).toHtmlEscaped());
    check(lib3mf_model_addmetadatautf8(model, key, v.c_str()), model, "adding metadata");
}

}  // namespace

QByteArray encodeThreeMf(const std::vector<FileBody>& bodies, const ThreeMfMetadata& metadata)
{
    // An empty list is rejected before any lib3mf object is created.
    if (bodies.empty())
        throw ExportError("3MF: no bodies to write");
    Handle model;
    // No instance exists yet to ask for an error message, so null is passed.
    check(lib3mf_createmodel(model.out()), nullptr, "creating a model");
    PLib3MFModel* m = model.get();
    check(lib3mf_model_setunit(m, MODELUNIT_MILLIMETER), m, "setting the unit");

    Handle materials;
    check(lib3mf_model_addbasematerialgroup(m, materials.out()), m, "adding the materials");
    // The group's resource id, which every triangle's material reference below uses.
    DWORD materialGroupId = 0;
    check(lib3mf_resource_getresourceid(materials.get(), &materialGroupId), materials.get(), "reading an id");

    // Every body in one mesh object, each welded on its own (bodies that touch share no vertex)
    // and coloured triangle by triangle, so that every reader keeps them where they were placed.
    std::vector<MODELMESHVERTEX> vertices;
    std::vector<MODELMESHTRIANGLE> triangles;
    std::vector<std::size_t> firstTriangles;
    std::vector<DWORD> materialIndices;
    for (const FileBody& body : bodies) {
        const std::string name = utf8(body.name);
        // One material per body, in body order; its index selects the colour of that body's
        // triangles.
        DWORD materialIndex = 0;
        check(lib3mf_basematerial_addmaterialutf8(materials.get(), name.c_str(), static_cast<BYTE>(body.colour.red()),
                                                  static_cast<BYTE>(body.colour.green()),
                                                  static_cast<BYTE>(body.colour.blue()), &materialIndex),
              materials.get(), "adding a material");
        // Opaque: the call above leaves the alpha of the display colour at 0 (fully transparent).
        check(lib3mf_basematerial_setdisplaycolorrgba(materials.get(), materialIndex,
                                                      static_cast<BYTE>(body.colour.red()),
                                                      static_cast<BYTE>(body.colour.green()),
                                                      static_cast<BYTE>(body.colour.blue()), 255),
              materials.get(), "setting a material's colour");
        materialIndices.push_back(materialIndex);
        // Recorded before welding, so it is the body's first triangle in the shared list; these
        // starts divide the triangles into runs.
        firstTriangles.push_back(triangles.size());
        weld(body.mesh, vertices, triangles);
    }
    // lib3mf counts vertices and triangles as DWORD, and both are narrowed below.
    if (vertices.size() > std::numeric_limits<DWORD>::max() || triangles.size() > std::numeric_limits<DWORD>::max())
        throw ExportError("3MF: " + std::to_string(triangles.size()) + " triangles do not fit in one object");

    // An empty title becomes "text". Any other title is cut to 200 UTF-16 units, then made
    // XML-safe.
    const std::string objectName =
        utf8(metadata.title.isEmpty() ? QStringLiteral("text") : xmlCharacters(metadata.title.left(200)));
    Handle object;
    check(lib3mf_model_addmeshobject(m, object.out()), m, "adding the mesh");
    PLib3MFModelMeshObject* mesh = object.get();
    check(lib3mf_object_setnameutf8(mesh, objectName.c_str()), mesh, "naming the mesh");
    check(lib3mf_meshobject_setgeometry(mesh, vertices.data(), static_cast<DWORD>(vertices.size()), triangles.data(),
                                        static_cast<DWORD>(triangles.size())),
          mesh, "setting the mesh's triangles");
    Handle objectProperty;
    check(lib3mf_object_createdefaultpropertyhandler(mesh, objectProperty.out()), mesh, "colouring the mesh");
    // The object's default material is the first body's, with each triangle's own material set
    // just below.
    check(lib3mf_defaultpropertyhandler_setbasematerial(objectProperty.get(), materialGroupId, materialIndices.front()),
          objectProperty.get(), "colouring the mesh");
    {
        // Every triangle uses the one material group, and its index is filled in runs from
        // firstTriangles. Triangles 0–119 get the first body's material, for example.
        std::vector<ModelResourceID> groups(triangles.size(), materialGroupId);
        std::vector<DWORD> indices(triangles.size());
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const std::size_t end = i + 1 < bodies.size() ? firstTriangles[i + 1] : triangles.size();
            std::fill(indices.begin() + static_cast<std::ptrdiff_t>(firstTriangles[i]),
                      indices.begin() + static_cast<std::ptrdiff_t>(end), materialIndices[i]);
        }
        Handle triangleProperties;
        check(lib3mf_meshobject_createpropertyhandler(mesh, triangleProperties.out()), mesh, "colouring the bodies");
        check(lib3mf_propertyhandler_setbasematerialarray(triangleProperties.get(), groups.data(), indices.data()),
              triangleProperties.get(), "colouring the bodies");
    }
    DWORD objectId = 0;
    // The object's id, which both attachments refer to.
    check(lib3mf_resource_getresourceid(mesh, &objectId), mesh, "reading an id");
    Handle item;
    // A null transform places the object as built.
    check(lib3mf_model_addbuilditem(m, mesh, nullptr, item.out()), m, "adding the build item");

    addMetadata(m, "Title", metadata.title);
    addMetadata(m, "Application", metadata.application);
    addMetadata(m, "Copyright", metadata.copyright);
    addMetadata(m, "LicenseTerms", metadata.licence);
    // A description is written only when a font family is known.
    if (!metadata.fontFamily.isEmpty())
        addMetadata(m, "Description", QStringLiteral("Text in the font %1").arg(metadata.fontFamily));

    // Registers the "config" extension as XML so the two .config attachments below have a content
    // type.
    check(lib3mf_model_addcustomcontenttypeutf8(m, "config", "text/xml"), m, "adding a content type");
    attach(m, "/Metadata/Slic3r_PE_model.config", "http://schemas.slic3r.org/3mf/2017/06/model-config",
           prusaModelConfig(objectId, QString::fromStdString(objectName), bodies, firstTriangles, triangles.size()));
    attach(m, "/Metadata/model_settings.config", "http://schemas.bambulab.com/package/2021/model-settings",
           bambuModelSettings(objectId, QString::fromStdString(objectName)));

    Handle writer;
    check(lib3mf_model_querywriter(m, "3mf", writer.out()), m, "making the writer");
    ULONG64 size = 0;
    // Asks for the package's size first, so that the buffer is allocated once at that size and
    // written in place.
    check(lib3mf_writer_getstreamsize(writer.get(), &size), writer.get(), "sizing the package");
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    check(lib3mf_writer_writetobuffer(writer.get(), reinterpret_cast<BYTE*>(bytes.data()), size), writer.get(),
          "writing the package");
    return bytes;
}

}  // namespace morvex
