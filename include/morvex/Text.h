#pragma once

// Morvex::Text: a text as closed, extruded, optionally bevelled 3D solids, without widgets, a
// display or a GL context. Needs a QGuiApplication (for fonts; the offscreen platform will do);
// builds in C++17 and later.
//
//     morvex::TextDescription d;
//     d.setText(QStringLiteral("Hello\nworld"));
//     d.setFont(QFont(QStringLiteral("DejaVu Sans"), 12, QFont::Bold));
//     d.setBevelSize(0.02);
//     d.setBevelDepth(0.02);
//     const morvex::TextSolid solid = morvex::buildText(d);      // or buildTextAsync(d)
//     const morvex::TextMeshData& mesh = solid.mesh();          // upload as it is
//     solid.save(QStringLiteral("hello.glb"));                  // STL, OBJ + MTL, glTF, 3MF
//
// Units and axes: lengths are in em (the font's height), x to the right, y up, the first base
// line on y = 0 and further lines below it, the front faces toward +Z and the back at
// z = -extrusion / 2 ... the front at +extrusion / 2. Every mesh is closed and 2-manifold, wound
// counter-clockwise seen from outside.
//
// Threads: every function here may be called from any thread at once; a TextSolid is an
// immutable value that threads may share. Glyph solids are kept in one cache that every user
// in the process shares (the widget Morvex::View included), bounded in bytes.
//
// Errors: refused values and failures throw morvex::TextError, whose message names the value
// or the file and the cause (morvex::TextFileError where the file is at fault). Nothing is ever
// half-written: a file is written in full or not at all.

#include <morvex/MorvexTextExport.h>
#include <morvex/MorvexVersion.h>

#include <QColor>
#include <QFont>
#include <QFuture>
#include <QSharedDataPointer>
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

// A TextError about the file rather than the text: a path that cannot be used (a missing
// directory, an existing file where overwriting is off, a directory in the way) or a write
// that failed.
class MORVEX_TEXT_EXPORT TextFileError : public TextError {
public:
    explicit TextFileError(const std::string& message);
    ~TextFileError() override;
};

// Everything that decides the solids: a value, implicitly shared (copies are cheap and detach
// on their first write). Setters take any value; buildText checks them against the ranges below
// and refuses one outside with a TextError that names the field and the value.
class MORVEX_TEXT_EXPORT TextDescription {
public:
    TextDescription();
    TextDescription(const TextDescription& other);
    TextDescription(TextDescription&& other) noexcept;
    TextDescription& operator=(const TextDescription& other);
    TextDescription& operator=(TextDescription&& other) noexcept;
    ~TextDescription();
    void swap(TextDescription& other) noexcept { d.swap(other.d); }

    // CR, LF, CR LF, U+2028 and U+2029 start a new line. Empty by default.
    QString text() const;
    void setText(const QString& text);
    // Family, weight, italic, underline and strike-out are used; the size is not (lengths are
    // in em). Characters the face lacks come from other installed faces, as Qt picks them.
    QFont font() const;
    void setFont(const QFont& font);
    // Front to back, em: 0.01 .. 10; 0.3 by default.
    double extrusion() const;
    void setExtrusion(double em);
    // Inset of the outline at the caps, em: up to 1; 0 (the default) or less: no bevel.
    double bevelSize() const;
    void setBevelSize(double em);
    // How far the bevel reaches along the extrusion, em: up to 1; 0 by default.
    double bevelDepth() const;
    void setBevelDepth(double em);
    // 1 (the default): a chamfer; more round it: 1 .. 16.
    int bevelSegments() const;
    void setBevelSegments(int segments);
    // Curve flattening: 1 (1/16 em) .. 10 (1/8192 em); 5 by default.
    int quality() const;
    void setQuality(int quality);
    // Of the lines: Qt::AlignLeft (the default), Qt::AlignHCenter or Qt::AlignRight.
    Qt::Alignment alignment() const;
    void setAlignment(Qt::Alignment alignment);
    // Factor of the font's line height: 0.1 .. 10; 1 by default.
    double lineSpacing() const;
    void setLineSpacing(double factor);
    // Em added after each character: -1 .. 10; 0 by default.
    double letterSpacing() const;
    void setLetterSpacing(double em);
    // Em; lines wrap at word boundaries: 0 (none, the default) .. 100000.
    double wrapWidth() const;
    void setWrapWidth(double em);
    // Walls shade smooth across creases below it, degrees: 0 .. 180; 35 by default.
    double smoothAngle() const;
    void setSmoothAngle(double degrees);
    // A colour font's glyphs are built as a solid per layer in its palette's colours
    // (TextMeshData::colourRanges); true draws them as their plain outlines in the text's
    // colours. false by default.
    bool monochrome() const;
    void setMonochrome(bool monochrome);
    // Which of a colour font's palettes colours its glyphs: 0 (the default) .. 65535; a font
    // with fewer palettes uses its first.
    int colorPalette() const;
    void setColorPalette(int palette);

    // Every field equal (the font as QFont compares it).
    bool operator==(const TextDescription& other) const;
    bool operator!=(const TextDescription& other) const { return !(*this == other); }

private:
    class Data;
    QSharedDataPointer<Data> d;
};

// A range of TextMeshData::indices: [first, first + count).
struct IndexRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;

    bool operator==(const IndexRange& o) const { return first == o.first && count == o.count; }
    bool operator!=(const IndexRange& o) const { return !(*this == o); }
};

// Where one character of the text lies in the mesh.
struct CharacterMesh {
    IndexRange faces;    // its triangles of the face material, within TextMeshData::faces
    IndexRange sides;    // its triangles of the side material, within TextMeshData::sides
    QVector3D boundsMin; // the box of its triangles; min > max when it draws nothing
    QVector3D boundsMax;

    bool operator==(const CharacterMesh& o) const
    {
        return faces == o.faces && sides == o.sides && boundsMin == o.boundsMin && boundsMax == o.boundsMax;
    }
    bool operator!=(const CharacterMesh& o) const { return !(*this == o); }
};

// Triangles of one character that a layer of a colour glyph draws in a colour of its own, caps
// and sides alike. A value, implicitly shared.
class MORVEX_TEXT_EXPORT ColourRange {
public:
    ColourRange();
    ColourRange(const ColourRange& other);
    ColourRange(ColourRange&& other) noexcept;
    ColourRange& operator=(const ColourRange& other);
    ColourRange& operator=(ColourRange&& other) noexcept;
    ~ColourRange();
    void swap(ColourRange& other) noexcept { d.swap(other.d); }

    // The UTF-16 index of the character in the text.
    int character() const;
    void setCharacter(int character);
    // The palette's colour, with its alpha.
    QColor colour() const;
    void setColour(const QColor& colour);
    // Its caps, within the character's CharacterMesh::faces, and its walls and bevels, within
    // its CharacterMesh::sides.
    IndexRange faces() const;
    void setFaces(IndexRange faces);
    IndexRange sides() const;
    void setSides(IndexRange sides);

    bool operator==(const ColourRange& other) const;
    bool operator!=(const ColourRange& other) const { return !(*this == other); }

private:
    class Data;
    QSharedDataPointer<Data> d;
};

// One indexed triangle list, ready to upload: three floats per position and per normal. A value,
// implicitly shared: TextSolid::mesh() hands out the one it keeps, and a copy costs a pointer
// until it is changed.
class MORVEX_TEXT_EXPORT TextMeshData {
public:
    TextMeshData();
    TextMeshData(const TextMeshData& other);
    TextMeshData(TextMeshData&& other) noexcept;
    TextMeshData& operator=(const TextMeshData& other);
    TextMeshData& operator=(TextMeshData&& other) noexcept;
    ~TextMeshData();
    void swap(TextMeshData& other) noexcept { d.swap(other.d); }

    const std::vector<float>& positions() const;
    void setPositions(std::vector<float> positions);
    const std::vector<float>& normals() const;
    void setNormals(std::vector<float> normals);
    const std::vector<std::uint32_t>& indices() const;
    void setIndices(std::vector<std::uint32_t> indices);
    // The front and back caps: the first indices.
    IndexRange faces() const;
    void setFaces(IndexRange faces);
    // The walls and bevels: the rest.
    IndexRange sides() const;
    void setSides(IndexRange sides);
    // One entry per UTF-16 unit of the text: spaces, line breaks and the second unit of a
    // surrogate pair draw nothing. Together the entries cover every triangle exactly once; the
    // characters of a ligature or of glyphs merged into one solid share its triangles out by
    // where each glyph lies. Empty for a glyph mesh.
    const std::vector<CharacterMesh>& characters() const;
    void setCharacters(std::vector<CharacterMesh> characters);
    // The triangles drawn in colours of their own (the layers of colour glyphs), by character
    // in text order and, within one, by colour; a character's triangles of the text's own
    // colours come before them in its ranges. Every other triangle takes the text's face or
    // side colour. Empty for a text without colour glyphs.
    const std::vector<ColourRange>& colourRanges() const;
    void setColourRanges(std::vector<ColourRange> ranges);
    // The box of the positions; min > max for an empty mesh.
    QVector3D boundsMin() const;
    QVector3D boundsMax() const;
    void setBounds(const QVector3D& min, const QVector3D& max);

    std::size_t vertexCount() const { return positions().size() / 3; }
    std::size_t triangleCount() const { return indices().size() / 3; }
    bool isEmpty() const { return indices().empty(); }

    // Every array and range equal; two copies of one mesh compare without reading the arrays.
    bool operator==(const TextMeshData& other) const;
    bool operator!=(const TextMeshData& other) const { return !(*this == other); }

private:
    class Data;
    QSharedDataPointer<Data> d;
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

// How save() writes: the format comes from the path's extension (.stl, .obj, .glb, .gltf, .3mf). A
// value, implicitly shared, like TextDescription; save() refuses a value outside the ranges below
// with a TextError naming the field and the value.
class MORVEX_TEXT_EXPORT TextFileOptions {
public:
    TextFileOptions();
    TextFileOptions(const TextFileOptions& other);
    TextFileOptions(TextFileOptions&& other) noexcept;
    TextFileOptions& operator=(const TextFileOptions& other);
    TextFileOptions& operator=(TextFileOptions&& other) noexcept;
    ~TextFileOptions();
    void swap(TextFileOptions& other) noexcept { d.swap(other.d); }

    // Capital letters this high in the file, in millimetres: above 0; 10 by default.
    double capHeightMm() const;
    void setCapHeightMm(double millimetres);
    // The caps' colour (#e0e0e0 by default) and the walls' and bevels' (#808080), where the
    // format has colours.
    QColor faceColor() const;
    void setFaceColor(const QColor& color);
    QColor sideColor() const;
    void setSideColor(const QColor& color);
    // false: an existing file is an error. true by default.
    bool overwrite() const;
    void setOverwrite(bool overwrite);

    bool operator==(const TextFileOptions& other) const;
    bool operator!=(const TextFileOptions& other) const { return !(*this == other); }

private:
    class Data;
    QSharedDataPointer<Data> d;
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
    // The colour of each of glyphMeshes(), whole: a colour glyph's layer's own; an invalid QColor
    // for the text's face and side colours.
    std::vector<QColor> glyphMeshColours() const;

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
