// Documents with form controls and with tables in another writing mode,
// converted end to end: the job succeeds, the PDF passes qpdf's check and
// its text is where pdftotext finds it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>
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

struct word_box {
  int page = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // y down from the page's top
  std::string text;
};

// Every word pdftotext finds, with its box.
std::vector<word_box> word_boxes(const std::string& pdf) {
  const std::string xml = shell("pdftotext -bbox '" + pdf + "' - 2>&1").second;
  const auto number_after = [&](const char* key, std::size_t from) {
    return std::stod(xml.substr(xml.find(key, from) + std::string(key).size()));
  };
  std::vector<word_box> out;
  int page = 0;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    if (xml.compare(at, 6, "<page ") == 0) ++page;
    if (xml.compare(at, 6, "<word ") != 0) continue;
    const std::size_t open = xml.find('>', at) + 1;
    out.push_back({page, number_after("xMin=\"", at), number_after("yMin=\"", at), number_after("xMax=\"", at),
                   number_after("yMax=\"", at), xml.substr(open, xml.find('<', open) - open)});
  }
  return out;
}

// A caption that leaves less room on an empty page than the first row's
// first line needs: the row does not go beside it there. Drawn there all
// the same, the row had a bottom caption drawn over it, or ran past the
// page's foot under a top one; a caption shown only on the following pages
// met each of the rows after the first page so. Now no two words overlap,
// none lies below the page's area, and every row and the paragraph after
// the table come once.
TEST(Documents, ARowThatDoesNotFitBesideItsCaptionsIsNeitherDrawnUnderThemNorPastThePage) {
  const std::string six_lines = "zq0000<br>zq0001<br>zq0002<br>zq0003<br>zq0004<br>zq0005";
  const std::string long_cell = "zq0012 zq0013 zq0014 zq0015 zq0016 zq0017 zq0018 zq0019 zq0020 zq0021";
  std::string short_rows;
  for (int i = 30; i < 40; ++i) short_rows += "<tr><td>zq00" + std::to_string(i) + "</td></tr>";
  struct case_ {
    const char* name;
    const char* body_style;
    std::string caption_style;
    std::string rows;
  };
  const std::vector<case_> cases = {
      {"bottom caption, row of several lines", "", "caption-side: bottom", "<tr><td>" + long_cell + "</td></tr>"},
      {"bottom caption, in two columns", "columns: 2; column-gap: 10pt", "caption-side: bottom",
       "<tr><td>" + long_cell + "</td></tr>"},
      {"bottom caption, rows of one line", "", "caption-side: bottom", "<tr><td>zq0012</td></tr><tr><td>zq0013</td></tr>"},
      {"top caption, in two columns", "columns: 2; column-gap: 10pt", "caption-side: top",
       "<tr><td>" + long_cell + "</td></tr>"},
      {"bottom caption on the following pages", "", "caption-side: bottom; zelvar-caption-page: following",
       short_rows},
      {"bottom caption, row in a relatively positioned block", "", "caption-side: bottom",
       "<tr><td><div style='position: relative'>" + long_cell + "</div></td></tr>"},
  };
  for (const case_& k : cases) {
    SCOPED_TRACE(k.name);
    const converted c("<!DOCTYPE html><title>Table</title><style>@page { size: 200pt 100pt; margin: 10pt }"
                      " body { margin: 0; font: 8pt/12pt serif; " + std::string(k.body_style) +
                      " } caption { text-align: left }</style><table style='width: 100%'><caption style='" +
                      k.caption_style + "'>" + six_lines + "</caption>" + k.rows + "</table><p>zq0900 zq0901");
    expect_sound_pdf_with(c, {"zq0005", "zq0900"});
    if (IsSkipped()) return;
    const std::vector<word_box> words = word_boxes(c.pdf());
    for (std::size_t i = 0; i < words.size(); ++i) {
      const word_box& a = words[i];
      EXPECT_LE(a.y1, 90.5) << a.text << " on page " << a.page;
      for (std::size_t j = i + 1; j < words.size(); ++j) {
        const word_box& b = words[j];
        const bool overlap = a.page == b.page && std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 1 &&
                             std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 1;
        EXPECT_FALSE(overlap) << a.text << " and " << b.text << " on page " << a.page;
      }
    }
    const std::string text = shell("pdftotext '" + c.pdf() + "' - 2>&1").second;
    const std::string once = k.rows + " zq0900 zq0901";
    for (std::size_t at = 0; (at = once.find("zq", at)) != std::string::npos; ++at) {
      const std::string w = once.substr(at, 6);
      const std::size_t first = text.find(w);
      EXPECT_NE(first, std::string::npos) << w << " in:\n" << text;
      EXPECT_EQ(text.find(w, first + 1), std::string::npos) << w << " twice in:\n" << text;
    }
  }
}

// A bottom caption is measured before the rows, but placed after them: a
// footnote called in a row takes room at the page's foot that the caption
// counted on. The caption's lines that no longer fit there were lost; now
// every word of the caption, the rows and the footnote is kept, once, and
// what of the caption goes on comes before the text after the table. A
// caption shown again on the next page is shown there whole, with no rest
// of it above; in columns the footnote stays on the paper.
TEST(Documents, ABottomCaptionKeepsItsWordsWhenItsRowsCallFootnotes) {
  const std::string caption = "zc01 zc02 zc03 zc04 zc05 zc06 zc07 zc08 zc09 zc10 zc11 zc12";
  const std::string note = "<span class=fn>zf01 zf02 zf03 zf04 zf05 zf06 zf07 zf08 zf09 zf10 zf11 zf12</span>";
  const auto text_of = [](int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s += "zq" + std::to_string(1000 + i) + " ";
    return s;
  };
  const auto rows_of = [&](int n, int with_note) {
    std::string s;
    for (int i = 10; i < 10 + n; ++i)
      s += "<tr><td>zr" + std::to_string(i) + "a" + (i == with_note ? note : "") + "</td><td>zr" + std::to_string(i) +
           "b</td></tr>";
    return s;
  };
  struct case_ {
    const char* name;
    std::string text;
    std::string rows;
    std::string caption_page = "first";
    std::string after = "";
    bool columns = false;
  };
  const std::vector<case_> cases = {
      {"the table fits whole", text_of(1, 37), rows_of(1, 10)},
      {"the table breaks after the row with the note", text_of(1, 12), rows_of(12, 14)},
      {"a caption for all pages", text_of(1, 12), rows_of(12, 14), "all"},
      {"a caption for the following pages", text_of(1, 12), rows_of(20, 24), "following"},
      {"in balanced columns", text_of(1, 16), rows_of(1, 10), "first", text_of(101, 120), true},
  };
  for (const case_& k : cases) {
    SCOPED_TRACE(k.name);
    const converted c("<!DOCTYPE html><title>Table</title><style>@page { size: 200pt 150pt; margin: 10pt }"
                      " body { margin: 0; font: 8pt/10pt serif" +
                      std::string(k.columns ? "; columns: 2; column-gap: 8pt" : "") +
                      " } p { margin: 0 } .fn { float: footnote }</style><p>" + k.text +
                      "</p><table style='width: 100%'><caption style='caption-side: bottom; zelvar-caption-page: " +
                      k.caption_page + "'>" + caption + "</caption>" + k.rows + "</table><p>zq0900 " + k.after +
                      "</p>");
    expect_sound_pdf_with(c, {"zq0900"});
    if (IsSkipped()) return;
    const std::vector<word_box> words = word_boxes(c.pdf());
    std::map<std::string, int> seen;
    std::map<std::pair<int, std::string>, int> on_page;
    for (const word_box& w : words) {
      ++seen[w.text];
      ++on_page[{w.page, w.text}];
    }
    // Reading order: by page, then by column, then down the column.
    const auto place = [&](const std::string& word) {
      for (const word_box& w : words)
        if (w.text == word) return std::make_tuple(w.page, k.columns && w.x0 > 100 ? 1 : 0, w.y0);
      return std::make_tuple(0, 0, 0.0);
    };
    const bool repeated = k.caption_page != "first";
    const std::string once = (repeated ? "" : caption) + " zf01 zf12 " + k.text + k.after;
    for (std::size_t at = 0; (at = once.find('z', at)) != std::string::npos; ++at) {
      const std::string w = once.substr(at, once.find(' ', at) - at);
      EXPECT_EQ(seen[w], 1) << w;
    }
    for (std::size_t at = 0; (at = caption.find('z', at)) != std::string::npos; ++at) {
      const std::string w = caption.substr(at, caption.find(' ', at) - at);
      EXPECT_GE(seen[w], 1) << w;
      for (const auto& [page_word, n] : on_page) {
        if (page_word.second == w) {
          EXPECT_EQ(n, 1) << w << " on page " << page_word.first;
        }
      }
    }
    if (!repeated) {
      EXPECT_LT(place("zc12"), place("zq0900"));
    }
  }
}

// A relatively positioned cell is drawn moved while its row stays where it
// fits: moved past the room, it forces nothing. Its table keeps its place
// after the text above it, and a caption for all pages is on each of them.
TEST(Documents, ARelativelyPositionedCellLeavesItsTableAndCaptionsWhereTheyFit) {
  std::string rows;
  for (int i = 10; i < 70; ++i)
    rows += "<tr><td>zq" + std::to_string(i) + "a</td><td class=n>zq" + std::to_string(i) + "b</td></tr>";
  const std::string head = "<!DOCTYPE html><title>Table</title><style>@page { size: 300pt 200pt; margin: 10pt }"
                           " body { margin: 0; font: 8pt/12pt serif } p { margin: 0 } td { border: 1px solid }"
                           " td.n { position: relative; top: ";
  {
    SCOPED_TRACE("caption on all pages");
    const converted c(head + "6pt }</style><p>zq0001</p><table><caption style='zelvar-caption-page: all'>zqcap"
                             "</caption><thead><tr><td>zqh1</td><td>zqh2</td></tr></thead>" +
                      rows + "</table><p>zq0900");
    expect_sound_pdf_with(c, {"zqcap", "zq69b", "zq0900"});
    if (IsSkipped()) return;
    std::map<int, int> rows_on, captions_on;
    for (const word_box& w : word_boxes(c.pdf())) {
      if (w.text == "zqcap") ++captions_on[w.page];
      if (w.text.size() == 5 && w.text.back() == 'a') ++rows_on[w.page];
    }
    EXPECT_GE(rows_on.size(), 3u);
    for (const auto& [page, n] : rows_on) EXPECT_EQ(captions_on[page], 1) << "page " << page;
  }
  {
    SCOPED_TRACE("table after text");
    std::string text;
    for (int i = 1; i <= 12; ++i) text += "<p>zqfill" + std::to_string(i) + "</p>";
    const converted c(head + "20pt }</style>" + text +
                      "<table><caption>zqcap</caption><tr><td>zq10a</td><td class=n>zq10b</td></tr></table>"
                      "<p>zq0900");
    expect_sound_pdf_with(c, {"zqcap", "zq10a", "zq0900"});
    if (IsSkipped()) return;
    for (const word_box& w : word_boxes(c.pdf())) {
      if (w.text == "zqfill12" || w.text == "zqcap" || w.text == "zq10a") {
        EXPECT_EQ(w.page, 1) << w.text;
      }
    }
  }
}

}  // namespace
}  // namespace zelvar::test
