#pragma once

// Morvex::Text: a text as closed, extruded, optionally bevelled 3D solids, without widgets, a
// display or a GL context. Needs a QGuiApplication (for fonts; the offscreen platform will do);
// builds in C++17 and later.
//
//     morvex::TextDescription d;
//     d.text = QStringLiteral("Hello\nworld");
//     d.font = QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold);
//     d.bevelSize = d.bevelDepth = 0.02;
//     const morvex::TextSolid solid = morvex::buildText(d);      // or buildTextAsync(d)
//     const morvex::TextMeshData& mesh = solid.mesh();          // upload as it is
//     solid.save(QStringLiteral("hello.glb"));                  // STL, OBJ + MTL, glTF, 3MF
//
// Units and axes: lengths are in em (the font's height), x to the right, y up, the first base
// line on y = 0 and further lines below it, the front faces toward +Z and the back at
// z = -depth / 2 ... the front at +depth / 2. Every mesh is closed and 2-manifold, wound
// counter-clockwise seen from outside.
//
// Threads: every function here may be called from any thread at once; a TextSolid is an
// immutable value that threads may share. Glyph solids are kept in one cache that every user
// in the process shares (the widget Morvex::View included), bounded in bytes.
//
// Errors: refused values and failures throw morvex::TextError, whose message names the value
// or the file and the cause. Nothing is ever half-written: a file is written in full or not at
// all.

#include <morvex/MorvexTextExport.h>
#include <morvex/MorvexVersion.h>

#include <QColor>
#include <QFont>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvex {

class MORVEX_TEXT_EXPORT TextError : public std::runtime_error {
public:
    explicit TextError(const std::string& message);
    ~TextError() override;
};

// Everything that decides the solids. Checked by buildText: see the ranges below.
struct TextDescription {
    QString text;                   // CR, LF, CR LF, U+2028 and U+2029 start a new line
    // Family, weight, italic, underline and strike-out are used; the size is not (lengths are
    // in em). Characters the face lacks come from other installed faces, as Qt picks them.
    QFont font;
    double depth = 0.3;             // front to back, em: 0.01 .. 10
    double bevelSize = 0.0;         // inset of the outline at the caps, em: up to 1; 0: no bevel
    double bevelDepth = 0.0;        // how far the bevel reaches along the depth, em: up to 1
    int bevelSegments = 1;          // 1: a chamfer; more round it: 1 .. 16
    int quality = 5;                // curve flattening: 1 (1/16 em) .. 10 (1/8192 em)
    Qt::Alignment alignment = Qt::AlignLeft; // of the lines: left, centre or right
    double lineSpacing = 1.0;       // factor of the font's line height: 0.1 .. 10
    double letterSpacing = 0.0;     // em added after each character: -1 .. 10
    double wrapWidth = 0.0;         // em; lines wrap at word boundaries: 0 (none) .. 100000
    double smoothAngle = 35.0;      // walls shade smooth across creases below it, degrees: 0 .. 180
};

// A range of TextMeshData::indices: [first, first + count).
struct IndexRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// Where one character of the text lies in the mesh.
struct CharacterMesh {
    IndexRange faces;    // its triangles of the face material, within TextMeshData::faces
    IndexRange sides;    // its triangles of the side material, within TextMeshData::sides
    QVector3D boundsMin; // the box of its triangles; min > max when it draws nothing
    QVector3D boundsMax;
};

// One indexed triangle list, ready to upload: three floats per position and per normal.
struct TextMeshData {
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint32_t> indices;
    IndexRange faces;    // the front and back caps: the first indices
    IndexRange sides;    // the walls and bevels: the rest
    // One entry per UTF-16 unit of the text: spaces, line breaks and the second unit of a
    // surrogate pair draw nothing. Together the entries cover every triangle exactly once; the
    // characters of a ligature or of glyphs merged into one solid share its triangles out by
    // where each glyph lies.
    std::vector<CharacterMesh> characters;
    QVector3D boundsMin; // min > max for an empty mesh
    QVector3D boundsMax;

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return indices.size() / 3; }
};

// A glyph solid put in place, for instanced drawing: TextSolid::glyphMeshes()[mesh] moved by
// (dx, dy). Placements share meshes wherever the same glyph recurs.
struct GlyphInstance {
    std::size_t mesh = 0;
    float dx = 0.0f;
    float dy = 0.0f;
    int firstCharacter = 0; // UTF-16 index of the first character it draws
    int characterCount = 0;
};

// How save() writes: the format comes from the path's extension (.stl, .obj, .glb, .gltf, .3mf).
struct TextFileOptions {
    double capHeightMm = 10.0;                 // capital letters this high in the file
    QColor faceColor = QColor(0xe0, 0xe0, 0xe0);
    QColor sideColor = QColor(0x80, 0x80, 0x80);
    bool overwrite = true;                     // false: an existing file is an error
};

class MORVEX_TEXT_EXPORT TextSolid {
public:
    TextSolid();  // empty: no text
    ~TextSolid();
    TextSolid(const TextSolid&);
    TextSolid& operator=(const TextSolid&);
    TextSolid(TextSolid&&) noexcept;
    TextSolid& operator=(TextSolid&&) noexcept;

    const TextDescription& description() const;
    bool isEmpty() const;
    QString faceName() const; // the face that draws the text, e.g. "DejaVu Sans Bold"

    // The whole text as one mesh, made on first use and kept.
    const TextMeshData& mesh() const;
    // The distinct glyph solids at their own origins, and where they stand.
    std::vector<TextMeshData> glyphMeshes() const;
    std::vector<GlyphInstance> glyphInstances() const;

    // The index in the text of the character that the ray origin + t * direction (t >= 0), in
    // the text's own space, meets first; -1 when it meets none.
    int characterAt(const QVector3D& origin, const QVector3D& direction) const;

    // Writes the mesh in millimetres (base line on y = 0, back on z = 0, x = 0 where the
    // alignment puts it), with an .mtl or .bin beside it where the format has one. Returns the
    // files written. Throws TextError.
    QStringList save(const QString& path, const TextFileOptions& options = TextFileOptions()) const;

    struct Data;

private:
    explicit TextSolid(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> d;
    friend struct TextSolidAccess;
};

// Builds the text on the calling thread. Throws TextError.
MORVEX_TEXT_EXPORT TextSolid buildText(const TextDescription& description);

// Builds the text on Qt's global thread pool. The future holds the solid, or the TextError as
// its exception (QFuture::result() rethrows it). future.cancel() stops the build at its next
// check (per line and per group of glyphs); a cancelled future holds no result.
MORVEX_TEXT_EXPORT QFuture<TextSolid> buildTextAsync(const TextDescription& description);

} // namespace morvex
