// Documents built to hurt: deep nesting, a huge table, and contents whose
// page numbers never settle. Each converts, or fails with a message; none
// may crash or outlive its time limit.
#include <gtest/gtest.h>

#include <string>

#include "support/pinned_fonts.h"
#include "survive.h"

namespace zelvar::test {
namespace {

TEST(Hostile, HundredThousandNestedDivs) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const std::size_t depth = 100000;
  const std::string open = repeat("<div>", depth), close = repeat("</div>", depth);
  // HTML nests no deeper than the parser allows; XML stops with the parser's error.
  const zelvar_run html = survive("<!DOCTYPE html><body>" + open + "deep" + close, 120);
  EXPECT_EQ(html.exit_status, 0) << html.err;
  const zelvar_run xhtml =
      survive("<html xmlns='http://www.w3.org/1999/xhtml'><body>" + open + "deep" + close + "</body></html>", 120, "d.xhtml");
  EXPECT_EQ(xhtml.exit_status, 1) << xhtml.err;
}

TEST(Hostile, TwentyThousandRowTable) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  std::string rows;
  for (int i = 0; i < 20000; ++i)
    rows += "<tr><td>" + std::to_string(i) + "<td>row " + std::to_string(i) + "<td>" + std::to_string(i * 7 % 1000);
  const zelvar_run r = survive("<!DOCTYPE html><table><thead><tr><th>N<th>Name<th>Value</thead>" + rows + "</table>", 300);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

TEST(Hostile, ContentsWhosePageNumbersNeverSettle) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  // The contents entry shows its target's page in capital roman numerals,
  // one character per line: on page VIII the entry takes four lines and
  // pushes the target to page IX; on page IX it takes two and the target
  // comes back to page VIII.
  std::string html =
      "<!DOCTYPE html><style>@page { size: 200pt 200pt; margin: 10pt }"
      ".filler { break-after: page }"
      ".toc a::after { content: target-counter(attr(href url), page, upper-roman);"
      " display: block; width: 1px; word-break: break-all; line-height: 40pt }"
      "#target { margin: 0; height: 20pt; font-size: 10pt }</style><body>";
  for (int i = 1; i <= 7; ++i) html += "<div class=filler>page " + std::to_string(i) + "</div>";
  html += "<div class=toc style='line-height: 10pt'><a href='#target'></a></div><div style='height: 30pt'></div>"
          "<h1 id=target>Target</h1></body>";
  const zelvar_run r = survive(html, 300);
  // Whether this layout settles or not, the run must end with a PDF: the
  // bound of ten passes and its warning are pinned by the engine's tests
  // with a paginator double, as a document that surely oscillates is hard
  // to write by hand.
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

}  // namespace
}  // namespace zelvar::test
