// Text that only the page knows, end to end: page numbers and the page
// total in margin boxes, a running header from a named string, a table of
// contents of target page numbers and numbered footnotes. pdftotext reads
// each page back.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "run.h"

extern char** environ;

namespace zelvar::test {
namespace {

// The text of every page of a PDF file, split at pdftotext's form feeds;
// empty when pdftotext is missing or fails.
std::vector<std::string> pages_of(const std::string& pdf, const std::string& dir) {
  const std::string txt = dir + "/out.txt";
  std::vector<std::string> args{"pdftotext", "-enc", "UTF-8", pdf, txt};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "pdftotext", nullptr, nullptr, argv.data(), environ) != 0) return {};
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const std::string text = read_file(txt);
  ::unlink(txt.c_str());
  std::vector<std::string> pages;
  std::size_t from = 0;
  for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', from)) {
    pages.push_back(text.substr(from, ff - from));
    from = ff + 1;
  }
  return pages;
}

bool has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

TEST(PageValues, PageNumbersNamedStringsTargetPagesAndFootnotesConvert) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/book.html", R"(<!DOCTYPE html>
<html lang=en><head><style>
@page { size: 300pt 400pt; margin: 60pt 40pt;
  @top-center { content: "Page " counter(page) " of " counter(pages) }
  @top-left { content: string(chapter) }
  @bottom-center { content: element(runner) } }
h1 { string-set: chapter content(); break-before: page; font-size: 14pt }
nav a { display: block }
nav a::after { content: " on page " target-counter(attr(href), page) }
.runner { position: running(runner) }
.runner span::before { content: "now in " string(chapter) }
.note { float: footnote }
</style></head><body>
<div class=runner><span></span></div>
<nav><a href="#one">Alpha</a><a href="#two">Beta</a></nav>
<h1 id=one>Alpha</h1>
<p>First text<span class=note>Note about alpha</span> here.</p>
<h1 id=two>Beta</h1>
<p>Second text<span class=note>Note about beta</span> and a third<span class=note>Note again</span>.</p>
</body></html>
)");
  const zelvar_run r = run_zelvar({"book.html", "-o", "book.pdf"}, dir);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::vector<std::string> pages = pages_of(dir + "/book.pdf", dir);
  if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed or cannot read the file";
  ASSERT_EQ(pages.size(), 3u);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1) + ":\n" + pages[i]);
    EXPECT_TRUE(has(pages[i], "Page " + std::to_string(i + 1) + " of 3"));
  }
  // The table of contents names the pages the chapters landed on.
  EXPECT_TRUE(has(pages[0], "Alpha on page 2")) << pages[0];
  EXPECT_TRUE(has(pages[0], "Beta on page 3")) << pages[0];
  // Headers from the named string, directly and inside a running element.
  EXPECT_TRUE(has(pages[1], "now in Alpha")) << pages[1];
  EXPECT_TRUE(has(pages[2], "now in Beta")) << pages[2];
  // Footnotes are numbered on through the document, call and marker alike,
  // and sit on their call's page.
  EXPECT_TRUE(has(pages[1], "First text1 here")) << pages[1];
  EXPECT_TRUE(has(pages[1], "1. Note about alpha")) << pages[1];
  EXPECT_TRUE(has(pages[2], "Second text2 and a third3")) << pages[2];
  EXPECT_TRUE(has(pages[2], "2. Note about beta")) << pages[2];
  EXPECT_TRUE(has(pages[2], "3. Note again")) << pages[2];
  EXPECT_FALSE(has(pages[1], "Note about beta")) << pages[1];
  for (const std::string f : {"book.html", "book.pdf"}) ::unlink((dir + "/" + f).c_str());
  ::rmdir(dir.c_str());
}

// Lines of the debug log that say a layout pass ran.
int layout_passes(const std::string& log) {
  int n = 0;
  std::size_t from = 0;
  for (std::size_t nl = log.find('\n'); nl != std::string::npos; nl = log.find('\n', from)) {
    const std::string line = log.substr(from, nl - from);
    n += line.size() >= 4 && line.compare(line.size() - 4, 4, "pack") == 0;
    from = nl + 1;
  }
  return n;
}

// The page total is known only after a pass; when only margin boxes show
// it, the pages are kept and only their margin boxes are made again.
// Totals or target pages shown in the body still lay everything out again.
TEST(PageValues, TotalsShownOnlyInMarginBoxesNeedOneLayoutPass) {
  const struct {
    const char* what;
    std::string css;
    std::string body;
    int passes;
    std::vector<std::string> texts;  // page by page
  } cases[] = {
      {"margin boxes", "", "", 1, {"One 1 of 3", "Two 2 of 3", "Three 3 of 3"}},
      {"a paragraph", "h1::after { content: ' (' counter(pages) ')' }", "", 2,
       {"One (3) 1 of 3", "Two (3) 2 of 3", "Three (3) 3 of 3"}},
      {"a contents entry", "a::after { content: ' p' target-counter(attr(href), page) }", "<a href='#t'>Three</a>",
       2, {"Three p3", "Two 2 of 3", "Three 3 of 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = make_temp_dir();
    write_file(dir + "/d.html", "<!DOCTYPE html><html lang=en><head><style>\n"
                                "@page { size: 300pt 300pt; margin: 50pt;\n"
                                "  @bottom-center { content: counter(page) ' of ' counter(pages) } }\n"
                                "h1 { break-before: page; font-size: 12pt } h1:first-of-type { break-before: auto }\n" +
                                    c.css + "\n</style></head><body>" + c.body +
                                    "<h1>One</h1><h1>Two</h1><h1 id=t>Three</h1></body></html>\n");
    const zelvar_run r = run_zelvar({"--debug", "d.html", "-o", "d.pdf"}, dir);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(layout_passes(r.err), c.passes) << r.err;
    EXPECT_NE(r.err.find("Resolving cross-references..."), std::string::npos) << r.err;
    const std::vector<std::string> pages = pages_of(dir + "/d.pdf", dir);
    if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed or cannot read the file";
    ASSERT_EQ(pages.size(), c.texts.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
      // The page's words on one line, one space apart.
      std::string flat;
      for (char ch : pages[i])
        if (!std::isspace(static_cast<unsigned char>(ch))) flat += ch;
        else if (!flat.empty() && flat.back() != ' ') flat += ' ';
      EXPECT_NE(flat.find(c.texts[i]), std::string::npos) << flat;
    }
    for (const std::string f : {"d.html", "d.pdf"}) ::unlink((dir + "/" + f).c_str());
    ::rmdir(dir.c_str());
  }
}

// The number a footnote call's reference shows, and the marker of the
// call's footnote, both read back from the text; -1 where either is
// missing. The reference's text ends in "]" so that the call number
// pdftotext puts right after it stays apart.
std::pair<long, long> reference_and_marker(const std::string& text, int call) {
  auto number_before = [&](std::size_t end) {
    std::size_t from = end;
    while (from > 0 && std::isdigit(static_cast<unsigned char>(text[from - 1]))) --from;
    return from == end ? -1L : std::stol(text.substr(from, end - from));
  };
  const std::size_t ref = text.find("]");
  const std::size_t marker = text.find(". note " + std::to_string(call) + "\n");
  return {ref == std::string::npos ? -1 : number_before(ref), marker == std::string::npos ? -1 : number_before(marker)};
}

// 600 words with a footnote call after every third: the call after word i
// has the id "n<i>" and the note "note <i>". `after_word` adds what follows
// word i, before its call.
template <class after_word_fn>
std::string words_and_calls(after_word_fn after_word) {
  const char* words[] = {"the", "of",  "and", "to",   "in",   "a",    "is",   "that", "for",  "it",  "as",   "was",
                         "with", "be", "by",  "on",   "not",  "he",   "this", "are",  "or",   "his", "from", "at",
                         "which", "but", "have", "an", "they", "you", "were", "her",  "she",  "there", "been", "one",
                         "all"};
  const int count = sizeof words / sizeof *words;
  std::string text;
  for (int i = 0; i < 600; ++i) {
    text += words[(i * 7 + i / 5) % count];
    text += after_word(i);
    if (i % 3 == 2) text += "<span class=fn id=n" + std::to_string(i) + ">note " + std::to_string(i) + "</span>";
    text += ' ';
  }
  return text;
}

// The pages' texts of the words and calls on 240×320pt pages, FreeSerif
// 9pt justified, each call a footnote, with `page` inside the page rule and
// `style` after the rest; empty, with a failure, when the conversion fails
// or does not settle, and empty when pdftotext cannot read the file.
std::vector<std::string> footnoted_pages(const std::string& page, const std::string& style, const std::string& text) {
  const std::string dir = make_temp_dir();
  write_file(dir + "/d.html", "<!DOCTYPE html><html lang=en><head><style>\n@page { size: 240pt 320pt; " + page +
                                  "}\n"
                                  "body { font-family: FreeSerif; font-size: 9pt } p { text-align: justify }\n"
                                  ".fn { float: footnote }\n" +
                                  style + "</style></head><body><p>" + text + "</p></body></html>\n");
  const zelvar_run r = run_zelvar({"d.html", "-o", "d.pdf"}, dir);
  std::vector<std::string> pages;
  if (r.exit_status != 0 || r.err.find("did not settle") != std::string::npos)
    ADD_FAILURE() << "exit status " << r.exit_status << "\n" << r.err;
  else
    pages = pages_of(dir + "/d.pdf", dir);
  for (const std::string f : {"d.html", "d.pdf"}) ::unlink((dir + "/" + f).c_str());
  ::rmdir(dir.c_str());
  return pages;
}

// A reference to a footnote call in a long justified paragraph shows the
// number the call's footnote shows, where the call is placed: the line
// breaker weighs the call on lines the page does not keep, numbering it
// there as well, and those numbers are not the footnote's.
TEST(PageValues, AReferenceToAFootnoteCallShowsTheNumberOfItsFootnote) {
  const struct {
    const char* what;
    int reference_after;  // the word the reference follows
    int call;             // the word whose call it names
    bool per_page;
  } cases[] = {
      {"before its call on the page", 197, 200, true},
      {"after its call on the page", 203, 200, true},
      {"pages before its call", 20, 500, true},
      {"pages after its call", 550, 200, true},
      {"before its call, numbered on through", 197, 200, false},
      {"pages before its call, numbered on through", 20, 200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = words_and_calls([&c](int i) {
      return i == c.reference_after ? " <a class=r href='#n" + std::to_string(c.call) + "'>r</a>" : std::string();
    });
    const std::vector<std::string> pages =
        footnoted_pages(std::string("margin: 10pt; ") + (c.per_page ? "counter-reset: footnote " : ""),
                        ".r::after { content: ' n.' target-counter(attr(href url), footnote) ']' }\n", text);
    if (pages.empty()) {
      if (HasFailure()) continue;  // the conversion failed, as reported
      GTEST_SKIP() << "pdftotext is not installed or cannot read the file";
    }
    std::string all;
    for (const std::string& page : pages) all += page;
    const auto [shown, marker] = reference_and_marker(all, c.call);
    EXPECT_NE(marker, -1);
    EXPECT_EQ(shown, marker);
  }
}

// A page margin box that names a footnote call shows the call's number on
// every page, the call's own and the others: pages that restart the
// numbering hold a "footnote" counter of their own, and that counter is not
// the call's number. A target that is not a call, though it keeps a
// footnote count of its own, still shows the page's counter.
TEST(PageValues, AMarginBoxShowsTheNumberOfTheFootnoteCallItNames) {
  const struct {
    const char* what;
    const char* reference;
    int call;  // the call named; -1 names the target after word 60
    bool per_page;
    const char* target = "";  // after word 60
    const char* style = "";
  } cases[] = {
      {"an early call, numbered per page", "target-counter(url(#n50), footnote)", 50, true},
      {"a late call, numbered per page", "target-counter(url(#n500), footnote)", 500, true},
      {"every level, numbered per page", "target-counters(url(#n200), footnote, '.')", 200, true},
      {"an early call, numbered on through", "target-counter(url(#n50), footnote)", 50, false},
      {"a span that counts notes", "target-counter(url(#x), footnote)", -1, true, "<span class=c id=x>X</span>",
       ".c { counter-increment: footnote }\n"},
      {"a span that counts notes under a body reset", "target-counter(url(#x), footnote)", -1, true,
       "<span class=c id=x>X</span>", ".c { counter-increment: footnote } body { counter-reset: footnote 7 }\n"},
      {"a span under a body reset", "target-counter(url(#x), footnote)", -1, true, "<span id=x>X</span>",
       "body { counter-reset: footnote 7 }\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text =
        words_and_calls([&c](int i) { return i == 60 ? std::string(c.target) : std::string(); });
    const std::vector<std::string> pages = footnoted_pages(
        std::string("margin: 10pt 10pt 30pt; ") + (c.per_page ? "counter-reset: footnote; " : "") +
            "@bottom-center { content: 'm' " + c.reference + " ']' } ",
        c.style, text);
    if (pages.empty()) {
      if (HasFailure()) continue;  // the conversion failed, as reported
      GTEST_SKIP() << "pdftotext is not installed or cannot read the file";
    }
    std::string all;
    for (const std::string& page : pages) all += page;
    std::string shown = "m0]";
    if (c.call != -1) {
      const long marker = reference_and_marker(all, c.call).second;
      ASSERT_NE(marker, -1);
      shown = "m" + std::to_string(marker) + "]";
    }
    std::string pages_without;
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (!has(pages[i], shown)) pages_without += " " + std::to_string(i + 1);
    EXPECT_EQ(pages_without, "") << "pages without " << shown << "; the first reads:\n" << pages.front();
  }
}

bool qpdf_installed() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

// The outline as qpdf prints it; empty when qpdf is missing.
std::string outlines_json(const std::string& pdf) {
  FILE* p = ::popen(("qpdf --json --json-key=outlines '" + pdf + "' 2>/dev/null").c_str(), "r");
  if (p == nullptr) return {};
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The page of the first bookmark's destination, as qpdf reads the outline;
// 0 when qpdf is missing or finds none.
int first_bookmark_page(const std::string& pdf) {
  const std::string out = outlines_json(pdf);
  const std::string key = "\"destpageposfrom1\": ";
  const std::size_t at = out.find(key);
  return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + key.size());
}

// The height on its page that the first bookmark's destination shows from;
// -1 when there is none.
double first_bookmark_top(const std::string& pdf) {
  const std::string out = outlines_json(pdf);
  const std::size_t at = out.find("\"/XYZ\"");
  if (at == std::string::npos) return -1;
  const std::size_t x = out.find(',', at), y = x == std::string::npos ? x : out.find(',', x + 1);
  return y == std::string::npos ? -1 : std::atof(out.c_str() + y + 1);
}

// The words of a page on one line, one space apart.
std::string flat(const std::string& page) {
  std::string out;
  for (char ch : page)
    if (!std::isspace(static_cast<unsigned char>(ch))) out += ch;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  return out;
}

// A box that takes no room, met right after content that fills the page,
// that a link, a bookmark or a page reference may name, or that sets a
// running string: with something after it, it goes on with that, so that
// what names it names the page of what follows; at the end of everything
// it stays at the full page's foot, which is then what names it, instead
// of opening a page that shows nothing.
TEST(PageValues, AnEmptyNamedBoxAtAFullPagesFootGoesOnOnlyWithWhatFollows) {
  const std::string fill4 = "<p>l1<br>l2<br>l3<br>l4</p>";
  const struct {
    const char* what;
    std::string open, box, close;
    bool target;          // the box is, or holds, the link's target
    bool goes_on = false;  // something after it still shows on a second page
  } cases[] = {
      {"an id", fill4, "<div id=s2></div>", "", true},
      {"a bookmark", fill4, "<div style=\"bookmark-level: 1; bookmark-label: 'Mark'\"></div>", "", false},
      {"an id on a table's cell", fill4,
       "<table style='border-spacing: 0'><tr><td id=s2 style='padding: 0'></td></tr></table>", "", true},
      {"a running string", fill4, "<div style=\"string-set: s 'X'\"></div>", "", false},
      {"the end of nested blocks", "<div><section>" + fill4, "<div id=s2></div>", "</section></div>", true},
      {"the end of the last column", "<div style='columns: 2; column-gap: 10pt; column-fill: auto'>" + fill4 + fill4,
       "<div id=s2></div>", "</div>", true},
      // The item's marker would be drawn beside the full page's last line.
      {"a list item holding it", fill4, "<ul style='margin: 0'><li><div id=s2></div></li></ul>", "", true, true},
      {"an empty list item", fill4, "<ul style='margin: 0'><li><div></div></li></ul>", "", false, true},
      {"a footnote waiting for the next page", "<p>l1<br>l2<br>l3<br>l4<span style='float: footnote'>note</span></p>",
       "<div id=s2></div>", "", true, true},
      {"a page float waiting for the next page",
       "<p>l1<br>l2<br>l3<br>l4<span style='float: bottom; float-reference: page; display: block; height: 30pt'>"
       "F</span></p>",
       "<div id=s2></div>", "", true, true},
      // The rest of the float goes on beside what follows the nested blocks.
      {"the end of blocks beside a float split at the foot",
       "<div style='float: left; width: 40pt'>t1<br>t2<br>t3<br>t4<br>t5<br>t6<br>t7<br>t8</div><div>" + fill4,
       "<div id=s2></div>", "</div>", true, true},
  };
  for (const auto& c : cases)
    for (const bool follows : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (follows ? ", then a paragraph" : ", at the end"));
      const folder dir;
      dir.write("d.html",
                "<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 15pt; @top-center { content: 'F:' "
                "string(s) ' L:' string(s, last) ' S:' string(s, start) ' E:' string(s, first-except) } }"
                " body { margin: 0; font: 10pt/14pt monospace } p { margin: 0 }"
                " a::after { content: ' p' target-counter(attr(href), page) }</style>"
                "<p style=\"string-set: s 'A'\"><a href='#s2'>S2</a></p>" +
                    c.open + c.box + c.close + (follows ? "<p>next</p>" : ""));
      const zelvar_run r = run_zelvar({"d.html", "-o", "d.pdf"}, dir.path);
      ASSERT_EQ(r.exit_status, 0) << r.err;
      const std::vector<std::string> pages = pages_of(dir.at("d.pdf"), dir.path);
      if (pages.empty()) GTEST_SKIP() << "pdftotext is not installed or cannot read the file";
      const bool onward = follows || c.goes_on;
      EXPECT_EQ(pages.size(), onward ? 2u : 1u) << flat(pages.back());
      const std::string first = flat(pages[0]);
      if (c.target) {
        EXPECT_TRUE(has(first, onward ? "S2 p2" : "S2 p1")) << first;
      }
      if (std::string(c.what) == "a bookmark" && qpdf_installed()) {
        EXPECT_EQ(first_bookmark_page(dir.at("d.pdf")), onward ? 2 : 1);
      }
      // The string set at the foot is the page's last; the first is the
      // one set before it on the page, the one the page starts with is
      // none, and an exception for a page setting it shows none.
      const bool sets_x_here = std::string(c.what) == "a running string" && !follows;
      EXPECT_TRUE(has(first, sets_x_here ? "F:A L:X S: E:" : "F:A L:A S: E:")) << first;
      if (follows && pages.size() > 1) {
        const std::string second = flat(pages[1]);
        EXPECT_TRUE(has(second, "next")) << second;
        if (std::string(c.what) == "a running string") {
          EXPECT_TRUE(has(second, "F:X L:X S:A E:")) << second;
        }
      }
    }
}

// An inner multi-column block that ends in an outer block's first column
// does not end the flow: the outer block's next column follows on the same
// page, and an empty bookmarked box at the inner block's foot goes on to
// its top, where the reader is taken.
TEST(PageValues, AnEmptyBookmarkEndingAnInnerMulticolGoesOnToTheOuterNextColumn) {
  if (!qpdf_installed()) GTEST_SKIP() << "qpdf is not installed";
  const folder dir;
  dir.write("d.html",
            "<!DOCTYPE html><style>@page { size: 200pt 100pt; margin: 15pt }"
            " body { margin: 0; font: 10pt/14pt monospace } p { margin: 0 }</style>"
            "<div style='columns: 2; column-gap: 6pt; column-fill: auto'>"
            "<div style='columns: 2; column-gap: 4pt; column-fill: auto'>"
            "<p>a1<br>a2<br>a3<br>a4<br>a5<br>b1<br>b2<br>b3<br>b4<br>b5</p>"
            "<div style=\"bookmark-level: 1; bookmark-label: 'M'\"></div></div></div>");
  const zelvar_run r = run_zelvar({"d.html", "-o", "d.pdf"}, dir.path);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(first_bookmark_page(dir.at("d.pdf")), 1);
  // The body's top on the 100 pt page, not its foot at 15 pt.
  EXPECT_NEAR(first_bookmark_top(dir.at("d.pdf")), 85, 0.5);
}

}  // namespace
}  // namespace zelvar::test
