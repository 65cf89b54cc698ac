"""Reads subset fonts back with fontTools and checks them against their
sources. Input: a manifest, one case a line:
  name kind source face subset target convert ids
(kind ttf or cff; target uni or mac; convert 0/1; ids comma-separated or -).
Prints "name ok" or "name FAIL reason" per case."""
import io
import sys

from fontTools import cffLib
from fontTools.ttLib import TTFont

# The Mac Roman variant of legacy cmaps: no mathematical or logo characters,
# the currency sign at 0xDB and 0xF6 read as U+005E.
MAC_GAPS = {0xAD, 0xB0, 0xB2, 0xB3, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBD, 0xC3, 0xC5, 0xC6, 0xD7, 0xF0}


def mac_char(code):
    if code < 0x7F:
        return code
    if code == 0x7F or code in MAC_GAPS:
        return None
    if code == 0xDB:
        return 0xA4
    if code == 0xF6:
        return 0x5E
    return ord(bytes([code]).decode("mac_roman"))


MAC_OF = {}
for b in range(256):
    ch = mac_char(b)
    if ch is not None and ch not in MAC_OF:
        MAC_OF[ch] = b
MAC_OF[0x5E] = 0x5E


def raw_charstrings(top):
    index = top.CharStrings.charStringsIndex
    out = []
    if not hasattr(index, "offsets"):  # fontTools keeps no offsets for an empty INDEX
        return out
    for i in range(len(index.offsets) - 1):
        index.file.seek(index.offsetBase + index.offsets[i])
        out.append(index.file.read(index.offsets[i + 1] - index.offsets[i]))
    return out


def check_ttf_empty(subset):
    # fontTools builds no glyph order for a font without glyphs, so the
    # tables are checked from their bytes.
    sub = TTFont(subset, lazy=True)
    raw = sub.reader
    if sub["maxp"].numGlyphs != 0 or sub["hhea"].numberOfHMetrics != 0:
        return "glyph counts are not 0"
    if len(raw["hmtx"]) != 0 or len(raw["glyf"]) != 0 or len(raw["loca"]) not in (2, 4):
        return "hmtx, glyf or loca not empty"
    return None


def check_ttf(source, face, subset, target, ids):
    if not ids:
        return check_ttf_empty(subset)
    src = TTFont(source, fontNumber=int(face), lazy=True)
    sub = TTFont(subset, lazy=True)
    place = {}
    for i, g in enumerate(ids):
        place[g] = i
    order = sub.getGlyphOrder()
    if len(order) < len(ids):
        return "fewer glyphs than asked: %d < %d" % (len(order), len(ids))
    src_order = src.getGlyphOrder()
    for i, old in enumerate(ids):
        a = sub["hmtx"][order[i]][0]
        b = src["hmtx"][src_order[old]][0]
        if a != b:
            return "glyph %d (old %d) advance %d, source %d" % (i, old, a, b)
    best = src.getBestCmap()
    if target == "mac":
        tables = sub["cmap"].tables
        if len(tables) != 1 or (tables[0].platformID, tables[0].platEncID) != (1, 0):
            return "Mac Roman subset without a single (1, 0) subtable"
        got = {code: sub.getGlyphID(name) for code, name in tables[0].cmap.items()}
        expect = {}
        for ch, name in best.items():
            g = src.getGlyphID(name)
            if g != 0 and g in place and ch in MAC_OF:
                expect[MAC_OF[ch]] = place[g]
        got = {c: g for c, g in got.items() if g != 0}
        if got != expect:
            diff = sorted(set(got.items()) ^ set(expect.items()))[:5]
            return "Mac Roman cmap differs: %s" % diff
        return None
    got = sub.getBestCmap() or {}
    for ch, name in best.items():
        g = src.getGlyphID(name)
        if g == 0 or g not in place:
            continue
        if ch not in got:
            return "U+%04X lost" % ch
        if sub.getGlyphID(got[ch]) != place[g]:
            return "U+%04X maps to %d, expected %d" % (ch, sub.getGlyphID(got[ch]), place[g])
    for ch in got:
        if ch not in best or src.getGlyphID(best[ch]) not in place:
            return "U+%04X mapped but not kept" % ch
    return None


def check_cff(source, face, subset, convert, ids):
    src = TTFont(source, fontNumber=int(face), lazy=True)
    stop = src["CFF "].cff.topDictIndex[0]
    data = open(subset, "rb").read()
    if data[:1] != b"\x01":
        return "not a bare CFF table"
    fs = cffLib.CFFFontSet()
    fs.decompile(io.BytesIO(data), None)
    top = fs.topDictIndex[0]
    src_cs = raw_charstrings(stop)
    sub_cs = raw_charstrings(top)
    if sub_cs != [src_cs[g] for g in ids]:
        return "charstrings differ from the source's in list order"
    n = len(ids)
    src_cid = hasattr(stop, "ROS")
    if src_cid:
        if top.ROS != stop.ROS:
            return "ROS %s, source %s" % (top.ROS, stop.ROS)
        if getattr(top, "CIDCount", 8720) != getattr(stop, "CIDCount", 8720):
            return "CIDCount changed"
        if n == 0:
            return None  # no glyph to name or select a Font DICT for
        want = [stop.charset[g] for g in ids]
        if list(top.charset) != want:
            return "CID charset differs"
        if [top.FDSelect[i] for i in range(n)] != [stop.FDSelect[g] for g in ids]:
            return "FDSelect differs"
        return None
    if convert == "1" and n >= 256:
        if top.ROS != ("Adobe", "Identity", 0):
            return "converted ROS %s" % (top.ROS,)
        if top.CIDCount != n:
            return "CIDCount %d, expected %d" % (top.CIDCount, n)
        if list(top.charset) != [".notdef"] + ["cid%05d" % i for i in range(1, n)]:
            return "converted charset is not identity"
        if any(top.FDSelect[i] != 0 for i in range(n)) or len(top.FDArray) != 1:
            return "converted FDSelect/FDArray"
        return None
    if hasattr(top, "ROS"):
        return "name-keyed subset became CID-keyed"
    want = [stop.charset[g] for g in ids]
    if list(top.charset)[:n] != want:
        return "charset differs: %s vs %s" % (list(top.charset)[:4], want[:4])
    return None


def check_facts(source, face, facts_file):
    src = TTFont(source, fontNumber=int(face), lazy=True)
    top = src["CFF "].cff.topDictIndex[0]
    lines = open(facts_file).read().split("\n")
    cid = lines[0].split(" ")
    if hasattr(top, "ROS"):
        if cid != ["cid"] + [str(x) for x in top.ROS]:
            return "ROS %s, fontTools %s" % (cid, top.ROS)
    elif cid != ["name"]:
        return "CID information for a name-keyed font"
    enc = getattr(top, "Encoding", "StandardEncoding")
    want = {"StandardEncoding": "standard", "ExpertEncoding": "expert"}.get(enc, "custom") if not hasattr(top, "ROS") else "standard"
    if lines[1] != want:
        return "encoding %s, fontTools %s" % (lines[1], want)
    kind = lines[2]
    entries = [x for x in lines[3:] if x]
    charset = list(top.charset)
    if kind == "cid":
        names = [".notdef"] + ["cid%05d" % int(c) for c in entries[1:]]
    elif kind == "names":
        names = entries
    else:
        return "predefined charset %s; fontTools names %d glyphs" % (kind, len(charset))
    if names != charset:
        return "charset differs from fontTools' (%d vs %d entries)" % (len(names), len(charset))
    return None


def main():
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        name, kind, source, face, subset, target, convert, idtext = f
        ids = [] if idtext == "-" else [int(x) for x in idtext.split(",")]
        try:
            if kind == "facts":
                err = check_facts(source, face, subset)
            elif kind == "ttf":
                err = check_ttf(source, face, subset, target, ids)
            else:
                err = check_cff(source, face, subset, convert, ids)
        except Exception as e:  # a font fontTools cannot read back is a failure
            err = "fontTools: %s: %s" % (type(e).__name__, e)
        print(name, "ok" if err is None else "FAIL " + err, flush=True)


main()
