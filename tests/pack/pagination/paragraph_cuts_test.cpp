// A paragraph cut by pages at different places must keep its lines: where
// nothing on the page feeds back into line breaking (no hyphens, no page
// reads, widows and orphans 1), a line's words and its place across the
// body depend on the line width alone. Each document is laid out on pages
// of several heights and on one page tall enough for all of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pack/wire/wire.h"
#include "paginate_fixture.h"

namespace zelvar::pack {
namespace {

using test::page_lines;
using test::paginate;

// Words of 1 to 11 letters from a fixed sequence, so that lines end at
// many different widths.
std::string words(std::uint32_t seed, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    seed = seed * 1664525u + 1013904223u;
    const int len = 1 + static_cast<int>((seed >> 16) % 11);
    for (int k = 0; k < len; ++k) {
      seed = seed * 1664525u + 1013904223u;
      out += static_cast<char>('a' + (seed >> 16) % 26);
    }
  }
  return out;
}

struct line_at {
  std::string text;
  double x;
  bool operator==(const line_at&) const = default;
};
void PrintTo(const line_at& l, std::ostream* os) { *os << '"' << l.text << "\" at " << l.x; }

std::vector<line_at> lines_in_order(const std::string& body, const std::string& css, int page_height) {
  const auto p = paginate({body}, css + " @page { size: 200pt " + std::to_string(page_height) + "pt; margin: 10pt }");
  std::vector<line_at> out;
  for (const auto& page : p.result.pages)
    for (const auto& l : page_lines(page.page)) out.push_back({l.text, l.x});
  return out;
}

TEST(ParagraphCuts, LinesStayTheSameWhereverAPageEnds) {
  wire::install_stages();
  const std::string base =
      "head { display: none } html, body, p, span { margin: 0 } html, body, p { display: block }"
      " body { font-size: 10pt; line-height: 13pt } p { orphans: 1; widows: 1; margin-bottom: 4pt }"
      " .d { border: 1.5pt solid; padding: 0 3pt } .l { font-size: 14pt }";
  std::string body;
  for (int j = 0; j < 8; ++j) {
    const std::uint32_t seed = 7u + static_cast<std::uint32_t>(j);
    body += "<p>" + words(seed, 30 + 11 * j) + " <span class=d>" + words(seed * 3, 6) + "</span> <span class=l>" +
            words(seed * 5, 4) + "</span> " + words(seed * 7, 20) + "</p>";
  }
  struct row {
    const char* name;
    const char* css;
  };
  // Each kind of breaking, and what a continued paragraph must not repeat:
  // its first line's indent and first-line style, its last line's alignment.
  const row rows[] = {
      {"best fit", ""},
      {"first fit", "p { zelvar-line-break-choices: fast }"},
      {"total fit, justified", "p { text-align: justify }"},
      {"total fit, ragged", "p { zelvar-line-break-choices: body-lookahead }"},
      {"indent and first line", "p { text-indent: 24pt } p::first-line { font-size: 13pt; letter-spacing: 0.5pt }"},
      {"justified, last line right", "p { text-align: justify; text-align-last: right; text-indent: -12pt }"},
  };
  for (const row& r : rows) {
    const std::string css = base + " " + r.css;
    const auto whole = lines_in_order(body, css, 14000);
    ASSERT_GT(whole.size(), 80u) << r.name;
    for (const int h : {200, 301, 457}) EXPECT_EQ(lines_in_order(body, css, h), whole) << r.name << ", pages " << h << " pt high";
  }
}

}  // namespace
}  // namespace zelvar::pack
