#!/usr/bin/env bash
# Writes seed inputs for the font fuzz targets into the folder given: small
# subsets of an installed font as TrueType, CFF, WOFF and WOFF2 files, made
# with fontTools (python3-fonttools, python3-brotli).
set -euo pipefail
out=${1:?usage: make_font_seeds.sh OUTPUT_DIR}
mkdir -p "$out"/sfnt "$out"/woff "$out"/woff2
src=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
otf=/usr/share/fonts/opentype/freefont/FreeSans.otf
for text in "A" "fi" "Hello" "ÀÉ→"; do
  n=$(printf '%s' "$text" | md5sum | cut -c1-8)
  /usr/bin/python3 -m fontTools.subset "$src" --text="$text" --output-file="$out/sfnt/$n.ttf"
  /usr/bin/python3 -m fontTools.subset "$otf" --text="$text" --output-file="$out/sfnt/$n.otf"
  /usr/bin/python3 -m fontTools.subset "$src" --text="$text" --flavor=woff --output-file="$out/woff/$n.woff"
  /usr/bin/python3 -m fontTools.subset "$src" --text="$text" --flavor=woff2 --output-file="$out/woff2/$n.woff2"
done
# Embedded bitmaps (EBLC/EBDT) of a TrueType collection member.
/usr/bin/python3 -m fontTools.subset /usr/share/fonts/truetype/arphic/uming.ttc --font-number=0 \
  --text="一二" --output-file="$out/sfnt/uming-bitmaps.ttf"
# Complex scripts: subsets keeping the layout tables of the Indic, Khmer,
# Arabic, Syriac and Thai fonts the shapers read.
noto=/usr/share/fonts/truetype/noto
for pair in "NotoSansDevanagari:कि र्क क्ष" "NotoSansMalayalam:ക്ര ൎക" "NotoSansTelugu:క్ర ర్‍క" \
            "NotoSansSinhala:ක්‍ය" "NotoSansKhmer:ក្រែ" "NotoNaskhArabic:بسم لا" "NotoSansSyriac:ܒܐ" \
            "NotoSansThai:กำ"; do
  name=${pair%%:*}
  /usr/bin/python3 -m fontTools.subset "$noto/$name-Regular.ttf" --text="${pair#*:}◌" --layout-features='*' \
    --output-file="$out/sfnt/$name.ttf"
done
