// Documents built to hurt: deep nesting, a huge table, a letter under a
// tall stack of marks, and contents whose page numbers never settle. Each
// converts, or fails with a message; none may crash or outlive its time
// limit.
#include <gtest/gtest.h>

#include <string>

#include "pdf_tools.h"
#include "run.h"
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
  // The entry ends in its target's page number in capital roman numerals:
  // on page VIII, "Entry VIII" is wider than the entry and takes two lines
  // of 80pt, which push the target to page IX; "Entry IX" takes one, and
  // the target comes back to page VIII.
  std::string html =
      "<!DOCTYPE html><style>@page { size: 200pt 200pt; margin: 10pt }"
      ".filler { break-after: page }"
      ".toc { width: 60pt; line-height: 80pt; margin: 0; font-size: 12pt }"
      ".toc a::after { content: target-counter(attr(href url), page, upper-roman) }"
      "#target { margin: 0; height: 20pt; font-size: 10pt }</style><body>";
  for (int i = 1; i <= 7; ++i) html += "<div class=filler>page " + std::to_string(i) + "</div>";
  html += "<p class=toc>Entry <a href='#target'></a></p><div style='height: 30pt'></div>"
          "<h1 id=target>Target</h1></body>";
  const zelvar_run r = survive(html, 300);
  // The passes go round, and stop at the first that repeats the one at
  // their bound, which is written.
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find("cross-references did not settle: layout repeats itself every 2 passes"), std::string::npos)
      << r.err;
}

TEST(Hostile, FootnoteCallsInAWordCutAtOverflowAreNumberedOnceUnderEachBreaker) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  ZELVAR_REQUIRE_PDF_TOOLS();
  // One word too long for the column, a footnote call after every 30
  // letters: each line is cut at overflow, and the calls it cuts off go
  // back to be evaluated on the next line. Queued again from the state
  // the cut-off items left, they were numbered 100, 126, 147 and on.
  std::string word;
  for (int i = 0; i < 8; ++i) word += "abcdefghijklmnopqrstuvwxyzabcd<span style='float: footnote'>note</span>";
  for (const char* breaker : {"text-align: justify", "", "zelvar-line-break-choices: fast"}) {
    SCOPED_TRACE(breaker);
    folder dir;
    dir.write("d.html", "<!DOCTYPE html><style>@page { size: 70pt 400pt; margin: 5pt } p { overflow-wrap: break-word; " +
                            std::string(breaker) + " }</style><p>" + word + "</p>");
    const zelvar_run r = run_zelvar({"d.html", "-o", "x.pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::string digits;
    for (const char c : pdf_text(dir.at("x.pdf")))
      if (c >= '0' && c <= '9') digits += c;
    EXPECT_EQ(digits, "12345678");
  }
}

TEST(Hostile, HundredThousandNestedInlineElementsUnderEachBreaker) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const std::size_t depth = 100000;
  const std::string nest = repeat("<span>", depth) + "deep text here " + repeat("</span>", depth);
  for (const char* breaker : {"text-align: justify", "", "zelvar-line-break-choices: fast"}) {
    const zelvar_run r =
        survive("<!DOCTYPE html><style>p { " + std::string(breaker) + " }</style><p>" + nest + "</p>", 120);
    EXPECT_EQ(r.exit_status, 0) << breaker << "\n" << r.err;
  }
}

// Inline blocks nested twelve deep in a justified paragraph, each setting a
// line count its one line cannot meet: every packing of a block warns, and
// each block is packed twice for every packing of the one around it. A
// packing kept and taken again says its warnings again, so the log holds
// them all, as many as packing every block anew gives: 2 + 4 + ... + 2^12.
TEST(Hostile, NestedInlineBlocksWithUnmetLineCountsWarnAtEveryPacking) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const int depth = 12;
  const std::size_t n = static_cast<std::size_t>(depth);
  const zelvar_run r = survive("<!DOCTYPE html><style>p { text-align: justify } span { zelvar-n-lines: -3 shorter }"
                               "</style><p>" + repeat("<span style=\"display: inline-block\">x ", n) + "inner" +
                                   repeat("</span>", n) + "</p>",
                               60);
  ASSERT_EQ(r.exit_status, 0) << r.err.substr(0, 2000);
  const std::string warning = "page 1: warning: Failed to change number of lines by 3\n";
  std::size_t said = 0;
  for (std::size_t at = r.err.find(warning); at != std::string::npos; at = r.err.find(warning, at + 1)) ++said;
  EXPECT_EQ(said, (std::size_t{1} << (depth + 1)) - 2);
  EXPECT_EQ(r.err.size(), said * (warning.size() + std::string("zelvar: ").size()));
}

TEST(Hostile, EmojiCutUnderBreakWordLetTheProcessEndCleanly) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  // A word of emoji sequences, cut line after line by the line-by-line
  // breakers: the cut's run was still held when the process ended, and
  // freed the emoji font's face after the font context had gone.
  const std::string word = repeat("\U0001F469\u200D\U0001F469\u200D\U0001F467", 100);
  for (const char* breaker : {"", "zelvar-line-break-choices: fast"}) {
    const zelvar_run r = survive("<!DOCTYPE html><style>p { overflow-wrap: break-word; " + std::string(breaker) +
                                     " }</style><p>" + word + "</p>",
                                 60);
    EXPECT_EQ(r.exit_status, 0) << breaker << "\n" << r.err;
  }
}

// Runs that an overflow-wrap cut must split line after line: each cut
// costs what stays on its line, so each breaker gets through them in well
// under a second where a rescan of the run per line took minutes.
TEST(Hostile, OverflowWrapCutsHugeRunsUnderEachBreaker) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const struct {
    const char* what;
    std::string css, body;
  } runs[] = {
      {"a 1 MB word", "", std::string(1 << 20, 'w')},
      {"100,000 preserved spaces", "white-space: pre-wrap;", "a" + std::string(100000, ' ') + "b"},
      {"100,000 no-break spaces", "", "a" + repeat("\u00A0", 100000) + "b"},
  };
  for (const auto& run : runs)
    for (const char* breaker : {"text-align: justify", "", "zelvar-line-break-choices: fast"}) {
      const zelvar_run r = survive("<!DOCTYPE html><style>p { overflow-wrap: break-word; " + run.css +
                                       std::string(breaker) + " }</style><p>" + run.body + "</p>",
                                   60);
      EXPECT_EQ(r.exit_status, 0) << run.what << ", " << breaker << "\n" << r.err;
    }
}

TEST(Hostile, LetterUnderThreeHundredThousandCombiningMarks) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  // Each mark stacks on the one before, so the stack is as deep as it is tall.
  const zelvar_run r = survive("<!DOCTYPE html><p>a" + repeat("\u0301", 300000) + "</p>", 120);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

}  // namespace
}  // namespace zelvar::test
