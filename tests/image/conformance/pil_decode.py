"""Decodes every PNG of a folder with Pillow into RGBA reference files.

Each output <name>.rgba holds "width height\n" and then 8-bit RGBA rows;
16-bit samples keep their high byte. A file Pillow refuses gets no output.
The transparency key of gray images is applied here on the stored sample
values, since Pillow compares it with samples it has already scaled.
"""
import os
import struct
import sys

from PIL import Image


def ihdr(path):
    with open(path, "rb") as f:
        head = f.read(33)
    width, height, depth, color_type = struct.unpack(">IIBB", head[16:26])
    return depth, color_type


def rgba(path):
    depth, color_type = ihdr(path)
    im = Image.open(path)
    im.load()
    key = im.info.get("transparency")
    if im.mode in ("I", "I;16", "I;16B"):
        out = bytearray()
        for v in im.getdata():
            g = (v >> 8) & 0xFF
            out += bytes((g, g, g, 0 if key is not None and v == key else 255))
        return im.size, bytes(out)
    if color_type == 0 and isinstance(key, int):
        scale = 255 // ((1 << depth) - 1)
        out = bytearray()
        for v in im.convert("L").getdata():
            out += bytes((v, v, v, 0 if v == key * scale else 255))
        return im.size, bytes(out)
    if color_type == 2 and depth == 16:
        # Pillow keeps only the high bytes: a 16-bit key cannot be applied.
        im.info.pop("transparency", None)
        return im.size, im.convert("RGB").convert("RGBA").tobytes()
    return im.size, im.convert("RGBA").tobytes()


def main():
    src, dst = sys.argv[1], sys.argv[2]
    os.makedirs(dst, exist_ok=True)
    for name in sorted(os.listdir(src)):
        if not name.endswith(".png"):
            continue
        try:
            (w, h), data = rgba(os.path.join(src, name))
        except Exception:  # noqa: BLE001 - a refused file simply has no reference
            continue
        with open(os.path.join(dst, name[:-4] + ".rgba"), "wb") as f:
            f.write(b"%d %d\n" % (w, h))
            f.write(data)


if __name__ == "__main__":
    main()
