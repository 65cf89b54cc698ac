// Documents built to hurt: deep nesting, one enormous paragraph, a huge
// table, and contents whose page numbers never settle. Each converts, or
// fails with a message; none may crash or outlive its time limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pdf_tools.h"
#include "run.h"
#include "support/pinned_fonts.h"

namespace zelvar::test {
namespace {

// Runs the document and checks that the run ended by itself, with a PDF that
// qpdf accepts or with an error in the log and no file. Returns the run.
zelvar_run survive(const std::string& html, int timeout_seconds) {
  folder dir;
  write_file(dir.at("d.html"), html);
  run_setup setup;
  setup.directory = dir.path;
  setup.timeout_seconds = timeout_seconds;
  const zelvar_run r = run_zelvar_with({"d.html", "-o", "x.pdf"}, setup);
  EXPECT_FALSE(r.timed_out) << "still running after " << timeout_seconds << " s";
  EXPECT_EQ(r.signal, 0) << r.err.substr(0, 4000);
  const bool written = std::filesystem::exists(dir.at("x.pdf"));
  if (r.exit_status == 0) {
    EXPECT_TRUE(written);
    if (written && !missing_pdf_tool()) {
      EXPECT_EQ(qpdf_problems(dir.at("x.pdf")), "");
    }
  } else if (r.exit_status == 1) {
    EXPECT_FALSE(written);
    EXPECT_NE(r.err.find(": error: "), std::string::npos) << "a failure says why:\n" << r.err;
  } else {
    ADD_FAILURE() << "exit status " << r.exit_status << "\n" << r.err.substr(0, 4000);
  }
  return r;
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Hostile, HundredThousandNestedDivs) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const std::size_t depth = 100000;
  survive("<!DOCTYPE html><body>" + repeat("<div>", depth) + "deep" + repeat("</div>", depth), 600);
}

TEST(Hostile, FiveMegabyteParagraph) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const std::string words = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor ";
  survive("<!DOCTYPE html><p>" + repeat(words, 5 * 1024 * 1024 / words.size()) + "</p>", 600);
}

TEST(Hostile, TwentyThousandRowTable) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  std::string rows;
  for (int i = 0; i < 20000; ++i)
    rows += "<tr><td>" + std::to_string(i) + "<td>row " + std::to_string(i) + "<td>" + std::to_string(i * 7 % 1000);
  survive("<!DOCTYPE html><table><thead><tr><th>N<th>Name<th>Value</thead>" + rows + "</table>", 600);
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
  // The last layout is written with a warning; while page counters in text
  // are not laid out yet, the run stops naming that.
  if (r.exit_status == 0) {
    EXPECT_NE(r.err.find("cross-references did not settle after 10 passes"), std::string::npos) << r.err;
  } else {
    EXPECT_NE(r.err.find("is not built yet"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace zelvar::test
