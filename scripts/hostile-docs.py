#!/usr/bin/python3
"""Writes the hostile documents that scripts/asan-check.sh runs through the
sanitized program: deep nesting of blocks, inlines, tables and flex boxes,
huge tables, a 5 MB paragraph, many footnotes and chains of them, many
paragraphs, one block taller than many pages, contents whose page numbers
never settle, saturating counters, tooltips on every cell. Usage: hostile-docs.py DIR"""
import os
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def write(name, text):
    with open(os.path.join(out, name + ".html"), "w") as f:
        f.write(text)


HEAD = "<!DOCTYPE html><html><head><style>%s</style></head><body>"
for fill in ("prefer-fill", "prefer-balance"):
    page = "@page { zelvar-page-fill: %s }" % fill
    rows = "".join("<tr><td>%d<td>row %d<td>%d" % (i, i, i * 7 % 1000) + ("<td rowspan=3>s" if i % 50 == 0 else "")
                   for i in range(10000))
    write("table10000-" + fill, HEAD % page + "<table><thead><tr><th>N<th>Name<th>Value</thead>"
          "<tfoot><tr><td>f<td>f<td>f</tfoot>" + rows + "</table>")
    for kind, display in (("inline", "inline"), ("block", "block")):
        write("footnotes10000-%s-%s" % (kind, fill), HEAD % (page + ".fn{float:footnote;display:%s}" % display) +
              "".join("<p>Text %d<span class=fn>Note %d</span> more.</p>" % (i, i) for i in range(10000)))
    write("bigblock100pages-" + fill, HEAD % (page + "div{break-inside:avoid}") +
          "<div style='height:%dpt'>x</div>" % (100 * 680))
    write("paras100000-" + fill, HEAD % page + "<section>" +
          "".join("<p>Paragraph %d of words.</p>" % i for i in range(100000)) + "</section>")

write("table20000", HEAD % "" + "<table><thead><tr><th>N<th>Name<th>Value</thead>" +
      "".join("<tr><td>%d<td>row %d<td>%d" % (i, i, i * 7 % 1000) for i in range(20000)) + "</table>")
words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor "
write("paragraph5mb", HEAD % "" + "<p>" + words * (5 * 1024 * 1024 // len(words)) + "</p>")
# The entry ends in its target's page number in capital roman numerals: on
# page VIII the entry takes two lines and pushes the target to page IX,
# where one line holds it and the target comes back (with this machine's
# default serif font; the width is what matters).
write("contents-unsettled", HEAD % ("@page{size:200pt 200pt;margin:10pt}.filler{break-after:page}"
                                    ".toc{width:60pt;line-height:80pt;margin:0;font-size:12pt}"
                                    ".toc a::after{content:target-counter(attr(href url),page,upper-roman)}"
                                    "#target{margin:0;height:20pt;font-size:10pt}") +
      "<div class=filler>page</div>" * 7 + "<p class=toc>Entry <a href='#target'></a></p>"
      "<div style='height:30pt'></div><h1 id=target>Target</h1>")
# A thousand footnotes each called inside the one before, in the flow's
# footnote area and in a positioned one.
for region, css in (("static", ""), ("positioned", "@page{@footnote{position:absolute;bottom:0}}")):
    write("footnote-chain1000-" + region, HEAD % (css + ".fn{float:footnote}") + "<p>call" +
          "".join("<span class=fn>note %d " % i for i in range(1000)) + "</span>" * 1000 + "</p>")
write("nested-divs100000", HEAD % "" + "<div>" * 100000 + "deep" + "</div>" * 100000)
write("nested-blocks100000", HEAD % "div{display:block;margin:0.01pt 0;padding-left:0.001pt;border-top:0.01pt solid}" +
      "<div>" * 100000 + "deep" + "</div>" * 100000)
write("nested-inlines100000", HEAD % "span{font-weight:bold}" + "<span>" * 100000 + "deep" + "</span>" * 100000)
write("nested-mixed20000", HEAD % "" + "<div><span><b>" * 20000 + "deep" + "</b></span></div>" * 20000)
for n in (200, 600):
    write("nested-tables%d" % n, HEAD % "" + "<table><tr><td>" * n + "deep" + "</td></tr></table>" * n)
write("nested-flexcol600", HEAD % "div{display:flex;flex-direction:column}" + "<div>" * 600 + "x" + "</div>" * 600)
write("nested-flexrow600", HEAD % "div{display:flex;flex-wrap:wrap}" + "<div>" * 600 + "x" + "</div>" * 600)
write("nested-flex-table600", HEAD % ".f{display:flex}" + "<div class=f><table><tr><td>" * 300 + "x" +
      "</td></tr></table></div>" * 300)
write("counters-saturate", HEAD % "body{counter-reset:c} p{counter-increment:c 2147483647}"
      "p::before{content:counter(c) ' ' counters(c, '.')}" + "<p>x</p>" * 100000)
write("counters-10000-resets", HEAD % ("body{counter-reset:%s} p{counter-increment:c5000}" %
                                        " ".join("c%d" % i for i in range(10000))) + "<p></p>" * 100000)
write("strings100000", HEAD % "p{string-set:%s}" % ", ".join(["s content()"]) +
      "".join("<p style='string-set:s%d content()'>%d</p>" % (i, i) for i in range(100000)))
write("tooltips100x100", HEAD % "table,td{zelvar-tooltip:'tip'}" + "<table>" + "".join("<tr>" + "<td>c" * 100 for _ in range(100)) + "</table>")
write("negative-sizes", HEAD % ("@page{size:100pt 100pt;margin:10pt 60pt;@top-center{content:'x';width:-50pt}}"
                                ".f{display:flex;width:-10pt;height:-5pt}.f div{flex:1 1 -5pt;margin:-30pt}"
                                "td{width:-20pt;padding:-3pt}") +
      "<div class=f><div>a</div><div>b</div></div><table><tr><td>a<td style='width:-1%'>b</table>")
write("tall-flex-item", HEAD % "@page{size:200pt 200pt}.f{display:flex;flex-direction:column}" +
      "<div class=f><div style='height:1000pt;break-inside:avoid'>tall</div><div>after</div></div>")
# A sidenote taller than its region can never be placed, a page float
# taller than the page may never fit: both end, dropped with a warning.
write("tall-sidenote-and-float", HEAD % ("@page{size:300pt 300pt;margin:20pt 100pt 20pt 20pt}"
                                         ".s{float:rightnote;height:2000pt;width:80pt}"
                                         ".f{float:top;height:2000pt;break-inside:avoid}") +
      "<p>before<span class=s>tall sidenote</span> after</p><p>text</p><div class=f>tall float</div><p>end</p>")
write("cell-spans", HEAD % "" + "<table><tr><td colspan=100000 rowspan=100000>a<td colspan=0>b<tr>" +
      "<td>c" * 1000 + "</table>")
write("rowgroups100000", HEAD % "" + "<table>" + "<tbody><tr><td>x</td></tr></tbody>" * 100000 + "</table>")
write("tabs", HEAD % "pre{tab-size:1000000000}" + "<pre>" + "a\tb\t\t\tc\n" * 100 + "</pre>")
