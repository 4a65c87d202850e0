/*
 * Stores a flattened text mesh and its colour ranges as value types, each backed by one data
 * object reached through d. TextMeshData holds flat xyz positions and normals, a triangle index
 * list split into a face range and a side range, each character's share of both, colour ranges and
 * bounds. ColourRange names a character, a colour and that colour's face and side index ranges.
 * Both equality operators return at once when the data object is shared, then compare every field.
 */
#include "text/SharedValue.h"

#include <morvex/Text.h>

namespace morvex {

class TextMeshData::Data : public QSharedData {
public:
    // Three floats per vertex, x then y then z; normals follow the same vertex order.
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint32_t> indices;
    IndexRange faces;
    IndexRange sides;
    std::vector<CharacterMesh> characters;
    std::vector<ColourRange> colourRanges;
    // A new mesh starts with min above max on every axis, the form the text code uses for empty
    // bounds; setBounds writes both corners without checking them.
    QVector3D boundsMin{1.0f, 1.0f, 1.0f}; // empty: min > max
    QVector3D boundsMax{0.0f, 0.0f, 0.0f};
};

static_assert(sizeof(TextMeshData) == sizeof(void*), "a mesh is one pointer, so fields can be added");

MORVEX_SHARED_VALUE_MEMBERS(TextMeshData)

const std::vector<float>& TextMeshData::positions() const { return d->positions; }
void TextMeshData::setPositions(std::vector<float> positions) { d->positions = std::move(positions); }
const std::vector<float>& TextMeshData::normals() const { return d->normals; }
void TextMeshData::setNormals(std::vector<float> normals) { d->normals = std::move(normals); }
const std::vector<std::uint32_t>& TextMeshData::indices() const { return d->indices; }
void TextMeshData::setIndices(std::vector<std::uint32_t> indices) { d->indices = std::move(indices); }
IndexRange TextMeshData::faces() const { return d->faces; }
void TextMeshData::setFaces(IndexRange faces) { d->faces = faces; }
IndexRange TextMeshData::sides() const { return d->sides; }
void TextMeshData::setSides(IndexRange sides) { d->sides = sides; }
const std::vector<CharacterMesh>& TextMeshData::characters() const { return d->characters; }
void TextMeshData::setCharacters(std::vector<CharacterMesh> characters) { d->characters = std::move(characters); }
const std::vector<ColourRange>& TextMeshData::colourRanges() const { return d->colourRanges; }
void TextMeshData::setColourRanges(std::vector<ColourRange> ranges) { d->colourRanges = std::move(ranges); }
QVector3D TextMeshData::boundsMin() const { return d->boundsMin; }
QVector3D TextMeshData::boundsMax() const { return d->boundsMax; }

void TextMeshData::setBounds(const QVector3D& min, const QVector3D& max)
{
    d->boundsMin = min;
    d->boundsMax = max;
}

bool TextMeshData::operator==(const TextMeshData& other) const
{
    if (d == other.d)
        return true;
    const Data& a = *d;
    const Data& b = *other.d;
    // The small fields are compared before the index and vertex vectors, so most unequal meshes
    // are told apart before the large arrays are walked.
    return a.faces == b.faces && a.sides == b.sides && a.boundsMin == b.boundsMin && a.boundsMax == b.boundsMax &&
           a.indices == b.indices && a.positions == b.positions && a.normals == b.normals &&
           a.characters == b.characters && a.colourRanges == b.colourRanges;
}

class ColourRange::Data : public QSharedData {
public:
    // Position of the character in the text that this range belongs to.
    int character = 0;
    QColor colour;
    // Ranges over the owning mesh's index list, counted in indices, three per triangle.
    IndexRange faces;
    IndexRange sides;
};

static_assert(sizeof(ColourRange) == sizeof(void*), "a range is one pointer, so fields can be added");

MORVEX_SHARED_VALUE_MEMBERS(ColourRange)

int ColourRange::character() const { return d->character; }
void ColourRange::setCharacter(int character) { d->character = character; }
QColor ColourRange::colour() const { return d->colour; }
void ColourRange::setColour(const QColor& colour) { d->colour = colour; }
IndexRange ColourRange::faces() const { return d->faces; }
void ColourRange::setFaces(IndexRange faces) { d->faces = faces; }
IndexRange ColourRange::sides() const { return d->sides; }
void ColourRange::setSides(IndexRange sides) { d->sides = sides; }

bool ColourRange::operator==(const ColourRange& other) const
{
    return d == other.d || (d->character == other.d->character && d->colour == other.d->colour &&
                            d->faces == other.d->faces && d->sides == other.d->sides);
}

} // namespace morvex
