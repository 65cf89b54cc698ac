#!/usr/bin/python3
"""Prints what fontTools reads from a font file, one fact a line, for the
fonttools conformance suite to compare with the font library's own reading.

Each line is "<face> <kind> <key> <value...>"; the suite's dump prints the
same kinds for the same keys.
"""
import sys

from fontTools.ttLib import TTCollection, TTFont


def faces(path):
    with open(path, "rb") as f:
        signature = f.read(4)
    if signature == b"ttcf":
        return list(TTCollection(path, lazy=True).fonts)
    return [TTFont(path, lazy=True)]


def best_name(name_table, name_id):
    for args in ((3, 10, None), (3, 1, 0x409), (3, 1, None), (0, None, None), (1, 0, 0), (1, 0, None)):
        for rec in name_table.names:
            if rec.nameID != name_id or rec.platformID != args[0]:
                continue
            if args[1] is not None and rec.platEncID != args[1]:
                continue
            if args[2] is not None and rec.langID != args[2]:
                continue
            try:
                return rec.toUnicode(errors="strict")
            except Exception:
                continue
    return None


def dump(path, out):
    for i, font in enumerate(faces(path)):
        w = lambda *parts: out.append(" ".join([str(i)] + [str(p) for p in parts]))
        order = font.getGlyphOrder()
        gid = {name: k for k, name in enumerate(order)}
        head = font["head"]
        w("head", "-", head.unitsPerEm, head.xMin, head.yMin, head.xMax, head.yMax, head.macStyle,
          head.indexToLocFormat)
        hhea = font["hhea"]
        w("hhea", "-", hhea.ascent, hhea.descent, hhea.lineGap, hhea.advanceWidthMax, hhea.numberOfHMetrics)
        w("maxp", "-", font["maxp"].numGlyphs)
        if "OS/2" in font:
            o = font["OS/2"]
            tail = [getattr(o, f, "-") for f in ("sTypoAscender", "sTypoDescender", "sTypoLineGap",
                                                  "usWinAscent", "usWinDescent")]
            v2 = [getattr(o, f, "-") if o.version >= 2 else "-" for f in ("sxHeight", "sCapHeight")]
            w("os2", "-", o.version, o.usWeightClass, o.usWidthClass, o.fsType, *tail, *v2)
        hmtx = font["hmtx"]
        for k, name in enumerate(order):
            w("adv", k, hmtx[name][0])
        if "name" in font:
            for name_id in (1, 2, 4, 6):
                best = best_name(font["name"], name_id)
                if best is not None:
                    w("name", name_id, best.encode("utf-8").hex())
                for rec in font["name"].names:
                    if rec.nameID == name_id:
                        try:
                            w("namerec", name_id, rec.toUnicode(errors="strict").encode("utf-8").hex())
                        except Exception:
                            pass
        for n, sub in enumerate(font["cmap"].tables):
            w("cmap", n, sub.platformID, sub.platEncID, sub.format)
            if sub.format in (0, 2, 4, 6, 10, 12):
                for code in sorted(sub.cmap):
                    w("map", "%d:%d" % (n, code), gid[sub.cmap[code]])
        post = font["post"]
        w("post", "-", "%08x" % int(round(post.formatType * 65536)))
        if post.formatType in (1.0, 2.0):
            for k, name in enumerate(order):
                w("pn", k, name)
        if "glyf" in font:
            glyf = font["glyf"]
            for k, name in enumerate(order):
                g = glyf[name]
                if g.numberOfContours == 0:
                    continue
                w("box", k, g.xMin, g.yMin, g.xMax, g.yMax)
                if g.isComposite():
                    parts = []
                    for c in g.components:
                        if hasattr(c, "x"):
                            parts.append("%d,%d,%d" % (gid[c.glyphName], c.x, c.y))
                        else:
                            parts.append("%d,p%d,p%d" % (gid[c.glyphName], c.firstPt, c.secondPt))
                    w("comp", k, *parts)
                else:
                    pts = ["%d,%d,%d" % (x, y, f & 1) for (x, y), f in zip(g.coordinates, g.flags)]
                    w("ends", k, *g.endPtsOfContours)
                    w("pts", k, *pts)
        for tag in ("EBLC", "CBLC"):
            if tag in font:
                for n, strike in enumerate(font[tag].strikes):
                    s = strike.bitmapSizeTable
                    w("strike", "%s:%d" % (tag, n), s.ppemX, s.ppemY, s.bitDepth, s.startGlyphIndex,
                      s.endGlyphIndex)


def main():
    out = []
    dump(sys.argv[1], out)
    sys.stdout.write("\n".join(out) + "\n")


main()
