#!/usr/bin/python3
"""Writes src/unicode/blocks_table.inc: the Unicode block ranges whose names
the block lookup knows, read from Blocks.txt (Debian package unicode-data).

The names are a fixed list (the blocks of Unicode 8.0); blocks added by later
versions are left out, so their code points belong to no block. Run once after
a change of the list:  scripts/gen_unicode_blocks.py [Blocks.txt]
"""
import pathlib
import sys

NAMES = """Basic Latin|Latin-1 Supplement|Latin Extended-A|Latin Extended-B|IPA Extensions|Spacing Modifier Letters|Combining Diacritical Marks|Greek and Coptic|Cyrillic|Cyrillic Supplement|Armenian|Hebrew|Arabic|Syriac|Arabic Supplement|Thaana|NKo|Samaritan|Mandaic|Arabic Extended-A|Devanagari|Bengali|Gurmukhi|Gujarati|Oriya|Tamil|Telugu|Kannada|Malayalam|Sinhala|Thai|Lao|Tibetan|Myanmar|Georgian|Hangul Jamo|Ethiopic|Ethiopic Supplement|Cherokee|Unified Canadian Aboriginal Syllabics|Ogham|Runic|Tagalog|Hanunoo|Buhid|Tagbanwa|Khmer|Mongolian|Unified Canadian Aboriginal Syllabics Extended|Limbu|Tai Le|New Tai Lue|Khmer Symbols|Buginese|Tai Tham|Combining Diacritical Marks Extended|Balinese|Sundanese|Batak|Lepcha|Ol Chiki|Sundanese Supplement|Vedic Extensions|Phonetic Extensions|Phonetic Extensions Supplement|Combining Diacritical Marks Supplement|Latin Extended Additional|Greek Extended|General Punctuation|Superscripts and Subscripts|Currency Symbols|Combining Diacritical Marks for Symbols|Letterlike Symbols|Number Forms|Arrows|Mathematical Operators|Miscellaneous Technical|Control Pictures|Optical Character Recognition|Enclosed Alphanumerics|Box Drawing|Block Elements|Geometric Shapes|Miscellaneous Symbols|Dingbats|Miscellaneous Mathematical Symbols-A|Supplemental Arrows-A|Braille Patterns|Supplemental Arrows-B|Miscellaneous Mathematical Symbols-B|Supplemental Mathematical Operators|Miscellaneous Symbols and Arrows|Glagolitic|Latin Extended-C|Coptic|Georgian Supplement|Tifinagh|Ethiopic Extended|Cyrillic Extended-A|Supplemental Punctuation|CJK Radicals Supplement|Kangxi Radicals|Ideographic Description Characters|CJK Symbols and Punctuation|Hiragana|Katakana|Bopomofo|Hangul Compatibility Jamo|Kanbun|Bopomofo Extended|CJK Strokes|Katakana Phonetic Extensions|Enclosed CJK Letters and Months|CJK Compatibility|CJK Unified Ideographs Extension A|Yijing Hexagram Symbols|CJK Unified Ideographs|Yi Syllables|Yi Radicals|Lisu|Vai|Cyrillic Extended-B|Bamum|Modifier Tone Letters|Latin Extended-D|Syloti Nagri|Common Indic Number Forms|Phags-pa|Saurashtra|Devanagari Extended|Kayah Li|Rejang|Hangul Jamo Extended-A|Javanese|Myanmar Extended-B|Cham|Myanmar Extended-A|Tai Viet|Meetei Mayek Extensions|Ethiopic Extended-A|Latin Extended-E|Cherokee Supplement|Meetei Mayek|Hangul Syllables|Hangul Jamo Extended-B|High Surrogates|High Private Use Surrogates|Low Surrogates|Private Use Area|CJK Compatibility Ideographs|Alphabetic Presentation Forms|Arabic Presentation Forms-A|Variation Selectors|Vertical Forms|Combining Half Marks|CJK Compatibility Forms|Small Form Variants|Arabic Presentation Forms-B|Halfwidth and Fullwidth Forms|Specials|Linear B Syllabary|Linear B Ideograms|Aegean Numbers|Ancient Greek Numbers|Ancient Symbols|Phaistos Disc|Lycian|Carian|Coptic Epact Numbers|Old Italic|Gothic|Old Permic|Ugaritic|Old Persian|Deseret|Shavian|Osmanya|Elbasan|Caucasian Albanian|Linear A|Cypriot Syllabary|Imperial Aramaic|Palmyrene|Nabataean|Hatran|Phoenician|Lydian|Meroitic Hieroglyphs|Meroitic Cursive|Kharoshthi|Old South Arabian|Old North Arabian|Manichaean|Avestan|Inscriptional Parthian|Inscriptional Pahlavi|Psalter Pahlavi|Old Turkic|Old Hungarian|Rumi Numeral Symbols|Brahmi|Kaithi|Sora Sompeng|Chakma|Mahajani|Sharada|Sinhala Archaic Numbers|Khojki|Multani|Khudawadi|Grantha|Tirhuta|Siddham|Modi|Takri|Ahom|Warang Citi|Pau Cin Hau|Cuneiform|Cuneiform Numbers and Punctuation|Early Dynastic Cuneiform|Egyptian Hieroglyphs|Anatolian Hieroglyphs|Bamum Supplement|Mro|Bassa Vah|Pahawh Hmong|Miao|Kana Supplement|Duployan|Shorthand Format Controls|Byzantine Musical Symbols|Musical Symbols|Ancient Greek Musical Notation|Tai Xuan Jing Symbols|Counting Rod Numerals|Mathematical Alphanumeric Symbols|Sutton SignWriting|Mende Kikakui|Arabic Mathematical Alphabetic Symbols|Mahjong Tiles|Domino Tiles|Playing Cards|Enclosed Alphanumeric Supplement|Enclosed Ideographic Supplement|Miscellaneous Symbols and Pictographs|Emoticons|Ornamental Dingbats|Transport and Map Symbols|Alchemical Symbols|Geometric Shapes Extended|Supplemental Arrows-C|Supplemental Symbols and Pictographs|CJK Unified Ideographs Extension B|CJK Unified Ideographs Extension C|CJK Unified Ideographs Extension D|CJK Unified Ideographs Extension E|CJK Compatibility Ideographs Supplement|Tags|Variation Selectors Supplement|Supplementary Private Use Area-A|Supplementary Private Use Area-B""".split("|")


def main():
    source = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode/Blocks.txt")
    wanted = set(NAMES)
    assert len(NAMES) == 262 and len(wanted) == 262
    blocks = []
    for line in source.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        span, name = (part.strip() for part in line.split(";"))
        if name in wanted:
            first, last = (int(x, 16) for x in span.split(".."))
            blocks.append((first, last, name))
    found = [name for _, _, name in blocks]
    missing = wanted - set(found)
    if missing:
        sys.exit(f"not in {source}: {sorted(missing)}")
    if found != NAMES:
        sys.exit("block order differs from the list")
    out = pathlib.Path(__file__).resolve().parent.parent / "src/unicode/blocks_table.inc"
    lines = [f"// Generated by scripts/gen_unicode_blocks.py from {source.name}; do not edit.\n"]
    lines += [f'{{0x{a:04X}, 0x{b:04X}, "{n}"}},\n' for a, b, n in blocks]
    out.write_text("".join(lines), encoding="utf-8")


main()
