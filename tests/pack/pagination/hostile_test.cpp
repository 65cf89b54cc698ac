// Documents built to hurt the paginator, each under prefer-fill and
// prefer-balance: ten thousand footnotes, one block a hundred pages tall
// that asks not to break, and a hundred thousand paragraphs in one section.
// Each ends and loses nothing: every numbered word lands once, in order.
//
// The paragraphs sit in the body: the rest of a nested list is handed from
// page to page sharing the list it came from. A copy of it per page makes
// the time grow with the square of the length, minutes at this size, which
// the CPU time of the run catches.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pack/block/blocks.h"
#include "pack/block/stages.h"
#include "pack/knuth/eval.h"
#include "pack/totalfit/total_fit.h"
#include "pack/wire/wire.h"
#include "support/time_bound.h"
#include "paginate_fixture.h"

namespace zelvar::pack {
namespace {

const std::string base_css =
    "head { display: none } html, body, div, p { display: block; margin: 0 }"
    " body { font-size: 10pt; line-height: 20pt }";

const char* const fills[] = {"prefer-fill", "prefer-balance"};

std::string with_fill(const char* fill, const std::string& css) {
  return base_css + " @page { zelvar-page-fill: " + fill + " } " + css;
}

using test::words_of;

// The first such word of page k (from 0), or "" when it has none.
std::string first_word_of_page(const pack_docs_result& r, std::size_t k, const std::string& stem) {
  pack_docs_result one;
  one.pages.push_back(r.pages.at(k));
  const std::vector<std::string> words = words_of(one, stem);
  return words.empty() ? std::string() : words.front();
}

std::vector<std::string> numbered(const std::string& stem, int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

// The numbers footnote calls show, in reading order, and those of their
// notes. A note's marker line is its number and a full stop, its text "n"
// and its index; on every other line each run of digits is one call's
// number.
std::pair<std::vector<std::string>, std::vector<std::string>> call_and_note_numbers(const pack_docs_result& r) {
  std::vector<std::string> calls, notes;
  for (const auto& page : r.pages)
    for (const auto& l : test::page_lines(page.page)) {
      const std::string& line = l.text;
      const std::size_t end = line.find_first_not_of("0123456789");
      if (end > 0 && end != std::string::npos && line.substr(end) == ".") {
        notes.push_back(line.substr(0, end));
      } else if (line.size() < 2 || line[0] != 'n' || line.find_first_not_of("0123456789", 1) != std::string::npos) {
        std::string run;
        for (const char c : line + " ") {
          if (c >= '0' && c <= '9') {
            run += c;
          } else if (!run.empty()) {
            calls.push_back(run);
            run.clear();
          }
        }
      }
    }
  return {calls, notes};
}

// CPU time of this thread: wall time on a loaded machine says more about
// the other processes than about the paginator.
double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override { wire::install_stages(); }
};

// The page (from 0) on which each word starting with `stem` and a digit
// first shows.
std::map<std::string, std::size_t> pages_of(const pack_docs_result& r, const std::string& stem) {
  std::map<std::string, std::size_t> out;
  for (std::size_t k = 0; k < r.pages.size(); ++k) {
    pack_docs_result one;
    one.pages.push_back(r.pages[k]);
    for (const std::string& w : words_of(one, stem)) out.emplace(w, k);
  }
  return out;
}

// Ten thousand calls, block and run-in: every note shows once, in order, on
// the page of its call or a later one. Run-in notes of a page are packed
// again whole at every join, which a page bounds; beyond that the work must
// grow with the notes, which four times as many notes at most eight times
// the CPU time checks.
TEST_F(Hostile, TenThousandFootnotes) {
  const auto document = [](int n) {
    std::string body;
    // The x keeps each call's number apart from its word's.
    for (int i = 1; i <= n; ++i) body += "<p>c" + std::to_string(i) + "x<span class=fn>n" + std::to_string(i) + "</span></p>";
    return body;
  };
  const int n = 10000, small = 2500;
  const std::string big_body = document(n), small_body = document(small);
  for (const char* display : {"block", "inline"})
    for (const char* fill : fills) {
      SCOPED_TRACE(std::string(display) + " " + fill);
      const std::string css = with_fill(fill, std::string(".fn { float: footnote; display: ") + display + " }");
      double start = thread_cpu_seconds();
      const auto few = test::paginate({small_body}, css);
      const double small_spent = thread_cpu_seconds() - start;
      start = thread_cpu_seconds();
      const auto p = test::paginate({big_body}, css);
      const double spent = thread_cpu_seconds() - start;
      EXPECT_EQ(words_of(few.result, "n"), numbered("n", small));
      EXPECT_EQ(words_of(p.result, "c"), numbered("c", n));
      ASSERT_EQ(words_of(p.result, "n"), numbered("n", n));
      const auto calls = pages_of(p.result, "c"), notes = pages_of(p.result, "n");
      for (int i = 1; i <= n; ++i)
        EXPECT_GE(notes.at("n" + std::to_string(i)), calls.at("c" + std::to_string(i))) << "note " << i;
      EXPECT_LT(spent, 60.0);
      EXPECT_LT(spent, 8 * small_spent + 1.0) << small << " notes: " << small_spent << " s, " << n << ": " << spent << " s";
    }
}

TEST_F(Hostile, HundredPageBlockThatAvoidsBreaking) {
  // 100 pages of 684 pt, each line of the block numbered.
  const int n = 100 * 34;
  std::string body = "<div style='break-inside: avoid; white-space: pre-line'>";
  for (int i = 1; i <= n; ++i) body += (i > 1 ? "\n" : "") + ("b" + std::to_string(i));
  body += "</div><p>after1</p>";
  for (const char* fill : fills) {
    const auto p = test::paginate({body}, with_fill(fill, ""));
    EXPECT_EQ(words_of(p.result, "b"), numbered("b", n)) << fill;
    EXPECT_EQ(words_of(p.result, "after"), numbered("after", 1)) << fill;
    EXPECT_GE(p.result.pages.size(), 100u) << fill;
    EXPECT_LE(p.result.pages.size(), 102u) << fill;
  }
}

TEST_F(Hostile, BlockOfFixedHeightOverManyPages) {
  // Half a page past 3 and 10 pages of 684 pt: the paragraph after it ends
  // the last page. Its content, when it has any, fits on the first page, so
  // every later fragment is an empty remainder.
  struct height_case {
    int pages;
    const char* content;
  };
  for (const height_case c : {height_case{3, ""}, height_case{3, "b1"}, height_case{10, ""}}) {
    const std::string body = "<div style='height: " + std::to_string(684 * (c.pages - 1) + 342) + "pt'>" +
                             c.content + "</div><p>after1</p>";
    for (const char* fill : fills) {
      const auto p = test::paginate({body}, with_fill(fill, ""));
      EXPECT_EQ(p.result.pages.size(), static_cast<std::size_t>(c.pages)) << fill << " " << c.pages;
      EXPECT_EQ(words_of(p.result, "after"), numbered("after", 1)) << fill << " " << c.pages;
      EXPECT_EQ(words_of(p.result, "b").size(), c.content[0] ? 1u : 0u) << fill << " " << c.pages;
    }
  }
}

// Pages whose flow holds only floats use no height: every page lands on
// the search's first node, a balancing search refuses each, and it falls
// back to the page before and packs the next one again, from the same
// outputs and towards the same goal, until its budget runs out (about
// seventy packings for three pages). A packing that left the pass as it
// found it is handed out again instead: the pages are packed about once
// each. A float that draws column identities leaves the pass changed, so
// its page is still packed each time: handing it out again would number
// every later column differently.
TEST_F(Hostile, PagesOfFloatsAlonePackedOnce) {
  // About two floats to a page.
  const auto document = [](int floats, const char* inside) {
    std::string body = "<div>";
    for (int i = 1; i <= floats; ++i)
      body += "<div class=f>" + std::string(inside) + "f" + std::to_string(i) + "</div>";
    return body + "</div>";
  };
  const std::string css = " .f { float: left; width: 100%; height: 300pt } .c { columns: 2 }";
  // Past the budget of the second page the search goes on a page at a
  // time, falling back over every page after the first: a dozen pages of
  // them come back in turn.
  for (const int floats : {6, 24})
    for (const char* fill : fills) {
      SCOPED_TRACE(std::string(fill) + " " + std::to_string(floats));
      const auto p = test::paginate({document(floats, "")}, with_fill(fill, css));
      EXPECT_EQ(words_of(p.result, "f"), numbered("f", floats));
      EXPECT_LE(p.result.packings, static_cast<std::int64_t>(p.result.pages.size()) + 3);
    }
  const auto columns = test::paginate({document(6, "<div class=c>x</div>")}, with_fill("prefer-balance", css));
  EXPECT_EQ(words_of(columns.result, "f"), numbered("f", 6));
  EXPECT_GT(columns.result.packings, 60);
}

TEST_F(Hostile, HundredThousandParagraphsInOneSection) {
  const int n = 100000;
  std::string body;
  for (int i = 1; i <= n; ++i) body += "<p>p" + std::to_string(i) + "</p>";
  for (const char* fill : fills) {
    const double start = thread_cpu_seconds();
    const auto p = test::paginate({body}, with_fill(fill, ""));
    const double spent = thread_cpu_seconds() - start;
    EXPECT_EQ(words_of(p.result, "p"), numbered("p", n)) << fill;
    // 34 one-line paragraphs to a page.
    EXPECT_EQ(p.result.pages.size(), static_cast<std::size_t>((n + 33) / 34)) << fill;
    // Linear, this takes seconds; a copy of the rest per page, minutes.
    EXPECT_LT(spent, 120.0) << fill;
  }
}

// The text of the margin box of `region` on each page ("" where it is empty).
std::vector<std::string> margin_texts(const pack_docs_result& r, const std::string& region) {
  std::vector<std::string> out;
  for (const auto& page : r.pages) {
    std::string text;
    for (const auto& m : test::margin_prints(page.page))
      if (m.region == region) text = m.text;
    out.push_back(text);
  }
  return out;
}

// Running values whose cost grew with all the document set before an
// element, per element, or with a page's values, per value: each walk of a
// page flattened every counter in scope at each element that names one,
// scanned every named string set so far, and searched and shifted the
// page's value lists entry by entry; each page copied every string and
// counter carried. A run of these took minutes; linear, seconds. The margin
// boxes show values the pages carry over: each page's values must follow on
// from the page before, and the last page's must count every paragraph.
TEST_F(Hostile, RunningValuesOfManyElements) {
  const int n = 20000;
  const std::int64_t big = 2147483647;
  std::string plain, strings;
  for (int i = 1; i <= n; ++i) {
    const std::string w = "p" + std::to_string(i);
    plain += "<p>" + w + "</p>";
    strings += "<p style='string-set: s" + std::to_string(i) + " content(), all content()'>" + w + "</p>";
  }
  std::string resets;
  for (int i = 1; i <= 10000; ++i) resets += " c" + std::to_string(i);
  const auto number = [](const std::string& text) { return std::stoll(text); };
  // Margin box texts by region, then page (from 0).
  using shown_t = std::function<std::string(const std::string&, std::size_t)>;
  struct values_case {
    const char* what;
    std::string body, css;
    std::function<void(const shown_t&, std::size_t pages, const pack_docs_result&)> check;
  };
  const std::vector<values_case> cases = {
      {"large increments on every paragraph", plain,
       "body { counter-reset: c " + std::to_string(big) + " d } p { counter-increment: c " + std::to_string(big) +
           " d } @page { @top-left { content: counter(d) } @top-right { content: counter(c, decimal, last) } }",
       [&](const shown_t& shown, std::size_t pages, const pack_docs_result& r) {
         // The body's reset stands first on page 1.
         EXPECT_EQ(shown("top-left", 0), "0");
         EXPECT_EQ(shown("top-right", pages - 1), std::to_string(big * (n + 1)));
         for (std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{299}, pages - 1}) {
           // c is big times one more than d: the page's first d follows the
           // last d of the page before.
           EXPECT_EQ(number(shown("top-left", k)) * big, number(shown("top-right", k - 1))) << "page " << k + 1;
           EXPECT_GT(number(shown("top-right", k)), number(shown("top-right", k - 1))) << "page " << k + 1;
           // The first paragraph's increment counts on the page that shows
           // the paragraph, not on the page before it.
           EXPECT_EQ("p" + shown("top-left", k), first_word_of_page(r, k, "p")) << "page " << k + 1;
         }
       }},
      {"10,000 counters reset on the body", plain,
       "body { counter-reset:" + resets + " } p { counter-increment: c5000 }"
       " @page { @top-left { content: counter(c5000) } @top-right { content: counter(c7) \" \" counter(c5000, decimal, start) } }",
       [&](const shown_t& shown, std::size_t pages, const pack_docs_result&) {
         EXPECT_EQ(shown("top-left", 0), "0");
         EXPECT_EQ(shown("top-right", 0), "0 0");
         for (std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{299}, pages - 1}) {
           // The page's start value is the one before its first.
           EXPECT_EQ(shown("top-right", k), "0 " + std::to_string(number(shown("top-left", k)) - 1)) << "page " << k + 1;
           EXPECT_GT(number(shown("top-left", k)), number(shown("top-left", k - 1))) << "page " << k + 1;
         }
         EXPECT_LE(number(shown("top-left", pages - 1)), n);
       }},
      {"a new named string on every paragraph", strings,
       "@page { @top-left { content: string(s1) } @top-center { content: string(all) }"
       " @bottom-center { content: string(all, last) } @top-right { content: string(s35, start) } }",
       [&](const shown_t& shown, std::size_t pages, const pack_docs_result& r) {
         EXPECT_EQ(shown("top-center", 0), "p1");
         EXPECT_EQ(shown("top-right", 0), "");
         EXPECT_EQ(shown("bottom-center", pages - 1), "p" + std::to_string(n));
         for (std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{299}, pages - 1}) {
           EXPECT_EQ(shown("top-left", k), "p1") << "page " << k + 1;
           EXPECT_EQ(number(shown("top-center", k).substr(1)), number(shown("bottom-center", k - 1).substr(1)) + 1)
               << "page " << k + 1;
           EXPECT_EQ(shown("top-center", k), first_word_of_page(r, k, "p")) << "page " << k + 1;
           if (k >= 2) {
             EXPECT_EQ(shown("top-right", k), "p35") << "page " << k + 1;
           }
         }
       }},
  };
  for (const values_case& c : cases)
    for (const char* fill : fills) {
      const double start = thread_cpu_seconds();
      const auto p = test::paginate({c.body}, with_fill(fill, c.css));
      const double spent = thread_cpu_seconds() - start;
      EXPECT_EQ(words_of(p.result, "p"), numbered("p", n)) << c.what << " " << fill;
      ASSERT_EQ(p.result.pages.size(), static_cast<std::size_t>((n + 33) / 34)) << c.what << " " << fill;
      std::map<std::string, std::vector<std::string>> texts;
      const shown_t shown = [&](const std::string& region, std::size_t k) {
        auto it = texts.find(region);
        if (it == texts.end()) it = texts.emplace(region, margin_texts(p.result, region)).first;
        return it->second.at(k);
      };
      SCOPED_TRACE(std::string(c.what) + " " + fill);
      c.check(shown, p.result.pages.size(), p.result);
      // Linear, a few seconds; the old walk took minutes.
      EXPECT_LT(spent, 30.0) << c.what << " " << fill;
    }
}

// Elements that each set thousands of named strings: every name an element
// changed was looked for among all the names it sets, quadratic in their
// number on each element. Few elements with many names each keep that share
// of the work large, so the bound stands well clear of both the near-linear
// time and the quadratic one. Each page shows its own paragraph's values,
// first and last name alike.
TEST_F(Hostile, ThousandsOfNamedStringsOnEachElement) {
  const int paras = 3, names = 32000;
  std::string sets;
  for (int i = 1; i <= names; ++i) sets += (i > 1 ? ", s" : "s") + std::to_string(i) + " content()";
  std::string body;
  for (int i = 1; i <= paras; ++i) body += "<p>p" + std::to_string(i) + "</p>";
  const std::string css = "p { break-before: page; string-set: " + sets +
                          " } @page { @top-left { content: string(s1) }"
                          " @top-right { content: string(s" + std::to_string(names) + ", last) } }";
  for (const char* fill : fills) {
    SCOPED_TRACE(fill);
    const double start = thread_cpu_seconds();
    const auto p = test::paginate({body}, with_fill(fill, css));
    const double spent = thread_cpu_seconds() - start;
    ASSERT_EQ(p.result.pages.size(), static_cast<std::size_t>(paras));
    const auto left = margin_texts(p.result, "top-left"), right = margin_texts(p.result, "top-right");
    for (int k = 0; k < paras; ++k) {
      EXPECT_EQ(left.at(k), "p" + std::to_string(k + 1)) << "page " << k + 1;
      EXPECT_EQ(right.at(k), "p" + std::to_string(k + 1)) << "page " << k + 1;
    }
    EXPECT_LT(spent, 2.0 * test_support::time_bound_scale) << spent;
  }
}

// Blocks nested d deep around paragraphs that run over ten pages: each
// level of the nest's rest asks on every page for the break after it.
// Walked to the bottom each time, that was d*d/2 levels a page (65% of the
// run at 500 deep); kept for the page, the walk is made once per page.
// Counted at two depths: twice as deep, about twice the steps (now 6,339
// and 13,187; a walk from every level took 24,203 and 97,547). Every
// paragraph shows once, in order.
TEST_F(Hostile, DeepNestAcrossPagesWalksItsBreaksOncePerPage) {
  const int paras = 340;
  const auto steps_at = [&](const char* fill, int depth) {
    std::string body;
    for (int i = 0; i < depth; ++i) body += i % 5 == 2 ? "<div style='break-after: avoid'>" : "<div>";
    for (int i = 1; i <= paras; ++i) body += "<p>w" + std::to_string(i) + "</p>";
    for (int i = 0; i < depth; ++i) body += "</div>";
    body += "<p>w" + std::to_string(paras + 1) + "</p>";
    const std::int64_t before = blocks::deep_break_steps();
    const auto p = test::paginate({body}, with_fill(fill, ""));
    EXPECT_EQ(words_of(p.result, "w"), numbered("w", paras + 1)) << depth;
    EXPECT_GE(p.result.pages.size(), 10u);
    return blocks::deep_break_steps() - before;
  };
  for (const char* fill : fills) {
    SCOPED_TRACE(fill);
    const std::int64_t at64 = steps_at(fill, 64), at128 = steps_at(fill, 128);
    EXPECT_LT(at128, at64 * 3) << at64 << " then " << at128;
  }
}

// Inline blocks nested in one another, each as wide as its line: every
// line search meets the block inside where its first line runs out and again
// at the start of its second. Packed anew each time, the innermost block was
// packed two to the power of the depth times (some minutes at this depth);
// packed once for both, the run is a few milliseconds. Every level's word
// shows once, in order.
TEST_F(Hostile, InlineBlocksNestedEachAsWideAsItsLine) {
  const int depth = 22;
  std::string body = "<p>";
  for (int i = 1; i <= depth; ++i) body += "<span>w" + std::to_string(i) + " ";
  for (int i = 1; i <= depth; ++i) body += "</span>";
  body += "</p>";
  const std::string css = "span { display: inline-block; width: 100% }";
  for (const char* fill : fills) {
    SCOPED_TRACE(fill);
    const double start = thread_cpu_seconds();
    const auto p = test::paginate({body}, with_fill(fill, css));
    const double spent = thread_cpu_seconds() - start;
    EXPECT_EQ(words_of(p.result, "w"), numbered("w", depth));
    EXPECT_LT(spent, 2.0 * test_support::time_bound_scale) << spent;
  }
}

// The same blocks with a footnote call inside each: the block met again
// at the start of its second line takes the page state its first packing
// left, so every note is placed once, in order, as every call is.
TEST_F(Hostile, InlineBlocksMetAgainKeepTheirFootnotes) {
  const int n = 40;
  std::string body;
  for (int i = 1; i <= n; ++i) {
    const std::string k = std::to_string(i);
    body += "<p>a" + k + " <span>b" + k + "x<span class=fn>n" + k + "</span> <span>c" + k + "</span></span></p>";
  }
  const std::string css = "span { display: inline-block; width: 100% } .fn { float: footnote; display: inline }";
  for (const char* fill : fills) {
    SCOPED_TRACE(fill);
    const auto p = test::paginate({body}, with_fill(fill, css));
    EXPECT_EQ(words_of(p.result, "c"), numbered("c", n));
    EXPECT_EQ(words_of(p.result, "n"), numbered("n", n));
  }
}

// Positioned and floated spans nested in one another: a line scan stops at
// each to place it, and packing it where the scan met it as well packed
// the ones inside it twice over, two to the power of the depth times in
// all (the old code took seconds to minutes for each document here).
// Every level's word shows once.
TEST_F(Hostile, OutOfFlowSpansNestedInOneAnother) {
  struct nest {
    const char* style;
    int depth;
  };
  for (const nest& n : {nest{"position: absolute; left: 1px; top: 1px", 24}, nest{"float: left; width: 100%", 17},
                        nest{"float: left; border: 1px solid", 23}}) {
    std::string body = "<p>";
    for (int i = 1; i <= n.depth; ++i) body += "<span>w" + std::to_string(i) + " ";
    for (int i = 1; i <= n.depth; ++i) body += "</span>";
    body += "</p>";
    SCOPED_TRACE(n.style);
    const double start = thread_cpu_seconds();
    const auto p = test::paginate({body}, with_fill("prefer-fill", std::string("span { ") + n.style + " }"));
    const double spent = thread_cpu_seconds() - start;
    std::vector<std::string> words = words_of(p.result, "w");
    std::sort(words.begin(), words.end());
    std::vector<std::string> want = numbered("w", n.depth);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(words, want);
    EXPECT_LT(spent, 2.0 * test_support::time_bound_scale) << spent;
  }
}


// The tables and paragraphs measured while spans nested `depth` deep, a
// word at each level, are paginated with `css`; every level's word shows
// once, in order.
struct measure_counts {
  std::int64_t tables = 0;
  std::int64_t paras = 0;
};
measure_counts measures_in_nest(const std::string& css, int depth) {
  measure_counts n;
  stages::registry r = stages::stages();
  r.table_min_max = [&n, inner = r.table_min_max](const page_info& pi, bool ignore_width,
                                                   const prepack::block& wrapper, double x, double k) {
    ++n.tables;
    return inner(pi, ignore_width, wrapper, x, k);
  };
  r.para_min_max = [&n, inner = r.para_min_max](const page_info& pi, const style_ref& s, const prepack::para& p,
                                                 double x) {
    ++n.paras;
    return inner(pi, s, p, x);
  };
  struct restore {
    stages::registry before;
    ~restore() { stages::set_stages(std::move(before)); }
  } const restored{stages::set_stages(std::move(r))};
  std::string body = "<p>";
  for (int i = 1; i <= depth; ++i) body += "<span class=n>w" + std::to_string(i) + " ";
  for (int i = 1; i <= depth; ++i) body += "</span>";
  body += "</p>";
  const auto p = test::paginate({body}, with_fill("prefer-fill", css));
  EXPECT_EQ(words_of(p.result, "w"), numbered("w", depth));
  return n;
}

// Tables nested inline, each in the one cell of the table around it: every
// table measures the tables inside it, and so does each of those when it is
// packed. Measured anew each time, a table n deep was measured about n*n/2
// times; kept while the paragraph packs, a table is measured once for each
// width it is measured in, and the count grows with the depth. Counted at
// two depths rather than timed.
TEST_F(Hostile, InlineTablesNestedAreMeasuredOncePerWidth) {
  const std::string css = "span.n { display: inline-table }";
  const std::int64_t at64 = measures_in_nest(css, 64).tables, at128 = measures_in_nest(css, 128).tables;
  // Measured anew each time: 3,798 and 16,024.
  // Twice as deep, at most twice the measures (now 358 and 484); the
  // square of the depth would be four times.
  EXPECT_LT(at128, at64 * 2) << at64 << " then " << at128;
}

// Inline blocks nested in one another: each block is measured for its
// shrink-to-fit width when it is packed, and measuring it measures every
// block inside it. Measured anew each time, a nest n deep measured about
// n*n paragraphs (3,906 and 16,264); kept while the outermost block
// packs, a block is measured once for each width it is measured in
// (now 380 and 502).
TEST_F(Hostile, InlineBlocksNestedAreMeasuredOncePerWidth) {
  const std::string css = "span.n { display: inline-block }";
  const std::int64_t at64 = measures_in_nest(css, 64).paras, at128 = measures_in_nest(css, 128).paras;
  // Twice as deep, about twice the measures; the square of the depth would
  // be four times.
  EXPECT_LT(at128 * 10, at64 * 26) << at64 << " then " << at128;
}

// Letters spaced closer than their advance make words narrower than
// nothing: a justified line shrinks as it takes words and is never
// overfull, so no break point left the front of the active list and every
// break weighed a line from every break before it, the work growing with
// the square of the words (these 48,000: about 16 s of CPU). Total fit now
// gives up once too many points are live and the lines are set one at a
// time (about a tenth of a second). Every word still lands once, in order.
TEST_F(Hostile, JustifiedLinesThatNeverGrow) {
  const int n = 48000;
  std::string body = "<p style=\"text-align: justify; letter-spacing: -6pt\">";
  for (int i = 1; i <= n; ++i) body += " n" + std::to_string(i);
  const double start = thread_cpu_seconds();
  const auto p = test::paginate({body + "</p>"}, base_css + " @page { size: 100mm 80mm; margin: 10mm }");
  const double spent = thread_cpu_seconds() - start;
  EXPECT_EQ(words_of(p.result, "n"), numbered("n", n));
  EXPECT_LT(spent, 4.0 * test_support::time_bound_scale) << spent;
}
// A long justified paragraph that ends in letters spaced closer than their
// advance: a walk over any rest of it goes on to that end, where it gives
// up. Walked again for every page (or every line) set after that, the
// items walked grew with the square of the words (some 3.5 times for
// twice the words); the rest is set line by line on the pages after
// without walking it again. Every word lands once, in order.
TEST_F(Hostile, AParagraphThatEndsInLinesThatNeverGrowIsWalkedOnce) {
  const auto walked = [](int n) {
    std::string body = "<p style=\"text-align: justify\">";
    for (int i = 1; i <= n; ++i) body += " w" + std::to_string(i);
    body += " <span style=\"letter-spacing: -6pt\">";
    for (int i = 1; i <= 2000; ++i) body += " n" + std::to_string(i);
    const std::int64_t before = total_fit::walk_counts_now().items;
    const auto p = test::paginate({body + "</span></p>"}, base_css + " @page { size: 100mm 80mm; margin: 10mm }");
    EXPECT_EQ(words_of(p.result, "w"), numbered("w", n));
    EXPECT_EQ(words_of(p.result, "n"), numbered("n", 2000));
    return total_fit::walk_counts_now().items - before;
  };
  const std::int64_t small = walked(3000), large = walked(6000);
  EXPECT_LT(large, 3 * small) << small << " then " << large;
}

// One word too long for the column with a footnote call after every 30
// letters, under break-word: every line is cut inside the word, and the
// calls and their numbers move the page state. A line read the rest of the
// word to its end, evaluating every call after it, so twice the calls
// cost four times the evaluations; a line now stops at the edge as in a
// run without calls. Every note still lands once, in order, and the calls
// in the text read 1, 2, 3 and on.
TEST_F(Hostile, FootnoteCallsInOneLongWordAreReadOnlyUpToEachLinesEdge) {
  const auto evaluated = [](const char* breaker, int n) {
    std::string body = "<p>", calls;
    for (int i = 1; i <= n; ++i) {
      body += "abcdefghijklmnopqrstuvwxyzabcd<span class=fn>n" + std::to_string(i) + "</span>";
      calls += std::to_string(i);
    }
    const std::string css = base_css + " @page { size: 70pt 400pt; margin: 5pt } .fn { float: footnote }" +
                            " p { overflow-wrap: break-word; " + breaker + " }";
    const std::int64_t before = knuth::context_items_evaluated();
    const auto p = test::paginate({body + "</p>"}, css);
    const std::int64_t spent = knuth::context_items_evaluated() - before;
    EXPECT_EQ(words_of(p.result, "n"), numbered("n", n));
    std::string digits;
    for (const auto& page : p.result.pages)
      for (const auto& l : test::page_lines(page.page)) {
        // A note's lines hold its number and "n" and its number alone.
        std::string line;
        bool text = false;
        for (const char c : l.text) {
          if (c >= '0' && c <= '9') line += c;
          text = text || (c >= 'a' && c <= 'z' && c != 'n');
        }
        if (text) digits += line;
      }
    EXPECT_EQ(digits, calls);
    return spent;
  };
  for (const char* breaker : {"text-align: justify", "", "zelvar-line-break-choices: fast"}) {
    SCOPED_TRACE(breaker);
    const std::int64_t small = evaluated(breaker, 60), large = evaluated(breaker, 120);
    EXPECT_LT(large, 3 * small) << small << " then " << large;
  }
}

// The same word where each page resets the footnote counter: a line that
// noted the word's rest counted on from the count it stood at, so the
// first line of every page, counting from the reset, read the rest of the
// word to its end in best and first fit. The numbers of the rest, tried
// once at each count they can show, now let that line stop at the edge
// too. On every page the calls read on from the reset, and the notes, in
// the calls' order, show the same numbers.
TEST_F(Hostile, FootnoteCallsInOneLongWordAreReadUpToTheEdgeOnPagesThatResetTheirCount) {
  struct row {
    const char* css;
    // The number of a right and of a left page's first call; 0: not
    // decimal, so only the notes' order is checked.
    std::int64_t right, left;
  };
  const auto evaluated = [](const char* breaker, const row& r, int n) {
    std::string body = "<p>";
    for (int i = 1; i <= n; ++i)
      body += "abcdefghijklmnopqrstuvwxyzabcd<span class=fn>n" + std::to_string(i) + "</span>";
    const std::string css = base_css + " @page { size: 70pt 400pt; margin: 5pt } " + r.css +
                            " .fn { float: footnote } p { overflow-wrap: break-word; " + breaker + " }";
    const std::int64_t before = knuth::context_items_evaluated();
    const auto p = test::paginate({body + "</p>"}, css);
    const std::int64_t spent = knuth::context_items_evaluated() - before;
    EXPECT_EQ(words_of(p.result, "n"), numbered("n", n));
    // The text's lines hold the calls' numbers, counted from the page's
    // reset; a note's marker line its number and a full stop, and its
    // text "n" and its index. A note may go to a later page than its
    // call, but the notes keep the calls' order.
    std::vector<std::int64_t> calls, notes;
    std::size_t pages_of_calls = 0;
    for (std::size_t i = 0; i < p.result.pages.size() && r.right != 0; ++i) {
      std::string digits;
      for (const auto& l : test::page_lines(p.result.pages[i].page)) {
        const std::string& line = l.text;
        const std::size_t end = line.find_first_not_of("0123456789");
        if (end > 0 && end != std::string::npos && line.substr(end) == ".")
          notes.push_back(std::stoll(line.substr(0, end)));
        else if (line.size() < 2 || line[0] != 'n' || line.find_first_not_of("0123456789", 1) != std::string::npos)
          for (const char c : line)
            if (c >= '0' && c <= '9') digits += c;
      }
      std::int64_t number = i % 2 == 0 ? r.right : r.left;
      std::size_t at = 0;
      for (; at < digits.size(); ++number) {
        const std::string next = std::to_string(number);
        if (digits.compare(at, next.size(), next) != 0) break;
        calls.push_back(number);
        at += next.size();
      }
      EXPECT_EQ(at, digits.size()) << "page " << i + 1 << ": " << digits;
      pages_of_calls += !digits.empty();
    }
    EXPECT_EQ(notes, calls);
    if (r.right != 0) EXPECT_GT(pages_of_calls, 2u);
    return spent;
  };
  const row rows[] = {
      {"@page { counter-reset: footnote }", 1, 1},
      {"@page { counter-reset: footnote 95 }", 96, 96},
      // Counts that alternate from page to page.
      {"@page { size: 70pt 300pt } @page :left { counter-reset: footnote 7 }"
       " @page :right { counter-reset: footnote 95 }",
       96, 8},
      // Numbers whose widths differ from count to count.
      {"@page { counter-reset: footnote } .fn::footnote-call { content: counter(footnote, lower-roman) }", 0, 0},
  };
  for (const row& r : rows)
    for (const char* breaker : {"", "zelvar-line-break-choices: fast"}) {
      SCOPED_TRACE(std::string(r.css) + " " + breaker);
      // About twice the evaluations; with the word read to its end on each
      // page, a little over three times.
      const std::int64_t small = evaluated(breaker, r, 120), large = evaluated(breaker, r, 240);
      EXPECT_LT(2 * large, 5 * small) << small << " then " << large;
    }
}

// The same word, justified, on pages that count their calls from -20: a
// page's first call, "-19", is wider than the one-digit number the walk
// had given it, so the line chosen there comes out too wide and the rest
// of the paragraph is broken again from it, on page after page. That walk
// reads the pieces the earlier cuts left of the word, and each of its
// lines read the word to its end, evaluating every call after it: twice
// the calls cost some nine times the evaluations. It now stops at the
// edge there as well; with a walk for each page over the rest of the
// paragraph, twice the calls still cost about four times as many.
TEST_F(Hostile, FootnoteCallsInOneLongWordBrokenAgainPartWayAreReadOnlyUpToEachLinesEdge) {
  const auto evaluated = [](int n) {
    std::string body = "<p>";
    for (int i = 1; i <= n; ++i)
      body += "abcdefghijklmnopqrstuvwxyzabcd<span class=fn>n" + std::to_string(i) + "</span>";
    const std::string css = base_css +
                            " @page { size: 70pt 400pt; margin: 5pt; counter-reset: footnote -20 }"
                            " .fn { float: footnote } p { overflow-wrap: break-word; text-align: justify }";
    const std::int64_t before = knuth::context_items_evaluated();
    const auto p = test::paginate({body + "</p>"}, css);
    const std::int64_t spent = knuth::context_items_evaluated() - before;
    EXPECT_EQ(words_of(p.result, "n"), numbered("n", n));
    return spent;
  };
  const std::int64_t small = evaluated(75), large = evaluated(150);
  EXPECT_LT(large, 5 * small) << small << " then " << large;
}

// The same word, where a line's cut may fall between a footnote and its
// call: the call's number, sent to the next page's first line, showed that
// page's count after its reset (0, or 7 on a left page) while its note
// showed the number counted on the page before. A call and its number now
// go to the same line, so every call shows its note's number.
TEST_F(Hostile, AFootnoteCallShowsItsNotesNumberWhereTheWordIsCutAtIt) {
  struct row {
    const char* page_css;
    const char* breaker;
    int calls;
  };
  const row rows[] = {
      {"@page { size: 70pt 400pt; margin: 5pt; counter-reset: footnote }", "text-align: justify", 150},
      {"@page { size: 70pt 400pt; margin: 5pt } @page :left { counter-reset: footnote 7 }"
       " @page :right { counter-reset: footnote 95 }",
       "", 120},
      {"@page { size: 70pt 400pt; margin: 5pt } @page :left { counter-reset: footnote 7 }"
       " @page :right { counter-reset: footnote 95 }",
       "zelvar-line-break-choices: fast", 120},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.page_css) + " " + r.breaker);
    std::string body = "<p>";
    for (int i = 1; i <= r.calls; ++i)
      body += "abcdefghijklmnopqrstuvwxyzabcd<span class=fn>n" + std::to_string(i) + "</span>";
    const auto p = test::paginate({body + "</p>"}, base_css + " " + r.page_css +
                                                       " .fn { float: footnote } p { overflow-wrap: break-word; " +
                                                       r.breaker + " }");
    EXPECT_EQ(words_of(p.result, "n"), numbered("n", r.calls));
    const auto [calls, notes] = call_and_note_numbers(p.result);
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(r.calls));
    EXPECT_EQ(calls, notes);
  }
}

// The same where the call's own text may break before its number, at a
// space, soft hyphen, break opportunity or line feed, or in a word that
// layout hyphenates: a line ending there would set the number on the next
// line, and at a page's end on the next page, showing that page's count.
// No line ends there.
TEST_F(Hostile, AFootnoteCallShowsItsNotesNumberWhereItsOwnTextMayBreak) {
  const char* const calls_css[] = {
      "\"note \" counter(footnote)",
      "\"no\\ADte\" counter(footnote)",
      "\"note\\200B\" counter(footnote)",
      "\" \" counter(footnote)",
      "\"note\\A\" counter(footnote); white-space: pre-line",
      "\"reference \" counter(footnote); hyphens: auto",
  };
  const char* const breakers[] = {"", "text-align: justify", "zelvar-line-break-choices: fast"};
  constexpr int n = 60;
  std::string body = "<p lang=en>";
  for (int i = 1; i <= n; ++i) body += "ab cd<span class=fn>n" + std::to_string(i) + "</span> ";
  for (const char* call : calls_css)
    for (const char* breaker : breakers) {
      SCOPED_TRACE(std::string(call) + " " + breaker);
      const auto p = test::paginate({body + "</p>"}, base_css +
                                                       " @page { size: 40pt 400pt; margin: 5pt; counter-reset: footnote }"
                                                       " .fn { float: footnote } .fn::footnote-call { content: " +
                                                       call + " } p { " + breaker + " }");
      EXPECT_EQ(words_of(p.result, "n"), numbered("n", n));
      const auto [calls, notes] = call_and_note_numbers(p.result);
      EXPECT_EQ(calls.size(), static_cast<std::size_t>(n));
      EXPECT_EQ(calls, notes);
    }
}

// A call's own text is set as the text around it is: its line feeds and
// spaces by its white-space, its soft hyphens unseen. It was drawn as it
// was written, a line feed as a missing glyph, a soft hyphen as a hyphen,
// two spaces as two. A line feed after the number breaks the line there;
// one before it does not, as no line ends before the number (its empty
// box prints as a space here).
TEST_F(Hostile, AFootnoteCallsOwnTextIsSetLikeTheTextAroundIt) {
  struct row {
    const char* call_css;
    std::vector<std::string> lines;
  };
  const row rows[] = {
      {"content: \"[\\A\" counter(footnote) \"]\"", {"a[ 1]b", "1.", "n"}},
      {"content: \"[\" counter(footnote) \"\\A]\"; white-space: pre-line", {"a[1", "]b", "1.", "n"}},
      {"content: \"[\\A\" counter(footnote) \"]\"; white-space: pre-line", {"a[ 1]b", "1.", "n"}},
      {"content: \"ab\\AD cd\" counter(footnote)", {"aabcd1b", "1.", "n"}},
      {"content: \"x  y\" counter(footnote)", {"ax y1b", "1.", "n"}},
      {"content: \"x  y\" counter(footnote); white-space: pre", {"ax  y1b", "1.", "n"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.call_css);
    const auto p = test::paginate({"<p>a<span class=fn>n</span> b</p>"},
                                  base_css + " .fn { float: footnote } .fn::footnote-call { " + r.call_css + " }");
    EXPECT_EQ(test::page_texts(p.result), std::vector<std::vector<std::string>>{r.lines});
  }
}

// Footnotes called inside run-in footnotes: packing a run-in note queues
// the notes it calls, and the paragraph kept for the run-in notes after it
// shows only their calls. Those calls counted on from the counter as it
// stood after the packing, past the numbers the notes had just taken, and
// a split note's rest had its calls evaluated again against the page's
// counter: each call must show its own note's number.
TEST_F(Hostile, AFootnoteCalledInsideARunInFootnoteShowsItsNotesNumber) {
  std::string words;
  for (int i = 1; i <= 90; ++i) words += "w" + std::to_string(i) + " ";
  struct row {
    const char* name;
    std::string body;
    std::vector<const char*> shown;
    bool split = false;  // the note goes on on the next page
  };
  const row rows[] = {
      {"two run-in notes inside one",
       "one<span class=in>x<span class=in>na</span> y<span class=in>nb</span> z</span> end",
       {"x2y3", "2.na", "3.nb"}},
      {"a block note inside a run-in one", "one<span class=in>x<span class=fn>na</span> y</span> end", {"x2y", "2.na"}},
      {"three deep", "one<span class=in>x<span class=in>y<span class=in>na</span> yy</span> xx</span> end",
       {"x2xx", "2.y3yy", "3.na"}},
      {"a block note before",
       "one<span class=fn>first</span> two <span class=in>x<span class=in>na</span> y</span> end",
       {"x3y", "3.na"}},
      {"the inner note resets the counter", "one<span class=in>x<span class=\"in r\">na</span> y</span> end",
       {"x11y", "11.na"}},
      {"inside the rest of a split note",
       "one<span class=in>" + words + "end<span class=in>na</span> tail<span class=in>nb</span></span> end",
       {"end2tail3", "2.na", "3.nb"}, true},
  };
  for (const row& r : rows)
    for (const char* breaker : {"text-align: justify", "", "zelvar-line-break-choices: fast"}) {
      SCOPED_TRACE(std::string(r.name) + " " + breaker);
      const auto p = test::paginate({"<p>" + r.body + "</p>"},
                                    base_css + " body { line-height: 14pt; " + breaker +
                                        " } @page { size: 120pt 200pt; margin: 10pt } .fn { float: footnote }"
                                        " .in { float: footnote; footnote-display: inline }"
                                        " .r { counter-reset: footnote 10 }");
      // The lines' text without spaces, pages apart: a call's number runs
      // into the words beside it, a note's into its marker.
      std::string text;
      for (const auto& page : test::page_texts(p.result)) {
        for (const std::string& line : page)
          for (const char c : line)
            if (c != ' ') text += c;
        text += '|';
      }
      for (const char* s : r.shown) EXPECT_NE(text.find(s), std::string::npos) << s << " in " << text;
      if (r.split) EXPECT_LT(text.find('|'), text.find("end2")) << text;
    }
}

// The same where positioned boxes stand between the words of a measure
// too wide for total fit: the line goes on after each box is placed, and
// walked again there, each walk went as far as the last before giving up
// (a tiny font with a box every few words took over a minute).
TEST_F(Hostile, APositionedBoxDoesNotWalkAGivenUpParagraphAgain) {
  const auto walked = [](int n) {
    std::string body = "<p style=\"text-align: justify; position: relative\">";
    for (int i = 1; i <= n; ++i) {
      body += " n" + std::to_string(i);
      if (i % 50 == 0) body += " <span style=\"position: absolute; left: 0; top: 0\">b</span>";
    }
    const std::int64_t before = total_fit::walk_counts_now().items;
    const auto p = test::paginate(
        {body + "</p>"}, base_css + " body { font-size: 2pt; line-height: 4pt } @page { size: 2000mm 80mm; margin: 10mm }");
    EXPECT_EQ(words_of(p.result, "n"), numbered("n", n));
    return total_fit::walk_counts_now().items - before;
  };
  // One walk goes until it gives up, a few thousand items; walked again
  // at each box, the walks passed some thirty times the paragraph's items.
  for (const int n : {3000, 6000}) {
    const std::int64_t items = walked(n);
    EXPECT_LT(items, 4 * n) << n << " words";
  }
}

// A measure wide enough for more breaks than total fit weighs lines from at
// once: it gives up, and the lines are set one at a time, on a filling
// search and on a balancing one (which keeps the breaking of a paragraph
// to pack it again). Every word lands once, in order.
TEST_F(Hostile, AMeasureOfHundredsOfBreaksLosesNothing) {
  const int n = 3000;
  std::string body = "<p style=\"text-align: justify\">";
  for (int i = 1; i <= n; ++i) body += " n" + std::to_string(i);
  for (const char* fill : fills) {
    const auto p = test::paginate(
        {body + "</p>"},
        with_fill(fill, "body { font-size: 2pt; line-height: 4pt } @page { size: 2000mm 80mm; margin: 10mm }"));
    EXPECT_EQ(words_of(p.result, "n"), numbered("n", n)) << fill;
  }
}
}  // namespace
}  // namespace zelvar::pack
