// One long justified paragraph with many hyphenation points over many
// pages. A page that ends at a hyphen has its paragraph broken again from
// its first line, pricing that page end; that walk stops where it comes to
// the state of the walk before and takes the rest of its lines. Walking
// every such page to the paragraph's end made the work grow with the
// square of the paragraph's length.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "css/syntax/parse_values.h"
#include "pack/knuth/line_ends.h"
#include "pack/para/para_main.h"
#include "pack/totalfit/total_fit.h"
#include "pack/wire/wire.h"
#include "paginate_fixture.h"

namespace zelvar::pack {
namespace {

const std::string base_css =
    "head { display: none } html, body, div, p { display: block; margin: 0 }"
    " body { font-size: 10pt }";

struct para_shape {
  int words;
  bool soft;  // soft hyphens in the words; else hyphens: auto
  const char* page;
  unsigned seed;
  const char* lines = "text-align: justify";  // how the lines are set
};

// Words of one to five syllables, the longer ones with soft hyphens
// between their syllables where asked.
std::string paragraph(const para_shape& p) {
  static const char* const syll[] = {"ta", "per", "li", "con", "tion", "mo", "ra", "ble", "ex", "ven", "tu", "re",
                                     "sto", "gra", "phi", "cal", "in", "dus", "tri", "al", "com", "mu", "ni", "ca"};
  std::uint32_t x = p.seed;
  auto next = [&x](std::uint32_t n) {
    x = x * 1664525u + 1013904223u;
    return (x >> 8) % n;
  };
  std::string out = std::string("<p lang=en style=\"") + p.lines + "; hyphens: " + (p.soft ? "manual" : "auto") + "\">";
  for (int i = 0; i < p.words; ++i) {
    if (i > 0) out += ' ';
    const std::uint32_t k = 1 + next(5);
    for (std::uint32_t j = 0; j < k; ++j) {
      if (j > 0 && p.soft && k >= 3) out += "\u00ad";
      out += syll[next(24)];
    }
  }
  return out + "</p>";
}

// What the walks on this thread have counted since `before`.
total_fit::walk_counts counts_since(const total_fit::walk_counts& before) {
  total_fit::walk_counts c = total_fit::walk_counts_now();
  c.items -= before.items;
  c.met -= before.met;
  c.met_moved -= before.met_moved;
  c.met_by_lines -= before.met_by_lines;
  c.met_apart -= before.met_apart;
  c.met_covered -= before.met_covered;
  c.lines_copied -= before.lines_copied;
  c.records_copied -= before.records_copied;
  c.made_before_start -= before.made_before_start;
  c.met_older -= before.met_older;
  c.met_exact -= before.met_exact;
  c.tie_totals_summed -= before.tie_totals_summed;
  c.ties_weighed -= before.ties_weighed;
  c.ties_weighed_alone -= before.ties_weighed_alone;
  c.tie_nodes_walked -= before.tie_nodes_walked;
  c.ties_noted -= before.ties_noted;
  c.ties_unnoted -= before.ties_unnoted;
  c.ties_needed -= before.ties_needed;
  c.tie_backs_summed -= before.tie_backs_summed;
  return c;
}

struct run_result {
  std::vector<std::vector<std::string>> texts;
  total_fit::walk_counts counts;
};

// `own_fonts`: under fonts of its own, as a conversion's, whose faces,
// requests and families the document is the first to load, use and
// resolve, logging at that verbosity.
run_result paginate_html(const std::string& html, const std::string& css, bool meeting,
                         std::optional<log::verbosity_base> own_fonts = std::nullopt) {
  total_fit::set_meeting(meeting);
  fonts::fonts f = own_fonts ? test::fresh_layout_fonts() : test::layout_fonts();
  if (own_fonts) f.log.log_verbosity.base = *own_fonts;
  const total_fit::walk_counts before = total_fit::walk_counts_now();
  const auto r = test::paginate_with(f, {html}, base_css + css);
  total_fit::set_meeting(true);
  return {test::page_texts(r.result), counts_since(before)};
}

run_result paginate_para(const para_shape& p, bool meeting, const std::string& more_css = "") {
  return paginate_html(paragraph(p), std::string(" @page { size: ") + p.page + "; margin: 10mm }" + more_css, meeting);
}

class LongParagraph : public ::testing::Test {
 protected:
  void SetUp() override { wire::install_stages(); }
  void TearDown() override {
    total_fit::set_meeting(true);
    total_fit::set_meeting_older(true);
    para_main::set_float_marks(true);
    para_main::set_footnote_marks(true);
    para_main::set_dropping_trails(true);
    total_fit::set_tie_runs(true);
    total_fit::set_plain_meeting_at_last_mark(false);
  }
};

// Twice the words, not much more than twice the items walked, soft
// hyphens or found ones alike (some 2.5 and 1.8 times at these sizes);
// walked to the end from every page that ends at a hyphen, it was 3.6 and
// 3.7 times, and grows further with the length.
TEST_F(LongParagraph, ItemsWalkedGrowWithTheLength) {
  for (const bool soft : {true, false}) {
    SCOPED_TRACE(soft ? "soft hyphens" : "hyphens: auto");
    const run_result small = paginate_para({3000, soft, "100mm 80mm", 7}, true);
    const run_result large = paginate_para({6000, soft, "100mm 80mm", 7}, true);
    ASSERT_GT(small.texts.size(), 20u);
    ASSERT_GT(small.counts.met, 3) << "pages that end at a hyphen are broken again and meet";
    const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
    EXPECT_LT(growth, 3.0) << small.counts.items << " then " << large.counts.items;
  }
}

// A page's walk that meets the walk before goes on in that walk's lines,
// read where they lie, not copied into every page's result: only lines
// priced again for the walk's own hyphen run, up to the first that ends
// at no hyphen, are copied, and a store's run of under half its array,
// once. Copied to the paragraph's end from every page, the lines copied
// were many times the paragraph's (some 20 times at 6000 words on 88
// pages, 160 times on narrow pages) and grew some 4.5 times with twice
// the words; read in place, about the paragraph's lines or fewer.
TEST_F(LongParagraph, MetWalksCopyFewLinesOfTheWalkBefore) {
  const para_shape shapes[] = {
      {3000, false, "100mm 80mm", 7}, {3000, true, "100mm 80mm", 7}, {1500, false, "60pt 200pt", 5}};
  for (const para_shape& p : shapes) {
    SCOPED_TRACE(std::to_string(p.words) + (p.soft ? " soft " : " auto ") + p.page);
    const run_result small = paginate_para(p, true);
    para_shape twice = p;
    twice.words *= 2;
    const std::int64_t stores_before = knuth::line_store::copied_now();
    const run_result large = paginate_para(twice, true);
    const std::int64_t copied = large.counts.lines_copied + knuth::line_store::copied_now() - stores_before;
    ASSERT_GT(small.counts.met, 5);
    std::size_t lines = 0;
    for (const auto& page : large.texts) lines += page.size();
    EXPECT_LE(copied, 2 * static_cast<std::int64_t>(lines)) << small.counts.lines_copied << " then " << copied;
  }
}

// A walk that meets the walk before makes the very pages that walking on
// to the end makes: paragraphs of random words in narrow and wide
// measures, on short and tall pages. Some meetings come with the demerits
// moved by the page end's price or by other lines before it, which must
// not change the lines after.
TEST_F(LongParagraph, MeetingMakesThePagesOfAWalkToTheEnd) {
  const para_shape shapes[] = {
      {2500, true, "100mm 80mm", 7},  {2500, false, "100mm 80mm", 11}, {1800, true, "60mm 90mm", 3},
      {1800, false, "60mm 70mm", 5},  {3000, true, "150mm 60mm", 13},  {2200, false, "80mm 120mm", 17},
      {2000, true, "45mm 100mm", 19},
  };
  std::int64_t moved = 0;
  for (const para_shape& p : shapes) {
    SCOPED_TRACE(std::to_string(p.words) + (p.soft ? " soft " : " auto ") + p.page);
    const run_result met = paginate_para(p, true);
    const run_result full = paginate_para(p, false);
    EXPECT_EQ(full.counts.met, 0);
    EXPECT_GT(met.counts.met, 0);
    EXPECT_LT(met.counts.items, full.counts.items);
    EXPECT_EQ(met.texts, full.texts);
    moved += met.counts.met_moved;
  }
  EXPECT_GT(moved, 0) << "no meeting had its demerits moved";
}

// Between two words, a run of short ones whose spaces are set in a tiny
// size and can hardly stretch: a justified line through it is priced far
// beyond what a total holds as an exact count, and a walk's totals from
// there on are held as doubles, which round. A page's walk from past the
// run, its own totals small, met the walk before at a mark past it where
// every solution of its own was moved no less than the one the walk
// before's lines pass through, weighed from those rounded totals; it took
// lines that walk chose between rounded totals, dearer than the ones a
// walk to the end takes. With a first run at a size a little larger, the
// totals at the mark are still exact counts but above 2^52, and cross into
// doubles on the walk before's later lines through the second run, where
// they round otherwise than a walk's shifted by the amount. The pages
// must be those of walks that never meet.
TEST_F(LongParagraph, AWalkMeetsNoWalkBeforeByTotalsHeldAsDoubles) {
  struct tiny_run {
    int after;  // the word it follows
    int words;
    const char* size;
  };
  struct paragraph_case {
    int words;
    std::vector<tiny_run> runs;
    const char* page;
  };
  const std::vector<tiny_run> one_run = {{40, 200, "1e-15pt"}};
  const paragraph_case cases[] = {
      {200, one_run, "90mm 70mm"},
      {200, one_run, "100mm 70mm"},
      {200, one_run, "115mm 60mm"},
      {150, {{30, 100, "3e-15pt"}, {70, 200, "1e-15pt"}}, "100mm 70mm"},
      {150, {{30, 100, "1.5e-15pt"}, {110, 100, "1e-15pt"}}, "90mm 70mm"},
      {150, {{30, 100, "1.5e-15pt"}, {70, 200, "1e-15pt"}}, "100mm 70mm"},
  };
  const char* const words[] = {"notwithstanding", "responsibilities", "a"};
  const char* const run[] = {"ab", "cd", "efg", "hi", "jklm"};
  int row = 0;
  for (const paragraph_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << row++ << ", " << c.page);
    std::string html = "<p lang=en style=\"text-align: justify; hyphens: auto\">";
    std::string css = std::string(" @page { size: ") + c.page +
                      "; margin: 15mm } body { font-family: 'Liberation Serif'; line-height: 1.3 }";
    for (std::size_t r = 0; r < c.runs.size(); ++r)
      css += " .t" + std::to_string(r) + " { font-size: " + c.runs[r].size + " }";
    for (int i = 0; i < c.words; ++i) {
      if (i > 0) html += ' ';
      html += words[i % 3];
      for (std::size_t r = 0; r < c.runs.size(); ++r)
        if (i == c.runs[r].after)
          for (int k = 0; k < c.runs[r].words; ++k)
            html += (k > 0 ? "<span class=t" + std::to_string(r) + "> </span>" : std::string(" ")) + run[k % 5];
    }
    html += "</p>";
    const run_result met = paginate_html(html, css, true);
    const run_result full = paginate_html(html, css, false);
    ASSERT_GT(full.texts.size(), 3u);
    EXPECT_EQ(met.texts, full.texts);
  }
}

// One word over many pages, hyphenated at every line end: its pieces
// joined by soft hyphens, or a word run together without spaces that the
// patterns cut. No line has room to stretch, so each is cut where it
// overflows, and the run of hyphenated lines never ends: the walk of a
// page, which started the run again at its own page end, never comes to
// the state of the walk before, whose run went on. Walked to the end from
// every page, the items walked grew some 3.8 times with twice the pieces;
// met by their lines, some 1.9 times.
std::string endless_word(int pieces, bool soft) {
  std::string out = std::string("<p lang=en style=\"text-align: justify; hyphens: ") + (soft ? "manual" : "auto") +
                    "\">";
  for (int i = 0; i < pieces; ++i) out += soft ? "ab\u00ad" : "typesetting";
  return out + (soft ? "ab</p>" : "</p>");
}

total_fit::walk_counts paginate_word(int pieces, bool soft) {
  const total_fit::walk_counts before = total_fit::walk_counts_now();
  test::paginate({endless_word(pieces, soft)}, base_css + " @page { size: 100mm 80mm; margin: 10mm }");
  return counts_since(before);
}

TEST_F(LongParagraph, AWordHyphenatedAtEveryLineEndIsWalkedOnce) {
  for (const bool soft : {true, false}) {
    SCOPED_TRACE(soft ? "soft hyphens" : "hyphens: auto");
    const int n = soft ? 12000 : 1500;
    const total_fit::walk_counts small = paginate_word(n, soft);
    const total_fit::walk_counts large = paginate_word(2 * n, soft);
    EXPECT_GT(small.met_by_lines, 5) << "the pages' walks meet the walk before by their lines";
    const double growth = static_cast<double>(large.items) / static_cast<double>(small.items);
    EXPECT_LT(growth, 2.6) << small.items << " then " << large.items;
  }
}

// A size and twice it run by `run` (size, whether walks meet): the walks
// meet (more than `met` times, over more than `lines` lines), the items
// walked grow less than `growth` times, and the pages are those of walks
// that never meet.
struct meeting_bounds {
  int size;
  std::size_t lines;
  int met;
  double growth;
};
void expect_walks_meet(const std::function<run_result(int, bool)>& run, const meeting_bounds& b = {2500, 20, 10, 2.6}) {
  const run_result small = run(b.size, true), large = run(2 * b.size, true);
  ASSERT_GT(small.texts.size(), b.lines);
  EXPECT_GT(small.counts.met, b.met);
  const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
  EXPECT_LT(growth, b.growth) << small.counts.items << " then " << large.counts.items;
  EXPECT_EQ(small.texts, run(b.size, false).texts);
}

// One word of thirteen-letter pieces joined by soft hyphens, no piece fitting
// a line, under break-word: every line is cut where it overflows, and the
// pieces split there shift the items of each walk against those of the
// first walk, on whose steps marks are taken. Before the splits the step
// was found by a quotient rounded toward zero, so marks came two steps
// apart and on the other step from the walk before's: a page's walk met
// nothing until the middle of the word, and the items walked grew some 3.1
// times with twice the pieces; now about 2. The pages must be those of
// walks that never meet.
TEST_F(LongParagraph, AWordCutAtEveryLineMeetsTheWalkBefore) {
  expect_walks_meet(
      [](int pieces, bool meeting) {
        std::string body = "<p style=\"text-align: justify; overflow-wrap: break-word\">";
        for (int i = 0; i < pieces; ++i) body += "abcdefghijklm\u00ad";
        return paginate_html(body + "</p>", " @page { size: 70pt 400pt; margin: 5pt 11pt } body { font-size: 12pt }",
                             meeting);
      },
      {2000, 100, 100, 2.5});
}

// `insert` and a space after every `every` spaces of the paragraph's
// text. The spaces inside its tags are not counted: an insert put in the
// start tag would cut its style short, dropping the `hyphens` it ends with.
std::string with_every(const std::string& para, int every, const std::string& insert) {
  std::string out;
  int spaces = 0;
  bool in_tag = false;
  for (const char c : para) {
    out += c;
    if (c == '<' || c == '>') in_tag = c == '<';
    else if (c == ' ' && !in_tag && ++spaces % every == 0) out += insert + " ";
  }
  return out;
}

// Left and right pages of different widths: every page's rest is broken
// again at the other width, and its walk meets the walk two pages back,
// which went at its own. Walked to the end from every page, the items
// walked grew some 3.5 times with twice the words (ragged lines, whose
// walks took no marks, 3.9 times); meeting, some 2 times. The pages must
// be those of walks that never meet.
//
// With inline blocks after every fourth word that read of their page only
// what pages two apart share (their side, the body's height): empty ones
// of their own width; ones of plain text, of their own width or of their
// content's, or of text and such blocks; ones of blocks of such text,
// nested or not; and form controls, drawn as boxes or made fields. Counted
// as reading the page, every page's walk went on to the paragraph's end
// (some 3.6 times with twice the words). The same for list items of such
// text, their markers bullets or the list's own numbers, outside or
// inside, and tables of such cells, inline or in a block, with a caption
// or a list in a cell whose item opens with a string: some 3.65 times,
// 1,264,689 then 4,647,419 items walked for the list of bullets; now 1.9
// to 2.2 times (267,142 then 582,640).
std::string with_blocks(const std::string& para, const std::string& block) {
  return with_every(para, 4, block);
}

run_result paginate_alternating(const para_shape& p, bool meeting, const char* block,
                                std::optional<log::verbosity_base> own_fonts = std::nullopt) {
  const std::string css = " @page { size: " + std::string(p.page) +
                          "; margin: 10mm } @page :left { margin-left: 25mm }"
                          " i { display: inline-block; width: 6pt; height: 6pt; border: 1pt solid }"
                          " b { display: inline-block; border: 1pt solid } b.w { width: 30pt }"
                          " b.m { width: min-content; max-width: 40pt } .f { zelvar-pdf-form: enable }"
                          " s { display: block } s.m { margin: 2pt 0; border-top: 1pt solid }"
                          " s.l { display: list-item; margin-left: 8pt } s.d { list-style: decimal }"
                          " s.n { list-style-position: inside } s.a::before { content: \"x \" }"
                          " s.p::before { content: counter(page) \" \" } s.r::before { content: counter(page, upper-roman) \" \" }"
                          " kbd { display: table }"
                          " var { display: table-row } samp { display: table-cell; border: 0.5pt solid }"
                          " dfn { display: table-caption } kbd.i { display: inline-table; border: 1pt solid } s.pm::marker { content: counter(page) \". \" }"
                          " s.fn { display: inline; float: footnote } em { font-weight: bold }"
                          " samp.h { font-family: serif; font-weight: bold; text-align: center }"
                          " tt { font-family: monospace } tt.n { font-family: \"No Such Family\" }";
  return paginate_html(block ? with_blocks(paragraph(p), block) : paragraph(p), css, meeting, own_fonts);
}

TEST_F(LongParagraph, PagesOfAlternatingWidthsMeetTheWalkTwoPagesBack) {
  const struct {
    bool soft;
    const char* lines;
    const char* block;
  } cases[] = {
      {true, "text-align: justify", nullptr},
      {false, "text-align: justify", nullptr},
      {false, "zelvar-line-break-choices: body-lookahead", nullptr},
      // Dense ties between hyphen runs: the walks at the first page's
      // width met the walk two pages back plainly, after the last tie it
      // left unweighed, near the paragraph's end, every time: some 11 and
      // 7.5 times the items with twice the words; now some 2.1 and 2.2.
      {false, "zelvar-line-break-choices: title", nullptr},
      {false, "zelvar-line-break-choices: heading", nullptr},
      {true, "text-align: justify", "<i></i>"},
      {true, "text-align: justify", "<b>ta per</b>"},
      {true, "text-align: justify", "<b class=w>ta <u>li</u></b>"},
      {true, "text-align: justify", "<b class=m>mo ra ble</b>"},
      {true, "text-align: justify", "<b>ta <b>per <i></i></b> li</b>"},
      {true, "text-align: justify", "<b><s>ta per</s><s>li</s></b>"},
      {true, "text-align: justify", "<b class=w><s><s class=m>mo ra</s><s>ble</s></s><s>ta <i></i></s></b>"},
      {true, "text-align: justify", "<input value=ta> <button>go</button>"},
      {true, "text-align: justify", "<input class=f value=ta> <select class=f><option>mo</select>"},
      {true, "text-align: justify", "<b><s class=l>ta per</s><s class=l>li</s></b>"},
      {true, "text-align: justify", "<b><s class=\"l d\">ta per</s><s class=\"l d\">li</s></b>"},
      {true, "text-align: justify", "<b><s class=\"l d n\">ta per</s></b>"},
      {true, "text-align: justify", "<b><kbd><var><samp>ta</samp><samp>per li</samp></var></kbd></b>"},
      {true, "text-align: justify",
       "<b><kbd><dfn>mo</dfn><var><samp><s class=\"l a\">ta</s></samp></var></kbd></b>"},
      {true, "text-align: justify", "<kbd class=i><var><samp>ta</samp><samp>per</samp></var></kbd>"},
      // Spans kept from wrapping, their long words cut at hyphens where a
      // line overruns: a walk that cut words named no walk two pages back,
      // so the next page's walk had none to meet (some 3.2 times the items
      // with twice the words; now 1.9). Kept by `white-space: pre`, their
      // preserved spaces also counted as reading the page, and few pages'
      // walks met any (3.8 times; now 1.9).
      {false, "text-align: justify", "<span style=\"white-space: nowrap\">comtionventu raldustrica</span>"},
      {false, "text-align: justify", "<span style=\"white-space: pre\">comtionventu raldustrica</span>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lines) + (c.soft ? ", soft hyphens" : ", hyphens: auto") +
                 (c.block ? std::string(", ") + c.block : ""));
    const auto run = [&](int words, bool meeting) {
      return paginate_alternating({words, c.soft, "100mm 80mm", 7, c.lines}, meeting, c.block);
    };
    expect_walks_meet(run);
  }
}

// Lines counted to a goal at the paragraph's end: each page's walk counts
// from its own first line, so its counts stand apart from the walk two
// pages back's by one amount, and its choice at the end comes out alike
// only where the count it seeks moves with them, or is one no solution
// reaches either way. Met nowhere, every page walked the rest of the
// paragraph, some 4 times the items with twice the words. Unhyphenated:
// a page that ends at a hyphen is broken again counting to that page's
// end, which no walk after it shares.
TEST_F(LongParagraph, PagesOfAlternatingWidthsWithCountedLinesMeetTheWalkTwoPagesBack) {
  for (const char* count : {"1", "500", "change", "1 shorter", "2 longer"}) {
    SCOPED_TRACE(count);
    const std::string lines = std::string("text-align: justify; zelvar-n-lines: ") + count;
    expect_walks_meet([&](int words, bool meeting) {
      std::string html = paragraph({words, false, "100mm 80mm", 7, lines.c_str()});
      const std::string hyphens = "hyphens: auto";
      html.replace(html.find(hyphens), hyphens.size(), "hyphens: none");
      return paginate_html(html, " @page { size: 100mm 80mm; margin: 10mm } @page :left { margin-left: 25mm }",
                           meeting);
    });
  }
}

// At one width the walk before a page's is the facing page's, on the
// other side. Empty inline blocks, or ones given no inside or outside
// margin and not clearing either side, lay out alike on both sides:
// refused for the side, every page that ends at a hyphen was walked to the
// paragraph's end (the items walked grew 4.2 times with twice the words,
// 25,137 then 104,598; now 2.2 times, 16,892 then 37,189). One with an
// inside margin or clearing the inside reads its side, and its walks hold
// only for pages of its own side: the pages must be those of walks that
// never meet.
TEST_F(LongParagraph, InlineBlocksThatCannotReadTheirSideMeetTheFacingPagesWalk) {
  const struct {
    const char* block;
    bool sided;
  } cases[] = {
      {"<i></i>", false},
      {"<i class=c></i>", false},
      {"<i class=m></i>", true},
      {"<i class=ci></i>", true},
      {"<b><s>ta</s></b>", true},
  };
  const std::string css = " @page { size: 100mm 80mm; margin: 10mm }"
                          " i { display: inline-block; width: 6pt; height: 6pt; border: 1pt solid }"
                          " i.c { clear: both } i.m { margin-left: 12pt; zelvar-margin-inside: 2pt } i.ci { clear: inside }"
                          " b { display: inline-block; border: 1pt solid } s { display: block }";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    const auto run = [&](int words, bool meeting) {
      return paginate_html(with_every(paragraph({words, false, "", 7}), 4, c.block), css, meeting);
    };
    const run_result small = run(1600, true);
    ASSERT_GT(small.texts.size(), 20u);
    EXPECT_EQ(small.texts, run(1600, false).texts);
    if (!c.sided) {
      const run_result large = run(3200, true);
      const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
      EXPECT_LT(growth, 3.0) << small.counts.items << " then " << large.counts.items;
      EXPECT_EQ(large.texts, run(3200, false).texts);
    }
  }
}

// Inline blocks that show their page's number, in their own text, a list
// item's, a marker's or a table cell's, read their page: a page's walk
// that takes the lines of the walk two pages back must find every block
// past the mark packed as wide from its own page's state as that walk
// found it from its page's. DejaVu's digits are all one width, so the
// blocks come out alike wherever both numbers have as many digits, but
// for the pages where they gain one (the 10th, the 100th). Counted as
// reading their page, the blocks sent every page's walk on to the
// paragraph's end: the items walked grew some 3.4 to 3.6 times with twice
// the words (190,191 then 643,944 for the block's own text); now 2.4 to
// 2.75 times (151,539 then 368,822). Numbers that differ in width
// from page to page (roman ones) and a footnote called from a cell, whose
// number counts the calls before it, meet where they come out alike, if
// anywhere. The pages must be those of walks that never meet.
TEST_F(LongParagraph, InlineBlocksThatShowTheirPageMeetTheWalkTwoPagesBackWhereTheyComeOutAlike) {
  const struct {
    const char* block;
    bool alike;  // measured alike on nearly every page
  } cases[] = {
      {"<b><s class=p>ta</s></b>", true},
      {"<b><s class=\"l p\">ta</s></b>", true},
      {"<b><s class=\"l pm\">ta</s></b>", true},
      {"<b><kbd><var><samp><s class=p>ta</s></samp></var></kbd></b>", true},
      {"<b>mo <b><s class=p>ta</s></b></b>", true},
      {"<b><s class=r>ta</s></b>", false},
      {"<b><kbd><var><samp>ta<s class=fn>mo</s></samp></var></kbd></b>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    const auto run = [&](int words, bool meeting) {
      return paginate_alternating({words, true, "100mm 80mm", 7}, meeting, c.block);
    };
    if (c.alike) {
      const run_result small = run(1200, true), large = run(2400, true);
      ASSERT_GT(small.texts.size(), 20u) << "past page 10 at both sizes";
      const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
      EXPECT_LT(growth, 3.0) << small.counts.items << " then " << large.counts.items;
      EXPECT_EQ(large.texts, run(2400, false).texts);
    } else {
      const run_result met = run(1200, true);
      ASSERT_GT(met.texts.size(), 20u);
      EXPECT_EQ(met.texts, run(1200, false).texts);
    }
  }
}

// An inline block that is the first to use a face, as bold text in the
// paragraph's family or a header cell's does, logs the face's first use as
// it is packed; a face logs it once in a job, whichever packing comes first.
// Taken for a message that names the page, it made the first page's walk
// count as reading its page: the third page's walk, which could not meet it,
// went to the paragraph's end, and every later one met only where it held
// that walk's ties to the paragraph's end (here 1.13 and 1.29 times the
// items; at 32,000 words, a block every 50, 1.4 times, 2,076,025 then
// 1,451,331). The walks now go as far as where the face was used before, and
// the pages are those of walks that never meet.
//
// Likewise a block that is the first to ask for another family (a
// monospace <tt>, one not installed, which falls back): the request's
// first resolution logs it at debug, the scans of the installed families it
// names at any verbosity, once a pass, whichever packing asks first. Taken
// for messages that name the page, they made the walks go as far as the
// face's first use did, and how far depended on the verbosity (at 16,000
// words, a block every 50: monospace 945,916 items walked, 706,593 now; one
// not installed 699,286, but 967,407 at debug).
TEST_F(LongParagraph, InlineBlocksThatFirstUseAFaceMeetAsAfterItsFirstUse) {
  for (const char* block : {"<b><em>ta</em> per</b>", "<b><kbd><var><samp class=h>ta</samp></var></kbd></b>",
                            "<b><tt>ta</tt> per</b>", "<b><tt class=n>ta</tt> per</b>"}) {
    for (const log::verbosity_base verbosity : {log::verbosity_base::normal, log::verbosity_base::debug}) {
      SCOPED_TRACE(std::string(block) + (verbosity == log::verbosity_base::debug ? " at debug" : ""));
      const para_shape p{1200, true, "100mm 80mm", 7};
      paginate_alternating(p, true, block);  // every face, request and family it uses is used from here on
      const run_result used = paginate_alternating(p, true, block);
      const run_result first = paginate_alternating(p, true, block, verbosity);
      ASSERT_GT(first.texts.size(), 20u);
      EXPECT_EQ(first.counts.items, used.counts.items);
      EXPECT_EQ(first.texts, used.texts);
      EXPECT_EQ(first.texts, paginate_alternating(p, false, block, verbosity).texts);
    }
  }
}

// A paragraph that holds an inline float is set line by line, each line
// taken from a walk that looks ahead from it to the float: every page's
// first line looks ahead again, at its page's width. That walk meets the
// one the page before looked ahead with, or at alternating widths the one
// two pages back. Walked on to the float from every page, the items walked
// grew some 3.9 times with twice the words (the float at the paragraph's
// end); meeting, about 2. The pages must be those of walks that never
// meet.
TEST_F(LongParagraph, LookAheadsToAFloatMeetTheWalkBefore) {
  const struct {
    bool soft;
    const char* pages;
  } cases[] = {
      {true, ""},
      {false, ""},
      {true, " @page :left { size: 75mm 80mm }"},
      {false, " @page :left { size: 75mm 80mm }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.soft ? "soft hyphens" : "hyphens: auto") + c.pages);
    const auto run = [&](int words, bool meeting) {
      std::string p = paragraph({words, c.soft, "", 7});
      p.insert(p.size() - 4, " <span style=\"float: right; width: 20pt; height: 20pt\"></span> end");
      return paginate_html(p, std::string(" @page { size: 100mm 80mm; margin: 10mm }") + c.pages, meeting);
    };
    expect_walks_meet(run);
  }
}

// At alternating widths every page's rest is broken again in a list of
// its own, numbered from its first item, so the lines of the walk two
// pages back, which it meets, lie numbered from an earlier first. Copied
// with their indices taken down, every such walk copied all of them to the
// paragraph's end: at 6,000 words some 16 and 18 times the paragraph's
// lines, and 4.8 times as many as at 3,000 (hanging indent). Shared, with
// the difference taken off as they are read, a met walk copies only the
// lines it prices again, and a store's run of under half its array, once.
// The same for the records a walk's trail leaves (each line's cost and
// local demerits, the live points and solutions at every mark): copied
// past the meeting, some 63 and 181 of them for each of the paragraph's
// lines at 3,000 and 6,000 words; read where they lie, each array's run
// copied once as it halves, under 11. The pages must be those of walks
// that never meet.
TEST_F(LongParagraph, WalksAtAlternatingWidthsShareTheLinesTheyMeet) {
  const std::string css = " @page { size: 300pt 400pt; margin: 5pt } @page :left { size: 200pt 300pt }";
  const char* const cases[] = {
      "text-align: justify",
      "text-align: justify; overflow-wrap: break-word; text-indent: 1.5em hanging",
  };
  for (const char* lines_css : cases) {
    SCOPED_TRACE(lines_css);
    const auto run = [&](int words, bool meeting) {
      return paginate_html(paragraph({words, false, "", 7, lines_css}), css, meeting);
    };
    for (const int words : {3000, 6000}) {
      const std::int64_t stores_before = knuth::line_store::copied_now();
      const run_result met = run(words, true);
      const std::int64_t copied = met.counts.lines_copied + knuth::line_store::copied_now() - stores_before;
      ASSERT_GT(met.texts.size(), 10u);
      EXPECT_GT(met.counts.met, 10);
      std::size_t lines = 0;
      for (const auto& page : met.texts) lines += page.size();
      EXPECT_LE(copied, 2 * static_cast<std::int64_t>(lines)) << words << " words, " << lines << " lines";
      EXPECT_LE(met.counts.records_copied, 20 * static_cast<std::int64_t>(lines))
          << words << " words, " << lines << " lines";
    }
    EXPECT_EQ(run(3000, true).texts, run(3000, false).texts);
  }
}

// The same in five columns: every column's rest is broken again at the
// column's width, each column meets the one before, and a page's first
// column meets the last column two pages back, at the same width. With the
// columns' widths a few last bits apart, most columns met nothing and the
// items walked grew some 3.6 times with twice the words; with the walk two
// pages back let go of five walks before the page's first column came to
// it, some 3 times; now under 2. The pages must be those of walks that
// never meet.
TEST_F(LongParagraph, ColumnsOfAlternatingWidthsMeetTheWalkTwoPagesBack) {
  const std::string css =
      " @page { size: 300pt 400pt; margin: 5pt } @page :left { size: 200pt 300pt }"
      " body { column-count: 5; column-gap: 3pt }";
  const auto run = [&](int words, bool soft, bool meeting) {
    return paginate_html(paragraph({words, soft, "", 7, "text-align: justify; overflow-wrap: break-word"}), css,
                         meeting);
  };
  for (const bool soft : {true, false}) {
    SCOPED_TRACE(soft ? "soft hyphens" : "hyphens: auto");
    const run_result small = run(2000, soft, true), large = run(4000, soft, true);
    ASSERT_GT(small.texts.size(), 15u);
    EXPECT_GT(small.counts.met, 30);
    const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
    EXPECT_LT(growth, 2.6) << small.counts.items << " then " << large.counts.items;
    EXPECT_EQ(small.texts, run(2000, soft, false).texts);
  }
}

// A text of 38 words over and over, justified, on left and right pages of
// different widths: its lines fall into a few families that never merge.
// A page's walk starts a family of its own at its page end and, at one of
// the widths, never comes to the lines of the walk two pages back, whose
// family is another: it goes on in the lines of a walk at its width some
// pages further back. Met by the walk two pages back alone (with demerits
// moved by several amounts, or kept apart by them for a stretch), the
// items walked grew some 2.9 times with twice the words (284,120 then
// 839,098 at 8,000 and 16,000 words), and the pages broke otherwise than
// walks to the end break them (86 pages for 85 at 8,000 words); meeting an
// earlier walk of its family where the ties of both come out alike, about
// 2 times. The pages must be those of walks that never meet.
TEST_F(LongParagraph, PagesOfAlternatingWidthsOverARepeatingTextMeetAnEarlierWalkOfTheirFamily) {
  static const char* const text[] = {
      "The",  "quick",   "brown", "fox",    "jumps",     "over",  "the",      "lazy",  "dog",    "while",
      "the",  "patient", "reader", "follows", "every",   "line",  "of",       "this",  "long",   "paragraph",
      "across", "many",  "pages,", "watching", "justified", "lines", "fall",   "and",   "settle", "again",
      "when", "the",     "measure", "changes", "from",    "page",  "to",       "page"};
  static_assert(std::size(text) == 38);
  expect_walks_meet(
      [](int words, bool meeting) {
        std::string body = "<p lang=en>";
        for (int i = 0; i < words; ++i)
          body += std::string(i > 0 ? " " : "") + text[static_cast<std::size_t>(i) % std::size(text)];
        return paginate_html(body + "</p>",
                             " @page { size: 100mm 80mm; margin: 10mm } @page :left { margin-left: 25mm }"
                             " p { text-align: justify }",
                             meeting);
      },
      {8000, 80, 60, 2.4});
}

// The table of walk trails lets go of those no walk can read again: at
// alternating widths under hyphens: auto, every page that ends at a hyphen
// walks twice, and only the second walk's trail is read after the page;
// over a repeating text the walks a trail names one after another are
// read far back (families). Letting go changes no page and no walk: each
// walks as many items and meets as often as with every trail kept.
TEST_F(LongParagraph, TrailsNoWalkCanReadAreLetGo) {
  const std::string alternating =
      " @page { size: 100mm 80mm; margin: 10mm } @page :left { margin-left: 25mm; margin-right: 5mm }";
  const auto repeated = [](const std::vector<const char*>& words, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
      out += std::string(i > 0 ? " " : "") + words[static_cast<std::size_t>(i) % words.size()];
    return out;
  };
  const struct {
    const char* name;
    std::string html;
    bool fewer;  // whether some trail goes
  } cases[] = {
      {"long words, hyphens: auto",
       "<p lang=en style=\"text-align: justify; hyphens: auto\">" +
           repeated({"electricity", "photography", "university", "information"}, 1500) + "</p>",
       true},
      {"a repeating text, justified",
       "<p lang=en style=\"text-align: justify\">" +
           repeated({"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog", "while", "reading"}, 3000) +
           "</p>",
       false},
      {"soft hyphens", paragraph({3000, true, "100mm 80mm", 7}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    para_main::set_dropping_trails(false);
    para_main::most_trails_kept();
    const run_result all = paginate_html(c.html, alternating, true);
    const std::size_t all_kept = para_main::most_trails_kept();
    para_main::set_dropping_trails(true);
    const run_result dropped = paginate_html(c.html, alternating, true);
    const std::size_t kept = para_main::most_trails_kept();
    EXPECT_EQ(dropped.texts, all.texts);
    EXPECT_GT(all.texts.size(), 20u);
    EXPECT_EQ(dropped.counts.items, all.counts.items);
    EXPECT_EQ(dropped.counts.met, all.counts.met);
    EXPECT_EQ(dropped.counts.met_older, all.counts.met_older);
    EXPECT_EQ(dropped.counts.met_moved, all.counts.met_moved);
    EXPECT_LE(kept, all_kept);
    if (c.fewer) EXPECT_LT(kept * 3, all_kept * 2);
  }
}

// A few long words over and over under hyphens: auto, justified, on pages
// of alternating widths: the walks at the wider measure go to the
// paragraph's end, and most of their ties have sides that stay with
// families of lines apart from the chosen ones for longer than a side may
// go back. Taken latest first, each such side went back nearly as far as
// the one before it, over the same nodes, and a few more: the walk's
// nodes walked grew with the square of the stretch. A side now passes at
// once the nodes a failed side went over. No page and no walk changes:
// each walks as many items, meets as often and leaves ties that weigh
// alike, where the sides walk a small part of the nodes they walked.
TEST_F(LongParagraph, TieSidesPassTheNodesOfSidesThatFailedAtOnce) {
  const std::string css = " @page { size: A6; margin: 20mm } @page :right { margin: 35mm } body { font-size: 12pt }";
  static const char* const words[] = {"electricity", "photography", "university", "information"};
  std::string html = "<p lang=en style=\"text-align: justify; hyphens: auto\">";
  for (int i = 0; i < 3200; ++i) html += std::string(i > 0 ? " " : "") + words[i % std::size(words)];
  html += "</p>";
  total_fit::set_tie_runs(false);
  const run_result by_node = paginate_html(html, css, true);
  total_fit::set_tie_runs(true);
  const run_result by_runs = paginate_html(html, css, true);
  EXPECT_GT(by_node.texts.size(), 80u);
  EXPECT_EQ(by_runs.texts, by_node.texts);
  EXPECT_EQ(by_runs.counts.items, by_node.counts.items);
  EXPECT_EQ(by_runs.counts.met, by_node.counts.met);
  EXPECT_EQ(by_runs.counts.met_older, by_node.counts.met_older);
  EXPECT_EQ(by_runs.counts.met_moved, by_node.counts.met_moved);
  EXPECT_EQ(by_runs.counts.ties_weighed, by_node.counts.ties_weighed);
  EXPECT_EQ(by_runs.counts.tie_totals_summed, by_node.counts.tie_totals_summed);
  // The pages would hide a side that failed where it should have come
  // through (its tie goes unnoted and the walks after meet a little
  // later): what the sides decided is compared itself.
  EXPECT_GT(by_node.counts.ties_unnoted, 0);
  EXPECT_EQ(by_runs.counts.ties_noted, by_node.counts.ties_noted);
  EXPECT_EQ(by_runs.counts.ties_unnoted, by_node.counts.ties_unnoted);
  EXPECT_EQ(by_runs.counts.ties_needed, by_node.counts.ties_needed);
  EXPECT_EQ(by_runs.counts.tie_backs_summed, by_node.counts.tie_backs_summed);
  EXPECT_LT(by_runs.counts.tie_nodes_walked * 4, by_node.counts.tie_nodes_walked)
      << by_runs.counts.tie_nodes_walked << " against " << by_node.counts.tie_nodes_walked;
}

// One short word over and over, justified, on pages whose measures
// alternate. At one measure the first page's walk noted its ties and the
// next walks there meet it holding them, soon after they start. At the
// other the first walk's only walk before to meet is the paragraph's
// first breaking, which noted none: it met that one plainly at its last
// mark, handed on no ties, and so did every walk at that measure after
// it, each walked to the paragraph's end. Going on past that last mark,
// the walk notes its ties to the end and the walks after it meet soon.
TEST_F(LongParagraph, AWalkThatWouldMeetPlainlyAtTheLastMarkGoesOnAndHandsOnItsTies) {
  const std::string css = " @page { size: 420pt 595pt; margin: 40pt } @page :right { margin-right: 90pt }"
                          " body { margin: 6pt; font-size: 12pt }";
  std::string html = "<p lang=en style=\"text-align: justify\">";
  for (int i = 0; i < 40000; ++i) html += i > 0 ? " and" : "and";
  html += "</p>";
  total_fit::set_plain_meeting_at_last_mark(true);
  const run_result plain = paginate_html(html, css, true);
  total_fit::set_plain_meeting_at_last_mark(false);
  const run_result on = paginate_html(html, css, true);
  ASSERT_GT(plain.texts.size(), 90u);
  EXPECT_EQ(on.texts, plain.texts);
  EXPECT_LT(on.counts.items * 3, plain.counts.items) << on.counts.items << " against " << plain.counts.items;
}

// The same few long compounds over and over, each cut by soft hyphens
// into its syllables, justified: nearly every line ends at a hyphen, and
// so does nearly every page. Lines of a text that repeats itself fall into
// families that never meet, and a page's walk, which priced the families
// apart where they crossed its page end, never comes to the state of the
// walk before: walked to the end from every page, the items walked grew
// some 3.9 times with twice the words; kept apart for a stretch, then
// taking the lines before, some 2 times.
std::string repeated_compounds(int words) {
  static const char* const compounds[] = {
      "Do\u00adnau\u00addampf\u00adschiff\u00adfahrts\u00adge\u00adsell\u00adschaft",
      "Bun\u00addes\u00adver\u00adfas\u00adsungs\u00adge\u00adricht",
      "Kraft\u00adfahr\u00adzeug\u00adhaft\u00adpflicht\u00adver\u00adsi\u00adche\u00adrung",
      "und", "die",
      "Ar\u00adbeits\u00adge\u00admein\u00adschaft", "der",
      "Un\u00adter\u00adneh\u00admens\u00adbe\u00adra\u00adtung", "so\u00adwie",
      "Rechts\u00adschutz\u00adver\u00adsi\u00adche\u00adrungs\u00adge\u00adsell\u00adschaf\u00adten"};
  std::string out = "<p lang=de style=\"text-align: justify; hyphens: manual\">";
  for (int i = 0; i < words; ++i) {
    if (i > 0) out += ' ';
    out += compounds[i % std::size(compounds)];
  }
  return out + "</p>";
}

run_result paginate_compounds(int words, bool meeting) {
  return paginate_html(repeated_compounds(words), " @page { size: 150mm 100mm; margin: 10mm } body { font-size: 12pt }",
                       meeting);
}

TEST_F(LongParagraph, WalksKeptApartByARepeatingTextTakeTheLinesBefore) {
  const run_result small = paginate_compounds(3000, true);
  const run_result large = paginate_compounds(6000, true);
  ASSERT_GT(small.texts.size(), 20u);
  // Most of them are moved least where the walk before's lines pass, and
  // take them at once (see the tests below); the rest, whose other
  // families are moved less, take them where the walk before found those
  // dearer to the end by more (they stayed apart for a stretch first).
  EXPECT_GT(small.counts.met_apart + small.counts.met_covered, 5)
      << "the pages' walks stay apart from the walk before, then take its lines";
  const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
  EXPECT_LT(growth, 2.6) << small.counts.items << " then " << large.counts.items;
  const run_result full = paginate_compounds(3000, false);
  EXPECT_EQ(full.counts.met, 0);
  EXPECT_EQ(small.texts, full.texts);
  // Over a walk's first thousands of items the bound never ends it: a
  // paragraph that short is set as walks to its end set it.
  const run_result short_para = paginate_compounds(600, true);
  ASSERT_GT(short_para.texts.size(), 4u);
  EXPECT_EQ(short_para.counts.met_apart, 0);
  EXPECT_EQ(short_para.texts, paginate_compounds(600, false).texts);
}

// `words` over and over, `count` times, in one paragraph under `css`:
// more than `pages` pages, as walks to the end set them. The counts of
// the walks that met.
total_fit::walk_counts expect_repeated_as_walked_on(const char* words, int count, const std::string& css,
                                                    std::size_t pages) {
  std::string text = "<p lang=en>";
  for (int i = 0; i < count; ++i) text += words;
  text += "</p>";
  const run_result met = paginate_html(text, css, true);
  const run_result full = paginate_html(text, css, false);
  EXPECT_GT(full.texts.size(), pages);
  EXPECT_EQ(met.texts, full.texts);
  return met.counts;
}

// Two words and a letter over and over, letter-spaced in a monospace
// face: the first page's walk stays apart from the walk before by two
// amounts for a stretch, with the family the walk before's lines pass
// through moved the more, so the other one comes cheaper here against
// them: taking those lines, the first page's walk set other lines than a
// walk to the end.
TEST_F(LongParagraph, WalksKeptApartDoNotTakeTheLinesBeforeWhereAnotherFamilyIsMovedLess) {
  expect_repeated_as_walked_on(
      "hyphenation hyphenation a ", 600,
      " @page { size: A5; margin: 1cm }"
      " p { font-family: monospace; font-size: 12pt; text-align: justify; hyphens: auto; letter-spacing: 0.02em }",
      5);
}

// The same words over and over under hyphens: auto, justified: at some
// measures (letter-spacing or small caps make them, as do some font
// sizes) the lines fall into families that run side by side to the
// paragraph's end, and a page's walk, which priced them apart where they
// crossed its page end, carries amounts on its demerits that differ from
// point to point and change from mark to mark: it never meets the walk
// before, nor stays apart from it by the same few amounts. Where the walk
// before's lines are moved the least, no other family can overtake them.
std::string repeated_words(int words) {
  static const char* const ws[] = {"internationalization", "characteristically", "incomprehensibilities",
                                   "uncharacteristically", "disproportionately", "lorem", "ipsum", "dolor",
                                   "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do", "eiusmod",
                                   "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua",
                                   "enim", "ad", "minim", "veniam", "quis", "nostrud", "exercitation", "ullamco",
                                   "laboris", "nisi", "aliquip"};
  std::string out = "<p lang=en>";
  for (int i = 0; i < words; ++i) {
    if (i > 0) out += ' ';
    out += ws[i % std::size(ws)];
  }
  return out + "</p>";
}

run_result paginate_repeated(int words, const char* style, bool meeting) {
  return paginate_html(repeated_words(words),
                       std::string(" @page { size: 200pt 300pt; margin: 12pt } body { font-size: 9pt }"
                                   " p { text-align: justify; hyphens: auto; ") +
                           style + " }",
                       meeting);
}

// Letter-spaced at 0.3pt, such walks went to the paragraph's end from
// nearly every page: 269,656 then 970,700 items (3.6 times) at 4,000 and
// 8,000 words; taking the walk before's lines there, 63,856 then 140,820
// (2.2 times).
TEST_F(LongParagraph, WalksWhoseFamiliesAreMovedApartTakeTheLinesBeforeWhereTheyAreMovedLeast) {
  const struct {
    const char* style;
    bool grows;  // walked to the end, the items grew as the square
  } rows[] = {{"letter-spacing: 0.3pt", true}, {"font-variant: small-caps; letter-spacing: 0.5pt", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.style);
    const run_result small = paginate_repeated(4000, row.style, true);
    ASSERT_GT(small.texts.size(), 30u);
    EXPECT_GT(small.counts.met_covered, 5);
    EXPECT_EQ(small.texts, paginate_repeated(4000, row.style, false).texts);
    if (!row.grows) continue;
    const run_result large = paginate_repeated(8000, row.style, true);
    const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
    EXPECT_LT(growth, 2.9) << small.counts.items << " then " << large.counts.items;
  }
}

// Five long words over and over, justified under hyphens: auto: a page
// that ends at a hyphen moves a family of lines other than the walk
// before's chosen one less than that one, so no meeting rule held and
// every such page's walk read the whole rest (at 2,000 / 4,000 words
// 351,704 then 1,285,462 items, 3.7 times), though within its first
// thousand items it came to the walk before's lines for good. That walk
// found every other family dearer to the paragraph's end by more than the
// amount it was moved less, and the page's walk takes the lines there
// (84,360 then 170,346 items). Four of the words on A5: where the walk
// before had itself taken the lines of the one before it, it knew no such
// bound at its own marks, and the page's walk read the whole rest or most
// of it (at 4,000 / 8,000 words 861,902 then 1,723,386 items, and ever
// more past that); a walk that meets so now bounds its marks from what the
// walk it met found past the meeting (739,974 then 890,742). Covered by
// older walks as well, the shorter paragraph's walks meet sooner (222,146
// then 431,462).
TEST_F(LongParagraph, AFamilyMovedLessThanTheLinesBeforeButDearerToTheEndLetsAWalkTakeThem) {
  const struct {
    const char* name;
    std::vector<const char*> words;
    const char* css;
    int small;
    std::int64_t least_covered;
    double growth;
  } rows[] = {
      {"five words",
       {"internationalization", "characteristically", "incomprehensibilities", "uncharacteristically",
        "disproportionately"},
       " @page { size: 200pt 300pt; margin: 12pt } body { font-size: 9pt }", 2000, 20, 2.6},
      {"four words on A5",
       {"internationalization", "characteristically", "incomprehensibilities", "disproportionately"},
       " @page { size: A5; margin: 15mm } body { margin: 0; font-size: 10pt }", 4000,
       10, 2.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto run = [&row](int words, bool meeting) {
      std::string body = "<p lang=en>";
      for (int i = 0; i < words; ++i)
        body += std::string(i > 0 ? " " : "") + row.words[static_cast<std::size_t>(i) % row.words.size()];
      return paginate_html(body + "</p>", std::string(row.css) + " p { text-align: justify; hyphens: auto }",
                           meeting);
    };
    const run_result small = run(row.small, true), large = run(2 * row.small, true);
    ASSERT_GT(small.texts.size(), 25u);
    EXPECT_GT(small.counts.met_covered, row.least_covered);
    const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
    EXPECT_LT(growth, row.growth) << small.counts.items << " then " << large.counts.items;
    EXPECT_EQ(small.texts, run(row.small, false).texts);
  }
  // At this size another family wins to the end now and then: there the
  // walk must not take the lines before.
  const run_result other = paginate_repeated(4000, "font-size: 8.7pt", true);
  EXPECT_GT(other.counts.met_covered, 5);
  EXPECT_EQ(other.texts, paginate_repeated(4000, "font-size: 8.7pt", false).texts);
  // Where a family was dropped, near the end, for a draft of the chosen
  // lines' mark solution that was itself far dearer than those lines, the
  // bound per mark solution took the chosen lines' price for that draft's,
  // and the walks after went on to the end (159,608 then 524,474 items at
  // 4,000 / 8,000 words, 3.3 times); bounded per kept solution, 96,788
  // then 223,440.
  const run_result other_large = paginate_repeated(8000, "font-size: 8.7pt", true);
  const double growth = static_cast<double>(other_large.counts.items) / static_cast<double>(other.counts.items);
  EXPECT_LT(growth, 2.7) << other.counts.items << " then " << other_large.counts.items;
}

// The words over and over, `count` of them, in one paragraph justified
// under hyphens: auto on A5 pages.
run_result paginate_a5_words(const std::vector<const char*>& words, int count, const char* font_size, bool meeting,
                             const char* lines = "text-align: justify") {
  std::string body = "<p lang=en>";
  for (int i = 0; i < count; ++i)
    body += std::string(i > 0 ? " " : "") + words[static_cast<std::size_t>(i) % words.size()];
  return paginate_html(body + "</p>",
                       std::string(" @page { size: A5; margin: 15mm } body { margin: 0; font-size: ") + font_size +
                           " } p { " + lines + "; hyphens: auto }",
                       meeting);
}

// More than `pages` pages, on which more than `covered` walks met the
// walk before by covers, and the pages of walks to the end.
void expect_a5_walks_covered(const std::vector<const char*>& words, int count, const char* font_size,
                             std::size_t pages, std::int64_t covered) {
  const run_result met = paginate_a5_words(words, count, font_size, true);
  ASSERT_GT(met.texts.size(), pages);
  EXPECT_GT(met.counts.met_covered, covered);
  EXPECT_EQ(met.texts, paginate_a5_words(words, count, font_size, false).texts);
}

// Four long words on A5 at 9pt: a page's walk, which starts from the
// page's first line, holds solutions at points where the walk before held
// only solutions of longer runs of hyphens. Matched by run alone, such a
// solution had nothing to be bounded by, and no walk met the one before
// (at 4,000 words 469,294 items walked, none met); a shorter run of the
// walk before's at that point bounds it as a draft dropped for that run
// would be, and the walks meet (379,258 items, three met).
TEST_F(LongParagraph, ASolutionOfARunTheWalkBeforeHeldNoneOfIsBoundedByAShorterRun) {
  const std::vector<const char*> words = {"internationalization", "characteristically", "incomprehensibilities",
                                          "disproportionately"};
  expect_a5_walks_covered(words, 4000, "9pt", 20, 1);
}

// Four other long words on A5: the first page broken again has no
// margins to meet the first walk by, goes on nearly to the end and meets
// it there by the same state but for one amount. It had drafted every
// break for margins and left none at its marks, so the next page's walk,
// whose families were moved less than the chosen one, read the whole rest
// too (at 8,000 words 1,606,172 items walked, five walks met by covers);
// its margins are now those of the walk it met, moved by that amount, and
// the walks after meet it early (889,372 items, 18 by covers).
TEST_F(LongParagraph, AWalkThatMetByOneAmountLeavesTheMarginsOfTheWalkItMet) {
  const std::vector<const char*> words = {"internationalisation", "characteristically", "incomprehensibly",
                                          "responsibilities"};
  expect_a5_walks_covered(words, 8000, "10pt", 40, 10);
}

// Items that read their page: the page number, or footnote calls and
// their numbers where every page starts the count again. A page's walk
// that met the walk of an earlier page took that walk's lines, chosen for
// the numbers those items had on the earlier page, so the pages after
// broke otherwise than a walk to the end breaks them (from page 14, 41 or
// 55 in the rows below). Such a walk is met only from a walk that started
// where this one does under the same page state, or, where all it read
// was the footnote counter, at a mark where the counters agree: numbered
// through the document, the walks still meet, and each row below meets
// somewhere (a walk from the same start, or where the counters agree).
TEST_F(LongParagraph, WalksThatReadTheirPageMeetOnlyWhereTheyReadItAlike) {
  const struct {
    const char* name;
    bool soft;
    int every;
    const char* insert;
    const char* css;
    std::int64_t least_met;
  } cases[] = {
      {"page numbers", false, 25, "<span class=pg></span>", " .pg::after { content: counter(page) }", 1},
      {"footnotes counted by page", false, 40, "<span class=fn>note</span>",
       " .fn { float: footnote } @page { counter-reset: footnote }", 1},
      {"footnotes counted by page, soft hyphens", true, 40, "<span class=fn>note</span>",
       " .fn { float: footnote } @page { counter-reset: footnote }", 1},
      {"footnotes counted through", false, 40, "<span class=fn>note</span>", " .fn { float: footnote }", 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = with_every(paragraph({3000, c.soft, "", 7}), c.every, c.insert);
    const std::string css = std::string(" @page { size: 60mm 90mm; margin: 10mm }") + c.css;
    const run_result met = paginate_html(html, css, true);
    const run_result full = paginate_html(html, css, false);
    ASSERT_GT(full.texts.size(), 60u);
    EXPECT_EQ(met.texts, full.texts);
    EXPECT_GE(met.counts.met, c.least_met);
  }
}

// A paragraph's rest broken again from a line of a page goes over a list
// of its own from shortly before that line, at most 128 items before it:
// over the paragraph's list from its first item, every such walk made the
// items of all the pages before again in front of its result (some 290,000
// and 93,000 items here, 2.5 and 4.8 times those at half the size; now
// about 900 and 2,200). Rows: pages that end at a hyphen, and a word of
// footnote calls whose numbers, counted again from -20 on every page, come
// out wider than the walk from the page before assumed, so that the lines
// are broken again part way into about every other page.
TEST_F(LongParagraph, ARestBrokenAgainDoesNotMakeThePagesBeforeAgain) {
  const struct {
    const char* name;
    std::function<run_result(int)> run;
    int size;
  } cases[] = {
      {"pages that end at a hyphen",
       [](int words) {
         static const char* const long_words[] = {"internationalization", "characteristically",
                                                  "incomprehensibilities", "disproportionately"};
         std::string body = "<p lang=en style=\"text-align: justify; hyphens: auto\">";
         for (int i = 0; i < words; ++i) body += std::string(i ? " " : "") + long_words[i % 4];
         return paginate_html(body + "</p>", " @page { size: 200pt 300pt; margin: 12pt }", true);
       },
       2000},
      {"footnote calls renumbered on every page",
       [](int calls) {
         std::string body = "<p style=\"text-align: justify; overflow-wrap: break-word\">";
         for (int i = 1; i <= calls; ++i)
           body += "abcdefghijklmnopqrstuvwxyzabcd<span class=fn>n" + std::to_string(i) + "</span>";
         return paginate_html(body + "</p>",
                              " body { line-height: 20pt } .fn { float: footnote }"
                              " @page { size: 70pt 400pt; margin: 5pt; counter-reset: footnote -20 }",
                              true);
       },
       300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const run_result r = c.run(c.size);
    ASSERT_GT(r.texts.size(), 40u);
    EXPECT_LT(r.counts.made_before_start, 128 * static_cast<std::int64_t>(r.texts.size()));
  }
}

// Footnote calls numbered again on every page, and the page total shown
// near the paragraph's end: every re-break inside a page walked to the end,
// as the walk read the total, in time that grew with the square of the
// text. The walk to the end made past the settled lines reads the total it
// read then; a walk that ends early counts the reads it leaves undone, so
// that what keeps a packing only where no total was read keeps no more.
TEST_F(LongParagraph, ReBreaksEndEarlyOverARestThatShowsThePageTotal) {
  static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                      "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "labore"};
  const auto run = [&](bool total) {
    std::string text;
    for (int i = 0; i < 6000; ++i) {
      text += words[(i * 7 + i / 14) % 14];
      text += ' ';
      if (i % 3 == 2) text += "<span class=fn>note</span> ";
      if (total && i == 5990) text += "<span class=t></span> ";
    }
    return paginate_html("<p style=\"text-align: justify\">" + text + "</p>",
                         " @page { size: A7; margin: 8mm; counter-reset: footnote } .fn { float: footnote }"
                         " .t::after { content: counter(pages) }",
                         true);
  };
  const run_result without = run(false), with = run(true);
  ASSERT_GT(without.texts.size(), 100u);
  EXPECT_EQ(with.texts.size(), without.texts.size());
  EXPECT_LT(with.counts.items, 2 * without.counts.items) << without.counts.items;
}

// Footnote calls with ids, numbered again on every page, in a document
// whose styles read a target's counter: a re-break inside a page may end
// once the next pages' lines are settled only where nothing reads the
// numbers the calls past there keep from the walk before. Only
// target-counter() of "footnote" reads them; one of another counter (a
// section's number) walked every re-break to the paragraph's end, its
// time growing with the square of the text.
TEST_F(LongParagraph, ReadingAnotherCounterOfATargetLeavesReBreaksPastNoteCallsEndingEarly) {
  // The readings asked for are noted for the whole process, never undone.
  if (css::parser::footnote_numbers_targeted()) GTEST_SKIP() << "a footnote number was read earlier in this process";
  static const char* const words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing",
                                      "elit", "sed", "do", "eiusmod", "tempor", "incididunt", "labore"};
  std::string text;
  for (int i = 0; i < 6000; ++i) {
    text += words[(i * 7 + i / 14) % 14];
    text += ' ';
    if (i % 3 == 2) text += "<span class=fn id=n" + std::to_string(i) + ">note</span> ";
  }
  const auto run = [&](const std::string& counter) {
    const std::string reader = counter.empty() ? ""
                                               : " .r::after { content: target-counter(attr(href), " + counter + ") }";
    return paginate_html("<p style=\"text-align: justify\">" + text + "</p><p><a class=r href=#n8>see</a></p>",
                         " @page { size: A7; margin: 8mm; counter-reset: footnote } .fn { float: footnote }"
                         " body { counter-reset: sec 4 }" + reader,
                         true);
  };
  const run_result none = run(""), section = run("sec");
  ASSERT_FALSE(css::parser::footnote_numbers_targeted());
  const run_result note = run("footnote");
  ASSERT_GT(none.texts.size(), 40u);
  EXPECT_EQ(section.counts.items, none.counts.items);
  EXPECT_EQ(section.texts.size(), none.texts.size());
  // The test's reach: a reading of the numbers walks to the end.
  EXPECT_GT(note.counts.items, 2 * section.counts.items) << section.counts.items;
}

// Page numbers in the text: a walk that read its page meets the walk of
// an earlier page where each number past the mark, set again on this
// page, comes out as wide as it did there, and where every close choice
// past it comes out alike from this walk's own totals. Walked to the end
// from every page, the items walked grew some 3.7 and 4.1 times with
// twice the words; meeting, about 2.25 times. Footnote calls numbered
// again on every page: where the numbers come out alike again the walk's
// lines often differ, and it cuts a word at hyphens that the walk before
// left whole; walked on to the end from there, the items grew 2.8 times,
// meeting past the cut's pieces 2.3 times. Page numbers shown in inline
// blocks: each block past the mark is packed again from this page's state
// and met where it comes out as wide; counted as reading the page beyond
// that, every page's walk went to the end (150,435 then 610,569 items, 4.1
// times), meeting 2.5 times. The pages must be those of walks that never
// meet.
TEST_F(LongParagraph, WalksThatReadTheirPageMeetWhereTheirReadsComeOutAlike) {
  const struct {
    const char* name;
    const char* lines;
    unsigned seed;
    int every;
    const char* insert;
    const char* css;
    double most;  // growth
  } cases[] = {
      {"justified", "text-align: justify", 7, 25, "<span class=pg></span>", " .pg::after { content: counter(page) }",
       3.0},
      {"ragged, looking ahead", "zelvar-line-break-choices: body-lookahead", 7, 25, "<span class=pg></span>",
       " .pg::after { content: counter(page) }", 3.0},
      {"footnotes counted by page", "text-align: justify", 3, 40, "<span class=fn>note</span>",
       " .fn { float: footnote } @page { counter-reset: footnote }", 2.6},
      {"page numbers in inline blocks", "text-align: justify", 7, 25, "<b class=pg>ta</b>",
       " b { display: inline-block; border: 1pt solid } .pg::before { content: counter(page) \" \" }", 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto run = [&](int words, bool meeting) {
      const std::string html = with_every(paragraph({words, false, "", c.seed, c.lines}), c.every, c.insert);
      return paginate_html(html, std::string(" @page { size: 60mm 90mm; margin: 10mm }") + c.css, meeting);
    };
    const run_result small = run(2000, true), large = run(4000, true);
    const run_result full = run(4000, false);
    ASSERT_GT(full.texts.size(), 80u);
    EXPECT_EQ(large.texts, full.texts);
    EXPECT_LT(static_cast<double>(large.counts.items), c.most * static_cast<double>(small.counts.items))
        << small.counts.items << " then " << large.counts.items;
  }
}

// A sentence over and over at 9.5pt, and four long words on A5, justified
// under hyphens: auto: three or more families of lines take turns from
// page to page to the paragraph's end. A page's walk leaves the lines of
// the walk before within its first lines, and none of its marks meets that
// walk's; but a walk some pages back went on in the family this one takes,
// and this one comes to that walk's very state but for one amount within
// its first few thousand items. Met against the walk before alone, about
// every fourth page's walk read the whole rest: at 8,000 then 16,000 words
// 344,556 then 1,049,118 items (3.0 times), and on A5 889,372 then
// 3,192,546 (3.6 times); meeting the older walk, 260,260 then 496,770 and
// 889,372 then 1,846,562. The pages are those of walks that meet the walk
// before alone, or, where those part from walks to the end (the sentence:
// walks kept apart from the walk before take its lines by a bound), those
// of walks to the end.
TEST_F(LongParagraph, AWalkMeetsAnOlderWalkAtItsWidth) {
  const std::vector<const char*> a5_words = {"internationalisation", "characteristically", "incomprehensibly",
                                             "responsibilities"};
  const struct {
    const char* name;
    std::function<run_result(int, bool)> run;
    bool before_alone_as_to_end;
  } rows[] = {
      {"a sentence at 9.5pt",
       [](int words, bool meeting) { return paginate_repeated(words, "font-size: 9.5pt", meeting); }, false},
      {"four words on A5",
       [&](int words, bool meeting) { return paginate_a5_words(a5_words, words, "10pt", meeting); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const run_result small = row.run(8000, true), large = row.run(16000, true);
    ASSERT_GT(small.texts.size(), 30u);
    EXPECT_GT(large.counts.met_older, 5);
    const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
    EXPECT_LT(growth, 2.5) << small.counts.items << " then " << large.counts.items;
    total_fit::set_meeting_older(false);
    const run_result before_alone = row.run(16000, true);
    total_fit::set_meeting_older(true);
    EXPECT_EQ(before_alone.counts.met_older, 0);
    EXPECT_EQ(large.texts, row.before_alone_as_to_end ? before_alone.texts : row.run(16000, false).texts);
  }
}

// Long words over and over on A5, justified under hyphens: auto: the
// families of lines take turns from page to page, and a page's walk comes,
// within its first few thousand items, to the points of an older walk at
// its width whose other families it holds moved less than that walk's
// chosen lines, but by less than that walk found them dearer to the end.
// Met only at the very state of an older walk, most pages' walks read the
// whole rest. Five words at 10pt: at 4,000 then 8,000 words 628,560 then
// 2,481,398 items (3.9 times, and 4 again at 16,000), no older walk met;
// covered by an older walk, 488,658 then 1,184,752. Four words at 11pt,
// where some ten families take turns, each coming back some eighteen
// pages on: at 8,000 then 16,000 words 2,765,068 then 10,220,000 items
// (3.7 times), 7 older walks met; covered by the eight newest older
// walks a trail named, 2,358,580 then 7,887,336 (33 met); by sixteen,
// 1,721,548 then 3,833,836 (78 met). The pages are those of walks that
// never meet.
TEST_F(LongParagraph, AWalkTakesTheLinesOfAnOlderWalkThatFoundItsOtherFamiliesDearer) {
  const struct {
    const char* name;
    std::vector<const char*> words;
    const char* font_size;
    int small;
    std::int64_t least_older;
    double growth;
  } rows[] = {
      {"five words at 10pt",
       {"internationalization", "characteristically", "incomprehensibilities", "uncharacteristically",
        "disproportionately"},
       "10pt", 4000, 20, 2.6},
      {"four words at 11pt",
       {"internationalisation", "characteristically", "incomprehensibly", "responsibilities"},
       "11pt", 8000, 40, 2.6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const run_result small = paginate_a5_words(row.words, row.small, row.font_size, true);
    const run_result large = paginate_a5_words(row.words, 2 * row.small, row.font_size, true);
    ASSERT_GT(large.texts.size(), 50u);
    EXPECT_GT(large.counts.met_older, row.least_older);
    const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
    EXPECT_LT(growth, row.growth) << small.counts.items << " then " << large.counts.items;
    // At 8,000 words, which both rows set: walked to the end at 16,000
    // the second took most of the test's time.
    const run_result& checked = row.small == 8000 ? small : large;
    EXPECT_EQ(checked.texts, paginate_a5_words(row.words, 8000, row.font_size, false).texts);
  }
}

// The five long words on A5 again: families of lines take turns, one of
// them coming back some thirty-five pages on. A walk that met an older
// walk no longer named it, and its own marks before the meeting knew only
// the margins its covers left them, so a later walk of that family met
// neither and read on; and while a trail named sixteen older walks, that
// family went to the paragraph's end at each return. At 8,000, 16,000 and
// 32,000 words 1,184,752, 3,186,516 and 9,617,214 items (2.7 then 3.0
// times); naming the older walk met, and forty-eight older walks,
// 1,184,752, 2,842,836 and 7,039,806. With the totals summed exactly, the
// walks of that family met another older walk by covers, one the state
// meeting did not try past the first eight older walks, nor where a walk
// had taken its lines: 1,184,752, 3,095,508 and 8,134,464 items. Met at
// its state wherever a trail names it, 1,172,464, 2,839,380 and
// 6,347,200 (2.4 then 2.2 times). The pages are those of walks that
// never meet.
TEST_F(LongParagraph, AFamilyThatComesBackFarOnMeetsTheOlderWalkItsWalkBeforeMet) {
  const std::vector<const char*> words = {"internationalization", "characteristically", "incomprehensibilities",
                                          "uncharacteristically", "disproportionately"};
  const run_result small = paginate_a5_words(words, 8000, "10pt", true);
  const run_result large = paginate_a5_words(words, 16000, "10pt", true);
  const run_result larger = paginate_a5_words(words, 32000, "10pt", true);
  ASSERT_GT(large.texts.size(), 100u);
  const auto growth = [](const run_result& a, const run_result& b) {
    return static_cast<double>(b.counts.items) / static_cast<double>(a.counts.items);
  };
  EXPECT_LT(growth(small, large), 2.6) << small.counts.items << " then " << large.counts.items;
  EXPECT_LT(growth(large, larger), 2.6) << large.counts.items << " then " << larger.counts.items;
  EXPECT_EQ(large.texts, paginate_a5_words(words, 16000, "10pt", false).texts);
}

// Two long words and a short one over and over, letter-spaced: a page's
// walk meets an older walk and, justified, names it still for the walks
// after it. A later walk that meets that older walk, at its very state as
// it would the walk before or by covers, sets the lines of a walk to the
// end (with totals summed in doubles, met at its state it set others).
TEST_F(LongParagraph, AnOlderWalkNamedAgainAfterItsLinesWereTakenSetsTheLinesOfAWalkToTheEnd) {
  const total_fit::walk_counts met = expect_repeated_as_walked_on(
      "incomprehensibilities the extraordinary ", 2000,
      " @page { size: 150mm 200mm; margin: 15mm }"
      " p { font-family: sans-serif; text-align: justify; hyphens: auto; letter-spacing: 0.01em }",
      20);
  EXPECT_GT(met.met_older, 0);
}

// A justified paragraph that holds a float is set line by line, and every
// page asks whether its rest still holds one and looks ahead from its
// first line to the float. The float test stops at a cell that the test
// of an earlier page passed on its way to the float, and the look-ahead,
// which meets the walk of the page before, reads that walk's lines where
// they lie. Scanned to the float from every page, the items the float
// test read grew some 3.9 times with twice the words (both rows below);
// copied out of the walk met, the lines copied were some 42 and 9
// times the paragraph's at 6,000 words, and then copied again for the
// next page's walk. Now about 2 times, and fewer than the paragraph's
// lines. The pages must be those of float tests that read every list to
// its float.
TEST_F(LongParagraph, PagesBeforeAFloatReadLittleOfTheRestAndCopyFewLines) {
  const std::string fl = "<span style=\"float: right; width: 20pt; height: 20pt\"></span>";
  const struct {
    const char* name;
    std::vector<double> at;  // where floats go, as parts of the words
  } rows[] = {{"a float at the end", {1.0}}, {"floats a third and two thirds in", {1.0 / 3, 2.0 / 3}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    struct counted {
      run_result run;
      std::int64_t float_read = 0, copied = 0;
      std::size_t lines = 0;
    };
    const auto run = [&](int words, bool marks) {
      std::string p = paragraph({words, false, "", 7});
      for (auto at = row.at.rbegin(); at != row.at.rend(); ++at) {
        const std::size_t cut =
            *at < 1 ? p.find(' ', static_cast<std::size_t>(*at * static_cast<double>(p.size()))) : p.size() - 4;
        p.insert(cut, " " + fl);
      }
      para_main::set_float_marks(marks);
      counted c;
      const std::int64_t read_before = para_main::float_test_items_read();
      const std::int64_t stores_before = knuth::line_store::copied_now();
      c.run = paginate_html(p, " @page { size: 100mm 80mm; margin: 10mm }", true);
      para_main::set_float_marks(true);
      c.float_read = para_main::float_test_items_read() - read_before;
      c.copied = c.run.counts.lines_copied + knuth::line_store::copied_now() - stores_before;
      for (const auto& page : c.run.texts) c.lines += page.size();
      return c;
    };
    const counted small = run(3000, true), large = run(6000, true);
    ASSERT_GT(small.run.texts.size(), 20u);
    const double growth = static_cast<double>(large.float_read) / static_cast<double>(small.float_read);
    EXPECT_LT(growth, 2.5) << small.float_read << " then " << large.float_read;
    EXPECT_LE(large.copied, 2 * static_cast<std::int64_t>(large.lines)) << large.lines << " lines";
    EXPECT_EQ(large.run.texts, run(6000, false).run.texts);
  }
}

// A paragraph whose notes stay with it asks on every page whether its
// rest holds a footnote; one that holds a float is set line by line, and
// its rest is asked again on each page. With the note at the end, every
// page's scan read the rest to it: the items read grew some 4 times with
// twice the words. Stopped at the marks the first long scan left, about
// 2. The pages must be those of scans that read every list to its note.
TEST_F(LongParagraph, PagesBeforeAKeptFootnoteReadLittleOfTheRest) {
  const auto run = [](int words, bool marks) {
    std::string p = paragraph({words, false, "", 7});
    p.insert(p.size() - 4,
             " <span style=\"float: right; width: 20pt; height: 20pt\"></span> end"
             "<span style=\"float: footnote\">a note</span>");
    para_main::set_footnote_marks(marks);
    const std::int64_t before = para_main::footnote_test_items_read();
    run_result r = paginate_html(
        p, " @page { size: 100mm 80mm; margin: 10mm } p { zelvar-footnote-policy: keep-with-block }", true);
    para_main::set_footnote_marks(true);
    return std::make_pair(std::move(r), para_main::footnote_test_items_read() - before);
  };
  const auto small = run(3000, true), large = run(6000, true);
  ASSERT_GT(small.first.texts.size(), 20u);
  const double growth = static_cast<double>(large.second) / static_cast<double>(small.second);
  EXPECT_LT(growth, 2.5) << small.second << " then " << large.second;
  EXPECT_EQ(large.first.texts, run(6000, false).first.texts);
}

// One word of pieces joined by soft hyphens on a line wide enough for all
// of them: every break the walk weighs is the line from the word's first
// piece to that hyphen, one piece longer than the one before. The search
// for where the line's front may settle and the scans for where the
// joined word ends go on from where the word was known to reach at the
// break before. Read from its first piece at every break, the records
// read grew with the square of the pieces: some 36 and 9 million at 3,000
// pieces (the rows below), and a word of 16,000 pieces took some 0.2 s,
// near four times one of 8,000; now some 18,000 and 6,000. Rows: the word
// alone, and after words and spaces, where the front settles before it.
TEST_F(LongParagraph, AWordOfPiecesOnOneLineIsReadOnceAcrossItsBreaks) {
  constexpr int pieces = 3000;
  for (const char* before : {"", "ta per "}) {
    SCOPED_TRACE(*before ? "after words and spaces" : "alone");
    std::string p = std::string("<p style=\"text-align: justify; hyphens: manual\">") + before;
    for (int i = 0; i < pieces; ++i) p += i ? "\u00adab" : "ab";
    const std::size_t read_before = knuth::long_run_records_read();
    const run_result r =
        paginate_html(p + "</p>", " @page { size: 8000pt 200pt; margin: 10pt } body { font-size: 2pt }", true);
    const std::size_t read = knuth::long_run_records_read() - read_before;
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts.front().size(), 1u) << "one line";
    EXPECT_LT(read, 8u * pieces);
  }
}

// The same word under a ::first-line rule: its first line maps the joined
// pieces in the first-line styles, and there every breaker mapped the joined
// text whole at each break, so the pieces mapped grew with their square
// (some 1.1 and 4.5 million at 1,500 and 3,000 pieces justified; a word of
// 32,000 pieces took 3 s, four times one of 16,000). Now the run is mapped
// in parts there too, on from where it was known to reach, its pieces
// changed in case as the word is where the first line transforms it (the
// transform took the word whole, and mapped it whole, until then). Rows:
// justified (total fit) under a first-line colour and under a size and
// spacing of its own, and set left by best fit and by first fit, each also
// with a case transform (pieces of a letter and a digit, which the font
// reads across no seam of in capitals).
TEST_F(LongParagraph, AWordOfPiecesOnAFirstLineIsMappedOnceAcrossItsBreaks) {
  const struct {
    const char* what;
    const char* lines;
    const char* first_line;
    const char* piece = "ab";
  } rows[] = {
      {"justified", "text-align: justify", "color: red"},
      {"justified, sized and spaced", "text-align: justify", "font-size: 1.2em; letter-spacing: 0.1em"},
      {"best fit", "text-align: left", "font-size: 1.2em"},
      {"first fit", "text-align: left; zelvar-line-break-choices: fast", "letter-spacing: 0.1em"},
      {"justified, upper-cased", "text-align: justify", "text-transform: uppercase", "a1"},
      {"justified, lower-cased, sized and spaced", "text-align: justify",
       "text-transform: lowercase; font-size: 1.2em; letter-spacing: 0.1em", "Ab"},
      {"best fit, capitalized", "text-align: left", "text-transform: capitalize; font-size: 1.2em"},
      {"first fit, upper-cased", "text-align: left; zelvar-line-break-choices: fast", "text-transform: uppercase",
       "a1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::size_t work[2] = {};
    for (const int half : {0, 1}) {
      const int pieces = 1500 << half;
      std::string p = std::string("<p style=\"") + row.lines + "; hyphens: manual\">";
      for (int i = 0; i < pieces; ++i) p += (i ? "\u00ad" : "") + std::string(row.piece);
      const std::size_t before = knuth::run_pieces_mapped() + knuth::finished_items_read();
      const run_result r = paginate_html(p + "</p>",
                                         std::string(" @page { size: 12000pt 200pt; margin: 10pt } body { font-size: 2pt }"
                                                     " p::first-line { ") + row.first_line + " }",
                                         true);
      work[half] = knuth::run_pieces_mapped() + knuth::finished_items_read() - before;
      ASSERT_EQ(r.texts.size(), 1u);
      EXPECT_EQ(r.texts.front().size(), 1u) << "one line";
    }
    EXPECT_LT(work[1], 8u * 3000) << work[0] << " then " << work[1];
    EXPECT_LT(static_cast<double>(work[1]), 2.5 * static_cast<double>(work[0])) << work[0] << " then " << work[1];
  }
}

// Four long words over and over on A5, set ragged: families of lines
// take turns as they do justified, and a page's walk comes to the very
// state of an older one. Where a paragraph's first walk noted its ties
// and every walk after it met the walk before only holding them, none
// met at all, neither that walk nor an older one, and every walk read the
// whole rest (at 4,000 words 668,022 items against 389,606). The pages
// are those of walks to the end.
TEST_F(LongParagraph, RaggedWalksAtOneWidthMeetAnOlderWalk) {
  const std::vector<const char*> words = {"internationalization", "characteristically", "incomprehensibilities",
                                          "disproportionately"};
  const char* const lines = "text-align: left; zelvar-line-break-choices: body-lookahead";
  const run_result met = paginate_a5_words(words, 4000, "10pt", true, lines);
  const run_result full = paginate_a5_words(words, 4000, "10pt", false, lines);
  ASSERT_GT(met.texts.size(), 20u);
  EXPECT_GT(met.counts.met_older, 5);
  EXPECT_LT(static_cast<double>(met.counts.items), 0.75 * static_cast<double>(full.counts.items))
      << met.counts.items << " of " << full.counts.items;
  EXPECT_EQ(met.texts, full.texts);
}

// Long words of one monospace face, set ragged, on pages whose widths
// alternate: lines of equal widths are the same costs summed in another
// order, so drafts of one hyphen run tie to the bit at nearly every break,
// many of them between lines the next line's careless check reads apart.
// A walk from another line sums those costs onto other totals and may
// round such a tie the other way. Counted as close calls that leave no
// room, they kept nearly every page's walk from the walk before to the
// paragraph's end (some 99.6 and 95 per cent of the items walked to the
// end at 1,500 and 3,000 words); noted as ties and decided again where a
// walk meets, a walk goes on only while one of them past the mark comes
// out the other way from its own totals (some 78 and 64 per cent). The
// pages are those of walks that never meet.
std::string monospace_ragged(int words, std::uint32_t seed = 5) {
  static const char* const pool[] = {"representation", "extraordinary", "typographical", "internationalization",
                                     "hyphenation", "a", "unquestionably"};
  std::uint32_t x = seed;
  std::string out = "<p lang=en>";
  for (int i = 0; i < words; ++i) {
    x = x * 1664525u + 1013904223u;
    out += std::string(i > 0 ? " " : "") + pool[(x >> 8) % 7];
  }
  return out + "</p>";
}

const std::string monospace_ragged_css =
    " @page { size: A5; margin: 1cm } @page :left { margin-left: 5cm; margin-right: 5cm }"
    " p { font-family: monospace; font-size: 12pt; zelvar-line-break-choices: pie-crust; hyphens: auto;"
    " overflow-wrap: break-word; white-space: pre-line }";

TEST_F(LongParagraph, TiedRaggedLinesOfAMonospaceFaceMeetTheWalkBefore) {
  for (const int words : {1500, 3000}) {
    SCOPED_TRACE(words);
    const run_result met = paginate_html(monospace_ragged(words), monospace_ragged_css, true);
    const run_result full = paginate_html(monospace_ragged(words), monospace_ragged_css, false);
    ASSERT_GT(met.texts.size(), 15u);
    EXPECT_LT(static_cast<double>(met.counts.items), 0.85 * static_cast<double>(full.counts.items))
        << met.counts.items << " of " << full.counts.items;
    EXPECT_EQ(met.texts, full.texts);
  }
}

// The same text at another seed. At the wide pages' width the first walk
// that notes ties meets a walk that noted none, plainly, near the
// paragraph's end, and keeps its ties up to there; the next walk at that
// width meets it holding them, and each one after meets the walk two
// pages back. A walk met holding ties noted only so far kept none of its
// own, which left every mark before its last tie no room: the walks at
// that width went on to near where the one before met, near the end
// (some 68 per cent of the items walked to the end; keeping its own,
// some 50).
TEST_F(LongParagraph, TiedRaggedWalksMetHoldingTiesNotedSoFarLeaveRoomForTheNext) {
  const std::string html = monospace_ragged(4000, 9);
  const run_result met = paginate_html(html, monospace_ragged_css, true);
  const run_result full = paginate_html(html, monospace_ragged_css, false);
  ASSERT_GT(met.texts.size(), 40u);
  EXPECT_LT(static_cast<double>(met.counts.items), 0.6 * static_cast<double>(full.counts.items))
      << met.counts.items << " of " << full.counts.items;
  EXPECT_EQ(met.texts, full.texts);
}

// Large ragged type looking ahead, cut at found hyphens, on pages of one
// width: two or three lines a page. Near the paragraph's end a break's
// two drafts of one run come within a rounding of each other, and one of
// them is loose enough to be read by the next line while the other is
// not. Counted there and then, that call left no room at any mark before
// it, and every page's walk went on to just past it (some 75 per cent of
// the items walked to the end at seed 12, 34 at seed 7); waiting, as at a
// break of one run, until a line reads the two apart, some 3.
TEST_F(LongParagraph, ACloseCallOfOneRunNearTheEndLeavesRoomUntilALineReadsItsDraftsApart) {
  for (const unsigned seed : {7u, 12u}) {
    SCOPED_TRACE(seed);
    const para_shape p{1200, false, "148mm 210mm", seed,
                       "zelvar-line-break-choices: body-lookahead; font-size: 150pt"};
    const run_result met = paginate_para(p, true);
    const run_result full = paginate_para(p, false);
    ASSERT_GT(met.texts.size(), 500u);
    EXPECT_LT(static_cast<double>(met.counts.items), 0.1 * static_cast<double>(full.counts.items))
        << met.counts.items << " of " << full.counts.items;
    EXPECT_EQ(met.texts, full.texts);
  }
}

// Ragged lines looking ahead over words with a soft hyphen between every
// two letters, on pages of one width. Most lines end at a hyphen and cost
// one of a few amounts, so two drafts of a break that differ in their
// hyphen runs alone often sum to the very same total; each such pair was
// counted as a close call that left no room at any mark before it, and
// every page that ends at a hyphen had its walk go on to near the
// paragraph's end (98 and 99.9 per cent of the items walked to the end
// here). The longer run's lines never come out cheaper than the
// shorter's, so the pair decides nothing a meeting could miss: a third
// and two fifths.
TEST_F(LongParagraph, DraftsApartByTheirHyphenRunsAloneLeaveRoomAtTheMarksBefore) {
  static const char* const syll[] = {"ta", "per", "li", "con", "tion", "mo", "ra", "ble", "ex", "ven", "tu", "re",
                                     "sto", "gra", "phi", "cal", "in", "dus", "tri", "al", "com", "mu", "ni", "ca"};
  for (const std::uint32_t seed : {1u, 5u}) {
    SCOPED_TRACE(seed);
    std::uint32_t x = seed;
    const auto next = [&x](std::uint32_t n) {
      x = x * 1664525u + 1013904223u;
      return (x >> 8) % n;
    };
    std::string html = "<p lang=en style=\"zelvar-line-break-choices: body-lookahead; hyphens: manual\">";
    for (int i = 0; i < 5000; ++i) {
      if (i > 0) html += ' ';
      std::string word;
      for (std::uint32_t j = 0, k = 1 + next(5); j < k; ++j) word += syll[next(24)];
      for (std::size_t c = 0; c < word.size(); ++c) {
        if (c > 0) html += "\u00ad";
        html += word[c];
      }
    }
    html += "</p>";
    const std::string css = " @page { size: 148mm 210mm; margin: 15mm } body { font-size: 12pt }";
    const run_result met = paginate_html(html, css, true);
    const run_result full = paginate_html(html, css, false);
    ASSERT_GT(met.texts.size(), 20u);
    ASSERT_GT(met.counts.met, 5);
    EXPECT_LT(static_cast<double>(met.counts.items), 0.5 * static_cast<double>(full.counts.items))
        << met.counts.items << " of " << full.counts.items;
    EXPECT_EQ(met.texts, full.texts);
  }
}

// The same text on pages of one width, its page number shown once in its
// first line. The first page's walk reads its page, so the second page's
// notes its ties and weighs them, leaving them out of its marks' room; it
// reads nothing of its page itself. The third page's walk, met plainly
// with that room, took the lines past a tie its own totals round the
// other way, a page or two before the end. It notes ties too, and meets
// only holding them.
TEST_F(LongParagraph, AWalkAfterOneThatWeighedItsTiesMeetsItOnlyHoldingThem) {
  const struct {
    std::uint32_t seed;
    const char* choices;
  } cases[] = {{14, "pie-crust"}, {15, "pie-crust"}, {14, "body-lookahead"}, {17, "body-lookahead"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.seed) + " " + c.choices);
    std::string html = monospace_ragged(1500, c.seed);
    html.insert(html.find('>') + 1, "<span class=pg></span> ");
    const std::string css = std::string(" @page { size: A5; margin: 1cm } .pg::after { content: counter(page) }"
                                        " p { font-family: monospace; font-size: 12pt; hyphens: auto;"
                                        " overflow-wrap: break-word; white-space: pre-line;"
                                        " zelvar-line-break-choices: ") +
                            c.choices + " }";
    const run_result met = paginate_html(html, css, true);
    const run_result full = paginate_html(html, css, false);
    ASSERT_GT(full.texts.size(), 10u);
    EXPECT_GT(met.counts.met_exact, 0);
    EXPECT_EQ(met.texts, full.texts);
  }
}

// Latin filler words in turn, soft hyphens in some of the longer ones by
// seed.
std::string latin_filler(int words, std::uint32_t seed) {
  static const char* const plain[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur",
                                      "adipiscing", "elit", "sed", "do", "eiusmod", "tempor"};
  static const char* const soft[] = {nullptr, nullptr, nullptr, nullptr, nullptr, "conse\u00adctetur",
                                     "adipi\u00adscing", nullptr, nullptr, nullptr, "eiu\u00adsmod", "tem\u00adpor"};
  std::uint32_t x = seed;
  std::string out = "<p lang=en>";
  for (int i = 0; i < words; ++i) {
    x = x * 1664525u + 1013904223u;
    const std::size_t k = static_cast<std::size_t>(i % 12);
    out += std::string(i > 0 ? " " : "") + (soft[k] && (x >> 8) % 10 < 7 ? soft[k] : plain[k]);
  }
  return out + "</p>";
}

// Latin filler over and over, justified, on A5 pages whose left margins
// alternate: lines of one text tie to the bit, and the walks note those
// ties for the walks after them. A walk that met the walk before at the
// same points and solutions, their demerits moved alike, past a tie that
// its own totals round the other way, took lines a walk to the end would
// not have: on the fourth page, after the paragraph's only meeting. Held
// to the ties, a walk meets only where they come out alike.
TEST_F(LongParagraph, AJustifiedWalkMeetsTheWalkBeforeOnlyHoldingItsTies) {
  const std::string css =
      " @page { size: A5; margin: 1cm } @page :left { margin-left: 2cm }"
      " p { font-family: sans-serif; font-size: 12pt; text-align: justify; hyphens: manual }";
  for (const std::uint32_t seed : {27u, 146u}) {
    SCOPED_TRACE(seed);
    const run_result met = paginate_html(latin_filler(1500, seed), css, true);
    const run_result full = paginate_html(latin_filler(1500, seed), css, false);
    ASSERT_EQ(full.texts.size(), 5u);
    EXPECT_GT(met.counts.met_exact, 0);
    EXPECT_EQ(met.texts, full.texts);
  }
}

// Capitalised words with a German suffix, cut at found hyphens, at
// alternating widths: near the paragraph's end, a family of lines that
// left the chosen ones some 280 lines before ties another. A tie was
// weighed again by a later walk only where its sides came back to the
// chosen lines within 256 lines; any other left no room at the marks
// before it, that is at every mark of the walk, and every later walk at
// that width went to the end: the items walked grew some 7.7 times from
// 20,000 to 40,000 words; now some 2.
TEST_F(LongParagraph, ATieOfLinesApartForHundredsOfLinesIsWeighedAgainWhereMet) {
  static const char* const vocab[] = {"The", "Quick", "Brown", "Fox", "Jumps", "Over", "Lazy", "Dog", "While",
      "Internationalisation", "Typographically", "Establishment", "Responsibilities", "Organisations",
      "Notwithstanding", "Extraordinary", "Circumstances", "Characteristically", "Communicate",
      "Incomprehensibly", "International", "Paragraph", "Measure", "Column", "And", "Of", "To", "In", "Is", "It",
      "That", "Was", "For", "On", "Are", "As", "With", "His", "They", "At", "Be", "This", "From", "Have", "Or",
      "By", "One", "Had"};
  const auto run = [](int words) {
    std::uint32_t x = 3;
    std::string body = "<p lang=de>";
    for (int i = 0; i < words; ++i) {
      x = x * 1664525u + 1013904223u;
      body += std::string(i > 0 ? " " : "") + vocab[(x >> 8) % std::size(vocab)] + "keit";
    }
    return paginate_html(body + "</p>",
                         " @page { size: A5; margin: 2cm } @page :left { margin-left: 4cm }"
                         " p { text-align: justify; hyphens: auto; hyphenate-limit-chars: 6 3 3 }",
                         true);
  };
  const run_result small = run(20000), large = run(40000);
  ASSERT_GT(large.texts.size(), 200u);
  EXPECT_GT(large.counts.met_exact, 100);
  const double growth = static_cast<double>(large.counts.items) / static_cast<double>(small.counts.items);
  EXPECT_LT(growth, 2.6) << small.counts.items << " then " << large.counts.items;
}

// Made-up words of a few syllables, every third two to six of them joined
// by slashes, justified at alternating widths: the lines tie over and
// over, and a walk that would meet the one two pages back weighs its ties
// at mark after mark, from its own totals along that walk's lines to the
// furthest tie. Summed anew at each mark, those totals came to some 5.6
// times the items walked at 10,000 words (and 55 at 40,000); summed once
// and read again where a later mark's total is the one summed there, some
// a fifth of them.
TEST_F(LongParagraph, TiesWeighedAtMarkAfterMarkSumTheWalkBeforesLinesOnce) {
  static const char* const syl[] = {"per", "in", "ta", "mu", "al", "ex", "re", "li", "ca", "com", "sto", "tu",
                                    "phi", "ni", "con", "ra", "gra", "tion", "ven", "dus", "ble", "tri", "mo", "cal"};
  const auto text = [](int words) {
    std::uint32_t x = 7;
    const auto next = [&](std::uint32_t n) {
      x = x * 1664525u + 1013904223u;
      return (x >> 8) % n;
    };
    const auto word = [&] {
      std::string w;
      for (std::uint32_t k = next(4) + 1; k > 0; --k) w += syl[next(static_cast<std::uint32_t>(std::size(syl)))];
      return w;
    };
    std::string out = "<p lang=en>";
    for (int i = 0; i < words; ++i) {
      out += i > 0 ? " " : "";
      out += word();
      if (i % 3 == 0)
        for (std::uint32_t k = next(5) + 1; k > 0; --k) out += "/" + word();
    }
    return out + "</p>";
  };
  const std::string css =
      " @page { size: A5; margin: 15mm } @page :left { margin-left: 35mm }"
      " p { text-align: justify; zelvar-linebreak-magic: auto }";
  const run_result met = paginate_html(text(10000), css, true);
  ASSERT_GT(met.texts.size(), 40u);
  // Met by state, the walks weigh none of those ties now (their sums are
  // exact): the bound holds with nothing summed.
  EXPECT_LT(2 * met.counts.tie_totals_summed, met.counts.items)
      << met.counts.tie_totals_summed << " summed, " << met.counts.items << " items";
  EXPECT_EQ(met.texts, paginate_html(text(10000), css, false).texts);
}

// Large type, found hyphens and lines that look ahead, at alternating
// widths: page after page, a walk meets the one two pages back holding
// its ties, the last of which lie near the paragraph's end. Weighed by
// summing that walk's line costs from the mark to each, every page's
// check cost the rest of the paragraph: the totals summed came to some 20
// times the items walked at 3,000 words, and grew with the square of the
// length. Told from bounds on those sums, a few hundred.
TEST_F(LongParagraph, TiesNearTheParagraphsEndAreWeighedWithoutSummingTheLinesToThem) {
  const para_shape p{3000, false, "A5", 6, "font-size: 150pt; zelvar-line-break-choices: body-lookahead"};
  const run_result met = paginate_html(
      paragraph(p), " @page { size: 148mm 210mm; margin: 15mm } @page :left { margin-left: 35mm }", true);
  ASSERT_GT(met.texts.size(), 3000u);
  EXPECT_GT(met.counts.met_exact, 1000);
  EXPECT_LT(100 * met.counts.tie_totals_summed, met.counts.items)
      << met.counts.tie_totals_summed << " summed, " << met.counts.items << " items";
  // Most of those ties lie apart by their sides' own costs far more than
  // the walk's sums can stray: weighed one by one, each cost a bound on
  // its sums, and the ties of a walk grow with the paragraph, so every
  // page's check with it; told a group at a time from one bound, a
  // tenth of them at most were weighed alone. Met by state, the walks
  // weigh none of them now (their sums are exact).
}

}  // namespace
}  // namespace zelvar::pack
