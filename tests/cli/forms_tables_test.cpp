// Documents with form controls and with tables in another writing mode,
// converted end to end: the job succeeds, the PDF passes qpdf's check and
// its text is where pdftotext finds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run.h"

namespace zelvar::test {
namespace {

bool have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// The exit status and standard output of a shell command.
std::pair<int, std::string> shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return {-1, out};
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return {::pclose(p), out};
}

struct converted {
  std::string dir = make_temp_dir();
  zelvar_run run;
  explicit converted(const std::string& html, std::vector<std::string> args = {}) {
    write_file(dir + "/in.html", html);
    args.insert(args.end(), {"in.html", "-o", "out.pdf"});
    run = run_zelvar(args, dir);
  }
  std::string pdf() const { return dir + "/out.pdf"; }
  ~converted() {
    ::unlink((dir + "/in.html").c_str());
    ::unlink(pdf().c_str());
    ::rmdir(dir.c_str());
  }
};

void expect_sound_pdf_with(const converted& c, const std::vector<std::string>& words) {
  ASSERT_EQ(c.run.exit_status, 0) << c.run.err;
  if (!have("qpdf") || !have("pdftotext")) GTEST_SKIP() << "qpdf or pdftotext not installed";
  const auto [check, report] = shell("qpdf --check '" + c.pdf() + "' 2>&1");
  EXPECT_EQ(check, 0) << report;
  const auto [status, text] = shell("pdftotext '" + c.pdf() + "' - 2>&1");
  EXPECT_EQ(status, 0) << text;
  for (const std::string& w : words) EXPECT_NE(text.find(w), std::string::npos) << w << " in:\n" << text;
}

// Controls become fields when asked for. They stand as blocks of their own
// here: controls inside a line are inline blocks, which line layout places.
TEST(Documents, FormControlsOfEveryKindLeaveTheirBoxesAndSayFieldsAreNotWritten) {
  const converted c(
      "<!DOCTYPE html><title>Form</title><style>input, select, textarea, button { display: block }</style>"
      "<form action='/send' method='post'>"
      "<p>Name</p><input name='n' value='Ada' size='10' lang='fr-CA'><input type='password' value='x'>"
      "<p>Agree</p><input type='checkbox' name='a' checked><input type='radio' name='r'>"
      "<textarea name='t' rows='3' cols='20'>Some longer text that wraps</textarea>"
      "<select name='s'><option>One<option selected>Two</select>"
      "<select name='m' multiple size='2'><option>A<option>B<option selected>C</select>"
      "<input list='l' name='d' value='x'><datalist id='l'><option value='x' label='Ex'></datalist>"
      "<button type='submit' formmethod='get'>Send</button><input type='reset'>"
      "<input type='hidden' name='h' value='1'><input type='image' alt='Go'>"
      "<p>After the form</p></form>",
      {"--pdf-forms"});
  expect_sound_pdf_with(c, {"Name", "Agree", "After the form"});
  std::size_t count = 0;
  for (std::size_t at = 0; (at = c.run.err.find("form fields are not built yet", at)) != std::string::npos; ++at)
    ++count;
  EXPECT_EQ(count, 1u) << c.run.err;
}

TEST(Documents, AVerticalTableOnAHorizontalPageConvertsWhole) {
  const converted c(
      "<!DOCTYPE html><title>Table</title><p>Before"
      "<table style='writing-mode: vertical-rl; border-spacing: 2pt'>"
      "<tr><td>North</td><td>South</td></tr><tr><td>East</td><td>West</td></tr></table>"
      "<p>After");
  expect_sound_pdf_with(c, {"Before", "After", "North", "West"});
  EXPECT_EQ(c.run.err.find("not built yet"), std::string::npos) << c.run.err;
}

// Pages of alternating margins: left pages give 35mm on the left, right
// pages 15mm. A table that starts on a right page and goes on over several
// keeps every word within the content area of the page it lands on: none
// runs past the paper's edge, and none is lost.
TEST(Documents, ATableOverPagesOfAlternatingWidthsStaysOnEachPage) {
  std::string cells[2];
  for (int i = 0; i < 1200; ++i) cells[i % 2] += "w" + std::to_string(1000 + i) + " ";
  const converted c(
      "<!DOCTYPE html><title>Table</title><style>@page { size: 148mm 210mm; margin: 15mm }"
      " @page :left { margin-left: 35mm }</style>"
      "<table border=1 style='width: 100%'><tr><td>" + cells[0] + "</td><td>" + cells[1] + "</td></tr></table>");
  ASSERT_EQ(c.run.exit_status, 0) << c.run.err;
  if (!have("pdftotext")) GTEST_SKIP() << "pdftotext not installed";
  const auto [status, xml] = shell("pdftotext -bbox '" + c.pdf() + "' - 2>&1");
  ASSERT_EQ(status, 0) << xml;
  const double mm = 72 / 25.4, width = 148 * mm;
  const auto number_after = [&](const std::string& key, std::size_t from) {
    return std::stod(xml.substr(xml.find(key, from) + key.size()));
  };
  int page = 0, words = 0, left_pages_with_words = 0;
  for (std::size_t at = xml.find("<page "); at != std::string::npos; ++page) {
    const std::size_t next = xml.find("<page ", at + 1);
    // The first page is a right page.
    const double left = page % 2 == 0 ? 15 * mm : 35 * mm, right = width - 15 * mm;
    bool any = false;
    for (std::size_t w = xml.find("<word ", at); w < next; w = xml.find("<word ", w + 1)) {
      const double x0 = number_after("xMin=\"", w), x1 = number_after("xMax=\"", w);
      EXPECT_GE(x0, left) << "page " << page + 1;
      EXPECT_LE(x1, right) << "page " << page + 1;
      ++words, any = true;
    }
    if (any && page % 2 == 1) ++left_pages_with_words;
    at = next;
  }
  EXPECT_EQ(words, 1200);
  EXPECT_GE(left_pages_with_words, 2);
}

// A caption that takes all the room a page has left for the table above
// (or below) it: the rows go on to the next page, none is dropped, and no
// error is logged.
TEST(Documents, RowsAfterACaptionThatFillsThePageGoOnToTheNextPage) {
  for (const char* side : {"top", "bottom"}) {
    SCOPED_TRACE(side);
    const converted c(std::string("<!DOCTYPE html><title>Table</title><style>@page { size: 150pt 100pt; margin: 10pt }"
                                  " body { margin: 0; font: 10pt/20pt serif }</style>"
                                  "<table><caption style='caption-side: ") +
                      side +
                      "'>One<br>Two<br>Three<br>Four</caption>"
                      "<tr><td>North</td></tr><tr><td>South</td></tr></table><p>After");
    expect_sound_pdf_with(c, {"Four", "North", "South", "After"});
    EXPECT_EQ(c.run.err.find("unpackable"), std::string::npos) << c.run.err;
    if (IsSkipped()) return;
    // Each word once, the rows in order and before what follows the table.
    const std::string text = shell("pdftotext '" + c.pdf() + "' - 2>&1").second;
    std::size_t last = 0;
    for (const char* w : {"North", "South", "After"}) {
      const std::size_t at = text.find(w);
      ASSERT_NE(at, std::string::npos) << w;
      EXPECT_GE(at, last) << w << " in:\n" << text;
      EXPECT_EQ(text.find(w, at + 1), std::string::npos) << w << " twice in:\n" << text;
      last = at;
    }
    for (const char* w : {"One", "Four"}) {
      const std::size_t at = text.find(w);
      EXPECT_EQ(text.find(w, at + 1), std::string::npos) << w << " twice in:\n" << text;
    }
  }
}

}  // namespace
}  // namespace zelvar::test
