#!/usr/bin/python3
"""Hyphenates a word list with pyphen, the oracle of the pattern matcher.

Usage: pyphen_oracle.py PATTERNS.pat WORDS OUTPUT

pyphen reads the same pattern format, with three differences the oracle
removes first: it wants the character set on the first line; it keeps only
the last of several patterns with the same letters, where the matcher keeps
them all (which is the per-position maximum); and it reads two digits in a
row as two places, shifting the rest of the pattern, where the format gives
both to one place (hyphen-de has such a pattern, 5ab61la1ge). The oracle
hands pyphen each place's highest digit alone. Breaks are asked with
left 1 and right 2, the matcher's own bounds.

Each output line is: word TAB breaks TAB breaks-of-the-normalised-word.
The third field is filled only for words holding a combining mark or a
format character: the breaks pyphen gives for the word with marks composed
into their letters and format characters dropped, as indices of the
original word. The harness uses it to check that a difference on such a
word is only that folding.
"""
import os
import sys
import tempfile
import unicodedata

import pyphen

def merged_patterns(text):
    merged = {}
    for line in text.split("\n"):
        line = line.strip()
        if not line:
            continue
        letters, values = "", [0]
        for ch in line:
            if ch in "0123456789":
                values[-1] = max(values[-1], int(ch))
            else:
                letters += ch
                values.append(0)
        if not letters or max(values) == 0:
            continue  # the matcher adds nothing for such a line
        old = merged.get(letters)
        merged[letters] = values if old is None else [max(a, b) for a, b in zip(old, values)]
    out = []
    for letters, values in merged.items():
        out.append("".join((str(v) if v else "") + ch for v, ch in zip(values, letters)) +
                   (str(values[len(letters)]) if values[len(letters)] else ""))
    return "\n".join(out) + "\n"


def normalised(word):
    """The word with marks composed and format characters dropped, and for
    each of its characters the index of the original character."""
    chars, origin = [], []
    for i, ch in enumerate(word):
        cat = unicodedata.category(ch)
        if cat == "Cf":
            continue
        if cat.startswith("M") and chars:
            composed = unicodedata.normalize("NFC", chars[-1] + ch)
            if len(composed) == 1:
                chars[-1] = composed
                continue
        chars.append(ch)
        origin.append(i)
    return "".join(chars), origin


def needs_folding(word):
    return any(unicodedata.category(ch) == "Cf" or unicodedata.category(ch).startswith("M") for ch in word)


def main():
    patterns, words, output = sys.argv[1:4]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(patterns, encoding="utf-8") as f:
        text = merged_patterns(f.read())
    with tempfile.NamedTemporaryFile("w", suffix=".dic", encoding="utf-8", delete=False) as dic:
        dic.write("UTF-8\n" + text)
    try:
        hyphenator = pyphen.Pyphen(filename=dic.name, left=1, right=2)
        with open(words, encoding="utf-8") as f, open(output, "w", encoding="utf-8") as out:
            for word in f:
                word = word.strip()
                if not word:
                    continue
                breaks = ",".join(str(p) for p in hyphenator.positions(word))
                folded = ""
                if needs_folding(word):
                    plain, origin = normalised(word)
                    folded = ",".join(str(origin[p]) for p in hyphenator.positions(plain)) or "none"
                out.write(f"{word}\t{breaks}\t{folded}\n")
    finally:
        os.unlink(dic.name)


if __name__ == "__main__":
    main()
