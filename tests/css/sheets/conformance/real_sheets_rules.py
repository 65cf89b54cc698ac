"""Lists the qualified rules of the style sheets that four Debian packages
install, as an independent parser reads them, for the real-sheets suite.

Prints JSON: a list of {"file", "rules": [{"line", "prelude", "decls":
[[name, important, line]], "block_line", "conditions"}]}, where block_line is
the line of the outermost enclosing at-rule (null at the top level) and
conditions lists the enclosing @media and @supports rules as [keyword,
prelude], outermost first."""
import json
import os
import subprocess
import sys

import tinycss2

PACKAGES = ["libjs-bootstrap4", "node-normalize.css", "libjs-jquery-ui", "fonts-font-awesome"]


def sheet_files():
    seen = set()
    for package in PACKAGES:
        listing = subprocess.run(["dpkg-query", "-L", package], capture_output=True, text=True, check=True)
        for path in listing.stdout.split("\n"):
            if not path.endswith(".css") or not os.path.isfile(path) or "/lintian/" in path:
                continue
            real = os.path.realpath(path)
            if real not in seen:
                seen.add(real)
                yield real


def rules_of(nodes, block_line, conditions, out):
    for node in nodes:
        if node.type == "qualified-rule":
            decls = []
            for d in tinycss2.parse_declaration_list(node.content, skip_comments=True, skip_whitespace=True):
                if d.type == "declaration":
                    decls.append([d.name, d.important, d.source_line])
            out.append({"line": node.source_line, "prelude": tinycss2.serialize(node.prelude).strip(),
                        "decls": decls, "block_line": block_line, "conditions": conditions})
        elif node.type == "at-rule" and node.content is not None and node.lower_at_keyword in ("media", "supports"):
            inner = tinycss2.parse_rule_list(node.content, skip_comments=True, skip_whitespace=True)
            rules_of(inner, block_line if block_line is not None else node.source_line,
                     conditions + [[node.lower_at_keyword, tinycss2.serialize(node.prelude)]], out)


def main():
    result = []
    for path in sorted(sheet_files()):
        with open(path, "rb") as f:
            rules, _ = tinycss2.parse_stylesheet_bytes(f.read(), skip_comments=True, skip_whitespace=True)
        out = []
        rules_of(rules, None, [], out)
        result.append({"file": path, "rules": out})
    json.dump(result, sys.stdout)


main()
