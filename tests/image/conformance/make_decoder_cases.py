"""Writes the image-decoder cases and their reference pixels.

Usage: make_decoder_cases.py GO_TESTDATA OUT_DIR

Every case is an input file and <name>.ref: "width height mode\\n" and the
reference samples (mode L, LA, RGB, RGBA or CMYK, 8 bits; 16-bit sources
keep their high byte). cases.txt lists "name file expect tolerance
orientation": expect is ok or fail, tolerance the largest sample difference
allowed (0 where the same library decodes both), orientation the expected
flags as three digits (flip_horiz, rotate_180, transpose) or "-".
"""
import os
import shutil
import struct
import subprocess
import sys

from PIL import Image, ImageDraw

GO, OUT = sys.argv[1], sys.argv[2]
os.makedirs(OUT, exist_ok=True)
cases = []


def write_ref(name, im):
    if im.mode in ("I", "I;16", "I;16B"):
        high = bytes((v >> 8) & 0xFF for v in im.getdata())
        im = Image.frombytes("L", im.size, high)
    if im.mode in ("1", "P", "PA"):
        im = im.convert("RGBA" if "transparency" in im.info or im.mode == "PA" else "RGB")
    with open(os.path.join(OUT, name + ".ref"), "wb") as f:
        f.write(b"%d %d %s\n" % (im.size[0], im.size[1], im.mode.encode()))
        f.write(im.tobytes())


def case(name, file, expect="ok", tolerance=0, orientation="-", ref=None):
    cases.append("%s %s %s %d %s" % (name, file, expect, tolerance, orientation))
    if ref is not None:
        write_ref(name, ref)


def source_image(mode="RGB"):
    im = Image.new("RGB", (61, 47), (20, 40, 60))
    d = ImageDraw.Draw(im)
    for x in range(61):
        d.line([(x, 0), (x, 46)], fill=(x * 4, 255 - x * 3, (x * 7) % 256))
    d.ellipse([10, 8, 40, 38], fill=(250, 200, 10))
    d.rectangle([30, 20, 58, 44], fill=(5, 5, 200))
    return im


# Go's JPEG and GIF files.
for name in sorted(os.listdir(GO)):
    path = os.path.join(GO, name)
    base = name.rsplit(".", 1)[0].replace(".", "_")
    if name.endswith(".jpeg"):
        shutil.copy(path, os.path.join(OUT, name))
        # Go's "truncated" progressive file is whole (it ends with EOI) but
        # carries only the first scans: it decodes, as it does in Go. A file
        # really cut inside its data must fail.
        if name == "video-001.progressive.jpeg":
            with open(path, "rb") as f:
                data = f.read()
            with open(os.path.join(OUT, "cut.progressive.jpeg"), "wb") as f:
                f.write(data[: len(data) // 2])
            case("jpeg_cut_progressive", "cut.progressive.jpeg", "fail")
        im = Image.open(path)
        im.load()
        case("jpeg_" + base, name, ref=im)
    elif name.endswith(".gif"):
        shutil.copy(path, os.path.join(OUT, name))
        im = Image.open(path)
        im.seek(0)
        im.load()
        case("gif_" + base, name, ref=im.convert("RGBA"))


# TIFF layouts, written by Pillow (and one by hand).
src = source_image()
rgba = src.copy()
rgba.putalpha(Image.linear_gradient("L").resize(src.size))
tiffs = {
    "tiff_gray8": (src.convert("L"), {}),
    "tiff_gray16": (Image.frombytes("I;16", src.size,
                                    b"".join(struct.pack("<H", v * 257 + 3) for v in src.convert("L").getdata())), {}),
    "tiff_rgb": (src, {}),
    "tiff_rgba": (rgba, {}),
    "tiff_cmyk": (src.convert("CMYK"), {}),
    "tiff_palette": (src.convert("P", palette=Image.ADAPTIVE, colors=16), {}),
    "tiff_lzw": (src, {"compression": "tiff_lzw"}),
    "tiff_deflate": (src, {"compression": "tiff_adobe_deflate"}),
    "tiff_jpeg": (src, {"compression": "jpeg", "quality": 90}),
}
for name, (im, options) in tiffs.items():
    im.save(os.path.join(OUT, name + ".tif"), **options)
    back = Image.open(os.path.join(OUT, name + ".tif"))
    back.load()
    case(name, name + ".tif", tolerance=2 if name == "tiff_jpeg" else 0, ref=back)


def bilevel_min_is_white(path, im):
    """An uncompressed 1-bit TIFF with photometric 0 (white is zero)."""
    w, h = im.size
    rows = b""
    for y in range(h):
        bits = 0
        row = bytearray()
        for x in range(w):
            bits = (bits << 1) | (1 if im.getpixel((x, y)) < 128 else 0)
            if x % 8 == 7:
                row.append(bits)
                bits = 0
        if w % 8:
            row.append(bits << (8 - w % 8))
        rows += bytes(row)
    entries = [(256, 3, 1, w), (257, 3, 1, h), (258, 3, 1, 1), (259, 3, 1, 1), (262, 3, 1, 0),
               (273, 4, 1, 0), (277, 3, 1, 1), (278, 3, 1, h), (279, 4, 1, len(rows))]
    ifd_at = 8 + len(rows)
    out = b"II*\0" + struct.pack("<I", ifd_at) + rows + struct.pack("<H", len(entries))
    for tag, typ, count, value in entries:
        if tag == 273:
            value = 8
        packed = struct.pack("<H", value) + b"\0\0" if typ == 3 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, typ, count) + packed
    out += b"\0\0\0\0"
    with open(path, "wb") as f:
        f.write(out)


gray = src.convert("L")
bilevel_min_is_white(os.path.join(OUT, "tiff_bilevel.tif"), gray)
back = Image.open(os.path.join(OUT, "tiff_bilevel.tif"))
back.load()
case("tiff_bilevel", "tiff_bilevel.tif", ref=back.convert("L"))


# WebP: lossy, lossless, alpha, animated (first frame smaller than the canvas).
for name, im, options in [
    ("webp_lossy", src, {"quality": 80}),
    ("webp_lossless", src, {"lossless": True}),
    ("webp_alpha", rgba, {"lossless": True}),
]:
    im.save(os.path.join(OUT, name + ".webp"), **options)
    back = Image.open(os.path.join(OUT, name + ".webp"))
    back.load()
    case(name, name + ".webp", ref=back)
frames = [src.convert("RGBA"), source_image().transpose(Image.FLIP_LEFT_RIGHT).convert("RGBA")]
frames[0].save(os.path.join(OUT, "webp_animated.webp"), save_all=True, append_images=frames[1:], lossless=True)
back = Image.open(os.path.join(OUT, "webp_animated.webp"))
back.seek(0)
back.load()
case("webp_animated", "webp_animated.webp", ref=back.convert("RGBA"))


# AVIF by avifenc, references by avifdec (the same library converts).
src.save(os.path.join(OUT, "avif_src.png"))
rgba.save(os.path.join(OUT, "avif_src_alpha.png"))
for name, source, args, orientation in [
    ("avif_8bit", "avif_src.png", ["--depth", "8"], "-"),
    ("avif_10bit", "avif_src.png", ["--depth", "10"], "-"),
    ("avif_alpha", "avif_src_alpha.png", ["--depth", "8"], "-"),
    ("avif_irot1", "avif_src.png", ["--depth", "8", "--irot", "1"], "111"),
    ("avif_imir1", "avif_src.png", ["--depth", "8", "--imir", "1"], "100"),
    ("avif_irot2_imir0", "avif_src.png", ["--depth", "8", "--irot", "2", "--imir", "0"], "100"),
]:
    target = os.path.join(OUT, name + ".avif")
    subprocess.run(["avifenc", "-s", "10"] + args + [os.path.join(OUT, source), target], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    decoded = os.path.join(OUT, name + "_ref.png")
    subprocess.run(["avifdec", "--depth", "8", target, decoded], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    back = Image.open(decoded)
    back.load()
    # 10-bit files decode to 16 bits here and to 8 bits in the reference:
    # the two roundings may differ by one step.
    case(name, name + ".avif", tolerance=1 if name == "avif_10bit" else 0, orientation=orientation, ref=back)

with open(os.path.join(OUT, "cases.txt"), "w") as f:
    f.write("\n".join(cases) + "\n")
