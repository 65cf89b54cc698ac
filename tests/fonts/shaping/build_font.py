"""Compiles a feature-file fixture into a small TrueType font for the shaping
tests. The fixture's header lines declare the glyphs, in glyph-id order after
.notdef:

    # glyphs: a=0061 b=0062 f_i acute=0301:0

name=XXXX maps the code point (hex) to the glyph; :N sets its advance
(default 500). Glyphs have no outlines. A header line "# no GDEF" drops the
glyph definitions feaLib infers from the mark and ligature rules, so that the
font has no glyph classes. Usage: build_font.py in.fea out.ttf
"""
import sys

from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def main(fea_path, out_path):
    fea = open(fea_path, encoding="utf-8").read()
    order, cmap, advances = [".notdef"], {}, {".notdef": 500}
    no_gdef = "# no GDEF" in fea.splitlines()
    for line in fea.splitlines():
        if not line.startswith("# glyphs:"):
            continue
        for item in line[len("# glyphs:"):].split():
            item, _, adv = item.partition(":")
            name, _, code = item.partition("=")
            order.append(name)
            advances[name] = int(adv) if adv else 500
            if code:
                cmap[int(code, 16)] = name
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    empty = TTGlyphPen(None).glyph()
    fb.setupGlyf({g: empty for g in order})
    fb.setupHorizontalMetrics({g: (advances[g], 0) for g in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "Fixture", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    addOpenTypeFeaturesFromString(fb.font, fea)
    if no_gdef and "GDEF" in fb.font:
        del fb.font["GDEF"]
    fb.save(out_path)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
