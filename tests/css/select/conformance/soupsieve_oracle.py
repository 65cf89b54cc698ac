# Reads the documents and selectors that conformance.selectors_soupsieve
# generated (one JSON object per line) and writes, for every selector, the
# data-n numbers of the elements soupsieve selects, or "ERR" and the reason.
import json
import sys

import bs4
import soupsieve

NAMESPACES = {"a": "urn:a", "b": "urn:b"}


def main(src, dst):
    with open(src, encoding="utf-8") as f, open(dst, "w", encoding="utf-8") as out:
        for line in f:
            case = json.loads(line)
            parser = "html5lib" if case["kind"] == "html" else "xml"
            soup = bs4.BeautifulSoup(case["markup"], parser)
            for sel in case["selectors"]:
                try:
                    found = soupsieve.select(sel, soup, namespaces=NAMESPACES)
                    out.write(" ".join(e.get("data-n", "?") for e in found) + "\n")
                except Exception as e:  # the other engine refused the selector
                    out.write("ERR " + type(e).__name__ + " " + str(e).replace("\n", " ")[:200] + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
