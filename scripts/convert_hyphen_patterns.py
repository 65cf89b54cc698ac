#!/usr/bin/env python3
"""Turns a hyphenation dictionary of Debian's hyphen-* packages into a plain
pattern file: UTF-8, one pattern a line, nothing else.

The source's first line names its character set. Only the last level is
kept when the file has several (hyphen-de's first level lists compound
boundaries, not syllables). Keyword lines (HYPHENMIN settings, NOHYPHEN),
comments and the non-standard patterns with "/" replacements are dropped.

Usage: convert_hyphen_patterns.py SOURCE.dic TARGET.pat
"""
import sys

KEYWORDS = ("LEFTHYPHENMIN", "RIGHTHYPHENMIN", "COMPOUNDLEFTHYPHENMIN",
            "COMPOUNDRIGHTHYPHENMIN", "NOHYPHEN", "NEXTLEVEL")


def convert(raw: bytes) -> str:
    first, _, body = raw.partition(b"\n")
    charset = first.strip().decode("ascii").lower().replace("iso8859", "iso-8859")
    lines = body.decode(charset).split("\n")
    if "NEXTLEVEL" in (line.strip() for line in lines):
        last = max(i for i, line in enumerate(lines) if line.strip() == "NEXTLEVEL")
        lines = lines[last + 1:]
    kept = []
    for line in lines:
        line = line.strip()
        if not line or line.startswith(("%", "#")) or line.split()[0] in KEYWORDS or "/" in line:
            continue
        kept.append(line)
    return "\n".join(kept) + "\n"


def main() -> None:
    source, target = sys.argv[1], sys.argv[2]
    with open(source, "rb") as f:
        text = convert(f.read())
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main()
