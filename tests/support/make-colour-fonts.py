#!/usr/bin/env python3
"""Writes the colour fonts the colour-glyph tests read into the folder given.

Every font has a plain "A" and colour glyphs at U+E000 on: layers of plain glyphs, each filled
with a colour of the font's palettes (two palettes of two colours). Their base glyphs have a plain
outline of their own (a narrow bar), which is what a glyph whose layers cannot be used draws.

  colour-layers.ttf   "Morvex Colour Layers": U+E000 a square under an overlapping diamond (colours
                      0 and 1); U+E001 a square in the text's own colour under a bar (colour 1);
                      U+E003 a round face (colour 1) with eyes (colour 0) and a mouth (the text's)
Every font maps the plain glyphs the layers use to U+E100 onwards (LAYER_CHARACTERS).
  colour-paint.ttf    "Morvex Colour Paint": the same two glyphs as solid paints; U+E002 a gradient;
                      U+E003 the bar in colour 1, a glyph's paint alone rather than a list of layers
  hostile-*.ttf       "Morvex Hostile <Kind>": U+E000 with layers that cannot be used
  colour-unlisted.ttf "Morvex Colour Unlisted": U+E000 as in colour-layers.ttf, for loading from its file
                      alone (its family is never added to the font database)
  bitmap.ttf          "Morvex Bitmap Colour": "A", U+E000, U+F0000 and U+F0001 as colour bitmaps (sbix),
                      no outlines
  outline-partner.ttf "Morvex Outline Partner": a plain font with U+F0000 (a 500 x 500 square) and no
                      other character of the bitmap font's; no installed font has U+F0001
"""

import os
import struct
import sys
import zlib

from fontTools.colorLib.builder import buildCOLR, buildCPAL
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import newTable
from fontTools.ttLib.tables.DefaultTable import DefaultTable
from fontTools.ttLib.tables.sbixGlyph import Glyph as BitmapGlyph
from fontTools.ttLib.tables.sbixStrike import Strike

TEXT_COLOUR = 0xFFFF
PALETTES = [
    [(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)],  # red, blue
    [(0.0, 128 / 255, 0.0, 1.0), (1.0, 1.0, 0.0, 1.0)],  # green, yellow
]


def polygon(*points):
    pen = TTGlyphPen(None)
    pen.moveTo(points[0])
    for p in points[1:]:
        pen.lineTo(p)
    pen.closePath()
    return pen.glyph()


def rectangle(x0, y0, x1, y1):
    # Clockwise, as TrueType fills.
    return polygon((x0, y0), (x0, y1), (x1, y1), (x1, y0))


def empty():
    return TTGlyphPen(None).glyph()


def disc(cx, cy, r):
    # Eight quadratic arcs, clockwise.
    pen = TTGlyphPen(None)
    k = 0.41421356 * r  # tan(22.5 degrees): the arcs' control points
    pen.moveTo((cx, cy + r))
    pen.qCurveTo((cx + k, cy + r), (cx + r * 0.7071, cy + r * 0.7071))
    pen.qCurveTo((cx + r, cy + k), (cx + r, cy))
    pen.qCurveTo((cx + r, cy - k), (cx + r * 0.7071, cy - r * 0.7071))
    pen.qCurveTo((cx + k, cy - r), (cx, cy - r))
    pen.qCurveTo((cx - k, cy - r), (cx - r * 0.7071, cy - r * 0.7071))
    pen.qCurveTo((cx - r, cy - k), (cx - r, cy))
    pen.qCurveTo((cx - r, cy + k), (cx - r * 0.7071, cy + r * 0.7071))
    pen.qCurveTo((cx - k, cy + r), (cx, cy + r))
    pen.closePath()
    return pen.glyph()


PLAIN = {
    ".notdef": rectangle(50, 0, 450, 700),
    "space": empty(),
    "A": polygon((0, 0), (300, 700), (600, 0)),
    "square": rectangle(0, 0, 600, 600),
    "diamond": polygon((300, 150), (100, 450), (300, 750), (500, 450)),
    "bar": rectangle(100, 250, 500, 350),
    "nothing": empty(),
    "disc": disc(300, 350, 320),
    "eyeLeft": disc(190, 450, 60),
    "eyeRight": disc(410, 450, 60),
    "mouth": rectangle(150, 180, 450, 240),
}
# The plain glyphs the colour glyphs' layers use, each at a character of its own, so that the
# same shapes can be built as plain text.
LAYER_CHARACTERS = {0xE100 + k: name for k, name in enumerate(
    ["square", "diamond", "bar", "disc", "eyeLeft", "eyeRight", "mouth"])}
BASE_OUTLINE = rectangle(250, 0, 350, 700)


def build(path, family, colour_glyphs, version=0, extra_plain=()):
    names = list(PLAIN) + list(extra_plain) + [entry[0] for entry in colour_glyphs]
    glyphs = dict(PLAIN)
    for name in extra_plain:
        glyphs[name] = rectangle(0, 0, 10, 10)
    cmap = {ord("A"): "A", ord(" "): "space", **LAYER_CHARACTERS}
    layers = {}
    for k, (name, glyph_layers, *character) in enumerate(colour_glyphs):
        glyphs[name] = BASE_OUTLINE
        cmap[character[0] if character else 0xE000 + k] = name
        layers[name] = glyph_layers
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (700, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, sCapHeight=700,
                sxHeight=500)
    fb.setupPost()
    fb.font["CPAL"] = buildCPAL(PALETTES)
    fb.font["COLR"] = buildCOLR(layers, version=version)
    fb.save(path)


def solid_paint(glyph, index):
    return {"Format": 10, "Glyph": glyph, "Paint": {"Format": 2, "PaletteIndex": index, "Alpha": 1.0}}


def with_layer_count(path, count):
    """The font at `path` with its first colour glyph claiming `count` layers."""
    from fontTools.ttLib import TTFont

    font = TTFont(path)
    data = bytearray(font["COLR"].compile(font))
    base_records = struct.unpack(">I", data[4:8])[0]
    struct.pack_into(">H", data, base_records + 4, count)
    raw = DefaultTable("COLR")
    raw.data = bytes(data)
    font["COLR"] = raw
    font.save(path)


def red_pixel_png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)  # 1 x 1, 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\x00\xff\x00\x00")) +
            chunk(b"IEND", b""))


def build_bitmap(path, family):
    names = [".notdef", "space", "A"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({ord(" "): "space", ord("A"): "A", 0xE000: "A", 0xF0000: "A", 0xF0001: "A"})
    fb.setupGlyf({name: empty() for name in names})
    fb.setupHorizontalMetrics({n: (700, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, sCapHeight=700)
    fb.setupPost()
    strike = Strike(ppem=100, resolution=72)
    strike.glyphs["A"] = BitmapGlyph(glyphName="A", graphicType="png ", imageData=red_pixel_png(),
                                     originOffsetX=0, originOffsetY=0)
    sbix = newTable("sbix")
    sbix.strikes[100] = strike
    fb.font["sbix"] = sbix
    # Bitmaps alone: no outline table.
    del fb.font["glyf"]
    del fb.font["loca"]
    fb.save(path)


def build_plain(path, family, characters):
    """A font of plain outlines: `characters` maps a code point to a glyph name and its outline."""
    glyphs = {".notdef": PLAIN[".notdef"], "space": empty(), **dict(characters.values())}
    names = list(glyphs)
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({ord(" "): "space", **{c: name for c, (name, _) in characters.items()}})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (700, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, sCapHeight=700)
    fb.setupPost()
    fb.save(path)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    at = lambda name: os.path.join(folder, name)
    build(at("colour-layers.ttf"), "Morvex Colour Layers", [
        ("overlap", [("square", 0), ("diamond", 1)]),
        ("own", [("square", TEXT_COLOUR), ("bar", 1)]),
        ("smiley", [("disc", 1), ("eyeLeft", 0), ("eyeRight", 0), ("mouth", TEXT_COLOUR)], 0xE003),
    ])
    build(at("colour-paint.ttf"), "Morvex Colour Paint", [
        ("overlap", {"Format": 1, "Layers": [solid_paint("square", 0), solid_paint("diamond", 1)]}),
        ("own", {"Format": 1, "Layers": [solid_paint("square", TEXT_COLOUR), solid_paint("bar", 1)]}),
        ("gradient", {"Format": 10, "Glyph": "square", "Paint": {
            "Format": 4, "x0": 0, "y0": 0, "x1": 600, "y1": 0, "x2": 0, "y2": 600,
            "ColorLine": {"Extend": "pad", "ColorStop": [
                {"StopOffset": 0.0, "PaletteIndex": 0, "Alpha": 1.0},
                {"StopOffset": 1.0, "PaletteIndex": 1, "Alpha": 1.0}]}}}),
        ("single", solid_paint("bar", 1)),
    ], version=1)
    build(at("hostile-paint.ttf"), "Morvex Hostile Paint", [
        ("bad", {"Format": 1, "Layers": [
            solid_paint("square", 0), {"Format": 14, "dx": 50, "dy": 0, "Paint": solid_paint("diamond", 1)}]}),
    ], version=1)
    build(at("hostile-palette.ttf"), "Morvex Hostile Palette", [("bad", [("square", 0), ("diamond", 7)])])
    build(at("hostile-self.ttf"), "Morvex Hostile Self", [
        ("bad", [("square", 0), ("inner", 1)]),
        ("inner", [("bar", 0)]),
    ])
    build(at("hostile-empty.ttf"), "Morvex Hostile Empty", [("bad", [("square", 0), ("nothing", 1)])])
    many = [f"piece{k}" for k in range(300)]
    build(at("hostile-many.ttf"), "Morvex Hostile Many", [("bad", [(name, k % 2) for k, name in enumerate(many)])],
          extra_plain=many)
    build(at("hostile-count.ttf"), "Morvex Hostile Count", [("bad", [("square", 0), ("diamond", 1)])])
    with_layer_count(at("hostile-count.ttf"), 0xFFFF)
    build(at("colour-unlisted.ttf"), "Morvex Colour Unlisted", [("overlap", [("square", 0), ("diamond", 1)])])
    build_bitmap(at("bitmap.ttf"), "Morvex Bitmap Colour")
    build_plain(at("outline-partner.ttf"), "Morvex Outline Partner", {0xF0000: ("block", rectangle(100, 0, 600, 500))})


if __name__ == "__main__":
    main(sys.argv[1])
