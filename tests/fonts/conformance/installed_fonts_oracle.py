"""The installed faces as fontconfig lists them and fontTools reads them.

For every sfnt face of the fontconfig configuration in force (FONTCONFIG_FILE)
that is not a named instance, one tab-separated line: file, face index,
family names (joined by U+001F), the expected weight and width class and the
slant flag of its description, units per em, OS/2 fsType, and for a fixed set
of characters "code:glyph:advance" from the face's best cmap and hmtx ("-"
where the cmap has no glyph).

The description follows the rules the formatter states: fontconfig's weight on
the OpenType scale stands for the host weight, its width as the nearest width
class; the OS/2 weight class wins when it lies in 1..1000 unless it says 400
for a face the host does not call regular, and then the OS/2 width class wins
unless it is 5 or out of range.
"""
import subprocess
import sys

from fontTools.ttLib import TTFont

SAMPLE = [0x20, 0x41, 0x61, 0x30, 0xE9, 0x416, 0x5D0, 0x627, 0x915, 0xE01, 0x4E2D, 0x3042, 0x1F600, 0x2BD1, 0x2013]

# fontconfig's weight scale against OpenType's, the table its converter
# interpolates in.
WEIGHTS = [(0, 100), (0, 100), (40, 200), (50, 300), (55, 350), (75, 380), (80, 400), (100, 500), (180, 600),
           (200, 700), (205, 800), (210, 900), (215, 1000)]
WIDTHS = [50, 63, 75, 87, 100, 113, 125, 150, 200]


def ot_weight(fc):
    w = int(fc + 0.5)
    if w < 0 or w > 215:
        return -1
    for i in range(1, len(WEIGHTS)):
        if w <= WEIGHTS[i][0]:
            f0, o0 = WEIGHTS[i - 1]
            f1, o1 = WEIGHTS[i]
            if w == f1:
                return o1
            return int(o0 + (w - f0) * (o1 - o0) / (f1 - f0) + 0.5)
    return 1000


def width_class(fc):
    best = 0
    for i in range(1, 9):
        if abs(WIDTHS[i] - fc) < abs(WIDTHS[best] - fc):
            best = i
    return best + 1


def description(fc_weight, fc_width, os2):
    weight = ot_weight(fc_weight)
    width = width_class(fc_width)
    if os2 is not None and 1 <= os2[0] <= 1000 and not (os2[0] == 400 and weight != 400):
        w = os2[1]
        if 1 <= w <= 9 and w != 5:
            width = w
        return os2[0], width
    return (weight if 1 <= weight <= 1000 else 400), width


def main():
    fmt = "%{file}\t%{index}\t%{fontformat}\t%{weight}\t%{width}\t%{slant}\t%{family}\n"
    listing = subprocess.run(["fc-list", "--format", fmt], capture_output=True, text=True, check=True).stdout
    for line in sorted(set(listing.splitlines())):
        parts = line.split("\t")
        if len(parts) != 7:
            continue
        path, index, fmt_name, weight, width, slant, families = parts
        index = int(index)
        if fmt_name not in ("TrueType", "CFF") or index >> 16:
            continue
        try:
            fc_weight, fc_width, fc_slant = float(weight), float(width), int(slant)
        except ValueError:
            print("\t".join([path, str(index), "", "range"]))
            continue
        font = TTFont(path, fontNumber=index, lazy=True)
        os2 = None
        fs_type = 0
        if "OS/2" in font:
            table = font["OS/2"]
            os2 = (table.usWeightClass, table.usWidthClass)
            fs_type = table.fsType
        weight_class, width_cls = description(fc_weight, int(fc_width + 0.5), os2)
        cmap = font.getBestCmap() or {}
        hmtx = font["hmtx"] if "hmtx" in font else None
        samples = []
        for cp in SAMPLE:
            name = cmap.get(cp)
            if name is None:
                samples.append("%d:-:-" % cp)
            else:
                advance = hmtx[name][0] if hmtx is not None else 0
                samples.append("%d:%d:%d" % (cp, font.getGlyphID(name), advance))
        print("\t".join([path, str(index), "\x1f".join(families.split(",")), str(weight_class), str(width_cls),
                         "1" if fc_slant != 0 else "0", str(font["head"].unitsPerEm), str(fs_type),
                         ",".join(samples)]))
        font.close()


if __name__ == "__main__":
    sys.exit(main())
