// End-to-end runs of conversion jobs: the inputs a job takes (files of each
// kind, several at once, standard input), where its PDF goes, and the runs
// that must stop without writing anything.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "pdf_tools.h"
#include "run.h"
#include "support/fixture_fonts.h"
#include "support/pinned_fonts.h"

namespace zelvar::test {
namespace {

TEST(Convert, InputsThatCannotBeLoadedStopTheJobBeforeAnythingIsWritten) {
  struct missing_case {
    std::vector<std::string> args;
    std::string missing;
  };
  const std::vector<missing_case> cases = {
      {{"a.html", "missing.html", "-o", "x.pdf"}, "missing.html"},
      {{"missing.html", "a.html", "-o", "x.pdf"}, "missing.html"},
      {{"--verbose", "gone.xhtml", "-o", "x.pdf"}, "gone.xhtml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    folder dir;
    dir.write("a.html", "<!DOCTYPE html><title>A</title><p>A");
    const zelvar_run r = run_zelvar(c.args, dir.path);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    const auto loading = r.err.find("zelvar: " + c.missing + ": error: could not load input file\n");
    const auto failed = r.err.find("zelvar: error: failed to load all input documents\n");
    EXPECT_NE(loading, std::string::npos) << r.err;
    EXPECT_NE(failed, std::string::npos) << r.err;
    EXPECT_LT(loading, failed);
    // The remaining inputs are not tried, and layout never starts.
    EXPECT_EQ(r.err.find("pagination"), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("x.pdf"));
    if (c.args.front() == "--verbose") {
      EXPECT_NE(r.err.find("zelvar: Finished: failure\n"), std::string::npos);
    }
  }
}

TEST(Convert, TwoInputsConvertIntoOnePdfThatReplacesTheTarget) {
  folder dir;
  dir.write("a.html", "<!DOCTYPE html><title>A</title><p>Alpha");
  dir.write("b.xhtml",
            "<html xmlns='http://www.w3.org/1999/xhtml'><body><p style='break-before: page'>Beta</p></body></html>");
  dir.write("out.pdf", "earlier file");
  const zelvar_run r = run_zelvar({"--verbose", "a.html", "b.xhtml", "-o", "out.pdf"}, dir.path);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::size_t at = 0;
  for (const std::string line :
       {"zelvar: Loading document...\n", "zelvar: loading HTML5 input: a.html\n", "zelvar: Applying style sheets...\n",
        "zelvar: loading XML input: b.xhtml\n", "zelvar: Applying style sheets...\n",
        "zelvar: Preparing document...\n", "zelvar: Converting document...\n", "zelvar: Finished: success\n"}) {
    at = r.err.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << r.err;
  }
  const std::string pdf = read_file(dir.path + "/out.pdf");
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u) << pdf.substr(0, 40);
  EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
  ZELVAR_REQUIRE_PDF_TOOLS();
  EXPECT_EQ(qpdf_problems(dir.at("out.pdf")), "");
  // a's pages come first, each document starts a page, and a's title is the PDF's.
  EXPECT_EQ(pdf_info(dir.at("out.pdf"), "Pages"), "2");
  EXPECT_EQ(pdf_info(dir.at("out.pdf"), "Title"), "A");
  const std::string text = pdf_text(dir.at("out.pdf"));
  EXPECT_TRUE(in_order(text, {"Alpha", "\f", "Beta"})) << text;
}

TEST(Convert, EachKindOfInputGoesToItsParser) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  struct kind_case {
    std::string file;
    std::string source;
    std::vector<std::string> options;
    std::string loading;  // the log line naming the parser
  };
  const std::string xhtml =
      "<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'><head><title>X</title>"
      "<link rel='stylesheet' href='s.css'/></head><body><p class='c'>Kind text</p></body></html>";
  const std::string xml = "<?xml version='1.0'?><?xml-stylesheet type='text/css' href='s.css'?>"
                          "<doc><para>Kind text</para></doc>";
  const std::vector<kind_case> cases = {
      {"d.xhtml", xhtml, {}, "loading XML input: d.xhtml"},
      {"d.xml", xml, {}, "loading XML input: d.xml"},
      // Without an extension the content decides.
      {"plain", xml, {}, "loading XML input: plain"},
      {"page", "<!DOCTYPE html><p>Kind text", {}, "loading HTML5 input: page"},
      // A parser named on the command line wins over the extension.
      {"old.xhtml", "<HTML><BODY><P>Kind text</BODY></HTML>", {"--input=html4"}, "loading HTML4 input: old.xhtml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    folder dir;
    dir.write("s.css", "para { display: block; color: #030 } .c { color: #030 }");
    dir.write(c.file, c.source);
    std::vector<std::string> args = {"--verbose", "--debug", c.file, "-o", "x.pdf"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const zelvar_run r = run_zelvar(args, dir.path);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_NE(r.err.find(c.loading + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(qpdf_problems(dir.at("x.pdf")), "");
    EXPECT_NE(pdf_text(dir.at("x.pdf")).find("Kind text"), std::string::npos);
  }
}

TEST(Convert, StandardInputAndStandardOutputCarryTheDocumentAndThePdf) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  dir.write("d.html", "<!DOCTYPE html><title>Piped</title><p>Through the pipe");
  run_setup piped;
  piped.directory = dir.path;
  piped.stdin_path = dir.at("d.html");
  for (const auto& args : {std::vector<std::string>{"--verbose", "-"}, {"--verbose", "d.html", "-o", "-"}}) {
    SCOPED_TRACE(args[1]);
    const zelvar_run r = run_zelvar_with(args, piped);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Standard input is HTML5 with the display name "-".
    if (args[1] == "-") {
      EXPECT_NE(r.err.find("zelvar: loading HTML5 input: -\n"), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.out.rfind("%PDF-", 0), 0u);
    dir.write("stdout.pdf", r.out);
    EXPECT_EQ(qpdf_problems(dir.at("stdout.pdf")), "");
    EXPECT_NE(pdf_text(dir.at("stdout.pdf")).find("Through the pipe"), std::string::npos);
    EXPECT_FALSE(dir.exists("-"));
  }
}

// Runs that end as the table says: exit status, messages in the order
// given, and whether x.pdf was written.
TEST(Convert, RunsEndAsTheirOptionsAndContentSay) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  struct row {
    std::string name;
    std::string source;
    std::vector<std::string> args;  // before the input; the output is x.pdf
    int status;
    std::vector<std::string> messages;
    bool written;
  };
  const std::string plain = "<!DOCTYPE html><p>Plain text";
  const std::vector<row> rows = {
      {"fail-missing-glyphs with a private-use character",
       "<!DOCTYPE html><p>Private \xEE\x80\x80 use",
       {"--fail-missing-glyphs"},
       1,
       {"not generating PDF due to fail-safe option"},
       false},
      {"missing glyphs without the fail-safe", "<!DOCTYPE html><p>Private \xEE\x80\x80 use", {}, 0, {}, true},
      {"PDF/A-1b with encryption and the profile fail-safe",
       plain,
       {"--pdf-profile=PDF/A-1b", "--encrypt", "--fail-pdf-profile-error"},
       1,
       {"PDF/A-1b does not support encryption", "PDF generation triggered fail-safe option"},
       false},
      {"inline SVG", "<!DOCTYPE html><p>Before<svg style='display: block' width=20 height=20><rect width=10 height=10/></svg>After",
       {}, 0, {"inline SVG not drawn: SVG is not built yet"}, true},
      // A line of nothing but a wide space: the program used to crash on
      // its way out, after writing the file.
      {"a body of one wide space", "<!DOCTYPE html>\xE2\x81\x9F", {}, 0, {}, true},
      {"a script with --javascript", "<!DOCTYPE html><p>Scripted<script>document.title = 'x'</script>",
       {"--javascript"}, 0, {"scripts not run: JavaScript is not built yet"}, true},
  };
  for (const auto& c : rows) {
    SCOPED_TRACE(c.name);
    folder dir;
    dir.write("d.html", c.source);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"d.html", "-o", "x.pdf"});
    const zelvar_run r = run_zelvar(args, dir.path);
    EXPECT_EQ(r.exit_status, c.status) << r.err;
    std::size_t at = 0;
    for (const auto& m : c.messages) {
      at = r.err.find(m, at);
      ASSERT_NE(at, std::string::npos) << m << "\n" << r.err;
    }
    EXPECT_EQ(dir.exists("x.pdf"), c.written) << r.err;
    if (c.written && !missing_pdf_tool()) {
      EXPECT_EQ(qpdf_problems(dir.at("x.pdf")), "");
    }
  }
}

// Converts d.html beside a wide and a tall image into x.pdf, which must
// be clean and show exactly those two, in this order.
zelvar_run convert_beside_two_images(const folder& dir, const std::string& html) {
  dir.write("wide.png", solid_png(30, 10, 200, 0, 0));
  dir.write("tall.png", solid_png(7, 21, 0, 0, 200));
  dir.write("d.html", html);
  const zelvar_run r = run_zelvar({"d.html", "-o", "x.pdf"}, dir.path);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(qpdf_problems(dir.at("x.pdf")), "");
  EXPECT_EQ(pdf_images(dir.at("x.pdf")), (std::vector<std::string>{"30 x 10", "7 x 21"}));
  return r;
}

TEST(Convert, AnImageElementShowsTheImageItsSourceNames) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const zelvar_run r = convert_beside_two_images(
      dir, "<!DOCTYPE html><style>img { display: block }</style><p>Pictures</p>"
           "<img src=wide.png alt=wide><img src=tall.png alt=tall><img src=missing.png alt=gone><p>End");
  // The one that cannot be loaded is named.
  EXPECT_NE(r.err.find("missing.png"), std::string::npos) << r.err;
}

// Generated content shows the first image of a fall-back chain that loads,
// else its text; a comma list without the fall-back function is no value
// at all, so nothing of it shows.
TEST(Convert, GeneratedContentShowsTheFirstImageThatLoadsElseItsText) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const zelvar_run r = convert_beside_two_images(
      dir, "<!DOCTYPE html><style>"
           ".a::before { content: zelvar-fallback(url(missing.png)), zelvar-fallback(url(wide.png)), 'alt A' }"
           ".b::before { content: zelvar-fallback(url(missing.png)), zelvar-fallback(url(gone.png)), 'alt B' }"
           ".c { content: zelvar-fallback(url(gone.png)) }"
           ".d::after { content: ' then ' url(tall.png) ' done' }"
           ".e::after { content: url(missing.png), 'never' }"
           "</style><p class=a>Para A</p><p class=b>Para B</p><div class=c>Kept C</div><p class=d>Para D</p>"
           "<p class=e>Para E</p>");
  const std::string text = pdf_text(dir.at("x.pdf"));
  EXPECT_TRUE(in_order(text, {"Para A", "alt B", "Para B", "Kept C", "Para D then", "Para E"})) << text;
  // The text after the image shares its line; extraction may read it last.
  EXPECT_NE(text.find("done"), std::string::npos) << text;
  EXPECT_EQ(text.find("alt A"), std::string::npos) << text;
  EXPECT_EQ(text.find("never"), std::string::npos) << text;
  // Every image of a chain that did not load is named.
  for (const char* name : {"missing.png", "gone.png"}) EXPECT_NE(r.err.find(name), std::string::npos) << r.err;
}

// With debug messages a job ends with the time of each stage, so a slow
// conversion names the stage that overran; without them nothing is said.
TEST(Convert, DebugMessagesEndWithTheTimeOfEachStage) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  folder dir;
  dir.write("d.html", "<!DOCTYPE html><p style='hyphens: auto' lang=en>Hyphenation takes time when words are long.");
  const zelvar_run quiet = run_zelvar({"d.html", "-o", "x.pdf"}, dir.path);
  EXPECT_EQ(quiet.exit_status, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("time:"), std::string::npos) << quiet.err;
  const zelvar_run r = run_zelvar({"--debug", "d.html", "-o", "x.pdf"}, dir.path);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_TRUE(in_order(r.err, {"time: start-up before the job ", "time: parsing ", "time: styling ", "time: box preparation ",
                               "time: font mapping and shaping ", "time: hyphenation ",
                               "time: line breaking, layout and pagination ", "time: painting and writing ",
                               "time: font subsetting ", "time: the whole job ", "peak memory ", "Finished: success"}))
      << r.err;
  // Stages that ran were timed: text was shaped and a font subset.
  EXPECT_EQ(r.err.find("font mapping and shaping 0.000 s in 0 calls"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("font subsetting 0.000 s in 0 calls"), std::string::npos) << r.err;
}

TEST(Convert, ATableWithAShortRowConvertsAndTheProgramEndsCleanly) {
  // The grid fills the short row with a cell kept for the whole run; it
  // used to be freed at exit into the release queue already gone.
  folder dir;
  dir.write("t.html", "<!DOCTYPE html><table><tr><td>a<td>b<tr><td>c</table>");
  const zelvar_run r = run_zelvar({"t.html", "-o", "x.pdf"}, dir.path);
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST(Convert, AnOutputInAMissingFolderIsAnOpenErrorNamingThePath) {
  folder dir;
  dir.write("d.html", "<!DOCTYPE html><p>Nowhere to go");
  const std::string target = dir.at("no-such-folder/x.pdf");
  const zelvar_run r = run_zelvar({"--verbose", "d.html", "-o", target}, dir.path);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("zelvar: " + target + ": error: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("zelvar: Finished: failure\n"), std::string::npos) << r.err;
  EXPECT_FALSE(dir.exists("no-such-folder"));
}

TEST(Convert, AnIframesDocumentIsLoadedAndStyledWhilePreparing) {
  folder dir;
  dir.write("outer.html", "<!DOCTYPE html><p>outer<iframe src=inner.html></iframe>");
  dir.write("inner.html", "<p>inner");
  const zelvar_run r = run_zelvar({"--verbose", "--iframes", "outer.html", "-o", "out.pdf"}, dir.path);
  const auto preparing = r.err.find("zelvar: Preparing document...\n");
  const auto inner = r.err.find("zelvar: loading HTML5 input: inner.html\n");
  ASSERT_NE(preparing, std::string::npos) << r.err;
  ASSERT_NE(inner, std::string::npos) << r.err;
  EXPECT_LT(preparing, inner);
  EXPECT_NE(r.err.find("zelvar: Applying style sheets...\n", inner), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("iframe not loaded"), std::string::npos) << r.err;
}

TEST(Convert, HyphenatedJustifiedTextConverts) {
  // Line breaking looks words up in the pass's dictionary store; a pass
  // whose store was of another type crashed at the first long word.
  folder dir;
  dir.write("h.html",
            "<!DOCTYPE html><html lang=en><p style='width: 6em; text-align: justify; hyphens: auto'>"
            "international characteristic environmental administration nevertheless</p>");
  const zelvar_run r = run_zelvar({"h.html", "-o", "h.pdf"}, dir.path);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(read_file(dir.path + "/h.pdf").rfind("%PDF-", 0), 0u);
}

// A line that starts right after a hyphen cuts its first word as the same
// word is cut in the middle of a line: a word piece after a soft hyphen is
// not hyphenated again, and a word after an explicit hyphen keeps five
// letters before its first break. So does a line that starts a page after
// a page that ended at the hyphen (also where the page is wider, or the
// page before was set beside a float, and the rest is broken again), and
// one that a hanging indent sets in; a line after a forced break cuts its
// first word as the paragraph's first line would. All three breakers give
// the same lines.
TEST(Convert, ALineStartingAfterAHyphenCutsItsFirstWordAsInsideALine) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  struct paragraph {
    const char* sheet;  // rules before the paragraph's: its pages, where it runs over some
    const char* style;
    const char* text;
    std::vector<std::string> lines;
  };
  const std::vector<paragraph> paragraphs = {
      {"", "width: 40pt", "in&shy;comprehensibly", {"in-", "comprehensibly"}},
      {"", "width: 30pt", "especially-chemistry", {"espe-", "cially-", "chemistry"}},
      {"@page { size: 100pt 32pt; margin: 10pt }", "width: 40pt", "in&shy;comprehensibly", {"in-", "comprehensibly"}},
      {"@page { size: 100pt 44pt; margin: 10pt }", "width: 30pt", "especially-chemistry",
       {"espe-", "cially-", "chemistry"}},
      {"@page { size: 100pt 44pt; margin: 10pt 58pt 10pt 10pt } @page :first { margin-right: 60pt } body { margin: 0 }",
       "width: auto", "especially-chemistry", {"espe-", "cially-", "chemistry"}},
      {"@page { size: 100pt 44pt; margin: 10pt } span { float: right; width: 1pt; height: 5pt }", "width: 30pt",
       "<span></span>especially-chemistry", {"espe-", "cially-", "chemistry"}},
      {"", "width: 45pt; text-indent: 5pt hanging", "in&shy;comprehensibly", {"in-", "comprehensibly"}},
      {"", "width: 35pt; text-indent: 5pt hanging", "especially-chemistry", {"espe-", "cially-", "chemistry"}},
      {"", "width: 30pt", "well-<br>chemistry", {"well-", "chem-", "istry"}},
  };
  const std::vector<std::string> breakers = {"text-align: justify", "text-align: left",
                                             "text-align: left; zelvar-line-break-choices: fast"};
  for (const paragraph& p : paragraphs) {
    for (const std::string& breaker : breakers) {
      folder dir;
      dir.write("h.html", std::string("<!DOCTYPE html><html lang=en><style>") + p.sheet +
                              " p { font: 10pt 'DejaVu Serif'; line-height: 12pt; orphans: 1; widows: 1; " +
                              p.style + "; hyphens: auto; " + breaker + " }</style><p>" + p.text + "</p>");
      const zelvar_run r = run_zelvar({"h.html", "-o", "h.pdf"}, dir.path);
      ASSERT_EQ(r.exit_status, 0) << r.err;
      EXPECT_EQ(pdf_lines(dir.at("h.pdf")), p.lines) << p.text << " in " << p.style << " after " << p.sheet
                                                     << " under " << breaker;
    }
  }
}

// The default sheet opens a list-item counter on every list: a nested
// list numbers its own items from 1, and the outer list goes on from
// where it was, not from the inner list's count.
TEST(Convert, ANestedListNumbersItsOwnItems) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  dir.write("l.html",
            "<!DOCTYPE html><ol><li>Alpha</li><li>Beta<ol><li>Gamma</li><li>Delta</li></ol></li>"
            "<li>Epsilon</li></ol><ul><li>Zeta</li></ul><ol><li>Eta</li></ol>");
  const zelvar_run r = run_zelvar({"l.html", "-o", "l.pdf"}, dir.path);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string text = pdf_text(dir.at("l.pdf"));
  EXPECT_TRUE(in_order(text, {"1.", "Alpha", "2.", "Beta", "1.", "Gamma", "2.", "Delta", "3.", "Epsilon", "Zeta",
                              "1.", "Eta"}))
      << text;
  EXPECT_EQ(text.find("4."), std::string::npos) << text;
}

// A line break element ends its line, also where lines do not wrap; a
// word break element lets an overlong word break there and nowhere else.
TEST(Convert, LineAndWordBreakElementsBreakTheirLines) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  dir.write("b.html",
            "<!DOCTYPE html><p>alpha<br>beta<br>gamma delta</p><p style='white-space:nowrap'>one<br>two</p>"
            "<p style='width:80px'>aaaaaaaaaaaaaaaaaaaa<wbr>bbbbbbbbbbbbbbbbbbbb</p>"
            "<p style='width:80px'>cccccccccccccccccccccccccdddddddddddddddddddd</p>");
  const zelvar_run r = run_zelvar({"b.html", "-o", "b.pdf"}, dir.path);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string text = pdf_text(dir.at("b.pdf"));
  EXPECT_TRUE(in_order(text, {"alpha\nbeta\ngamma delta\n", "one\ntwo\n", "aaaaaaaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbbbbbbb\n",
                              "cccccccccccccccccccccccccdddddddddddddddddddd\n"}))
      << text;
}

// A space that ends an element ends the line there without its width, at
// any depth of nesting: "aaa bbb" fits the 45pt measure (7 advances of
// 6.02pt) where "aaa bbb " would not, whichever breaker sets the lines.
TEST(Convert, ASpaceEndingNestedElementsIsDroppedAtTheLineEnd) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  std::string body = "<!DOCTYPE html><style>p{font:10pt 'DejaVu Sans Mono';width:45pt;margin:0 0 20pt}</style>";
  const char* breakers[] = {"", "zelvar-line-break-choices:fast", "zelvar-line-break-choices:body-lookahead",
                            "text-align:justify"};
  const char* nestings[] = {"<b>bbb </b>", "<b><i>bbb </i></b>", "<b><i><u>bbb </u></i></b>", "<b><i>bbb</i> </b>"};
  for (const char* b : breakers)
    for (const char* n : nestings) body += std::string("<p style=\"") + b + "\">aaa " + n + "ccc ddd</p>";
  dir.write("n.html", body);
  const zelvar_run r = run_zelvar({"n.html", "-o", "n.pdf"}, dir.path);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string text = pdf_text(dir.at("n.pdf"));
  std::size_t set_so = 0;
  for (std::size_t at = text.find("aaa bbb\nccc ddd\n"); at != std::string::npos;
       at = text.find("aaa bbb\nccc ddd\n", at + 1))
    ++set_so;
  EXPECT_EQ(set_so, std::size(breakers) * std::size(nestings)) << text;
}

// A float in the other writing mode narrows the lines beside it and no
// more: the paragraph goes on at its own width, not the float's. Lines
// set at the float's width measured the next turned float that narrow
// too, and it pushed itself out of its line. A turned inline block in a
// float set below another is packed whole, though it is longer than the
// float is wide.
TEST(Convert, TurnedFloatsLeaveTheirParagraphItsWidth) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::string turned = "<span style='float:left;writing-mode:vertical-rl'>v</span>";
  const std::string columns =
      "<span style='float:left'><span style='display:inline-block;writing-mode:vertical-rl;column-count:2'>m "
      "n</span></span>";
  struct doc {
    const char* name;
    std::string html;
    std::string end;  // how a line of the PDF ends
    int times;        // how many do
  };
  const doc docs[] = {
      {"wrap", "<p>Some words" + turned + " and many more words after the float to fill a line</p>",
       "Some words and many more words after the float to fill a line", 1},
      {"indent", "<p style='text-indent:20pt'>w" + turned + turned + "</p>", "v", 2},
      {"columns", "<p>w" + columns + columns + "</p>", "mn", 2},
      // Too wide beside the first float, the turned one starts again in
      // the wider strip below it; the lines go on beside both, as they do
      // beside an upright float of its size.
      {"restart",
       "<div style='width:300pt;font-size:10pt;line-height:12pt'><div "
       "style='float:left;width:200pt;height:40pt'></div><p style='margin:0'>Aaa<span "
       "style='float:left;writing-mode:vertical-rl;width:150pt;height:30pt'>v</span> one two three four five six "
       "seven eight nine ten eleven twelve thirteen fourteen fifteen sixteen seventeen eighteen nineteen "
       "twenty</p></div>",
       "four five six seven", 1},
  };
  for (const doc& d : docs) {
    const std::string in = std::string(d.name) + ".html", out = std::string(d.name) + ".pdf";
    dir.write(in, "<!DOCTYPE html>" + d.html);
    const zelvar_run r = run_zelvar({in, "-o", out}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << d.name << ": " << r.err;
    EXPECT_EQ(r.err, "") << d.name;
    const std::vector<std::string> lines = pdf_lines(dir.at(out));
    const auto ends = [&](const std::string& l) { return l.ends_with(d.end); };
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), ends), d.times) << d.name << ": " << testing::PrintToString(lines);
  }
}

// A block in the other writing mode nested in a turned block is set at its
// own extent, overflowing the turned block's lines where it is longer than
// they are: pushed on for want of width, it and all that followed it were
// lost, as the turned block never breaks. Whatever still cannot be set is
// left out with an error.
TEST(Convert, BlocksNestedInATurnedBlockKeepTheirText) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const auto across = [](const std::string& width, const std::string& text) {
    return "<div style='writing-mode:horizontal-tb;width:" + width + "'>" + text + "</div>";
  };
  const std::string long_text = "k1 k2 k3 k4 k5 k6 k7 k8 k9 k10 k11 k12 k13 k14 k15 k16 k17 k18 k19 k20";
  struct doc {
    const char* name;
    std::string html;
    std::vector<std::string> words;
  };
  const doc docs[] = {
      {"wider after short text", "<div style='writing-mode:vertical-rl'>aa" + across("60pt", "bb") + "cc</div>",
       {"aa", "bb", "cc"}},
      {"much wider", "<div style='writing-mode:vertical-rl'>aa" + across("150pt", "bb") + "cc</div>",
       {"aa", "bb", "cc"}},
      {"narrower", "<div style='writing-mode:vertical-rl'>aa" + across("10pt", "bb") + "cc</div>", {"aa", "bb", "cc"}},
      {"first", "<div style='writing-mode:vertical-rl'>" + across("60pt", "bb") + "cc</div>", {"bb", "cc"}},
      {"after long text", "<div style='writing-mode:vertical-rl'>" + long_text + across("60pt", "bb") + "cc</div>",
       {"k1", "k20", "bb", "cc"}},
      {"after two paragraphs",
       "<div style='writing-mode:vertical-lr'><p>aa</p><p>dd</p>" + across("100pt", "bb") + "<p>cc</p></div>",
       {"aa", "dd", "bb", "cc"}},
      {"vertical root",
       "<style>html{writing-mode:vertical-rl}</style>aa" + across("60pt", "bb") + "cc" + across("80pt", "dd") + "ee",
       {"aa", "bb", "cc", "dd", "ee"}},
      {"two levels",
       "<div style='writing-mode:vertical-rl'>aa" +
           across("60pt", "bb<div style='writing-mode:vertical-lr;height:100pt'>cc</div>dd") + "ee</div>",
       {"aa", "bb", "cc", "dd", "ee"}},
  };
  for (const doc& d : docs) {
    SCOPED_TRACE(d.name);
    dir.write("in.html", "<!DOCTYPE html><style>@page{size:220pt 220pt;margin:10pt}body{margin:0;font-size:10pt;"
                         "line-height:12pt}p{margin:0}</style>" + d.html);
    const zelvar_run r = run_zelvar({"in.html", "-o", "out.pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> words;
    std::istringstream text(pdf_text(dir.at("out.pdf")));
    for (std::string w; text >> w;) words.push_back(w);
    for (const std::string& w : d.words)
      EXPECT_EQ(std::count(words.begin(), words.end(), w), 1) << w << " in " << testing::PrintToString(words);
  }
  // A block as long as the area it came in, which reaches far down, leaves
  // no room for what follows it.
  dir.write("lost.html", "<!DOCTYPE html><div style='writing-mode:vertical-rl'>" + across("100%", "aa") + "bb</div>");
  const zelvar_run r = run_zelvar({"--fail-dropped-content", "lost.html", "-o", "lost.pdf"}, dir.path);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("error: dropping unpackable block\n"), std::string::npos) << r.err;
}

// A float met in a line near the foot of a page, too long for the room left
// there, goes with its line to the next page and is set whole: cut where the
// page ended, its last lines were lost. Each breaker that places floats, the
// float in the middle of the paragraph and as its last item.
TEST(Convert, AFloatInALineNearThePageFootIsSetWhole) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const char* choices[] = {"body", "body-greedy", "body-lookahead"};
  const char* sides[] = {"left", "right"};
  const char* before = "Line one of text here and more words to fill three lines of the page body here now ok yes "
                       "and more words. Alpha beta ";
  const char* floated = "<span>uno dos tres quatro cinco</span>";
  const std::pair<const char*, const char*> places[] = {
      {"mid", " gamma delta epsilon zeta eta theta iota kappa lambda mu nu."}, {"end", "."}};
  for (const char* c : choices) {
    for (const char* side : sides) {
      for (const auto& [place, after] : places) {
        const std::string name = std::string(c) + "-" + side + "-" + place;
        dir.write(name + ".html",
                  std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 10pt } body { margin: 0; "
                              "font-size: 12pt; line-height: 14pt } p { margin: 0; zelvar-line-break-choices: ") +
                      c + " } span { float: " + side + "; width: 50pt }</style><p>" + before + floated + after +
                      "</p>");
        const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
        ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
        const std::string text = pdf_text(dir.at(name + ".pdf"));
        for (const char* w : {"uno", "tres", "cinco", "beta"})
          EXPECT_NE(text.find(w), std::string::npos) << name << ": " << w << " in " << text;
        // Set whole: once, and on one page.
        const std::size_t first = text.find("uno");
        EXPECT_EQ(text.find("uno", first + 1), std::string::npos) << name << ": " << text;
        const std::size_t last = text.find("cinco");
        if (first != std::string::npos && last != std::string::npos) {
          EXPECT_EQ(text.find('\f', first), text.find('\f', last)) << name << ": " << text;
        }
      }
    }
  }
}

// Words tag01, tag02, ... tagNN, each made once, so that a PDF's text
// shows where each went; and a run of them joined by spaces.
std::vector<std::string> numbered_words(const char* tag, int n) {
  std::vector<std::string> w;
  for (int i = 1; i <= n; ++i) w.push_back(std::string(tag) + (i < 10 ? "0" : "") + std::to_string(i));
  return w;
}
std::string joined_words(const std::vector<std::string>& w, std::size_t from, std::size_t to) {
  std::string s;
  for (std::size_t i = from; i < to; ++i) s += (s.empty() ? "" : " ") + w[i];
  return s;
}
std::string joined_words(const std::vector<std::string>& w) { return joined_words(w, 0, w.size()); }
// The words of a PDF's text, in reading order.
std::vector<std::string> pdf_words(const std::string& path) {
  std::vector<std::string> out;
  std::istringstream words(pdf_text(path));
  for (std::string w; words >> w;) out.push_back(w);
  return out;
}
// Converts NAME.html in `dir` under a time limit and gives the words of
// the PDF, once the run has been checked to end, exit 0 and give up
// something (saying so) only where `gives_up`; none where it did not end
// or failed.
std::optional<std::vector<std::string>> words_of_run(const folder& dir, const std::string& name, bool gives_up) {
  run_setup setup;
  setup.directory = dir.path;
  setup.timeout_seconds = 10;
  const zelvar_run r = run_zelvar_with({name + ".html", "-o", name + ".pdf"}, setup);
  EXPECT_FALSE(r.timed_out) << name;
  if (r.timed_out) return std::nullopt;
  EXPECT_EQ(r.exit_status, 0) << name << ": " << r.err;
  if (r.exit_status != 0) return std::nullopt;
  EXPECT_EQ(r.err.find("error: dropping unpackable block") != std::string::npos, gives_up) << name << ": " << r.err;
  return pdf_words(dir.at(name + ".pdf"));
}
// The words of `all` that begin with `tag`, in their order.
std::vector<std::string> tagged_words(const std::vector<std::string>& all, const char* tag) {
  std::vector<std::string> out;
  for (const std::string& w : all)
    if (w.rfind(tag, 0) == 0) out.push_back(w);
  return out;
}
// Where `w` first stands in `all` (its size where it does not).
std::ptrdiff_t place_of(const std::vector<std::string>& all, const std::string& w) {
  return std::find(all.begin(), all.end(), w) - all.begin();
}

// A box that is never split (a positioned box, an inline block) has no
// later page or column: what its content hands back there, the content
// after a forced break or what overflows columns of a set height, goes on
// below in the same box, under all that was drawn before it (lines that
// overflow a height of their own too). Each word is set once, in order,
// and none on another (columns read column by column, so there the last
// word is checked to lie below the columns' height instead). A rest that
// cannot go on so (a row flex container broken in an item) is reported. A
// float, which is split, still breaks where it is told to.
TEST(Convert, ABoxNeverSplitKeepsWhatFollowsABreakInside) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> a = numbered_words("ka", 6), b = numbered_words("kb", 6);
  const std::string first = joined_words(a), second = joined_words(b);
  const std::string abs = "position:absolute;top:0;left:0;width:120pt";
  const auto two = [&](const std::string& box, const std::string& one, const std::string& other) {
    return "<div" + box + "><div style='" + one + "'>" + first + "</div><div style='" + other + "'>" + second +
           "</div></div>";
  };
  struct doc {
    const char* name;
    std::string html;
    bool columns = false;
    bool reported = false;  // what follows the break is left out, with the error
  };
  const doc docs[] = {
      {"positioned, break before", two(" style='" + abs + "'", "", "break-before:page")},
      {"positioned, break after", two(" style='" + abs + "'", "break-after:page", "")},
      {"fixed", two(" style='position:fixed;top:0;left:0'", "", "page-break-before:always")},
      {"column break in columns", "<div style='columns:2'><div style='position:relative'>" +
                                      two(" style='" + abs + "'", "", "break-before:column") + "</div></div>"},
      {"inline block", "<p>" + two(" style='display:inline-block;width:120pt'", "", "break-before:page") + "</p>"},
      {"inline block, break after",
       "<p>" + two(" style='display:inline-block;width:120pt'", "break-after:page", "") + "</p>"},
      {"in a flex item", "<div style='display:flex'><div style='position:relative'>" +
                             two(" style='" + abs + "'", "", "break-before:page") + "</div></div>"},
      {"inline block in a positioned box",
       "<div style='" + abs + "'><p>" + two(" style='display:inline-block;width:120pt'", "", "break-before:page") +
           "</p></div>"},
      {"paragraph of a set height", "<div style='" + abs + "'><p style='height:12pt'>" + first +
                                        "</p><div style='break-before:page'>" + second + "</div></div>"},
      {"inline block of a set height", "<div style='" + abs +
                                           "'><p><span style='display:inline-block;width:120pt;height:12pt'>" + first +
                                           "</span></p><div style='break-before:page'>" + second + "</div></div>"},
      {"row flex container broken in an item",
       "<div style='" + abs + ";display:flex'><div>" + first + "<div style='break-before:page'>" + second +
           "</div></div></div>",
       false, true},
      {"table rows", "<table style='" + abs + "'><tr><td>" + first + "</td></tr><tr style='break-before:page'><td>" +
                         second + "</td></tr></table>"},
      {"list item", "<div style='" + abs + ";display:list-item;list-style:none'><p>" + first +
                        "</p><p style='break-before:page'>" + second + "</p></div>"},
      {"columns of a set height", "<div style='" + abs + ";columns:2;height:12pt'>" + first + " " + second + "</div>",
       true},
      {"inline block around such columns",
       "<p><span style='display:inline-block;width:120pt'><span style='display:block;columns:2;height:12pt'>" + first +
           " " + second + "</span></span></p>",
       true},
  };
  std::vector<std::string> all = a;
  all.insert(all.end(), b.begin(), b.end());
  const std::string head = "<!DOCTYPE html><style>@page{size:300pt 300pt;margin:20pt}body{margin:0;font-size:10pt;"
                           "line-height:12pt}p{margin:0}</style>";
  for (const doc& d : docs) {
    SCOPED_TRACE(d.name);
    dir.write("in.html", head + d.html);
    const zelvar_run r = run_zelvar({"in.html", "-o", "out.pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    if (d.reported) {
      EXPECT_NE(r.err.find("dropping unpackable block"), std::string::npos) << r.err;
      continue;
    }
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> got = pdf_words(dir.at("out.pdf"));
    for (std::size_t i = 0; i < all.size(); ++i) {
      EXPECT_EQ(std::count(got.begin(), got.end(), all[i]), 1) << all[i] << " in " << testing::PrintToString(got);
      if (i > 0 && !d.columns) {
        EXPECT_LT(place_of(got, all[i - 1]), place_of(got, all[i])) << testing::PrintToString(got);
      }
    }
    const std::vector<word_box> boxes = pdf_word_boxes(dir.at("out.pdf"));
    for (const word_box& w : boxes) {
      if (d.columns && w.word == all.back()) {
        EXPECT_GT(w.y_min, 20 + 12);
      }
      // Each piece below the one before, none drawn over another.
      for (const word_box& v : boxes) {
        if (&v != &w) {
          EXPECT_FALSE(v.page == w.page && std::abs(v.x_min - w.x_min) < 1 && std::abs(v.y_min - w.y_min) < 1)
              << v.word << " on " << w.word;
        }
      }
    }
  }
  dir.write("float.html", head + two(" style='float:left;width:120pt'", "", "break-before:page"));
  ASSERT_EQ(run_zelvar({"float.html", "-o", "float.pdf"}, dir.path).exit_status, 0);
  for (const word_box& w : pdf_word_boxes(dir.at("float.pdf")))
    EXPECT_EQ(w.page, w.word.rfind("kb", 0) == 0 ? 2 : 1) << w.word;
}

// Converts NAME.html, written from `html`, to NAME.pdf in bounded time and
// memory: the inputs may run on page after page.
zelvar_run convert_bounded(folder& dir, const std::string& name, const std::string& html) {
  dir.write(name + ".html", html);
  run_setup setup;
  setup.directory = dir.path;
  setup.timeout_seconds = 20;
  setup.address_space_mb = 1500;
  return run_zelvar_with({name + ".html", "-o", name + ".pdf"}, setup);
}

// Content that fits no page the document gives (a float in a line whose
// padding or borders alone are taller than the page; a footnote call with
// more orphans than short columns of a set height can hold) placed nothing
// on page after page until memory ran out. The run now ends soon, in
// bounded memory, with an error naming a page, a failure and no PDF. Waits
// that end (floats that wait for the larger pages of a document whose first
// and left pages are small; many blank pages for right starts) still
// convert, every word kept.
TEST(Convert, ContentThatFitsNoPageStopsTheRun) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::string small = "<!DOCTYPE html><style>@page { size: 200pt 150pt; margin: 10pt } body { margin: 0; "
                            "font-size: 10pt; line-height: 12pt } p { margin: 0 }</style>";
  const std::string words = "pa01 pa02 pa03 pa04 pa05 pa06";
  std::string long_para;
  for (int i = 10; i < 70; ++i) long_para += " pb" + std::to_string(i);
  std::string right_starts = "<!DOCTYPE html><style>@page { size: 200pt 150pt; margin: 10pt } body { margin: 0 } "
                             "h1 { break-before: right; font-size: 10pt }</style>";
  for (int i = 10; i < 80; ++i) right_starts += "<h1>ph" + std::to_string(i) + "</h1>";
  dir.write("tall.png", solid_png(4, 4, 0, 0, 200));
  struct stuck_case {
    const char* name;
    std::string html;
    bool stops;
    int page = 0;  // where it stops, or how many pages it makes; 0: any
  };
  // A float in a column flex item whose single column holds a footnote
  // that fits no footnote area: measured for the item, the float ran on a
  // million points down, and the item's empty pieces filled thousands of
  // pages before and after the note.
  const std::string flex_float = "<div style='display: flex; flex-direction: column'><div style='padding-top: "
                                 "5pt'><div style='float: left'><div style='columns: 1'><p>pa01 ";
  const std::string flex_float_end = " pa02</p></div></div></div></div><p>pa03</p>";
  const std::string tall_note = "<span style='float: footnote'><span style='display: block; border-top: 200pt "
                                "solid'>fs01</span></span>";
  const stuck_case cases[] = {
      {"empty-float", small + "<p>" + words + " <span style='float: left; padding-top: 200pt'></span> pa07</p>", true},
      {"border-justified",
       small + "<p style='text-align: justify'>" + words +
           " <span style='float: left; border-top: 200pt solid'>fs01</span> pa07</p>",
       true},
      {"columns",
       small + "<div style='columns: 2'><p>" + words +
           " <span style='float: left; padding-top: 200pt'>fs01</span> pa07</p></div>",
       true},
      {"note-orphans",
       "<!DOCTYPE html><style>body { margin: 0; font-family: 'Noto Serif'; font-size: 16pt } .fn { float: footnote "
       "}</style><div style='columns: 3; height: 100pt'><p style='orphans: 5'><span class=fn>pn01 accommodation pn02 "
       "unquestionably pn03</span></p></div>",
       true},
      // The container is cut at every page's foot, or stands in a line or
      // cell of its own, and only the float inside fits no page.
      {"float-in-float",
       "<!DOCTYPE html><style>@page { size: 60pt 80pt; margin: 20pt }</style><span style='float: left'><span "
       "style='float: left; padding: 30pt'></span></span>pa01",
       true},
      {"float-in-padded-float",
       "<!DOCTYPE html><style>@page { size: 100pt 100pt; margin: 5pt }</style><span style='float: right; padding: "
       "30pt'><span style='float: left; padding: 30pt'></span></span>pa01",
       true},
      {"float-in-flex-item",
       "<!DOCTYPE html><style>@page { size: 200pt 200pt; margin: 20pt } body { margin: 0 }</style><div "
       "style='display: flex; flex-direction: column'><div><p>pa01 <span style='float: left; padding-top: "
       "200pt'>fs01</span> pa02</p></div></div><p>pa03</p>",
       true},
      {"float-in-cell",
       small + "<table><tr><td>pa01 <span style='float: left; padding-top: 200pt'>fs01</span> pa02</td></tr></table>",
       true},
      // The same in a list item, whose rest goes on without its marker box
      // (or with the marker in its first line), and in a row flex item,
      // whose row hands on the rests of all its items.
      {"float-in-list-item-in-float",
       small + "<div style='float: left'><ul><li>pa01 <span style='float: left; padding-top: 200pt'>fs01</span> "
               "pa02</li></ul></div><p>pa03</p>",
       true},
      {"float-in-inside-list-item-in-cell",
       small + "<table><tr><td><ul style='list-style-position: inside'><li>pa01 <span style='float: left; "
               "padding-top: 200pt'>fs01</span> pa02</li></ul></td></tr></table>",
       true},
      {"float-in-row-flex-item",
       small + "<div style='display: flex'><div>pa01</div><div>pa02 <span style='float: left; padding-top: "
               "200pt'>fs01</span> pa03</div></div><p>pa04</p>",
       true},
      // And in a wrapping flex container, whose rest hands on the rests of
      // the items of its lines: around a list item, another wrapping
      // container, or columns with a footnote in a padded item.
      {"float-in-list-item-in-wrapping-flex-item",
       small + "<div style='display: flex; flex-wrap: wrap'><div style='width: 120pt'><ul><li>pa01 <span "
               "style='float: left; padding-top: 200pt'>fs01</span> pa02</li></ul></div></div><p>pa03</p>",
       true},
      {"float-in-nested-wrapping-flex-items-in-cell",
       small + "<table><tr><td><div style='display: flex; flex-wrap: wrap'><div style='width: 120pt'><div "
               "style='display: flex; flex-wrap: wrap'><div style='width: 100pt'><ul><li>pa01 <span style='float: "
               "left; padding-top: 200pt'>fs01</span> pa02</li></ul></div></div></div></div></td></tr></table>",
       true},
      {"note-in-padded-wrapping-flex-item",
       small + "<div style='padding-top: 5pt'><div style='display: flex; flex-wrap: wrap'><div style='width: 120pt; "
               "padding-top: 5pt'><ul><li><div style='columns: 2'><p>pa01 <span style='float: footnote'><span "
               "style='display: block; border-top: 200pt solid'>fs01</span></span> pa02</p></div></li></ul></div>"
               "</div></div>",
       true},
      {"larger-page-70-in-wrapping-flex-item-in-cell",
       "<!DOCTYPE html><style>@page { size: 200pt 150pt; margin: 10pt } @page :nth(70) { size: 400pt 400pt } "
       "</style><table><tr><td><div style='display: flex; flex-wrap: wrap'><div style='width: 120pt'><ul><li>pa01 "
       "<span style='float: left; padding-top: 200pt'>fs01</span> pa02</li></ul></div></div></td></tr></table>"
       "<p>pa03</p>",
       false},
      {"larger-page-70-in-list-item-and-row-flex-item",
       "<!DOCTYPE html><style>@page { size: 200pt 150pt; margin: 10pt } @page :nth(70) { size: 400pt 400pt } "
       "</style><div style='float: left'><ul><li><div style='display: flex'><div>pa01 <span style='float: left; "
       "padding-top: 200pt'>fs01</span> pa02</div></div></li></ul></div><p>pa03</p>",
       false},
      // Margins of column flex items that are not cut for the float: only
      // the cuts of both items together would make room, or a table cell
      // holds it.
      {"nested-flex-item-margins",
       "<!DOCTYPE html><style>@page { size: 200pt 200pt; margin: 20pt } body { margin: 0 }</style><div "
       "style='display: flex; flex-direction: column'><div style='margin-top: 40pt'><div style='display: flex; "
       "flex-direction: column'><div style='margin-top: 40pt'><p>pa01 <span style='float: left; padding-top: "
       "130pt'>fs01</span> pa02</p></div></div></div></div>",
       true},
      {"flex-item-margin-cell",
       "<!DOCTYPE html><style>@page { size: 200pt 200pt; margin: 20pt } body { margin: 0 }</style><div "
       "style='display: flex; flex-direction: column'><div style='margin-top: 40pt'><table><tr><td>pa01 <span "
       "style='float: left; padding-top: 130pt'>fs01</span> pa02</td></tr></table></div></div>",
       true},
      // A page rule for a page of its number gives the room, past the
      // run of pages that place nothing.
      {"larger-page-70",
       "<!DOCTYPE html><style>@page { size: 60pt 80pt; margin: 20pt } @page :nth(70) { size: 200pt 200pt } "
       "</style><p>pa01 <span style='float: left; padding-top: 100pt'>fs01</span> pa02</p>",
       false},
      {"larger-page-70-in-float",
       "<!DOCTYPE html><style>@page { size: 60pt 80pt; margin: 20pt } @page :nth(70) { size: 200pt 200pt } "
       "</style><span style='float: left'><span style='float: left; padding: 30pt'>fs01</span></span>pa01",
       false},
      {"larger-pages-later",
       "<!DOCTYPE html><style>@page { size: 200pt 200pt; margin: 20pt } @page :left { size: 200pt 70pt; margin: "
       "10pt } @page :first { size: 200pt 70pt; margin: 10pt } body { margin: 0; font-size: 10pt; line-height: 12pt "
       "} p { margin: 0 }</style><p>pa01 <span style='float: left; padding-top: 100pt'>fs01</span> pa02</p><p>pa03 "
       "<span style='float: left; padding-top: 100pt'>fs02</span> pa04</p><p>" +
           long_para + " <span style='float: left; padding-top: 100pt'>fs03</span> pa05</p>",
       false},
      {"blank-pages", right_starts, false},
      // A column footnote that fits no page, in columns that start below
      // the page's top on every page (a table cell's edges, a padding):
      // the rows or blocks around it set their edges again page after page.
      {"note-in-cell-columns",
       small + "<table><tr><td><div style='columns: 2'><p>pa01 <span style='float: footnote'><span style='display: "
               "block; border-top: 200pt solid'>fs01</span></span> pa02</p></div></td></tr></table>",
       true},
      {"note-in-padded-columns",
       small + "<div style='padding-top: 5pt'><div style='columns: 2'><p>pa01 <span style='float: footnote'><span "
               "style='display: block; border-top: 200pt solid'>fs01</span></span> pa02</p></div></div>",
       true},
      {"note-in-padded-row-flex-item",
       small + "<div style='display: flex'><div style='padding-top: 5pt'><div style='columns: 2'><p>pa01 <span "
               "style='float: footnote'><span style='display: block; border-top: 200pt solid'>fs01</span></span> "
               "pa02</p></div></div></div>",
       true},
      {"note-under-footnote-max-height",
       "<!DOCTYPE html><style>@page { size: 200pt 150pt; margin: 10pt; @footnote { max-height: 10pt } } body { "
       "margin: 0; font-size: 10pt; line-height: 12pt } p { margin: 0 }</style><table><tr><td><div style='columns: "
       "2; height: 300pt'><p>pa01 <span style='float: footnote'>fs01</span> pa02</p></div></td></tr></table>",
       true},
      {"note-in-columns-in-float-in-column-flex-item",
       small + "<style>@page { @footnote { max-height: 30pt } }</style>" + flex_float + tall_note +
           flex_float_end,
       true, 2},
      {"larger-page-70-in-columns-in-float-in-column-flex-item",
       small + "<style>@page { @footnote { max-height: 50% } } @page :nth(70) { size: 400pt 600pt }</style>" +
           flex_float + tall_note + flex_float_end,
       false, 70},
      // Each page took 2pt of the million: memory ran out first.
      {"note-under-a-line-in-float-in-column-flex-item",
       "<!DOCTYPE html><style>@page { size: 200pt 14pt; margin: 2pt; @footnote { max-height: 4pt } } body { margin: "
       "0; font-size: 8pt; line-height: 10pt } p { margin: 0 }</style><div style='display: flex; flex-direction: "
       "column'><div style='padding-top: 8pt'><div style='float: left'><div style='columns: 1'><p>pa01 <span "
       "style='float: footnote'>fs01</span>" +
           flex_float_end,
       true, 6},
      // The same float cut by a forced break, measured for the item.
      {"page-break-in-float-in-column-flex-item",
       small + "<div style='display: flex; flex-direction: column'><div><div style='float: left; width: "
               "100pt'><p>pa01</p><p style='break-before: page'>pa02</p></div><p>pa04</p></div></div><p>pa03</p>",
       false, 2},
      // A column flex item with no height of its own that ends in a line
      // taller than the page ends there, and what follows it goes on at
      // the top of the next page, as in the flow: the height the line or
      // an image took below the page was cut into pages of nothing (until
      // memory ran out for a line lowered by 1e30%). An item of a set
      // height is cut over the pages, as a block of that height is.
      {"line-lowered-1e30-in-column-flex-item",
       small + "<div style='display: flex; flex-direction: column'><p>pa01 <span style='vertical-align: "
               "-1e30%'>low</span></p></div><p>pa03</p>",
       false, 2},
      {"tall-last-line-in-column-flex-item",
       small + "<div style='display: flex; flex-direction: column'><p>pa01<br><span style='line-height: "
               "2000pt'>tall</span></p></div><p>pa03</p>",
       false, 3},
      {"tall-last-line-in-nested-column-flex",
       small + "<div style='display: flex; flex-direction: column'><div style='display: flex; flex-direction: "
               "column'><p>pa01<br><span style='line-height: 2000pt'>tall</span></p></div></div><p>pa02</p>",
       false, 3},
      {"item-after-tall-line-in-nested-column-flex",
       small + "<div style='display: flex; flex-direction: column'><div><div style='display: flex; flex-direction: "
               "column'><p style='line-height: 2000pt'>tall</p><p>pa01</p></div></div><p>pa02</p></div><p>pa03</p>",
       false, 2},
      {"tall-font-in-column-flex-item",
       small + "<div style='display: flex; flex-direction: column'><p style='font-size: 1000pt; line-height: "
               "1'>i</p></div><p>pa01</p>",
       false, 2},
      {"item-after-tall-line-in-column-flex",
       small + "<div style='display: flex; flex-direction: column'><p style='line-height: 2000pt; margin-bottom: "
               "20pt'>tall</p><p>pa02</p></div><p>pa03</p>",
       false, 2},
      {"item-after-tall-image-in-column-flex",
       small + "<div style='display: flex; flex-direction: column'><div><img style='width: 20pt; height: 2000pt' "
               "src='tall.png'></div><p>pa01</p></div><p>pa02</p>",
       false, 2},
      {"tall-image-line-in-column-flex-of-set-height",
       small + "<div style='display: flex; flex-direction: column; height: 100pt'><p>tall <img style='width: 20pt; "
               "height: 2000pt' src='tall.png'></p><p>pa02</p></div><p>pa03</p>",
       false, 2},
      {"column-flex-item-of-set-height",
       small + "<div style='display: flex; flex-direction: column'><div style='height: 2000pt'>pa01</div></div>"
               "<p>pa02</p>",
       false, 16},
      // So does an item whose percentage height has no container height to
      // take it from, or whose minimum height is below its content's; a
      // minimum height that holds the item as tall as its content cuts it
      // over the pages, as a block's does. An item shrunk below its content
      // keeps its height: what follows it in its column starts below it.
      {"line-lowered-1e30-in-column-flex-item-of-percentage-height",
       small + "<div style='display: flex; flex-direction: column'><div style='height: 50%'><p>pa01 <span "
               "style='vertical-align: -1e30%'>low</span></p></div></div><p>pa03</p>",
       false, 2},
      {"line-lowered-1e30-in-column-flex-item-of-small-min-height",
       small + "<div style='display: flex; flex-direction: column'><div style='min-height: 20pt'><p>pa01 <span "
               "style='vertical-align: -1e30%'>low</span></p></div></div><p>pa03</p>",
       false, 2},
      {"column-flex-item-held-by-min-height",
       small + "<div style='display: flex; flex-direction: column'><div style='min-height: 2012pt'><p>pa01<br><span "
               "style='line-height: 2000pt'>tall</span></p></div></div><p>pa03</p>",
       false, 17},
      {"column-flex-item-shrunk-below-tall-line",
       small + "<div style='display: flex; flex-direction: column; height: 300pt'><div style='min-height: 0; "
               "border-bottom: 4pt solid'><p>pa01<br><span style='line-height: 2000pt'>tall</span></p></div><div "
               "style='flex-shrink: 0'>pa02</div></div><p>pa03</p>",
       false, 4},
      {"note-in-cell-columns-fits",
       small + "<table><tr><td><div style='columns: 2'><p>pa01 <span style='float: footnote'>fs01 fs02</span> "
               "pa02</p></div></td></tr></table><p>pa03</p>",
       false},
      // The float fits the page once the flex item's margin is cut there.
      {"flex-item-margin",
       "<!DOCTYPE html><style>@page { size: 200pt 200pt; margin: 20pt } body { margin: 0 }</style><div "
       "style='display: flex; flex-direction: column'><div style='margin-top: 40pt'><p>pa01 <span style='float: "
       "left; padding-top: 100pt'>fs01</span> pa02</p></div></div><p>pa03</p>",
       false},
      // Deferrals by a count of pages run down between pages, past the end
      // of the text: each page hands on what it found.
      {"float-deferred-100-pages",
       "<!DOCTYPE html><style>@page { size: 200pt 200pt; margin: 20pt } .pf { zelvar-float-placement: top; "
       "zelvar-float-defer-page: 100 }</style><p>pa01</p><div class=pf>fs01</div><p>pa02</p>",
       false},
      {"section-deferred-70-pages",
       "<!DOCTYPE html><style>@page { size: 200pt 200pt; margin: 20pt } @page plates { size: 300pt 300pt } .pl { "
       "zelvar-float-placement: top; page: plates; zelvar-float-defer-page: 70 }</style><p>pa01</p><div "
       "class=pl>fs01</div><p>pa02</p>",
       false},
      // An inline block's edges deeper than the room it is packed in (a
      // page high and a million points below) left its content no area:
      // the run stopped with an internal error. Its line is set, as tall
      // as the block makes it.
      {"inline-block-margin-deeper-than-its-room",
       small + "<p>pa01 <span style='display: inline-block; margin-bottom: 1100000pt'>pa02</span> "
               "pa03</p><p>pa04</p>",
       false},
      {"inline-block-padding-deeper-than-its-room",
       small + "<p>pa01 <span style='display: inline-block; vertical-align: top; padding-top: 1100000pt'>x</span> "
               "pa02</p><p>pa03</p>",
       false},
      // So did a wrapping column flex item's edges deeper than the page,
      // which it is measured in, with the internal error 'get_block_size:
      // none'. The item is measured below them; an item whose content
      // fits no page even so (a row whose item has such margins, a page
      // smaller than a border) is left out, as in the flow.
      {"wrapping-column-flex-item-margins-deeper-than-the-page",
       small + "<div style='display: flex; flex-flow: column wrap'><div style='margin: 1e5px 0'>pa01 pa02</div>"
               "<div>pa03</div></div><p>pa04</p>",
       false},
      {"wrapping-column-flex-item-border-deeper-than-the-page",
       small + "<div style='display: flex; flex-flow: column wrap'><div style='border-top: 200pt solid'>x</div>"
               "<div>pa01</div></div><p>pa02</p>",
       false},
      {"row-in-wrapping-column-flex-item-margins-deeper-than-the-page",
       small + "<div style='display: flex; flex-flow: column wrap'><div style='display: flex'><div style='margin: "
               "1e5px 0'>x</div></div><div>pa01</div></div><p>pa02</p>",
       false},
      {"wrapping-column-flex-item-border-deeper-than-a-tiny-page",
       "<!DOCTYPE html><style>@page { size: 100pt 4pt; margin: 0 } body { margin: 0; font-size: 2pt; line-height: "
       "2.4pt } p { margin: 0 }</style><div style='display: flex'><div><div style='display: flex; flex-flow: column "
       "wrap'><div style='border: 6pt solid'>x</div></div></div></div><p>pa01</p>",
       false},
  };
  for (const stuck_case& c : cases) {
    const std::string name = c.name;
    const zelvar_run r = convert_bounded(dir, name, c.html);
    ASSERT_FALSE(r.timed_out) << name;
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << name << ": " << r.err;
    const bool stopped = r.err.find("pages after it: stopping") != std::string::npos;
    EXPECT_EQ(stopped, c.stops) << name << ": " << r.err;
    if (c.stops) {
      EXPECT_TRUE(std::regex_search(r.err, std::regex("zelvar: page [0-9]+: error: cannot fit the content left on "
                                                      "this page or on any of the 63 pages after it: stopping\n")))
          << name << ": " << r.err;
      if (c.page != 0)
        EXPECT_NE(r.err.find("page " + std::to_string(c.page) + ": error"), std::string::npos) << name << ": " << r.err;
      EXPECT_EQ(r.exit_status, 1) << name;
      EXPECT_FALSE(dir.exists(name + ".pdf")) << name;
      continue;
    }
    ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
    if (c.page != 0) EXPECT_EQ(pdf_info(dir.at(name + ".pdf"), "Pages"), std::to_string(c.page)) << name;
    // A float's word and the line beside it can come out as one word.
    const std::string text = joined_words(pdf_words(dir.at(name + ".pdf")));
    // Every numbered word of the source, floats' included.
    std::vector<std::string> want;
    const std::regex numbered("\\b(pa|pb|fs|ph)[0-9]{2}\\b");
    for (auto it = std::sregex_iterator(c.html.begin(), c.html.end(), numbered); it != std::sregex_iterator(); ++it)
      want.push_back(it->str());
    ASSERT_FALSE(want.empty()) << name;
    for (const std::string& w : want) EXPECT_NE(text.find(w), std::string::npos) << name << ": " << w;
  }
}

// A float too tall for the document's pages but for one that an :nth()
// rule makes larger waits for that page however far ahead it is, within
// 1,024 pages of the wait's start, and is placed there; a rule for a page
// further on, or one its other classes or its page name keep from the
// pages of the wait, does not keep the run going, nor does a rule's page
// once the run has gone 63 pages past it.
TEST(Convert, AFloatWaitsForAnNthPageThatFitsIt) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::string head = "<!DOCTYPE html><style>@page { size: 200pt 150pt; margin: 10pt } body { margin: 0; "
                           "font-size: 10pt; line-height: 12pt } p { margin: 0 } ";
  const std::string para = "<p>pa01 pa02 <span style='float: left; padding-top: 200pt'>fs01</span> pa03</p>";
  const std::string big = " { size: 400pt 600pt }";
  struct nth_case {
    const char* name;
    std::string html;
    int float_page;  // 0: the run stops
    int pages_after = 63;
  };
  const nth_case cases[] = {
      {"nth-70", head + "@page :nth(70)" + big + "</style>" + para, 70},
      {"nth-70-left", head + "@page :left:nth(70)" + big + "</style>" + para, 70},
      // The float's container is cut at every page's foot while it waits.
      {"nth-70-in-padded-block", head + "@page :nth(70)" + big + "</style><div style='padding: 5pt'>" + para + "</div>",
       70},
      {"nth-70-in-cell", head + "@page :nth(70)" + big + "</style><table><tr><td>" + para + "</td></tr></table>", 70},
      // A named page counts its ordinal from where its group starts.
      {"named-nth-70",
       head + "@page plates:nth(70)" + big + " div { page: plates; zelvar-page-group: start }</style><p>pa04</p><div>" +
           para + "</div>",
       71},
      // The wait starts on page 2: 1,024 pages on is as far as it looks.
      {"nth-1026", head + "@page :nth(1026)" + big + "</style>" + para, 1026},
      {"nth-1027", head + "@page :nth(1027)" + big + "</style>" + para, 0},
      {"nth-5000", head + "@page :nth(5000)" + big + "</style>" + para, 0},
      {"nth-1000000000", head + "@page :nth(1000000000)" + big + "</style>" + para, 0},
      {"nth-70-right", head + "@page :right:nth(70)" + big + "</style>" + para, 0},
      // An odd number of pages on, the side turns.
      {"nth-71-right", head + "@page :right:nth(71)" + big + "</style>" + para, 71},
      {"nth-71-left", head + "@page :left:nth(71)" + big + "</style>" + para, 0},
      {"other-name-nth-70", head + "@page plates:nth(70)" + big + "</style>" + para, 0},
      {"nth-30-passed", head + "@page :nth(30) { margin: 12pt }</style>" + para, 0},
      // The rule's page is no larger: the wait goes on to it and stops 63
      // pages after it.
      {"nth-70-same-size", head + "@page :nth(70) { margin: 12pt }</style>" + para, 0, 131},
  };
  for (const nth_case& c : cases) {
    const std::string name = c.name;
    const zelvar_run r = convert_bounded(dir, name, c.html);
    ASSERT_FALSE(r.timed_out) << name;
    if (c.float_page == 0) {
      EXPECT_TRUE(std::regex_search(r.err, std::regex("zelvar: page 2: error: cannot fit the content left on this page "
                                                      "or on any of the " +
                                                      std::to_string(c.pages_after) + " pages after it: stopping\n")))
          << name << ": " << r.err;
      EXPECT_EQ(r.exit_status, 1) << name;
      EXPECT_FALSE(dir.exists(name + ".pdf")) << name;
      continue;
    }
    ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err, "") << name;
    std::vector<std::string> seen;
    for (const word_box& w : pdf_word_boxes(dir.at(name + ".pdf"))) {
      seen.push_back(w.word);
      if (w.word == "fs01") {
        EXPECT_EQ(w.page, c.float_page) << name;
      }
    }
    for (const char* w : {"pa01", "pa02", "pa03", "fs01"})
      EXPECT_NE(std::find(seen.begin(), seen.end(), w), seen.end()) << name << ": " << w;
  }
}

// A run stopped while a float waits keeps no float past the job: its
// failed tries held the float's block, whose fonts were then freed after
// the font context, and the process crashed at its exit after the message.
TEST(Convert, ARunStoppedWithAFloatWaitingEndsWithItsError) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const zelvar_run r = convert_bounded(dir, "stopped",
            "<!DOCTYPE html><html><head><style>@page { size: 150pt 60pt; margin: 5pt; @footnote { max-height: "
            "30pt } } body { margin:0; font-size:6pt; line-height:12pt } p { margin:0; orphans:3; widows:2 } .fn "
            "{ float: footnote; } .fi { float: footnote; footnote-display:inline } p { "
            "zelvar-footnote-policy:keep-with-block; }</style></head><body><div "
            "style='zelvar-float-placement:top'>w000 w001 w002 w003 w004 w005 w006 w007 <span class=fn><div "
            "style='columns:1;height:10pt'>n000 <span class=fi>n000 </span> </div></span> w000 w001 w002 w003 "
            "w004 w005 w006 w007 w008 w009 w010 w011 w012 w013 w014 w015 w016 w017 w018 w019 w020 w021 w000 w001 "
            "w002 w003 w004 w005 w006 w007 w008 w009 w010 w011 w012 w013 w014 w015 w016 w017 w018 w019 w020 w021 "
            "w022 w023 w024 w025 w026 w027</div><h2 style='column-span:all'>s000 </h2><p>w000 w001 w002 w003 w004 "
            "w005 w006 w007 w006 w007 w008 w009 w010 w011 w012 </p></body></html>");
  ASSERT_FALSE(r.timed_out);
  EXPECT_NE(r.err.find("pages after it: stopping"), std::string::npos) << r.err;
  EXPECT_EQ(r.exit_status, 1) << r.err;
  EXPECT_FALSE(dir.exists("stopped.pdf"));
}

// A wrapping column flex container in text of another writing mode has its
// items turned with it: it stopped with an internal error.
TEST(Convert, AWrappingColumnFlexContainerInVerticalTextSetsItsItems) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const zelvar_run r = convert_bounded(
      dir, "turned",
      "<!DOCTYPE html><style>body { writing-mode: vertical-rl } .c { display: flex; flex-direction: column; "
      "flex-wrap: wrap; height: 100pt }</style><p>pa01</p><div class=c><div>it01</div><div style='order: "
      "-1'>it02</div><div style='position: absolute'>ab01</div></div><p>pa02</p>");
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const std::string text = pdf_text(dir.at("turned.pdf"));
  for (const char* word : {"pa01", "it01", "it02", "ab01", "pa02"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  EXPECT_LT(text.find("it02"), text.find("it01")) << text;
}

// A font's ascent and descent are scaled in single precision: at a font
// size near the top of that range they overflow. Such a document stopped
// with an internal error, or went on with the text set at the page's
// corner; it now stops with an error naming the size, or naming the line
// when only a font the text falls back to overflows. Just below the
// overflow the text is set as it is.
TEST(Convert, AFontSizeWhoseMetricsOverflowStopsTheJobNamingIt) {
  folder dir;
  struct huge_font_case {
    const char* name;
    std::string html;
    const char* which;  // what the error names; empty when the document converts
  };
  const std::string head = "<!DOCTYPE html><style>";
  const huge_font_case cases[] = {
      {"para-1e35px", head + "</style><p>x</p><p style='font-size: 1e35px'>a</p><p>b</p>", ""},
      {"para-1e36px", head + "</style><p>x</p><p style='font-size: 1e36px'>a</p><p>b</p>", "font size 7.5e+35pt"},
      {"para-1e300px", head + "</style><p>x</p><p style='font-size: 1e300px'>a</p><p>b</p>", "font size 7.5e+299pt"},
      {"span", head + "</style><p>x<span style='font-size: 1e36px'>a</span></p><p>b</p>", "font size 7.5e+35pt"},
      {"inline-block", head + "</style><p>x<span style='display: inline-block; font-size: 1e36px'>a</span></p>",
       "font size 7.5e+35pt"},
      {"cell", head + "</style><table><tr><td style='font-size: 1e36px'>a</td></tr></table>", "font size 7.5e+35pt"},
      {"heading", head + "h2 { font-size: 3.4e38px }</style><p>x</p><h2>a</h2><p>b</p>", "font size 2.5499999999999997e+38pt"},
      {"first-line", head + "p::first-line { font-size: 3.4e38px }</style><p>x</p><p>a</p>",
       "font size 2.5499999999999997e+38pt"},
      // The Hebrew font's own metrics hold at this size; those of the font
      // the Latin letter falls back to do not.
      {"fallback-font", head + "</style><p>x</p><p style=\"font-family: 'Noto Serif Hebrew'; font-size: 2e35pt\">a</p>",
       "a font size on this line"},
  };
  for (const huge_font_case& c : cases) {
    const std::string name = c.name;
    const zelvar_run r = convert_bounded(dir, name, c.html);
    ASSERT_FALSE(r.timed_out) << name;
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << name << ": " << r.err;
    if (*c.which == '\0') {
      EXPECT_EQ(r.exit_status, 0) << name << ": " << r.err;
      EXPECT_TRUE(dir.exists(name + ".pdf")) << name;
      continue;
    }
    const std::string error = std::string(": error: ") + c.which +
                              " is too large: the font's ascent or descent at that size is not a finite "
                              "number: stopping\n";
    EXPECT_NE(r.err.find(error), std::string::npos) << name << ": " << r.err;
    EXPECT_EQ(r.exit_status, 1) << name << ": " << r.err;
    EXPECT_FALSE(dir.exists(name + ".pdf")) << name;
  }
}

// A sidenote for right pages that fits no page, beside a float whose
// deferral asks for a right page: each left page sets that section aside
// and the right page after gives it back, unplaced. The pages repeat in
// pairs and nothing is ever set, so the run stops; a note that fits a
// right page is set there, and so is one that a larger page of the set
// aside section's name, by an :nth() rule, holds.
TEST(Convert, SectionsSetAsideForASidePageDoNotKeepARunGoing) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const auto doc = [](const char* note_height, const char* float_page_rule) {
    return std::string("<!DOCTYPE html><style>@page { size: 300pt 200pt; margin: 20pt } @page big { size: 300pt "
                       "500pt; margin: 20pt } @page other { size: 300pt 500pt; margin: 20pt } @page other:nth(101) "
                       "{ size: 300pt 600pt } .big { page: big } body { margin: 0; font-size: 10pt; line-height: "
                       "12pt } p { margin: 0 }</style><div class=big><p>pa01</p><div style='float: outsidenote; "
                       "height: 50pt; zelvar-float-defer-page: 2 right") +
           float_page_rule + "'>fs01</div><p>pa02</p><div style='float: rightnote; height: " + note_height +
           "'>fs02</div><p>pa03</p></div>";
  };
  const zelvar_run far = convert_bounded(dir, "far", doc("480pt", "; page: other"));
  ASSERT_FALSE(far.timed_out);
  ASSERT_EQ(far.exit_status, 0) << far.err;
  EXPECT_EQ(far.err, "");
  const std::vector<std::string> far_words = pdf_words(dir.at("far.pdf"));
  EXPECT_EQ(std::count(far_words.begin(), far_words.end(), "fs02"), 1);
  const zelvar_run stuck = convert_bounded(dir, "stuck", doc("480pt", ""));
  ASSERT_FALSE(stuck.timed_out);
  EXPECT_NE(stuck.err.find("error: cannot fit the floats waiting on this page or on any of the 63 pages after it: "
                           "stopping\n"),
            std::string::npos)
      << stuck.err;
  EXPECT_EQ(stuck.exit_status, 1) << stuck.err;
  EXPECT_FALSE(dir.exists("stuck.pdf"));
  const zelvar_run fits = convert_bounded(dir, "fits", doc("100pt", ""));
  ASSERT_FALSE(fits.timed_out);
  ASSERT_EQ(fits.exit_status, 0) << fits.err;
  EXPECT_EQ(fits.err, "");
  EXPECT_EQ(joined_words(pdf_words(dir.at("fits.pdf"))), "pa01 fs01 pa02 pa03 fs02");
}

// A sidenote is never split. One taller than every page, met at the end of
// a document's text, is dropped with a warning and the rest converts; met
// before a named page or a forced break, it had its own section give it page
// after page until the run stopped with no PDF. It is now dropped there too,
// once no page that may still come can hold it, and it still waits for a
// page that may: the larger pages of the named page, the larger other side
// of its own section, a larger page that an :nth() selector names, or a
// later page of its own section when it shows the page number.
TEST(Convert, ASidenoteThatFitsNoPageIsDroppedWhateverPageComesNext) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::string head =
      "<!DOCTYPE html><style>@page { size: 300pt 200pt; margin: 20pt } @page big { size: 300pt 500pt; margin: "
      "20pt } .big { page: big } body { margin: 0; font-size: 10pt; line-height: 12pt } p { margin: 0 }";
  const auto doc = [&](const std::string& css, const char* height, const std::string& after) {
    return head + css + "</style><div style='float: leftnote; height: " + height +
           "'>sn01</div><p>pa01 pa02</p>" + after;
  };
  const std::string big_left = "@page :left { size: 300pt 500pt }", big_fifth = "@page :nth(5) { size: 300pt 500pt }";
  const std::string named = "<div class=big><p>pc01</p></div>", page_break = "<p style='break-before: page'>pc01</p>";
  constexpr int dropped = 0, with_last_word = -1;
  struct note_case {
    const char* name;
    std::string html;
    int note_page;  // or dropped, or on the page of the text's last word
    std::vector<std::string> words;  // of the text, in order
    int last_page = 0;  // of the text, when not the one after the note's
  };
  const std::vector<std::string> abc = {"pa01", "pa02", "pc01"};
  // A note for left pages after a text that ends on one.
  std::string left_text;
  std::vector<std::string> left_words = {"pa01", "pa02"};
  for (int i = 0; i < 250; ++i) {
    left_words.push_back("pb" + std::to_string(1000 + i));
    left_text += " " + left_words.back();
  }
  left_words.push_back("pc01");
  const note_case cases[] = {
      {"text-ends", doc("", "300pt", "<p>pc01</p>"), dropped, abc},
      {"named-page", doc("", "600pt", named), dropped, abc},
      {"named-page-between", doc("", "600pt", named + "<p>pd01</p>"), dropped, {"pa01", "pa02", "pc01", "pd01"}},
      {"break-before-page", doc("", "300pt", page_break), dropped, abc},
      {"break-before-right", doc("", "300pt", "<p style='break-before: right'>pc01</p>"), dropped, abc},
      {"named-page-holds-it", doc("", "300pt", named), with_last_word, abc},
      {"left-page-holds-it", doc(big_left, "300pt", page_break), 2, abc},
      {"fifth-page-holds-it", doc(big_fifth, "300pt", page_break), 5, abc},
      // A float that waits for right pages sets its section aside on left
      // ones, page after page, while the note waits too.
      {"section-set-aside",
       head + "</style><div style='float: rightnote; height: 480pt'>sn01</div><p>pa01 pa02</p><div class=big><div "
              "style='float: top; zelvar-float-defer-page: right'>pc01</div><p>pd01</p></div>",
       dropped, {"pa01", "pa02", "pc01", "pd01"}},
      // The note shows the page number, which is shorter on page 10 (X)
      // than on pages 8 (VIII) and 9 (IX): it waits for page 10 of its own
      // section.
      {"page-number-in-roman",
       head + "@page { margin-left: 80pt } @page big { margin-left: 80pt } .rn::before { content: counter(page, "
              "upper-roman) }</style><div "
              "style='height: 1120pt'></div><div style='float: leftnote; width: 36pt; padding-bottom: 142pt'><span "
              "class=rn></span> sn01</div><p>pa01 pa02</p>" + named,
       10, {"pa01", "pa02", "X", "pc01"}},
      // A right page, on which the note could not go at all, shows nothing:
      // the small left page after it is still given, and the big section
      // starts on the right page after that.
      {"right-page-shows-nothing",
       head + "</style><p>pa01</p><div style='break-before: page'><p>pa02</p><div style='float: rightnote; height: "
              "450pt; zelvar-float-defer-page: left'>sn01</div><p>" + left_text + "</p></div>" + named,
       7, left_words, 7},
  };
  for (const note_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    const zelvar_run r = convert_bounded(dir, name, c.html);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    if (c.note_page == dropped) {
      EXPECT_TRUE(std::regex_match(r.err, std::regex("zelvar: page [0-9]+: warning: dropping unpackable block\n")))
          << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
    std::vector<std::string> text;
    int note_page = dropped, last_page = 0;
    for (const word_box& w : pdf_word_boxes(dir.at(name + ".pdf"))) {
      if (w.word == "sn01") {
        note_page = w.page;
      } else {
        text.push_back(w.word);
        last_page = w.page;
      }
    }
    EXPECT_EQ(text, c.words);
    EXPECT_EQ(note_page, c.note_page == with_last_word ? last_page : c.note_page);
    // The text after the note follows it, on the page after its own.
    if (c.last_page > 0) {
      EXPECT_EQ(last_page, c.last_page);
    } else if (c.note_page > 0) {
      EXPECT_EQ(last_page, c.note_page + 1);
    }
  }
}

// The footnote area spans the side regions, whose notes stack up from
// above it. A footnote called after a sidenote took the page's bottom for
// its area whatever the note already held of the side region, and pushed
// the note up off the page, where nothing showed it and nothing said so;
// so it did with the first piece of a footnote taller than every page. The
// footnote now takes only what the note leaves, and waits for the next page
// (which it says) where that is too little.
TEST(Convert, AFootnoteLeavesASidenotePlacedBeforeItsRoom) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::string head =
      "<!DOCTYPE html><style>@page { size: 300pt 200pt; margin: 20pt 20pt 20pt 60pt } body { margin: 0; "
      "font-size: 10pt; line-height: 12pt } p { margin: 0 } .fn { float: footnote }</style>";
  const auto note = [](const char* side) {
    return std::string("<div style='float: ") + side + "; height: 150pt'>sn01</div>";
  };
  const auto block_note = [](const char* height) {
    return std::string("<span class=fn><span style='display: block; height: ") + height + "'>fn01</span></span>";
  };
  const std::vector<std::string> run_in = numbered_words("fr", 30);
  struct note_case {
    const char* name;
    std::string html;
    std::vector<std::string> footnote;  // its words, all on page 2
  };
  const note_case cases[] = {
      {"fits-a-page", head + note("leftnote") + "<p>pa01" + block_note("40pt") + " pa02</p>", {"fn01"}},
      {"fits-no-page", head + note("leftnote") + "<p>pa01" + block_note("480pt") + " pa02</p>", {"fn01"}},
      {"right-side", head + "<p>pa00</p>" + note("rightnote") + "<p>pa01" + block_note("480pt") + " pa02</p>",
       {"fn01"}},
      {"run-in", head + note("leftnote") + "<p>pa01<span style='float: inline-footnote'>" + joined_words(run_in) +
                     "</span> pa02</p>",
       run_in},
  };
  for (const note_case& c : cases) {
    SCOPED_TRACE(c.name);
    const zelvar_run r = convert_bounded(dir, c.name, c.html);
    ASSERT_FALSE(r.timed_out);
    // The footnote went on the page after its call's, and says so.
    EXPECT_EQ(r.err, "zelvar: warning: cannot fit footnote(s) on page 1\n");
    ASSERT_EQ(r.exit_status, 0);
    int note_page = 0;
    std::vector<std::string> footnote;
    for (const word_box& w : pdf_word_boxes(dir.at(std::string(c.name) + ".pdf"))) {
      if (w.word == "sn01") {
        EXPECT_EQ(note_page, 0) << "sn01 twice";
        note_page = w.page;
      } else if (w.word.rfind("pa", 0) != 0 && w.word.find_first_not_of("0123456789.") != std::string::npos) {
        EXPECT_EQ(w.page, 2) << w.word;
        footnote.push_back(w.word);
      }
    }
    EXPECT_EQ(note_page, 1);
    EXPECT_EQ(footnote, c.footnote);
  }
}

// Inline blocks nested in columns as narrow as they go, with a footnote
// called after each of two of them, in two alike paragraphs a page apart:
// a packing found again in other columns must place its footnotes in the
// columns it is placed in, as the first paragraph's are.
TEST(Convert, NestedInlineBlocksInColumnsPlaceTheirFootnotesAlikeOnEveryPage) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  ZELVAR_REQUIRE_PINNED_FONTS();
  folder dir;
  std::string nest;
  for (int i = 0; i < 4; ++i) nest += "<span style='display: inline-block; column-width: 0px'>x y ";
  nest += "inner t</span> <span class=fn>fn2</span> t</span> t</span> <span class=fn>fn0</span> t</span>";
  const zelvar_run r = convert_bounded(
      dir, "nest",
      "<!DOCTYPE html><style>@page { size: A6 } p { text-align: justify } .fn { float: footnote }</style><p>lead " +
          nest + " tail</p><p>" + joined_words(std::vector<std::string>(30, "more")) + "</p><p>z</p><p>again " +
          nest + "</p>");
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  std::map<int, std::map<std::string, double>> left;  // page, word: its left edge
  for (const word_box& w : pdf_word_boxes(dir.at("nest.pdf")))
    if (w.word == "fn0" || w.word == "fn2") left[w.page][w.word] = w.x_min;
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(left[1].size(), 2u);
  EXPECT_EQ(left[1], left[2]);
}

// A float met in a line and taller than the page (or column) it comes
// first in goes on in the areas after, as many as it needs, first there;
// the text goes on beside it. So it does where the next area holds a
// footnote or page floats deferred from the first, and where the float is
// meant for a side note. Checked: each word of the float and of the
// paragraph is set once and in order; the pages holding the float's words
// follow one another, or the rest (and the text behind it) waited while a
// page held only what was deferred; and, on pages, no line holds two of
// the float's words, which would be its rest standing beside its first
// part.
TEST(Convert, AFloatInALineTallerThanItsAreaGoesOnInTheNext) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> fl = numbered_words("fq", 40), para = numbered_words("pa", 30);
  const char* choices[] = {"body", "body-greedy", "fast"};
  const std::pair<const char*, const char*> layouts[] = {{"page", ""}, {"columns", "columns: 2; column-gap: 10pt;"}};
  const std::pair<const char*, std::size_t> places[] = {{"first", 2}, {"later", 20}};
  // What else the paragraph holds: its style, and what is anchored late on
  // the first page, where neither finds room.
  struct with {
    const char* tag;
    const char* style;
    const char* anchored;
  };
  const with withs[] = {{"", "", ""},
                        {"-note", " .n { float: footnote }", "<span class=n>note</span>"},
                        {"-tops", " .t { float: top; display: block; height: 30pt }",
                         "<span class=t>T1</span> <span class=t>T2</span> <span class=t>T3</span>"},
                        {"-sidenote", " .f { float-reference: sidenote }", ""}};
  const std::size_t late = 25;
  for (const char* c : choices)
    for (const auto& [layout, columns] : layouts)
      for (const auto& [place, at] : places)
        for (const with& w : withs) {
          const std::string name = std::string(c) + "-" + layout + "-" + place + w.tag;
          dir.write(name + ".html",
                    std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 10pt } body { margin: 0; "
                                "font-size: 10pt; line-height: 12pt; ") +
                        columns + " } p { margin: 0; zelvar-line-break-choices: " + c +
                        " } .f { float: left; width: 40pt }" + w.style + "</style><p>" + joined_words(para, 0, at) +
                        " <span class=f>" + joined_words(fl, 0, fl.size()) + "</span> " + joined_words(para, at, late) + " " +
                        w.anchored + " " + joined_words(para, late, para.size()) + "</p>");
          const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
          ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
          std::vector<std::string> got_fl, got_para;
          std::vector<int> fl_pages;
          std::istringstream pages(pdf_text(dir.at(name + ".pdf")));
          int page = 0;
          for (std::string text; std::getline(pages, text, '\f'); ++page) {
            std::istringstream words(text);
            for (std::string word; words >> word;) {
              if (word.rfind("fq", 0) == 0) {
                got_fl.push_back(word);
                if (fl_pages.empty() || fl_pages.back() != page) fl_pages.push_back(page);
              } else if (word.rfind("pa", 0) == 0) {
                got_para.push_back(word);
              }
            }
          }
          EXPECT_EQ(got_fl, fl) << name;
          EXPECT_EQ(got_para, para) << name;
          ASSERT_FALSE(fl_pages.empty()) << name;
          EXPECT_EQ(fl_pages.back() - fl_pages.front() + 1, int(fl_pages.size())) << name;
          if (std::string(layout) == "page") {
            for (const std::string& line : pdf_lines(dir.at(name + ".pdf")))
              EXPECT_EQ(line.find("fq"), line.rfind("fq")) << name << ": " << line;
          }
        }
}

// Two floats met in a paragraph's lines, the first taller than the area it
// comes first in. A second that is taller too, in one line or some lines
// on, is set beside the first, both go on in the areas after, and the text
// goes on beside them, as with one such float, rather than the second
// waiting with its line until the first has ended. Checked: every word
// once and in order; the second float and the text after it begin on the
// first float's first page; in the rows where it is met some lines on, it
// starts below the first's top; and no line holds two words of one float,
// which would be a rest standing beside its own first part. A second float
// that the next area holds whole still waits for it, and stands whole at
// its top, beside the first float's rest. A float inside the second, met in
// the lines of its own paragraph, keeps to that paragraph's own areas: no
// float of them was cut, so it waits for the second float's next piece.
TEST(Convert, ASecondTallFloatInALineStandsBesideTheFirst) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> fa = numbered_words("fa", 10), fb = numbered_words("fb", 20),
                                 pa = numbered_words("pa", 50), short_fb = numbered_words("fb", 4),
                                 fc = numbered_words("fc", 30), fi = numbered_words("fi", 20);
  struct layout_case {
    const char* name;
    const char* style;
    std::size_t line;      // the words that fill a line beside the first float
    std::size_t short_at;  // the words before a line two above the area's foot
  };
  const layout_case layouts[] = {{"page", "", 12, 24}, {"columns", "columns: 2; column-gap: 10pt;", 4, 8}};
  // The document of one row: the first float on `a_side`, then, after
  // `after` words, the second with style `b_style` holding `b_content`.
  const auto convert = [&](const std::string& name, const char* columns, const char* c, const char* a_side,
                           const std::string& b_style, std::size_t after, const std::string& b_content) {
    dir.write(name + ".html",
              std::string("<!DOCTYPE html><style>@page { size: 240pt 100pt; margin: 10pt } body { margin: 0; "
                          "font-size: 10pt; line-height: 12pt; ") +
                  columns + " } p { margin: 0; zelvar-line-break-choices: " + c + " } .a { float: " + a_side +
                  "; width: 30pt } .b { " + b_style + " } .i { float: right; width: 30pt }</style><p>" +
                  joined_words(pa, 0, 2) + " <span class=a>" + joined_words(fa) + "</span> " +
                  joined_words(pa, 2, after) + " <span class=b>" + b_content + "</span> " +
                  joined_words(pa, after, pa.size()) + "</p>");
    const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
    EXPECT_EQ(r.exit_status, 0) << name << ": " << r.err;
    std::map<std::string, std::vector<std::string>> got;
    for (const std::string& w : pdf_words(dir.at(name + ".pdf"))) got[w.substr(0, 2)].push_back(w);
    EXPECT_EQ(got["fa"], fa) << name;
    EXPECT_EQ(got["pa"], pa) << name;
    return std::make_pair(got, pdf_word_boxes(dir.at(name + ".pdf")));
  };
  const char* choices[] = {"body", "fast"};
  const std::pair<const char*, const char*> sides[] = {{"left", "right"}, {"left", "left"}};
  // Where the tall second float is met: right after the first, or in the
  // line after, a page's or a column's.
  const char* places[] = {"one", "next"};
  for (const auto& [a_side, b_side] : sides)
    for (const auto& [layout, columns, line, short_at] : layouts)
      for (const char* c : choices) {
        const std::string b_style = std::string("float: ") + b_side + "; width: 30pt";
        for (const char* place : places) {
          const std::string name = std::string(a_side) + "-" + b_side + "-" + place + "-" + layout + "-" + c;
          const std::size_t after = std::string(place) == "one" ? 2 : line;
          const auto [got, boxes] = convert(name, columns, c, a_side, b_style, after, joined_words(fb));
          EXPECT_EQ(got.at("fb"), fb) << name;
          std::map<std::string, word_box> at;
          for (const word_box& w : boxes) at[w.word] = w;
          EXPECT_EQ(at[fb.front()].page, at[fa.front()].page) << name;
          EXPECT_EQ(at[pa[after]].page, at[fa.front()].page) << name;
          if (after > 2) {
            EXPECT_GT(at[fb.front()].y_min, at[fa.front()].y_min + 1) << name;
          }
          // Columns set a piece of each float in each column of a page.
          if (std::string(layout) != "page") continue;
          for (const word_box& w : boxes)
            for (const word_box& v : boxes)
              if (&v < &w && w.word[0] == 'f' && v.word.substr(0, 2) == w.word.substr(0, 2) && v.page == w.page) {
                EXPECT_GE(std::abs(v.y_min - w.y_min), 1) << name << ": " << v.word << " beside " << w.word;
              }
        }
        // Four lines met two above the area's foot: the next area, page or
        // column, starts with the first float's rest (fa07 on), and the
        // second stands beside it there, whole, from its top line down.
        const std::string name = std::string(a_side) + "-" + b_side + "-short-" + layout + "-" + c;
        const auto [got, boxes] = convert(name, columns, c, a_side, b_style, short_at, joined_words(short_fb));
        EXPECT_EQ(got.at("fb"), short_fb) << name;
        std::map<std::string, word_box> at;
        for (const word_box& w : boxes) at[w.word] = w;
        const word_box& top = at[fa[6]];
        for (std::size_t i = 0; i < short_fb.size(); ++i) {
          const word_box& w = at[short_fb[i]];
          EXPECT_EQ(w.page, top.page) << name << ": " << w.word;
          EXPECT_NEAR(w.y_min, top.y_min + 12.0 * static_cast<double>(i), 1) << name << ": " << w.word;
        }
      }
  // The inner float, as tall as the outer ones, waits for the second
  // float's next piece, at the top of a page, though a float of the outer
  // paragraph was cut beside. These rows guard the setting aside of the
  // outer paragraph's rests, and so pin the wait a float nested in the
  // second still makes; they compare heights across pages, which are all
  // of one size here.
  for (const char* c : choices) {
    const std::string name = std::string("inner-") + c;
    const auto [got, boxes] =
        convert(name, "", c, "left", "float: right; width: 70pt; padding-left: 6pt", 2,
                joined_words(fc, 0, 4) + " <span class=i>" + joined_words(fi) + "</span> " +
                    joined_words(fc, 4, fc.size()));
    EXPECT_EQ(got.at("fi"), fi) << name;
    EXPECT_EQ(got.at("fc"), fc) << name;
    std::map<std::string, word_box> at;
    for (const word_box& w : boxes) at[w.word] = w;
    EXPECT_GT(at[fi.front()].page, at[fc.front()].page) << name;
    EXPECT_NEAR(at[fi.front()].y_min, at[fa.front()].y_min, 1) << name;
  }
}

// A float taller than the page in a flex item, met in one of its lines or
// a block float of its own, goes on in the pages after, and the item
// encloses it there: the content after the flex container follows the
// float's last piece. Sized to nothing, the item's continuations let that
// content start at the top of a page the float still fills, drawn over the
// rest. A column item has the same need where the float's pieces, each
// filling its page, outrun the height the item was given. A wrapping
// column whose items fit one line goes on over the pages the same way;
// measured in one page, its item kept only that page's part of the float.
// Checked: every word once, in order, and so no word after the container
// before the float's last one.
TEST(Convert, AFlexItemEnclosesTheRestOfATallFloatInItsLines) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> pa = numbered_words("pa", 6), pc = numbered_words("pc", 3),
                                 af = numbered_words("af", 31);
  const std::pair<const char*, const char*> containers[] = {
      {"row", "display: flex"},
      {"wrap", "display: flex; flex-wrap: wrap"},
      {"column", "display: flex; flex-direction: column"},
      {"column-reverse", "display: flex; flex-direction: column-reverse"},
      {"column-wrap", "display: flex; flex-direction: column; flex-wrap: wrap"},
      {"column-wrap-reverse", "display: flex; flex-direction: column; flex-wrap: wrap-reverse"},
      {"column-reverse-wrap", "display: flex; flex-direction: column-reverse; flex-wrap: wrap"}};
  enum class content { float_last, words_after, block_float };
  const std::pair<const char*, content> contents[] = {{"float-last", content::float_last},
                                                      {"words-after", content::words_after},
                                                      {"block-float", content::block_float}};
  // Lengths at which the float's pieces outrun a column item's given height, one on pages of two widths.
  const std::tuple<const char*, int, const char*> floats[] = {
      {"40", 40, ""}, {"38-two-widths", 38, " @page :left { margin-left: 40pt } @page :right { margin-right: 30pt }"}};
  for (const auto& [kind, display] : containers)
    for (const auto& [what, c] : contents)
      for (const auto& [length, n, pages] : floats) {
        const std::string name = std::string(kind) + "-" + what + "-" + length;
        const std::vector<std::string> fq = numbered_words("fq", n);
        const std::string fl = std::string(c == content::block_float ? "<div" : "<span") + " class=f>" +
                               joined_words(fq) + (c == content::block_float ? "</div>" : "</span>");
        const std::string after = c == content::words_after ? " " + joined_words(pc) : std::string();
        const std::string item = c == content::block_float ? fl + "<p>" + joined_words(pa) + "</p>"
                                                           : "<p>" + joined_words(pa) + " " + fl + after + "</p>";
        dir.write(name + ".html",
                  std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 10pt }") + pages +
                      " body { margin: 0; font-size: 10pt; line-height: 12pt } p { margin: 0 } .f { float: left; "
                      "width: 50pt }</style><div style='" +
                      display + "'><div style='flex: 1'>" + item + "</div></div><p>" + joined_words(af) + "</p>");
        const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
        ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
        std::vector<std::string> got;
        std::istringstream words(pdf_text(dir.at(name + ".pdf")));
        for (std::string w; words >> w;) got.push_back(w);
        const auto of = [&](const char* tag) { return tagged_words(got, tag); };
        EXPECT_EQ(of("pa"), pa) << name;
        EXPECT_EQ(of("fq"), fq) << name;
        EXPECT_EQ(of("pc"), c == content::words_after ? pc : std::vector<std::string>{}) << name;
        EXPECT_EQ(of("af"), af) << name;
        EXPECT_LT(place_of(got, fq.back()), place_of(got, af.front())) << name << ": " << testing::PrintToString(got);
      }
}

// A block that clips its overflow, encloses its floats and has no height
// of its own ends with its content, so a float cut at the page foot inside
// it is not overflow: its rest goes on in the pages after and the block
// encloses it there. The rest was dropped without a word when nothing in
// flow was left after the float. Where a height is given (the block's, an
// inner block's, the float's own or a block's inside the float) and the
// content overflows it, what runs past it stays clipped, and so does a
// float hanging out of a clipping block that does not enclose it. A
// percentage of a height that has none resolves to no height.
// Checked: the float's words are all there in order (or, clipped, the
// first of them), the words around it and after the block each once, and
// nothing after the block comes before the float's last word (in columns:
// on an earlier page).
TEST(Convert, AClippingBlockSizedByItsContentKeepsTheRestOfItsFloat) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> fq = numbered_words("fq", 20), pa = numbered_words("pa", 6),
                                 af = numbered_words("af", 3);
  const std::string fl = "<span class=f>" + joined_words(fq) + "</span>";
  const std::string before = joined_words(pa, 0, 3), after = joined_words(pa, 3, 6);
  const auto around = [&](const std::string& f) { return "<p>" + before + " " + f + " " + after + "</p>"; };
  const std::string middle = around(fl);
  enum class expect { kept, kept_in_columns, clipped };
  struct case_t {
    const char* name;
    const char* open;  // around the content, outermost first
    const char* close;
    std::string content;
    expect e;
  };
  const std::vector<case_t> cases = {
      {"hidden", "<div style='overflow: hidden'>", "</div>", middle, expect::kept},
      {"float-first", "<div style='overflow: hidden'>", "</div>", "<p>" + fl + " " + joined_words(pa) + "</p>",
       expect::kept},
      {"float-last", "<div style='overflow: hidden'>", "</div>", "<p>" + joined_words(pa) + " " + fl + "</p>",
       expect::kept},
      {"block-float", "<div style='overflow: hidden'>", "</div>",
       "<p>" + before + "</p><div class=f>" + joined_words(fq) + "</div><p>" + after + "</p>", expect::kept},
      {"nested", "<div style='overflow: hidden; padding: 2pt'><div style='overflow: hidden'>", "</div></div>",
       middle, expect::kept},
      {"padding-border", "<div style='overflow: hidden; padding: 4pt; border: 2pt solid'>", "</div>", middle,
       expect::kept},
      {"max-height-not-reached", "<div style='overflow: hidden; max-height: 1000pt'>", "</div>", middle,
       expect::kept},
      {"footnote-after", "<div style='overflow: hidden'>", "</div>",
       "<p>" + before + " " + fl + " " + after + " <span class=n>nt01</span></p>", expect::kept},
      {"columns", "<div style='columns: 2; column-gap: 10pt'><div style='overflow: hidden'>", "</div></div>", middle,
       expect::kept_in_columns},
      {"height", "<div style='overflow: hidden; height: 60pt'>", "</div>", middle, expect::clipped},
      {"max-height", "<div style='overflow: hidden; max-height: 60pt'>", "</div>", middle, expect::clipped},
      {"inner-height", "<div style='overflow: hidden'><div style='height: 60pt'>", "</div></div>", middle,
       expect::clipped},
      {"clip-not-enclosing", "<div style='overflow: clip'>", "</div>", middle, expect::clipped},
      {"float-height", "<div style='overflow: hidden'>", "</div>",
       around("<span class=f style='height: 30pt'>" + joined_words(fq) + "</span>"), expect::clipped},
      {"float-inner-height", "<div style='overflow: hidden'>", "</div>",
       around("<span class=f><span style='display: block; height: 30pt'>" + joined_words(fq) + "</span></span>"),
       expect::clipped},
      {"inner-percent-height", "<div style='overflow: hidden'><div style='height: 50%'>", "</div></div>", middle,
       expect::kept},
  };
  for (const case_t& c : cases) {
    const std::string name = c.name;
    dir.write(name + ".html",
              std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 10pt } body { margin: 0; "
                          "font-size: 10pt; line-height: 12pt } p { margin: 0 } .f { float: left; width: 50pt } "
                          ".n { float: footnote }</style>") +
                  c.open + c.content + c.close + "<p>" + joined_words(af) + "</p>");
    const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
    const std::vector<std::string> got = pdf_words(dir.at(name + ".pdf"));
    const std::vector<std::string> got_fq = tagged_words(got, "fq");
    std::vector<std::string> got_af = tagged_words(got, "af");
    // Clipped words are still in the text, where they may stand among the words after the block.
    std::sort(got_af.begin(), got_af.end());
    EXPECT_EQ(got_af, af) << name;
    if (c.e == expect::clipped) {
      EXPECT_FALSE(got_fq.empty()) << name;
      EXPECT_LT(got_fq.size(), fq.size()) << name;
      EXPECT_TRUE(std::equal(got_fq.begin(), got_fq.end(), fq.begin())) << name << ": " << testing::PrintToString(got_fq);
      continue;
    }
    EXPECT_EQ(got_fq, fq) << name;
    EXPECT_EQ(tagged_words(got, "pa"), pa) << name;
    if (name == "footnote-after") {
      EXPECT_NE(std::find(got.begin(), got.end(), "nt01"), got.end()) << name;
    }
    if (c.e == expect::kept) {
      EXPECT_LT(place_of(got, fq.back()), place_of(got, af.front())) << name << ": " << testing::PrintToString(got);
      continue;
    }
    // Read column by column, a page's words after the block may come before the float's last.
    std::istringstream pages(pdf_text(dir.at(name + ".pdf")));
    int page = 0, last_fq_page = -1, first_af_page = -1;
    for (std::string text; std::getline(pages, text, '\f'); ++page) {
      if (text.find(fq.back()) != std::string::npos) last_fq_page = page;
      if (first_af_page < 0 && text.find(af.front()) != std::string::npos) first_af_page = page;
    }
    EXPECT_GE(first_af_page, last_fq_page) << name;
    EXPECT_GE(last_fq_page, 0) << name;
  }
}

// A left float whose lines run past the page foot, then a top or bottom
// page float or a footnote, then a box that keeps out of floats (columns,
// or one that clips). The box's content is laid out in the strip beside
// the float alone; material placed from in there once took room from that
// page, where the float's lines already reached the foot: a top float
// pushed them below the page, a bottom float or footnote lay over them.
// Like the same material beside a plain paragraph, it waits for the next
// page. The float may be met in a paragraph before the box, or sit in a
// block whose later sibling holds the box, and its own lines may be set
// smaller than those it holds. A sibling float cut well above the foot (a
// forced break, a block that may not break moved on) leaves room below its
// lines, but the material is not measured against that room and waits
// too. Every word must come out once, in order, inside the page area (a
// footnote call may stand above its line), and none over another.
TEST(Convert, PageMaterialBesideAFloatRunningPastThePageFootWaits) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> side = numbered_words("sf", 50), held = numbered_words("pm", 8);
  const std::string fl = "<div class=f>" + joined_words(side) + "</div>";
  const std::string in_line = "<p>aa01 <span class=f>" + joined_words(side) + "</span> aa02</p>";
  const std::string in_block = "<div>" + fl + "</div>";
  const std::string broken = "<div class=f>" + joined_words(side, 0, 3) + "<div style='break-before: page'>" +
                             joined_words(side, 3, side.size()) + "</div></div>";
  const auto floated = [&](const char* how) {
    return std::string("<div style='float: ") + how + "'>" + joined_words(held) + "</div>";
  };
  const std::string note = "<span style='float: footnote'>" + joined_words(held) + "</span>";
  // A note taller than the page, placed from the box, lost the words that
  // ran past the room it measured.
  const std::vector<std::string> long_held = numbered_words("pm", 180);
  const std::string long_note = "<span style='float: footnote'>" + joined_words(long_held) + "</span>";
  // A float whose own lines are set 0 high, holding lines of the usual
  // height (a sibling of the box, or met in a paragraph); and one whose
  // lines end some lines above the foot, a block that may not break moved
  // on, beside a note taller than that room.
  const std::string lh0 = "<div class=f style='line-height: 0'><div style='line-height: 12pt'>" +
                          joined_words(side) + "</div></div>";
  const std::string avoid = "<div class=f>" + joined_words(side, 0, 10) + "<div style='break-inside: avoid'>" +
                            joined_words(side, 10, 24) + "</div>" + joined_words(side, 24, side.size()) + "</div>";
  const std::string line_lh0 = "<p>aa01 <span class=f style='line-height: 0'><span style='display: block; "
                               "line-height: 12pt'>" + joined_words(side) + "</span></span> aa02</p>";
  const std::vector<std::string> mid_held = numbered_words("pm", 40);
  const std::string mid_note = "<span style='float: footnote'>" + joined_words(mid_held) + "</span>";
  struct case_t {
    const char* name;
    std::string body;
    const std::vector<std::string>& held;
  };
  const case_t cases[] = {
      {"columns-top", fl + floated("top") + "<div style='columns: 2'>bx01</div>", held},
      {"columns-bottom", fl + floated("bottom") + "<div style='columns: 2'>bx01</div>", held},
      {"clip-top", fl + floated("top") + "<div style='overflow: hidden'>bx01</div>", held},
      {"clip-bottom", fl + floated("bottom") + "<div style='overflow: hidden'>bx01</div>", held},
      {"clip-note", fl + "<div style='overflow: hidden'>bx01 " + note + "</div>", held},
      {"clip-long-note", fl + "<div style='overflow: hidden'>bx01 " + long_note + "</div>", long_held},
      {"para-top", fl + floated("top") + "<p>bx01</p>", held},
      {"para-note", fl + "<p>bx01 " + note + "</p>", held},
      {"line-columns-top", in_line + floated("top") + "<div style='columns: 2'>bx01</div>", held},
      {"line-clip-bottom", in_line + floated("bottom") + "<div style='overflow: hidden'>bx01</div>", held},
      {"line-clip-note", in_line + "<div style='overflow: hidden'>bx01 " + note + "</div>", held},
      {"line-clip-long-note", in_line + "<div style='overflow: hidden'>bx01 " + long_note + "</div>", long_held},
      {"line-nested-clip-note", in_line + "<div><div style='overflow: hidden'>bx01 " + note + "</div></div>", held},
      {"block-nested-columns-top", in_block + floated("top") + "<div><div style='columns: 2'>bx01</div></div>", held},
      {"block-nested-clip-note", in_block + "<div><div style='overflow: hidden'>bx01 " + note + "</div></div>", held},
      {"nested-clip-bottom", fl + floated("bottom") + "<div><div style='overflow: hidden'>bx01</div></div>", held},
      {"line-para-note", in_line + "<p>bx01 " + note + "</p>", held},
      {"broken-clip-note", broken + "<div style='overflow: hidden'>bx01 " + note + "</div>", held},
      {"lh0-clip-note", lh0 + "<div style='overflow: hidden'>bx01 " + note + "</div>", held},
      {"line-lh0-clip-note", line_lh0 + "<div style='overflow: hidden'>bx01 " + note + "</div>", held},
      {"avoid-clip-mid-note", avoid + "<div style='overflow: hidden'>bx01 " + mid_note + "</div>", mid_held},
  };
  for (const auto& [name, body, held] : cases) {
    const std::string n = name;
    dir.write(n + ".html",
              "<!DOCTYPE html><style>@page { size: 200pt 150pt; margin: 10pt } body { margin: 0; font-size: 10pt; "
              "line-height: 12pt } p { margin: 0 } .f { float: left; width: 50pt }</style>" + body);
    const zelvar_run r = run_zelvar({n + ".html", "-o", n + ".pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << n << ": " << r.err;
    const std::vector<std::string> words = pdf_words(dir.at(n + ".pdf"));
    EXPECT_EQ(tagged_words(words, "sf"), side) << n;
    EXPECT_EQ(tagged_words(words, "pm"), held) << n;
    EXPECT_EQ(tagged_words(words, "bx"), std::vector<std::string>{"bx01"}) << n;
    const std::vector<word_box> boxes = pdf_word_boxes(dir.at(n + ".pdf"));
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const word_box& w = boxes[i];
      if (w.word.rfind("sf", 0) == 0 || w.word.rfind("pm", 0) == 0)
        EXPECT_TRUE(w.y_min > 9 && w.y_max < 141) << n << ": " << w.word << " outside page " << w.page;
      // A footnote call stands above its line, into the one before.
      if (w.word == "1") continue;
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const word_box& o = boxes[j];
        if (o.word == "1") continue;
        EXPECT_FALSE(w.page == o.page && w.x_min < o.x_max - 0.5 && o.x_min < w.x_max - 0.5 &&
                     w.y_min < o.y_max - 0.5 && o.y_min < w.y_max - 0.5)
            << n << ": " << w.word << " over " << o.word << " on page " << w.page;
      }
    }
  }
}

// A column flex item with no height of its own is given its content's
// height, measured unbroken; broken over pages, its content can take more
// (a page that ends short of that height, a forced break). The item goes
// on until its content ends, and the content after the container follows
// it; cut off at the height it was given, the rest was drawn over that
// content or came after it in the reading order. A wrapping column of one
// line does the same; it lost all but the item's first page.
TEST(Convert, AColumnFlexItemSizedByItsContentEnclosesItOverThePages) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> pb = numbered_words("pb", 30), af = numbered_words("af", 31);
  struct case_t {
    const char* name;
    const char* pages;
    std::vector<std::string> words;  // the item's, in order
    std::size_t forced_break;        // before this word; 0 for none
  };
  std::vector<std::string> forced = numbered_words("pa", 3);
  forced.insert(forced.end(), pb.begin(), pb.end());
  const std::vector<case_t> cases = {
      {"one-width", "", numbered_words("pa", 110), 0},
      {"two-widths", " @page :right { margin-right: 50pt }", numbered_words("pa", 170), 0},
      {"forced-break", "", forced, 3},
  };
  const std::pair<const char*, const char*> containers[] = {
      {"", "flex-direction: column"},
      {"-wrap", "flex-direction: column; flex-wrap: wrap"},
      {"-wrap-reverse", "flex-direction: column; flex-wrap: wrap-reverse"}};
  for (const auto& [kind, container] : containers)
    for (const case_t& c : cases) {
      const std::string name = c.name + std::string(kind);
      const std::string item = c.forced_break == 0
                                   ? "<p>" + joined_words(c.words) + "</p>"
                                   : "<p>" + joined_words(c.words, 0, c.forced_break) +
                                         "</p><p style='break-before: page'>" +
                                         joined_words(c.words, c.forced_break, c.words.size()) + "</p>";
      dir.write(name + ".html", std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 10pt }") +
                                    c.pages +
                                    " body { margin: 0; font-size: 10pt; line-height: 12pt } p { margin: 0 0 4pt 0 "
                                    "}</style><div style='display: flex; " + container + "'><div style='flex: 1'>" +
                                    item + "</div></div><p>" + joined_words(af) + "</p>");
      const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
      ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
      std::vector<std::string> got;
      std::istringstream words(pdf_text(dir.at(name + ".pdf")));
      for (std::string w; words >> w;) got.push_back(w);
      std::vector<std::string> want = c.words;
      want.insert(want.end(), af.begin(), af.end());
      EXPECT_EQ(got, want) << name;
    }
}

// A column flex container whose free space goes before its items
// (`justify-content`) and is taller than a page, or leaves too little of a
// page for the first item: refused at the top of a page as on any other,
// the container was dropped with its items. The space fills the pages it
// needs, the item follows it, and the content after the container follows
// the item's last word, floats included.
TEST(Convert, AColumnFlexContainerWithMoreSpaceBeforeItsItemsThanAPageKeepsThem) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> pa = numbered_words("pa", 5), fq = numbered_words("fq", 15),
                                 af = numbered_words("af", 5);
  const std::string text = "<p>" + joined_words(pa) + "</p>";
  const std::string floated = "<div class=f>" + joined_words(fq) + "</div>" + text;
  struct case_t {
    const char* name;
    const char* container;
    bool with_float;
    const char* before;  // content before the container
    const char* pages;
  };
  const std::vector<case_t> cases = {
      {"end-float", "min-height: 300pt; justify-content: flex-end", true, "", ""},
      {"end", "min-height: 300pt; justify-content: flex-end", false, "", ""},
      {"center", "min-height: 300pt; justify-content: center", false, "", ""},
      {"height", "height: 300pt; justify-content: flex-end", false, "", ""},
      {"reverse", "flex-direction: column-reverse; min-height: 300pt; justify-content: flex-start", true, "", ""},
      {"wrap-float", "flex-wrap: wrap; min-height: 300pt; justify-content: flex-end", true, "", ""},
      {"item-below-space", "min-height: 105pt; justify-content: flex-end", false, "", ""},
      {"pushed", "min-height: 300pt; justify-content: flex-end", true, "<p>zz</p>", ""},
      {"two-widths", "min-height: 300pt; justify-content: flex-end", true, "",
       " @page :left { margin-left: 40pt } @page :right { margin-right: 30pt }"},
  };
  for (const case_t& c : cases) {
    const std::string name = c.name;
    dir.write(name + ".html",
              std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 15pt }") + c.pages +
                  " body { margin: 0; font-size: 10pt; line-height: 12pt } p { margin: 0 0 4pt 0 } .f { float: "
                  "left; width: 50pt }</style>" +
                  c.before + "<div style='display: flex; flex-direction: column; " + c.container +
                  "'><div style='flex: 0 0 40pt'>" + (c.with_float ? floated : text) + "</div></div><p>" +
                  joined_words(af) + "</p>");
    const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err.find("dropping"), std::string::npos) << name << ": " << r.err;
    const std::vector<std::string> got = pdf_words(dir.at(name + ".pdf"));
    const auto of = [&](const char* tag) { return tagged_words(got, tag); };
    EXPECT_EQ(of("pa"), pa) << name;
    EXPECT_EQ(of("fq"), c.with_float ? fq : std::vector<std::string>{}) << name;
    EXPECT_EQ(of("af"), af) << name;
    for (const std::string& last : {pa.back(), c.with_float ? fq.back() : pa.back()})
      EXPECT_LT(place_of(got, last), place_of(got, af.front())) << name << ": " << testing::PrintToString(got);
  }
}

// A column item whose margins leave it no room on a page (70pt here) is
// truncated at the break; before, every page took an empty fragment of the
// item and the conversion never ended.
TEST(Convert, AColumnFlexItemWithAMarginTallerThanAPageEnds) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> pa = numbered_words("pa", 2), pb = numbered_words("pb", 2),
                                 af = numbered_words("af", 5);
  const std::string second = "<div style='height: 20pt'><p>" + joined_words(pb) + "</p></div>";
  struct case_t {
    const char* name;
    const char* container;
    const char* item;
    bool with_second;
  };
  const std::vector<case_t> cases = {
      {"bottom", "", "margin-bottom: 200pt", false},
      {"top", "", "margin-top: 200pt", false},
      {"auto-bottom", "min-height: 300pt", "margin-bottom: auto", false},
      {"auto-top", "min-height: 300pt", "margin-top: auto", false},
      {"reverse", "flex-direction: column-reverse", "margin-bottom: 200pt", true},
      {"one-page", "", "margin-bottom: 70pt", false},
      {"one-page-top", "", "margin-top: 70pt", false},
      {"item-after", "", "margin-bottom: 200pt", true},
  };
  for (const case_t& c : cases) {
    const std::string name = c.name;
    dir.write(name + ".html",
              std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 15pt } body { margin: 0; "
                          "font-size: 10pt; line-height: 12pt } p { margin: 0 0 4pt 0 }</style>"
                          "<div style='display: flex; flex-direction: column; ") +
                  c.container + "'><div style='height: 40pt; " + c.item + "'><p>" + joined_words(pa) + "</p></div>" +
                  (c.with_second ? second : "") + "</div><p>" + joined_words(af) + "</p>");
    const std::optional<std::vector<std::string>> run = words_of_run(dir, name, false);
    if (!run) continue;
    const std::vector<std::string>& got = *run;
    const auto of = [&](const char* tag) { return tagged_words(got, tag); };
    EXPECT_EQ(of("pa"), pa) << name;
    EXPECT_EQ(of("pb"), c.with_second ? pb : std::vector<std::string>{}) << name;
    EXPECT_EQ(of("af"), af) << name;
    const auto at = [&](const std::string& w) { return place_of(got, w); };
    EXPECT_LT(at(pa.back()), at(af.front())) << name << ": " << testing::PrintToString(got);
    if (c.with_second) {
      EXPECT_LT(at(pb.back()), at(af.front())) << name << ": " << testing::PrintToString(got);
    }
  }
  // Paddings and borders cannot be cut at a break: an item they take a
  // page from fits none, and is given up as a block that fits none is,
  // saying so, with the other items and what follows the container kept.
  for (const char* edge : {"padding-top: 200pt", "padding-bottom: 70pt", "border-top: 80pt solid"}) {
    dir.write("edge.html", std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 15pt } body { "
                                       "margin: 0; font-size: 10pt; line-height: 12pt }</style>"
                                       "<div style='display: flex; flex-direction: column'><div style='") +
                               edge + "'><p>" + joined_words(pa) + "</p></div><div><p>" + joined_words(pb) +
                               "</p></div></div><p>" + joined_words(af) + "</p>");
    const std::optional<std::vector<std::string>> run = words_of_run(dir, "edge", true);
    if (!run) continue;
    const std::vector<std::string>& got = *run;
    EXPECT_EQ(tagged_words(got, "pb"), pb) << edge;
    EXPECT_EQ(tagged_words(got, "af"), af) << edge;
  }
}

// Margins that leave a column item less room on a page than its first
// line or block needs are cut at the break, as a margin that reaches a
// page's foot is: the item's lines go on, none is given up.
TEST(Convert, AColumnFlexItemWhoseMarginsLeaveLessThanALineKeepsItsLines) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> bf = numbered_words("bf", 3), pa = numbered_words("pa", 2),
                                 pl = numbered_words("pl", 60), pb = numbered_words("pb", 2),
                                 af = numbered_words("af", 5);
  struct case_t {
    const char* name;
    const char* container;
    const char* item;
    bool long_text, before, with_second;
  };
  // 15pt page margins leave a 70pt area; a line and its paragraph's
  // margins take 20pt.
  const std::vector<case_t> cases = {
      {"top", "", "height: 40pt; margin-top: 69pt", false, false, false},
      {"bottom", "", "height: 40pt; margin-bottom: 69pt", false, false, false},
      {"both", "", "margin-top: 40pt; margin-bottom: 25pt", false, false, false},
      {"long", "", "margin-top: 69pt", true, false, false},
      {"long-bottom", "", "margin-bottom: 69pt", true, false, false},
      {"after-content", "", "margin-top: 65pt", true, true, false},
      {"auto-top", "min-height: 109pt", "height: 40pt; margin-top: auto", false, false, false},
      {"reverse", "flex-direction: column-reverse", "margin-top: 69pt", true, false, true},
      {"second-item", "", "margin-bottom: 69pt", false, false, true},
  };
  for (const case_t& c : cases) {
    const std::string name = c.name;
    const std::vector<std::string>& text = c.long_text ? pl : pa;
    dir.write(name + ".html",
              std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 15pt } body { margin: 0; "
                          "font-size: 10pt; line-height: 12pt } p { margin: 4pt 0 }</style>") +
                  (c.before ? "<p>" + joined_words(bf) + "</p>" : "") +
                  "<div style='display: flex; flex-direction: column; " + c.container + "'><div style='" + c.item +
                  "'><p>" + joined_words(text) + "</p></div>" +
                  (c.with_second ? "<div><p>" + joined_words(pb) + "</p></div>" : "") + "</div><p>" +
                  joined_words(af) + "</p>");
    const std::optional<std::vector<std::string>> run = words_of_run(dir, name, false);
    if (!run) continue;
    const std::vector<std::string>& got = *run;
    const auto of = [&](const char* tag) { return tagged_words(got, tag); };
    EXPECT_EQ(of(c.long_text ? "pl" : "pa"), text) << name;
    EXPECT_EQ(of("pb"), c.with_second ? pb : std::vector<std::string>{}) << name;
    EXPECT_EQ(of("bf"), c.before ? bf : std::vector<std::string>{}) << name;
    EXPECT_EQ(of("af"), af) << name;
    const auto at = [&](const std::string& w) { return place_of(got, w); };
    EXPECT_LT(at(text.back()), at(af.front())) << name << ": " << testing::PrintToString(got);
  }
}

// Where an item's margins are tried and its content still fits no page
// (a block taller than any page), the item is laid out as if they had
// never been tried: its margins stay, what fits nothing is given up
// alone, and the rest keeps its place. So it is where what fits nothing
// lies in a column item nested in the first, in a wrapping column
// container, or in columns; and margins of the outer item that leave the
// nested item's lines no room are cut as the item's own would be.
TEST(Convert, AColumnFlexItemWhoseContentFitsNoPageKeepsItsMargins) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> pl = numbered_words("pl", 40), af = numbered_words("af", 3);
  const std::string col = "<div style='display: flex; flex-direction: column'>", tall =
      "<div style='border-top: 120pt solid'>x</div>";
  struct case_t {
    const char* name;
    const char* margins;
    std::string content;
    bool gives_up, keeps_text;
    double first_top;  // the first word's least top on page 1; 0: any page
  };
  const std::string text = "<p>" + joined_words(pl) + "</p>";
  const std::vector<case_t> cases = {
      {"nested", "margin-top: 1pt", col + "<div>" + tall + text + "</div></div>", true, true, 0},
      {"nested-margin", "margin-top: 85pt", col + "<div>" + text + "</div></div>", false, true, 0},
      {"wrap", "margin-top: 10pt",
       "<div style='display: flex; flex-flow: column wrap'><div><p style='font-size: 150pt; line-height: 150pt'>"
       "A</p></div></div>",
       true, false, 0},
      {"margins-kept", "margin: 30pt 0", tall + text, true, true, 30},
      {"columns", "margin: 10pt 0 5pt", "<div style='columns: 2'><p>c1 c2</p>" + tall + text + "</div>", true, true,
       10},
  };
  for (const case_t& c : cases) {
    const std::string name = c.name;
    dir.write(name + ".html", "<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 0 } body { margin: 0; "
                              "font: 16pt/20pt monospace }</style>" +
                                  col + "<div style='" + c.margins + "'>" + c.content + "</div></div><p>" +
                                  joined_words(af) + "</p>");
    const std::optional<std::vector<std::string>> run = words_of_run(dir, name, c.gives_up);
    if (!run) continue;
    EXPECT_EQ(tagged_words(*run, "pl"), c.keeps_text ? pl : std::vector<std::string>{}) << name;
    EXPECT_EQ(tagged_words(*run, "af"), af) << name;
    if (c.first_top == 0) continue;
    const std::vector<word_box> boxes = pdf_word_boxes(dir.at(name + ".pdf"));
    const auto first = std::find_if(boxes.begin(), boxes.end(), [&](const word_box& b) { return b.word == pl[0]; });
    ASSERT_NE(first, boxes.end()) << name;
    EXPECT_EQ(first->page, 1) << name;
    EXPECT_GE(first->y_min, c.first_top) << name;
  }
}

// A wrapping column container is never split over pages, so an item whose
// content does not fit one page loses the rest where the container may
// hold several lines (a height of its own) or places its one line unlike
// a single-line column (narrower than the container): that is said, not
// left out in silence. A container whose items fit says nothing. Items
// that each fit a page but together do not, or follow one taller than the
// page, were drawn below the page's foot, off the paper, in silence: a
// container sized by its one line goes over the pages as a single-line
// column, and one of a height of its own (which may hold several lines)
// leaves out, and says so, the items past the foot.
// No word is drawn off the paper.
TEST(Convert, AWrappingColumnFlexContainerSaysWhatItLeavesOut) {
  const bool pdf_tools = !missing_pdf_tool();
  folder dir;
  const std::string tall = "<p>" + joined_words(numbered_words("pa", 150)) + "</p>";
  std::string short_lines, ten_lines, short_items;
  for (const std::string& w : numbered_words("pa", 40)) short_lines += w + "<br>";
  for (const std::string& w : numbered_words("pb", 10)) ten_lines += w + "<br>";
  for (const std::string& w : numbered_words("pc", 20)) short_items += "<div>" + w + "</div>";
  struct case_t {
    const char* name;
    const char* container;
    std::string items;
    int warnings;       // lines saying content was dropped: one for each container that drops
    const char* pages;  // where the container leaves nothing out: as placed whole
  };
  const std::vector<case_t> cases = {
      {"several-lines", "height: 60pt",
       "<div style='flex: 0 0 50pt'>" + tall + "</div><div style='flex: 0 0 50pt'>x</div>", 1, ""},
      {"narrow-line", "align-content: flex-start", "<div style='flex: 1'>" + short_lines + "</div>", 1, ""},
      // A single-line column would set a stretched item narrowed by its
      // maximum width at the other side of the line.
      {"narrowed-rtl", "direction: rtl",
       "<div style='max-width: 60pt'>" + joined_words(numbered_words("pc", 40)) + "</div>", 1, ""},
      // Set whole in its line, an inline container goes over no page.
      {"inline", "display: inline-flex", "<div style='flex: 1'>" + tall + "</div>", 1, ""},
      {"fits", "height: 60pt", "<div style='flex: 0 0 50pt'>x</div><div style='flex: 0 0 50pt'>y</div>", 0, "1"},
      // Its own height clips what it holds: nothing is left out, though
      // measured without that height it is taller than the page; so does
      // its basis.
      {"clipped", "", "<div style='height: 50pt; overflow: hidden'>" + ten_lines + "</div>", 0, "1"},
      {"clipped-by-basis", "", "<div style='flex-basis: 50pt; overflow: hidden'>" + ten_lines + "</div>", 0, "1"},
      // Clipped at a maximum height taller than the page, and held by a
      // minimum width that keeps it across its line: each goes on over the
      // pages as a single-line column.
      {"clipped-past-the-page", "", "<div style='max-height: 300pt; overflow: hidden'>" + short_lines + "</div>", 0,
       "6"},
      {"min-width", "", "<div style='min-width: 0'>" + short_lines + "</div>", 0, "7"},
      {"items-past-the-page", "", short_items, 0, "4"},
      {"item-after-a-taller-one", "", "<div style='height: 300pt'>pa01</div><div>pa02</div>", 0, "5"},
      {"items-past-the-page-in-a-set-height", "height: 300pt", short_items, 1, "4"},
      // Measured whole inside its item, the inner container leaves out
      // what falls below the paper; the outer one then goes over the pages
      // and lays it out again whole: nothing is dropped.
      {"nested-over-the-pages", "",
       "<div>pa01</div><div><div style='display: flex; flex-direction: column; flex-wrap: wrap'>" + short_items +
           "</div></div>",
       0, "4"},
      // Of a height of its own, the inner container stays whole and drops
      // what falls below the paper: said once, by the packing kept.
      {"nested-drop", "",
       "<div>pa01</div><div><div style='display: flex; flex-direction: column; flex-wrap: wrap; height: 300pt'>" +
           short_items + "</div></div>",
       1, ""},
  };
  for (const case_t& c : cases) {
    const std::string name = c.name;
    dir.write(name + ".html", std::string("<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 10pt } body { "
                                          "margin: 0; font-size: 10pt; line-height: 12pt } p { margin: 0 }</style>"
                                          "<div style='display: flex; flex-direction: column; flex-wrap: wrap; ") +
                                  c.container + "'>" + c.items + "</div><p>after</p>");
    const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
    std::istringstream log(r.err);
    int warnings = 0;
    for (std::string line; std::getline(log, line);)
      warnings += int(line.ends_with(
          "warning: dropping the content of a wrapping column flex item that does not fit on one page"));
    EXPECT_EQ(warnings, c.warnings) << name << ": " << r.err;
    if (!pdf_tools) continue;
    if (*c.pages) {
      EXPECT_EQ(pdf_info(dir.at(name + ".pdf"), "Pages"), c.pages) << name;
    }
    for (const word_box& w : pdf_word_boxes(dir.at(name + ".pdf"))) {
      EXPECT_TRUE(w.y_min >= 0 && w.y_max <= 100) << name << ": " << w.word << " on page " << w.page << " at "
                                                  << w.y_min;
    }
  }
}

// A forced break in a row flex item nested in a column flex container: the
// column measures its items unbroken in an area deeper than any page, and
// a row item that breaks runs to the foot of its area, so the column item
// holding the row took that depth as its height and laid out thousands of
// blank pages to use it up.
TEST(Convert, AForcedBreakInARowInAColumnFlexItemEndsItsMeasure) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  struct case_t {
    const char* name;
    const char* open;   // the containers around the broken item, outermost first
    const char* close;
    const char* breaks;  // on the item's second paragraph
  };
  const char* col = "<div style='display: flex; flex-direction: column'>";
  const char* row = "<div style='display: flex'>";
  const std::string col_row = std::string(col) + row, col_row_col = col_row + col;
  const std::vector<case_t> cases = {
      {"col-row-page", col_row.c_str(), "</div></div>", "break-before: page"},
      {"col-row-column", col_row.c_str(), "</div></div>", "break-before: column"},
      {"col-row-col-page", col_row_col.c_str(), "</div></div></div>", "break-before: page"},
      {"col-row-col-column", col_row_col.c_str(), "</div></div></div>", "break-before: column"},
      {"col-row-after", col_row.c_str(), "</div></div>", "break-after: page"},
      {"col-row-col-after", col_row_col.c_str(), "</div></div></div>", "break-after: page"},
  };
  for (const case_t& c : cases) {
    const std::string name = c.name;
    const bool after = std::string(c.breaks).starts_with("break-after");
    const std::string first = after ? "<p style='" + std::string(c.breaks) + "'>zq01 zq02</p><p>zq03</p>"
                                    : "<p>zq01 zq02</p><p style='" + std::string(c.breaks) + "'>zq03</p>";
    dir.write(name + ".html", "<!DOCTYPE html><style>@page { size: 150pt 200pt; margin: 5pt } body { margin: 0; "
                              "font-size: 10pt; line-height: 20pt } p { margin: 0 }</style>" +
                                  std::string(c.open) + "<div>" + first + "</div>" + c.close + "<p>zq04</p>");
    const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
    std::vector<std::string> got;
    std::istringstream words(pdf_text(dir.at(name + ".pdf")));
    for (std::string w; words >> w;) got.push_back(w);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"zq01", "zq02", "zq03", "zq04"})) << name;
    EXPECT_LE(std::stoi(pdf_info(dir.at(name + ".pdf"), "Pages")), 2) << name;
  }
}

// A forced break in a row flex item whose row is a column flex item sized
// by its content: the row measured only what comes before the break, so
// the stretched item was held to that height and what it has after the
// break was set as overflow, with whatever follows the column taking the
// first page ahead of it. What follows the break goes on in its line, in
// the document's order; a row with a height of its own still holds it.
// A row that is held taller than its content (a minimum height on it or on
// the column) or that a page cuts through a padded item takes no more than
// before: each page break once added the item's padding. A padded item
// whose rest grows past what the row measured keeps its padding: what
// follows the row once came up over its last line by that much. No words
// are drawn over others.
TEST(Convert, AForcedBreakInARowInAColumnFlexItemKeepsTheDocumentsOrder) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  struct case_t {
    const char* name;
    const char* page_height;
    std::string open;   // the containers around the broken item, outermost first
    const char* close;
    const char* item;   // the broken item's break
    const char* sibling;  // the row's next item
    std::vector<std::string> pages;  // the words of each page, in order; none: each word once, in any order
  };
  const std::string col = "<div style='display: flex; flex-direction: column'>";
  const std::string row = "<div style='display: flex'>";
  const char* before = "<div>zq01 zq02<p style='break-before: page'>zq03</p></div>";
  const char* after = "<div><p style='break-after: page'>zq01 zq02</p>zq03</div>";
  const char* one = "<div style='margin-left: 10pt'>zq04</div>";
  const char* three = "<div style='margin-left: 10pt'><p>zq04</p><p>zq05</p><p>zq06</p></div>";
  const char* ten = "<div style='width: 40pt'>za01 za02 za03 za04 za05 za06 za07 za08 za09 za10</div>";
  const char* thirteen =
      "<div style='width: 40pt'>za01 za02 za03 za04 za05 za06 za07 za08 za09 za10 za11 za12 za13</div>";
  const char* padded = "<div style='padding: 5pt 0'>zb01</div>";
  const char* padded_nine = "<div style='width: 50pt; padding: 5pt 0'>zb01 zb02 zb03 zb04 zb05 zb06 zb07 zb08 zb09</div>";
  const std::vector<std::string> ten_and_padded = {"za01 za02 za03 za04 za05 za06 za07 zb01", "za08 za09 za10 zq09"};
  const char* padded_after =
      "<div style='padding-top: 15pt'><div><p style='break-after: page'>zq01 zq02</p>zq03</div><p>zq05</p></div>";
  const std::vector<case_t> cases = {
      {"col-row", "200pt", col + row, "</div></div>", before, "", {"zq01 zq02", "zq03 zq09"}},
      {"col-row-short-pages", "100pt", col + row, "</div></div>", before, "", {"zq01 zq02", "zq03 zq09"}},
      {"col-row-break-after", "200pt", col + row, "</div></div>", after, "", {"zq01 zq02", "zq03 zq09"}},
      {"col-row-col", "200pt", col + row + col, "</div></div></div>", before, "", {"zq01 zq02", "zq03 zq09"}},
      {"col-col-row", "200pt", col + col + row, "</div></div></div>", before, "", {"zq01 zq02", "zq03 zq09"}},
      {"col-row-row", "200pt", col + row + row, "</div></div></div>", before, "", {"zq01 zq02", "zq03 zq09"}},
      {"row-col-row", "200pt", row + col + row, "</div></div></div>", before, "", {"zq01 zq02", "zq03 zq09"}},
      {"sibling", "200pt", col + row, "</div></div>", before, one, {"zq01 zq02 zq04", "zq03 zq09"}},
      {"taller-sibling", "200pt", col + row, "</div></div>", before, three, {"zq01 zq02 zq04 zq05 zq06", "zq03 zq09"}},
      {"column-sibling", "200pt", col + row, "</div><div>zq07</div></div>", before, one,
       {"zq01 zq02 zq04", "zq03 zq07 zq09"}},
      {"centred", "200pt", col + "<div style='display: flex; align-items: center'>", "</div></div>", before, one,
       {"zq01 zq02 zq04", "zq03 zq09"}},
      {"not-stretched", "200pt", col + "<div style='display: flex; align-items: flex-start'>", "</div></div>",
       before, "", {"zq01 zq02", "zq03 zq09"}},
      {"row-height", "200pt", col + "<div style='display: flex; height: 60pt'>", "</div></div>", before, "", {}},
      {"padded-item-cut", "150pt", col + row, "</div></div>", thirteen, padded_nine,
       {"za01 zb01 za02 zb02 za03 zb03 za04 zb04 za05 zb05 za06 zb06 za07",
        "za08 zb07 za09 zb08 za10 zb09 za11 za12 za13 zq09"}},
      {"row-min-height", "150pt", col + "<div style='display: flex; min-height: 260pt'>", "</div></div>", ten, padded,
       ten_and_padded},
      {"column-min-height", "150pt",
       "<div style='display: flex; flex-direction: column; min-height: 260pt'><div style='display: flex; flex: 1 0 "
       "auto'>",
       "</div></div>", ten, padded, ten_and_padded},
      {"padded-item-grows", "200pt", col + row, "</div><div>zq07</div></div>", padded_after, one,
       {"zq04 zq01 zq02", "zq03 zq05 zq07 zq09"}},
      {"padded-item-grows-break-before", "200pt", col + row, "</div><div>zq07</div></div>",
       "<div style='padding-top: 15pt'>zq01 zq02<p style='break-before: page'>zq03</p><p>zq05</p></div>", one,
       {"zq04 zq01 zq02", "zq03 zq05 zq07 zq09"}},
  };
  for (const case_t& c : cases) {
    const std::string name = c.name;
    dir.write(name + ".html", "<!DOCTYPE html><style>@page { size: 150pt " + std::string(c.page_height) +
                                  "; margin: 5pt } body { margin: 0; font-size: 10pt; line-height: 20pt } "
                                  "p { margin: 0 }</style>" +
                                  c.open + c.item + c.sibling + c.close + "<p>zq09</p>");
    const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
    std::vector<std::string> got;
    std::istringstream pages(pdf_text(dir.at(name + ".pdf")));
    for (std::string page; std::getline(pages, page, '\f');) {
      std::istringstream words(page);
      std::string joined;
      for (std::string w; words >> w;) joined += (joined.empty() ? "" : " ") + w;
      got.push_back(joined);
    }
    const std::vector<word_box> boxes = pdf_word_boxes(dir.at(name + ".pdf"));
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const word_box& a = boxes[i];
        const word_box& b = boxes[j];
        const bool over = a.page == b.page && a.x_min < b.x_max - 0.5 && b.x_min < a.x_max - 0.5 &&
                          a.y_min < b.y_max - 0.5 && b.y_min < a.y_max - 0.5;
        EXPECT_FALSE(over) << name << ": " << a.word << " and " << b.word << " on page " << a.page;
      }
    if (!c.pages.empty()) {
      EXPECT_EQ(got, c.pages) << name;
      continue;
    }
    std::vector<std::string> words;
    for (const std::string& page : got) {
      std::istringstream in(page);
      for (std::string w; in >> w;) words.push_back(w);
    }
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"zq01", "zq02", "zq03", "zq09"})) << name;
  }
}

// A footnote that goes on to the next page with only a float from its
// lines left: the rest of its note a float met in its last line, or the
// rest of a float taller than the footnote area. The continuation's area
// has to hold the float, so its words are on the page; sized to nothing,
// it drew them below the page's foot.
TEST(Convert, AFootnoteContinuationHoldingOnlyAFloatKeepsItOnThePage) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  auto numbered = [](const char* tag, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::string(s.empty() ? "" : " ") + tag + (i < 10 ? "0" : "") + std::to_string(i);
    return s;
  };
  const std::string body = "pa00 " + numbered("pa", 30);
  const std::string short_float = "<span class=\"f\">" + numbered("fq", 6) + "</span>";
  struct case_t {
    const char* name;
    std::string content;
    int floated;  // words in the float
  };
  const std::vector<case_t> cases = {
      {"float-ends-the-note", "<p>" + body + "<span class=\"n\">" + numbered("nn", 59) + " " + short_float + "</span></p>", 6},
      {"tall-float", "<p>" + body + "<span class=\"n\">nn01 <span class=\"f\">" + numbered("fq", 40) + "</span> nn02</span></p>",
       40},
      {"note-paragraph", "<p>" + body + "</p><div class=\"n\"><p>" + numbered("nn", 59) + " " + short_float + "</p></div>", 6},
      {"nested-paragraph",
       "<p>" + body + "</p><div class=\"n\"><div><p>" + numbered("nn", 59) + " " + short_float + "</p></div></div>", 6},
  };
  for (const case_t& c : cases) {
    const std::string name = c.name;
    dir.write(name + ".html",
              "<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 10pt } body { margin: 0; font-size: 10pt; "
              "line-height: 12pt } p { margin: 0 } .f { float: left; width: 50pt } .n { float: footnote }</style>" +
                  c.content);
    const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
    // pdftotext leaves out what lies outside a page.
    std::string got;
    std::istringstream words(pdf_text(dir.at(name + ".pdf")));
    for (std::string w; words >> w;)
      if (w.rfind("fq", 0) == 0) got += (got.empty() ? "" : " ") + w;
    EXPECT_EQ(got, numbered("fq", c.floated)) << name;
  }
}

// A cell's paragraph whose last line, a footnote call alone, goes past the
// page: the call and its note go on with the rest of the row and are kept,
// each once. The table: its rows, each cell a run of words, a number in
// brackets a footnote of that many words. Every word is made once, so the
// PDF's text shows each word of the document exactly once.
TEST(Convert, AFootnoteCallPushedPastThePageIsKeptWithItsNote) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  struct case_t {
    const char* name;
    const char* style;
    std::vector<const char*> rows;  // cells apart by " | "
    const char* last_call;
  };
  const std::vector<case_t> cases = {
      // Long notes stay pending across pages, so the last row's cell ends
      // right at a page foot with only its call left over.
      {"table-notes-pending",
       "@page { size: 250pt 300pt; margin: 30pt; } body { font-size: 10pt; font-family: sans-serif; }",
       {"3 [20] 10 [11] | 1", "6 | 27", "14 [7] 15 [6] | 3", "34 [129] | 25", "3 | 14", "1 [18] | 17", "17 | 3",
        "19 | 16", "11 [4] 20 | 9", "33 [112] 10 [4] | 3", "20 [3] | 5"},
       "10"},
  };
  const std::string p[] = {"ka", "lo", "mi", "nu", "pe", "ra", "si", "tu",
                           "ve", "zo", "ba", "de", "fi", "go", "hu", "ja"};
  const std::string q[] = {"nu", "ba", "lo", "ve", "ja", "si", "go", "pe",
                           "de", "mi", "zo", "ka", "tu", "hu", "ra", "fi"};
  folder dir;
  for (const case_t& c : cases) {
    std::vector<std::string> words;
    std::size_t n = 413;
    const auto run = [&](int count) {
      std::string out;
      for (int i = 0; i < count; ++i, ++n) {
        words.push_back(p[n % 16] + p[n / 16 % 16] + p[n / 256 % 16] + q[n % 16]);
        out += (i ? " " : "") + words.back();
      }
      return out;
    };
    std::string html = std::string("<!DOCTYPE html><html><head><style>") + c.style +
                       " .fn { float: footnote; }</style></head><body><table>";
    for (const std::string row : c.rows) {
      html += "<tr><td>";
      std::istringstream parts(row);
      std::string part, cell;
      while (parts >> part) {
        if (part == "|") {
          html += cell + "</td><td>";
          cell.clear();
          continue;
        }
        if (!cell.empty()) cell += " ";
        cell += part[0] == '[' ? "<span class=fn>" + run(std::stoi(part.substr(1))) + "</span>"
                               : run(std::stoi(part));
      }
      html += cell + "</td></tr>";
    }
    html += "</table></body></html>";
    const std::string name = c.name;
    dir.write(name + ".html", html);
    const zelvar_run r = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << name << ": " << r.err;
    const std::string text = pdf_text(dir.at(name + ".pdf"));
    std::istringstream read(text);
    std::map<std::string, int> seen;
    for (std::string t; read >> t;) ++seen[t];
    for (const std::string& w : words) EXPECT_EQ(seen[w], 1) << name << ": " << w;
    // The call in the cell and the number before its note.
    EXPECT_EQ(seen[c.last_call], 1) << name << ": the call " << c.last_call << " in " << text;
    EXPECT_EQ(seen[std::string(c.last_call) + "."], 1) << name << ": the note " << c.last_call << " in " << text;
  }
}

// A footnote call that no longer fits on the last line a column holds goes
// on with its paragraph: a rest holding only the call was taken for empty
// and dropped, and the call and its footnote with it. The footnote is set
// on the page of its call, whose number it shows as its marker.
TEST(Convert, AFootnoteCallPushedPastAColumnsLastLineKeepsItsNote) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::string words =
      "<p>jafilofi kagolonu logoloba migololo nugolove pegoloja ragolosi sigologo tugolope vegolode zogolomi "
      "bagolozo degoloka figolotu gogolohu hugolora jagolofi kahulonu lohuloba mihulolo nuhulove pehuloja rahulosi "
      "sihulogo tuhulope vehulode zohulomi bahulozo dehuloka fihulotu gohulohu huhulora jahulofi kajalonu lojaloba "
      "mijalolo nujalove pejaloja rajalosi sijalogo tujalope vejalode zojalomi bajalozo dejaloka</p><p>pekamija "
      "rakamisi sikamigo tukamipe vekamide zokamimi bakamizo dekamika fikamitu gokamihu hukamira jakamifi kalominu "
      "lolomiba milomilo nulomive pelomija</p><p>petumija ratumisi situmigo tutumipe vetumide zotumimi batumizo "
      "detumika fitumitu gotumihu hutumira jatumifi kaveminu lovemiba mivemilo nuvemive pevemija ravemisi sivemigo "
      "tuvemipe vevemide zovemimi bavemizo devemika fivemitu govemihu huvemira javemifi kazominu lozomiba mizomilo "
      "nuzomive pezomija razomisi sizomigo tuzomipe vezomide zozomimi <span class=fn>bazomizo dezomika fizomitu "
      "gozomihu huzomira jazomifi kabaminu lobamiba</span></p>";
  struct row {
    const char* name;
    const char* choices;  // zelvar-line-break-choices of the columns
  };
  const row rows[] = {{"default", ""}, {"greedy", "zelvar-line-break-choices: body-greedy"},
                      {"fast", "zelvar-line-break-choices: fast"}};
  for (const row& r : rows) {
    const std::string name = r.name;
    dir.write(name + ".html",
              std::string("<!DOCTYPE html><style>@page { size: 595pt 200pt; margin: 10pt } body { font-size: 12pt; "
                          "font-family: serif } .fn { float: footnote } .mc { columns: 3; ") +
                  r.choices + " }</style><div class=mc>" + words + "</div>");
    const zelvar_run run = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
    ASSERT_EQ(run.exit_status, 0) << name << ": " << run.err;
    const std::string text = pdf_text(dir.at(name + ".pdf"));
    const std::size_t body = text.find("bazomizo");
    ASSERT_NE(body, std::string::npos) << name << ": " << text;
    EXPECT_NE(text.find("lobamiba"), std::string::npos) << name << ": " << text;
    EXPECT_NE(text.find("zozomimi"), std::string::npos) << name << ": " << text;
    // The call and the marker, both "1", on the footnote's page.
    const std::size_t from = text.rfind('\f', body), to = text.find('\f', body);
    const std::string page = text.substr(from == std::string::npos ? 0 : from, to - (from == std::string::npos ? 0 : from));
    EXPECT_GE(std::count(page.begin(), page.end(), '1'), 2) << name << ": " << page;
  }
}

// Converts NAME.html, written from `doc`, and checks that each tag's
// words are set once and in order, as `want` lists them; the PDF's path.
std::string convert_checking_words(folder& dir, const std::string& name, const std::string& doc,
                                   const std::vector<std::pair<const char*, std::vector<std::string>>>& want) {
  dir.write(name + ".html", doc);
  const zelvar_run run = run_zelvar({name + ".html", "-o", name + ".pdf"}, dir.path);
  EXPECT_EQ(run.exit_status, 0) << name << ": " << run.err;
  const std::string pdf = dir.at(name + ".pdf");
  const std::vector<std::string> got = pdf_words(pdf);
  for (const auto& [tag, words] : want) EXPECT_EQ(tagged_words(got, tag), words) << name << ": " << tag;
  return pdf;
}

// A wrapping column flex container inside a box whose width comes from its
// content (a row flex item, a table cell, an inline block, a float): the
// box's width measure finds the container's lines by packing its items,
// which meets their footnotes and page floats, and the layout meets them
// again, so each note was numbered and drawn twice. Checked: each word of
// the text, of the note and of the float once, in order.
TEST(Convert, AWrappingColumnFlexContainerMeasuredForItsWidthPlacesItsNotesOnce) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> text = numbered_words("tx", 4), note = numbered_words("nt", 3),
                                 flt = numbered_words("fl", 3);
  const std::string items = "<div>" + joined_words(text, 0, 2) + " <span class=fn>" + joined_words(note) +
                            "</span> <span class=pf>" + joined_words(flt) + "</span> " + joined_words(text, 2, 4) +
                            "</div>";
  const std::string wrapping = "<div style='display: flex; flex-direction: column; flex-wrap: wrap'>" + items + "</div>";
  struct case_t {
    const char* name;
    std::string body;
  };
  const std::vector<case_t> cases = {
      {"row-item", "<div style='display: flex'>" + wrapping + "</div>"},
      {"column-item", "<div style='display: flex; flex-direction: column'><div>" + wrapping + "</div></div>"},
      {"cell", "<table><tr><td>" + wrapping + "</td></tr></table>"},
      {"inline-block", "<div style='display: inline-block'>" + wrapping + "</div>"},
      {"float", "<div style='float: left'>" + wrapping + "</div>"},
      // Nested so, each measure packed the items once more: notes came out three times.
      {"cell-row-item", "<table><tr><td><div style='display: flex'>" + wrapping + "</div></td></tr></table>"},
  };
  for (const char* pf : {"top", "sidenote"})
    for (const case_t& c : cases)
      convert_checking_words(dir, std::string(c.name) + "-" + pf,
                             std::string("<!DOCTYPE html><style>@page { size: 300pt 400pt; margin: 20pt 60pt; "
                                         "@leftnotes { width: 40pt } @rightnotes { width: 40pt } } "
                                         ".fn { float: footnote } .pf { float: ") +
                                 pf + " }</style>" + c.body,
                             {{"tx", text}, {"nt", note}, {"fl", flt}});
}

// Columns enclose their floats, as a block that makes its own formatting
// context does: a float hanging past a column's last line ends the
// columns below it. They ended at the last line, so what came next (the
// text after the container, a spanning heading, the columns' footnotes)
// was drawn over the float's last lines. Checked: every word once, and no
// laid-out line holding a word of the float and one of the text after.
TEST(Convert, ColumnsEndBelowAFloatHangingPastTheirLastLine) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> pa = numbered_words("pa", 4), fq = numbered_words("fq", 4),
                                 fn = numbered_words("fn", 2), af = numbered_words("af", 4);
  const std::string fl = "<span class=f>" + joined_words(fq) + "</span>";
  const std::string note = " <span class=n>" + joined_words(fn) + "</span>";
  const std::string para = "<p>" + joined_words(pa, 0, 2) + " " + joined_words(pa, 2, 3) + " " + fl + " " +
                           joined_words(pa, 3, 4) + "</p>";
  const std::string noted = "<p>" + joined_words(pa, 0, 2) + note + " " + joined_words(pa, 2, 3) + " " + fl + " " +
                            joined_words(pa, 3, 4) + "</p>";
  struct row {
    const char* name;
    std::string body;
    bool footnote;
  };
  const row rows[] = {
      {"two-then-text", "<div class=mc>" + para + "</div><p>" + joined_words(af) + "</p>", false},
      {"one-then-text", "<div class=mc style='columns: 1'>" + para + "</div><p>" + joined_words(af) + "</p>", false},
      {"block-float", "<div class=mc><p>" + joined_words(pa, 0, 3) + "</p><div class=f>" + joined_words(fq) +
                          "</div><p>" + joined_words(pa, 3, 4) + "</p></div><p>" + joined_words(af) + "</p>",
       false},
      {"footnote-then-text", "<div class=mc>" + noted + "</div><p>" + joined_words(af) + "</p>", true}};
  for (const row& r : rows) {
    const std::string name = r.name;
    const std::string pdf = convert_checking_words(
        dir, name,
        "<!DOCTYPE html><style>@page { size: 300pt 300pt; margin: 20pt } body { margin: 0; font-size: 10pt; "
        "line-height: 12pt } p { margin: 0 } .mc { columns: 2; column-gap: 10pt } .f { float: left; width: "
        "50pt } .n { float: footnote }</style>" +
            r.body,
        {{"pa", pa}, {"fq", fq}, {"af", af}, {"fn", r.footnote ? fn : std::vector<std::string>{}}});
    for (const std::string& line : pdf_lines(pdf))
      if (line.find("fq") != std::string::npos) {
        EXPECT_EQ(line.find("af"), std::string::npos) << name << ": " << line;
      }
  }
}

// A float cut at the foot of the columns' last column goes on in the
// columns of the next page, and they enclose it there as they do on the
// first: balanced over its rest, ending below it, so what follows them (a
// paragraph, a spanner, a footnote's call) is set below the float's last
// piece, never over it. A float over three pages does so on each, and a
// single column, filled columns and pages of two widths alike. Checked:
// every word once, in order, and no word after the container drawn on a
// float word's spot.
TEST(Convert, ColumnsEncloseTheRestOfAFloatOnTheNextPage) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> pa = numbered_words("pa", 12), fq = numbered_words("fq", 30),
                                 tall = numbered_words("fq", 60), fn = numbered_words("fn", 2),
                                 af = numbered_words("af", 4);
  const auto para = [&](const std::vector<std::string>& fl) {
    return "<p>" + joined_words(pa, 0, 10) + " <span class=f>" + joined_words(fl) + "</span> " +
           joined_words(pa, 10, 12) + "</p>";
  };
  const std::string after = "<p>" + joined_words(af) + "</p>";
  struct row {
    const char* name;
    std::string body;
    const std::vector<std::string>& fl;
    const char* style;
  };
  const row rows[] = {
      {"next-page", "<div class=mc>" + para(fq) + "</div>" + after, fq, ""},
      {"three-pages", "<div class=mc>" + para(tall) + "</div>" + after, tall, ""},
      {"block-float", "<div class=mc><p>" + joined_words(pa, 0, 10) + "</p><div class=f>" + joined_words(fq) +
                          "</div><p>" + joined_words(pa, 10, 12) + "</p></div>" + after,
       fq, ""},
      {"one-column", "<div class=mc style='columns: 1'>" + para(fq) + "</div>" + after, fq, ""},
      {"spanner-after", "<div class=mc>" + para(fq) + "<h3 style='column-span: all; margin: 0; font-size: 10pt'>" +
                            joined_words(af) + "</h3></div>",
       fq, ""},
      {"footnote-after", "<div class=mc>" + para(fq) + "</div><p>" + joined_words(af, 0, 2) + " <span class=n>" +
                             joined_words(fn) + "</span> " + joined_words(af, 2, 4) + "</p>",
       fq, ""},
      {"fill-auto", "<div class=mc style='column-fill: auto'>" + para(fq) + "</div>" + after, fq, ""},
      {"two-widths", "<div class=mc>" + para(fq) + "</div>" + after, fq, " @page :left { margin-left: 60pt }"}};
  for (const row& r : rows) {
    const std::string name = r.name;
    const std::string pdf = convert_checking_words(
        dir, name,
        std::string("<!DOCTYPE html><style>@page { size: 300pt 200pt; margin: 20pt }") + r.style +
            " body { margin: 0; font-size: 10pt; line-height: 12pt } p { margin: 0 } .mc { columns: 2; "
            "column-gap: 10pt } .f { float: left; width: 30pt } .n { float: footnote }</style>" +
            r.body,
        {{"pa", pa}, {"fq", r.fl}, {"af", af}, {"fn", name == "footnote-after" ? fn : std::vector<std::string>{}}});
    const std::vector<word_box> boxes = pdf_word_boxes(pdf);
    for (const word_box& a : boxes) {
      if (a.word.rfind("af", 0) != 0) continue;
      for (const word_box& f : boxes) {
        if (f.word.rfind("fq", 0) != 0 || f.page != a.page) continue;
        EXPECT_FALSE(a.x_min < f.x_max && f.x_min < a.x_max && a.y_min < f.y_max && f.y_min < a.y_max)
            << name << ": " << a.word << " over " << f.word << " on page " << a.page;
      }
    }
  }
}

// Columns of a set height inside a flex item, whose float runs on past
// the page's foot: the item goes on with the float's rest, and the text
// after it comes only after the columns' height (where the float's own
// overflow of that height may lie under it, as the document asks). Taken
// for the columns' content in flow, that rest ended the item on the first
// page and set the text after over the float.
TEST(Convert, ColumnsOfASetHeightInAFlexItemKeepTheTextAfterBelowTheirFloat) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> pa = numbered_words("pa", 6), fq = numbered_words("fq", 40),
                                 af = numbered_words("af", 4);
  const std::string style =
      "<!DOCTYPE html><style>@page { size: 300pt 200pt; margin: 20pt } body { margin: 0; font-size: 10pt; "
      "line-height: 12pt } p { margin: 0 } .f { float: left; width: 30pt }</style>";
  const std::string para = "<p>" + joined_words(pa, 0, 4) + " <span class=f>" + joined_words(fq) + "</span> " +
                           joined_words(pa, 4, 6) + "</p>";
  const std::string after = "<p>" + joined_words(af) + "</p>";
  for (const char* height : {"height: 300pt", "max-height: 300pt"}) {
    const std::string name = std::string("flex-") + (height[0] == 'h' ? "height" : "max-height");
    const std::string pdf = convert_checking_words(
        dir, name,
        style + "<div style='display: flex'><div style='flex: 1'><div style='columns: 2; " + height + "'>" + para +
            "</div></div></div>" + after,
        {{"pa", pa}, {"af", af}});
    int af_page = 0, fq_page = 0;
    for (const word_box& w : pdf_word_boxes(pdf)) {
      if (w.word == af.front()) af_page = w.page;
      if (w.word == fq[38]) fq_page = w.page;
    }
    EXPECT_GT(af_page, fq_page) << name;
  }
}

// Columns of a set height in a footnote, whose content runs past that
// height: as in the flow, the rest goes on in columns of that height on
// the pages after, a piece a page, each in the footnote area. Its pieces
// took no room there, so they were drawn below the page's foot, and all
// on the page the note started on, one over the other. Checked: every
// word once, in order, and no two words on one spot.
TEST(Convert, ColumnsOfASetHeightInAFootnoteGoOnInTheNextPagesFootnoteAreas) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  const std::vector<std::string> pb = numbered_words("pb", 3), nb = numbered_words("nb", 100),
                                 fq = numbered_words("fq", 40), af = numbered_words("af", 4);
  const auto columns = [](const char* style, const std::string& inner) {
    return std::string("<span style='display: block; column-gap: 10pt; ") + style + "'>" + inner + "</span>";
  };
  const std::string floated = joined_words(nb, 0, 4) + " <span class=f>" + joined_words(fq) + "</span> " +
                              joined_words(nb, 4, 6);
  struct row {
    const char* name;
    std::string note;
    std::size_t nb_words;
    bool has_float;
    const char* page_style;
  };
  const row rows[] = {
      {"float", columns("columns: 2; height: 60pt", floated), 6, true, ""},
      {"text", columns("columns: 2; height: 60pt", joined_words(nb)), 100, false, ""},
      {"one-column", columns("columns: 1; height: 60pt", joined_words(nb, 0, 60)), 60, false, ""},
      {"float-rest-only",
       columns("columns: 2; height: 100pt",
               joined_words(nb, 0, 2) + " <span class=f>" + joined_words(fq) + "</span> " + joined_words(nb, 2, 4)),
       4, true, ""},
      {"in-a-block", "<span style='display: block'>" + columns("columns: 2; height: 60pt", floated) + "</span>", 6,
       true, ""},
      {"two-widths", columns("columns: 2; height: 60pt", floated), 6, true, " @page :left { margin-left: 60pt }"},
      {"nested", columns("columns: 2; height: 60pt", columns("columns: 2; height: 40pt", joined_words(nb, 0, 80))),
       80, false, ""},
      {"nested-in-auto-height",
       columns("columns: 2", columns("columns: 2; height: 36pt", joined_words(nb, 0, 60))), 60, false, ""}};
  for (const row& r : rows) {
    const std::string name = r.name;
    const std::vector<std::string> nb_set(nb.begin(), nb.begin() + static_cast<std::ptrdiff_t>(r.nb_words));
    const std::string pdf = convert_checking_words(
        dir, name,
        std::string("<!DOCTYPE html><style>@page { size: 300pt 200pt; margin: 20pt }") + r.page_style +
            " body { margin: 0; font-size: 10pt; line-height: 12pt } p { margin: 0 } .f { float: left; width: "
            "30pt } .n { float: footnote }</style><p>" +
            joined_words(pb) + " <span class=n>" + r.note + "</span></p><p>" + joined_words(af) + "</p>",
        {{"pb", pb}, {"nb", nb_set}, {"fq", r.has_float ? fq : std::vector<std::string>{}}, {"af", af}});
    const std::vector<word_box> boxes = pdf_word_boxes(pdf);
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const word_box& a = boxes[i];
        const word_box& b = boxes[j];
        EXPECT_FALSE(a.page == b.page && a.x_min < b.x_max && b.x_min < a.x_max && a.y_min < b.y_max &&
                     b.y_min < a.y_max)
            << name << ": " << a.word << " over " << b.word << " on page " << a.page;
      }
  }
}

// Words cut at every letter are measured in parts where shaping reads
// nothing across the cut, and must break as they measure whole. In the
// first font a ligature comes before an alternate of its first letter:
// "afia" fits as a, f_i, a, where a, f.alt, i, a would not. In the second,
// which has no glyph classes, the ligature x_y_z tells the acute after b
// it sits on a component b lacks: the acute stays apart and keeps its
// advance, and "xyzb" with it does not fit one line.
TEST(Convert, WordsMeasuredInPartsBreakAsTheyMeasureWhole) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  std::string why;
  for (const char* font : {"late_alternate", "nogdef_marklig"})
    if (!build_fixture_font(font, dir.path, why)) GTEST_SKIP() << why;
  dir.write("w.html",
            "<!DOCTYPE html><style>@font-face{font-family:A;src:url(late_alternate.ttf)}"
            "@font-face{font-family:N;src:url(nogdef_marklig.ttf)}"
            "p{font-size:20px;word-break:break-all;margin:0}</style>"
            "<p style='font-family:A;width:35px'>afia</p><p style='font-family:N;width:23px'>xyzb&#x301;</p>");
  const zelvar_run r = run_zelvar({"w.html", "-o", "w.pdf"}, dir.path);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string text = pdf_text(dir.at("w.pdf"));
  EXPECT_EQ(text.rfind("afia\n", 0), 0u) << text;
  EXPECT_EQ(text.find("xyzb"), std::string::npos) << text;
}

// Each link resolves against the base of its own element, also when its
// neighbours' links are written alike.
TEST(Convert, LinksGoWhereTheirOwnXmlBaseSays) {
  ZELVAR_REQUIRE_PDF_TOOLS();
  folder dir;
  dir.write("d.xhtml",
            "<?xml version='1.0'?><html xmlns='http://www.w3.org/1999/xhtml'><head><title>L</title></head><body>"
            "<div xml:base='http://example.com/a/'><a href='x.html'>one</a></div>"
            "<div xml:base='http://example.com/b/'><a href='x.html'>two</a></div>"
            "<div xml:base='http://example.com/c/'><a href='x.html'>three</a></div></body></html>");
  const zelvar_run r = run_zelvar({"d.xhtml", "-o", "d.pdf"}, dir.path);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(pdf_links(dir.at("d.pdf")), (std::vector<std::string>{"http://example.com/a/x.html",
                                                                    "http://example.com/b/x.html",
                                                                    "http://example.com/c/x.html"}));
}

TEST(Convert, TheSampleDocumentConverts) {
  // The README's first command converts this file.
  const char* source = std::getenv("ZELVAR_SOURCE_DIR");
  if (!source) GTEST_SKIP() << "ZELVAR_SOURCE_DIR is not set: the sample document cannot be found";
  folder dir;
  const zelvar_run r =
      run_zelvar({"--verbose", std::string(source) + "/examples/hello.html", "-o", "hello.pdf"}, dir.path);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find("zelvar: Finished: success\n"), std::string::npos) << r.err;
  const std::string pdf = read_file(dir.path + "/hello.pdf");
  EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
  EXPECT_NE(pdf.find("/FontFile"), std::string::npos) << "the text's font is embedded";
}


// The texts of the marked spans that carry their own text (hexadecimal
// UTF-16 with its byte order mark, or a literal string), in file order, as
// UTF-8.
std::vector<std::string> actual_texts(const std::string& pdf) {
  std::vector<std::string> out;
  const std::string key = "/ActualText ", hex = "<FEFF";
  for (std::size_t at = pdf.find(key); at != std::string::npos; at = pdf.find(key, at + 1)) {
    if (pdf.compare(at + key.size(), 1, "(") == 0) {
      std::string text;
      for (std::size_t i = at + key.size() + 1; i < pdf.size() && pdf[i] != ')'; ++i) {
        if (pdf[i] == '\\' && i + 1 < pdf.size()) ++i;
        text += pdf[i];
      }
      out.push_back(text);
      continue;
    }
    if (pdf.compare(at + key.size(), hex.size(), hex) != 0) continue;
    const std::size_t from = at + key.size() + hex.size(), to = pdf.find('>', from);
    std::vector<char32_t> units;
    for (std::size_t i = from; i + 4 <= to; i += 4) units.push_back(char32_t(std::stoul(pdf.substr(i, 4), nullptr, 16)));
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
      char32_t c = units[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
      if (c < 0x80) {
        text += char(c);
      } else if (c < 0x800) {
        text += char(0xC0 | (c >> 6)), text += char(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        text += char(0xE0 | (c >> 12)), text += char(0x80 | ((c >> 6) & 0x3F)), text += char(0x80 | (c & 0x3F));
      } else {
        text += char(0xF0 | (c >> 18)), text += char(0x80 | ((c >> 12) & 0x3F)), text += char(0x80 | ((c >> 6) & 0x3F)),
            text += char(0x80 | (c & 0x3F));
      }
    }
    out.push_back(text);
  }
  return out;
}

// Turkish shaping draws U+FB01 as the f and i glyphs apart, so the f glyph
// stands for the ligature there and for "f" everywhere else, and the font's text
// layer can give it only one of the two: the text drawn with a glyph in a
// use the layer misreads carries its own text, and text whose every glyph
// reads right carries none.
TEST(Convert, AGlyphStandingForTwoTextsCopiesOutAsEach) {
  const std::string font = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "FreeSerif is not installed";
  struct case_t {
    const char* lang;
    const char* text;
    std::vector<std::string> spans;
    bool rtl = false;
    const char* style = "";
  };
  const std::vector<case_t> cases = {
      {"tr", "\xEF\xAC\x81nancial abcdefghij Donaudampfschifffahrt",
       {"\xEF\xAC\x81nancial abcdefghij Donaudampfschifffahrt"}},
      {"tr", "financial abcdefghij", {}},
      {"en", "\xEF\xAC\x81nancial abcdefghij", {}},
      // The lam-alef glyph drawn for U+FEFB and for lam and alef: a
      // right-to-left box is drawn from its end, and its text still reads
      // from its start.
      {"ar", "\xD8\xA8\xEF\xBB\xBB \xD9\x84\xD8\xA7\xD8\xA8", {"\xD8\xA8\xEF\xBB\xBB \xD9\x84\xD8\xA7\xD8\xA8"}, true},
      // A justified line keeps no text for its stretched spaces: its words
      // carry their own texts apart, so they do not run together.
      {"tr", "\xEF\xAC\x81nancial abcdefghij fifi Donaudampfschifffahrt ok \xEF\xAC\x81ne fine",
       {"\xEF\xAC\x81nancial", "abcdefghij", "fifi", "Donaudampfschifffahrt", "\xEF\xAC\x81ne", "fine"}, false,
       "text-align:justify;width:12em"},
  };
  for (const case_t& c : cases) {
    folder dir;
    dir.write("d.html", std::string("<!DOCTYPE html><html lang=") + c.lang + (c.rtl ? " dir=rtl" : "") +
                            "><head><meta charset=utf-8><style>@font-face{font-family:T;src:url('file://" + font +
                            "')}body{font-family:T;font-size:10pt}p{" + c.style + "}</style></head><body><p>" + c.text + "</p>");
    const zelvar_run r = run_zelvar({"--no-compress", "d.html", "-o", "out.pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << c.lang << " " << c.text << "\n" << r.err;
    EXPECT_EQ(actual_texts(read_file(dir.at("out.pdf"))), c.spans) << c.lang << " " << c.text;
  }
}

// The i glyph of the Turkish U+FB01 stands for no text there: drawn so
// first, it still takes the text of its first use with one, so the plain
// i's read through the font's text layer, and the textless use carries its
// own text (the ligature's, which its f gives), whichever comes first.
TEST(Convert, AGlyphFirstDrawnForNoTextCopiesOutAsItsLaterText) {
  const std::string font = "/usr/share/fonts/opentype/freefont/FreeSerif.otf";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "FreeSerif is not installed";
  if (const auto tool = missing_pdf_tool()) GTEST_SKIP() << *tool << " is not installed";
  struct case_t {
    const char* body;
    const char* text;
    std::vector<std::string> spans;
  };
  const std::vector<case_t> cases = {
      {"<p>\xEF\xAC\x81</p><p>idea</p>", "\xEF\xAC\x81\nidea\n", {"\xEF\xAC\x81"}},
      {"<p>idea</p><p>\xEF\xAC\x81</p>", "idea\n\xEF\xAC\x81\n", {"\xEF\xAC\x81"}},
      {"<p>\xEF\xAC\x81</p><p>\xEF\xAC\x81</p>", "\xEF\xAC\x81\n\xEF\xAC\x81\n",
       {"\xEF\xAC\x81", "\xEF\xAC\x81"}},
  };
  for (const case_t& c : cases) {
    folder dir;
    dir.write("d.html", "<!DOCTYPE html><html lang=tr><head><meta charset=utf-8><style>@font-face{font-family:T;src:url('file://" +
                            font + "')}body{font-family:T;font-size:10pt}</style></head><body>" + c.body);
    const zelvar_run r = run_zelvar({"--no-compress", "d.html", "-o", "out.pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << c.body << "\n" << r.err;
    EXPECT_EQ(pdf_text(dir.at("out.pdf")), std::string(c.text) + "\n\f") << c.body;
    EXPECT_EQ(actual_texts(read_file(dir.at("out.pdf"))), c.spans) << c.body;
    EXPECT_EQ(qpdf_problems(dir.at("out.pdf")), "") << c.body;
  }
}

// The Indic shapers draw a pre-base vowel sign before its consonant and a
// reph after its cluster, and each glyph maps to its own character in the
// font's text layer (the vowel sign's glyph is the one its every use
// draws), so read in drawing order the cluster would copy out reordered
// (the vowel sign before the consonant): a box holding such a cluster
// carries its text in text order, the two-part vowel signs as the parts
// the shaper draws, and a box whose glyphs keep text order carries none.
TEST(Convert, AClusterDrawnOutOfTextOrderCopiesOutInTextOrder) {
  if (const auto tool = missing_pdf_tool()) GTEST_SKIP() << *tool << " is not installed";
  const std::string fonts = "/usr/share/fonts/truetype/noto/";
  struct case_t {
    const char* font;
    const char* lang;
    const char* text;
    std::vector<std::string> spans;
  };
  const std::vector<case_t> cases = {
      // U+0995 U+09CB, drawn U+09C7 U+0995 U+09BE.
      {"NotoSansBengali-Regular.ttf", "bn", "\xE0\xA6\x95\xE0\xA7\x8B", {"\xE0\xA6\x95\xE0\xA7\x87\xE0\xA6\xBE"}},
      // U+0B95 U+0BCA, drawn U+0BC6 U+0B95 U+0BBE.
      {"NotoSansTamil-Regular.ttf", "ta", "\xE0\xAE\x95\xE0\xAF\x8A", {"\xE0\xAE\x95\xE0\xAF\x86\xE0\xAE\xBE"}},
      // U+0915 U+093F, drawn U+093F U+0915.
      {"NotoSansDevanagari-Regular.ttf", "hi", "\xE0\xA4\x95\xE0\xA4\xBF", {"\xE0\xA4\x95\xE0\xA4\xBF"}},
      // The reph of U+0930 U+094D drawn after the U+092E it stands before.
      {"NotoSansDevanagari-Regular.ttf", "hi", "\xE0\xA4\x95\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE",
       {"\xE0\xA4\x95\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\xAE"}},
      // A conjunct, then a pre-base vowel sign drawn before the conjunct it follows.
      {"NotoSansDevanagari-Regular.ttf", "hi",
       "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF",
       {"\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBF\xE0\xA4\xAF"}},
      // Consonants and a post-base vowel sign keep text order.
      {"NotoSansDevanagari-Regular.ttf", "hi", "\xE0\xA4\x95\xE0\xA4\xAE\xE0\xA4\xBE", {}},
  };
  for (const case_t& c : cases) {
    const std::string font = fonts + c.font;
    if (!std::filesystem::exists(font)) {
      std::cout << "skipped: " << c.font << " is not installed\n";
      continue;
    }
    folder dir;
    dir.write("d.html", std::string("<!DOCTYPE html><html lang=") + c.lang +
                            "><head><meta charset=utf-8><style>@font-face{font-family:T;src:url('file://" + font +
                            "')}body{font-family:T;font-size:12pt}</style></head><body><p>" + c.text + "</p>");
    const zelvar_run r = run_zelvar({"--no-compress", "d.html", "-o", "out.pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << c.text << "\n" << r.err;
    EXPECT_EQ(actual_texts(read_file(dir.at("out.pdf"))), c.spans) << c.text;
    const std::string copied = c.spans.empty() ? c.text : c.spans.front();
    EXPECT_EQ(pdf_text(dir.at("out.pdf")), copied + "\n\n\f") << c.text;
  }
}

// A TrueType subfont takes one-byte codes while its subset, .notdef
// included, has at most 255 glyphs; one glyph more and it takes two-byte
// codes. Most of these accented letters are composite glyphs, whose parts
// come into the subset program beside them.
TEST(Convert, ManyGlyphsOfOneFontCopyOutAroundTheOneByteLimit) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  if (const auto tool = missing_pdf_tool()) GTEST_SKIP() << *tool << " is not installed";
  // Besides the letters and .notdef the subset holds the space glyph.
  const struct {
    int letters;
    bool two_bytes;
  } cases[] = {{253, false}, {254, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    std::string body, text;
    for (int i = 0; i < c.letters; ++i) {
      const int cp = 0x100 + i;  // U+0100 up: letters of their own glyph each
      const std::string letter{static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
      body += letter;
      text += letter;
      if (i % 16 == 15) {
        body += "<br>";
        text += "\n";
      }
    }
    folder dir;
    dir.write("d.html", "<!DOCTYPE html><html><head><meta charset=utf-8><style>@font-face{font-family:T;src:url('file://" +
                            font + "')}body{font-family:T;font-size:10pt}</style></head><body><p>" + body + "</p>");
    const zelvar_run r = run_zelvar({"--no-compress", "d.html", "-o", "out.pdf"}, dir.path);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(qpdf_problems(dir.at("out.pdf")), "");
    EXPECT_EQ(pdf_text(dir.at("out.pdf")), text + "\n\n\f");
    EXPECT_EQ(read_file(dir.at("out.pdf")).find("/Encoding /Identity-H") != std::string::npos, c.two_bytes);
  }
}


// Side floats left open, one holding words that hyphenate and the others
// plain inline blocks: measuring floats in place of packing them must not
// drop words from the hyphenation trace, which shows every word asked,
// as it does while the cost trace packs every float anyway.
TEST(Convert, TheHyphenationTraceShowsTheSameWordsWithOrWithoutTheCostTrace) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  const std::vector<std::string> w = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                      "adipiscing", "elit", "sed", "do", "eiusmod", "tempor"};
  const auto run_of = [&](int n, int off) {
    std::string t;
    for (int i = 0; i < n; ++i) t += w[static_cast<std::size_t>(off + i * 7) % w.size()] + " ";
    return t;
  };
  const std::string fl = "<span style='float:left;width:20pt;height:15pt'>";
  std::string doc = "<!DOCTYPE html><html lang='en'><style>@page{size:A6} p{text-align:justify}</style><p>" +
                    run_of(120, 0) + fl + "<span style='hyphens:auto'>tempor consectetur responsibilities</span> " +
                    run_of(80, 1);
  for (int k = 0; k < 3; ++k) doc += fl + "<span style='display:inline-block'>dolor sit</span> " + run_of(80, k + 2);
  folder f;
  const std::string in = f.write("floats.html", doc + "</p>");
  const auto traced = [&](std::vector<std::string> env) {
    run_setup setup;
    setup.env = std::move(env);
    const zelvar_run r = run_zelvar_with({in, "-o", f.at("out.pdf")}, setup);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    std::string words;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("-i: ", 0) == 0) words += line + "\n";
    return words;
  };
  const std::string alone = traced({"ZELVAR_SHOW_UNHYPHENATED=1"});
  EXPECT_NE(alone.find("-i: responsibilities re-spon-si-bil-i-ties"), std::string::npos) << alone;
  EXPECT_EQ(alone, traced({"ZELVAR_SHOW_UNHYPHENATED=1", "ZELVAR_SHOW_COSTS=1"}));
}

}  // namespace
}  // namespace zelvar::test
