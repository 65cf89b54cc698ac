// Margin boxes made again for new page totals, against a second full pass
// over the same prepared documents from those totals: the same pages, line
// for line and margin box for margin box, or a refusal. And where a pass
// records that content showed the totals: margin-box content apart from
// everything else. And margin boxes showing the same text on many pages.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pack/pagination/pack_docs.h"
#include "pack/furniture/static.h"
#include "pack/pagination/pack_page.h"
#include "pack/wire/wire.h"
#include "paginate_fixture.h"

namespace zelvar::pack {
namespace {

using prepack::testing::job;
using test::paragraphs;

class MarginRefresh : public ::testing::Test {
 protected:
  void SetUp() override { wire::install_stages(); }
};

// Small pages, so that a few paragraphs make many of them.
const std::string base_css =
    "head { display: none } html, body, p, h1, div { display: block } p { margin: 0 0 6pt }"
    " @page { size: 300pt 200pt; margin: 40pt 30pt }";

// Everything a page shows: its body's lines and its margin boxes, placed.
std::vector<std::string> prints(const std::vector<annotated_packed_page>& pages) {
  std::vector<std::string> out;
  for (const auto& p : pages) {
    std::ostringstream s;
    for (const auto& l : test::page_lines(p.page)) s << l.text << " @" << l.x << "," << l.base << "\n";
    for (const auto& m : test::margin_prints(p.page))
      s << m.region << ": " << m.text << " [" << m.x << " " << m.y << " " << m.w << " " << m.h << "]\n";
    out.push_back(s.str());
  }
  return out;
}

// The text of one margin box on each page.
std::vector<std::string> margin_texts(const std::vector<annotated_packed_page>& pages, const std::string& region) {
  std::vector<std::string> out;
  for (const auto& p : pages) {
    std::string text;
    for (const auto& m : test::margin_prints(p.page))
      if (m.region == region) text = m.text;
    out.push_back(text);
  }
  return out;
}

// A first pass from the totals a job starts with; its margin boxes made
// again for its own totals; and a second full pass from those totals, over
// the same prepared documents (so that the two share their styles).
struct two_ways {
  test::packed_docs first;
  std::optional<std::vector<annotated_packed_page>> refreshed;
  pack_docs_result full;
};
two_ways both(const std::vector<std::string>& bodies, const std::string& css) {
  two_ways w{test::paginate(bodies, css), std::nullopt, {}};
  const pack_docs_result& r = w.first.result;
  images::images cache = r.image_cache;
  std::vector<annotated_packed_page> pages = r.pages;
  if (refresh_margin_boxes(pages, *r.redos, {1}, r.page_totals, cache)) w.refreshed = std::move(pages);
  const pack_docs_env env{job().log.handle, job().loader, test::layout_fonts(), hostjs::host_js_disabled{},
                          std::nullopt, std::nullopt, w.first.prepared.docs};
  w.full = pack_docs(env, r.target_page_nums, r.page_totals, w.first.prepared.documents, r.image_cache);
  return w;
}

std::vector<std::string> numbered(const std::string& before, int pages, const std::string& after) {
  std::vector<std::string> out;
  for (int i = 1; i <= pages; ++i) out.push_back(before + std::to_string(i) + after);
  return out;
}

TEST_F(MarginRefresh, TotalsInMarginBoxesRefreshToWhatAFullPassGives) {
  const std::string book_css = base_css +
                               " h1 { string-set: chapter content() }"
                               " @page { @top-center { content: string(chapter) }"
                               " @bottom-center { content: counter(page) ' of ' counter(pages) } }";
  const two_ways w = both({"<h1>One</h1>" + paragraphs(8) + "<h1>Two</h1>" + paragraphs(8)}, book_css);
  const pack_docs_result& first = w.first.result;
  const int n = static_cast<int>(first.pages.size());
  ASSERT_GT(n, 3);
  EXPECT_TRUE(first.margin_boxes_link_to_pages_counter);
  EXPECT_FALSE(first.link_to_pages_counter);
  EXPECT_EQ(margin_texts(first.pages, "bottom-center"), numbered("", n, " of 1"));
  ASSERT_TRUE(w.refreshed);
  EXPECT_EQ(margin_texts(*w.refreshed, "bottom-center"), numbered("", n, " of " + std::to_string(n)));
  EXPECT_EQ(prints(*w.refreshed), prints(w.full.pages));
  EXPECT_EQ(w.full.page_totals, first.page_totals);
}

TEST_F(MarginRefresh, NewTotalsThatWidenAutoSizedSideBoxes) {
  // Two auto-width boxes share the bottom row by their content's widths:
  // "Page 9 of 1" and "Page 9 of 12" give the left box different widths,
  // and so the right one too.
  const std::string css = base_css +
                          " @page { @bottom-left { content: 'Page ' counter(page) ' of ' counter(pages) }"
                          " @bottom-right { content: 'a right-hand box with words' } }";
  const two_ways w = both({paragraphs(30)}, css);
  const pack_docs_result& first = w.first.result;
  ASSERT_GE(first.pages.size(), 10u);
  ASSERT_TRUE(w.refreshed);
  const auto widths = [](const annotated_packed_page& p) {
    std::vector<double> out;
    for (const auto& m : test::margin_prints(p.page)) out.push_back(m.w);
    return out;
  };
  EXPECT_NE(widths(first.pages.back()), widths(w.refreshed->back()));
  EXPECT_EQ(prints(*w.refreshed), prints(w.full.pages));
}

TEST_F(MarginRefresh, OnlyStagesThatReadTheTotalsArePackedAgain) {
  // A stage (a row, a side column, the overlay) whose contents read no
  // total keeps the boxes the pass made; one that reads a total, also
  // through a named string holding counter(pages) or through the widths of
  // its row, is packed again. Either way the pages are a full pass's.
  const struct {
    const char* what;
    std::string css;
    bool top_kept;
  } cases[] = {
      {"a running header above a total", " h1 { string-set: chapter content() }"
       " @page { @top-center { content: string(chapter) } @bottom-center { content: counter(page) ' of ' counter(pages) } }",
       true},
      // The string's total is read where the box is packed, not where its
      // contents are evaluated.
      {"a named string that holds the total", " h1 { string-set: chapter content() ' of ' counter(pages) }"
       " @page { @top-center { content: string(chapter) } @bottom-center { content: 'fixed' } }",
       false},
      {"a total in a side column", " @page { @top-center { content: 'fixed' } @left-middle { content: counter(pages) }"
       " @zelvar-overlay { content: 'o' } }",
       true},
      {"a total that sizes its row", " @page { @top-left { content: counter(pages) } @top-center { content: 'c' }"
       " @top-right { content: 'r' } }",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const two_ways w = both({"<h1>One</h1>" + paragraphs(8) + "<h1>Two</h1>" + paragraphs(8)}, base_css + c.css);
    ASSERT_TRUE(w.refreshed);
    EXPECT_EQ(prints(*w.refreshed), prints(w.full.pages));
    const auto top_of = [](const annotated_packed_page& p) -> const margin_box* {
      for (const margin_box& m : *p.page.margin_boxes)
        if (m.margin_region == css::page::region::top_center) return &m;
      return nullptr;
    };
    for (std::size_t i = 0; i < w.refreshed->size(); ++i) {
      const margin_box* now = top_of((*w.refreshed)[i]);
      const margin_box* was = top_of(w.first.result.pages[i]);
      ASSERT_TRUE(now && was) << i;
      EXPECT_EQ(now->margin_content.same(was->margin_content), c.top_kept) << i;
    }
  }
}

// The pass's records with the contents they kept left out: a refresh from
// them evaluates every margin box's contents again.
margin_redos without_contents(const margin_redos& redos) {
  margin_redos out;
  for (const auto& [key, entry] : redos.by_boxes) {
    margin_redo r = *entry.second;
    r.contents = nullptr;
    out.by_boxes[key] = {entry.first, std::make_shared<const margin_redo>(std::move(r))};
  }
  return out;
}

TEST_F(MarginRefresh, KeptContentsRefreshAsContentsEvaluatedAgain) {
  // A refresh takes the contents the pass evaluated where they read no
  // total; evaluating them again must give the same pages, and both a full
  // pass's.
  const std::string totals = " @bottom-center { content: counter(page) ' of ' counter(pages) }";
  const struct {
    const char* what;
    std::string body;
    std::string css;
  } cases[] = {
      {"a running string", "<h1>One</h1>" + paragraphs(8) + "<h1>Two</h1>" + paragraphs(8),
       " h1 { string-set: chapter content() } @page { @top-center { content: string(chapter) }" + totals + " }"},
      {"a running element", "<div class=run>Head one</div>" + paragraphs(8) + "<div class=run>Head two</div>" +
                                paragraphs(8),
       " .run { position: running(head) } @page { @top-center { content: element(head) }" + totals + " }"},
      {"a target's page", "<p id=t>target</p>" + paragraphs(12),
       " @page { @top-right { content: 'see ' target-counter('#t', page) }" + totals + " }"},
      {"page sides", paragraphs(14),
       " @page :left { @bottom-left { content: counter(page) '/' counter(pages) } @top-left { content: 'left' } }"
       " @page :right { @bottom-right { content: counter(pages) ' - ' counter(page) } @top-right { content: 'right' } }"},
      {"named pages", paragraphs(6) + "<div class=wide>" + paragraphs(8) + "</div>" + paragraphs(4),
       " .wide { page: wide } @page wide { size: 400pt 200pt; @top-center { content: 'wide' }"
       " @left-middle { content: counter(page) } }"
       " @page { @top-center { content: 'narrow' }" + totals + " }"},
      // The string's total is read where the box is packed, not where its
      // contents are evaluated.
      {"a named string that holds the total", "<h1>One</h1>" + paragraphs(8) + "<h1>Two</h1>" + paragraphs(8),
       " h1 { string-set: chapter content() ' of ' counter(pages) } @page { @top-center { content: string(chapter) }"
       " @bottom-center { content: counter(page) } }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const two_ways w = both({c.body}, base_css + c.css);
    const pack_docs_result& r = w.first.result;
    ASSERT_FALSE(r.redos->by_boxes.empty());
    for (const auto& [key, entry] : r.redos->by_boxes) EXPECT_TRUE(entry.second->contents);
    ASSERT_TRUE(w.refreshed);
    const margin_redos again = without_contents(*r.redos);
    std::vector<annotated_packed_page> pages = r.pages;
    images::images cache = r.image_cache;
    ASSERT_TRUE(refresh_margin_boxes(pages, again, {1}, r.page_totals, cache));
    EXPECT_EQ(prints(*w.refreshed), prints(pages));
    EXPECT_EQ(prints(*w.refreshed), prints(w.full.pages));
  }
}

TEST_F(MarginRefresh, EachDocumentsPagesReadTheirOwnTotals) {
  const std::string css = base_css + " @page { @bottom-center { content: counter(page) '/' counter(pages) } }";
  const two_ways w = both({paragraphs(6), paragraphs(12)}, css);
  ASSERT_TRUE(w.refreshed);
  EXPECT_EQ(prints(*w.refreshed), prints(w.full.pages));
}

TEST_F(MarginRefresh, TotalsShownOutsideMarginBoxesCountAsTheBodys) {
  const struct {
    const char* what;
    std::string body;
    std::string css;
  } cases[] = {
      {"a paragraph's ::before", "<p class=total>pages</p>" + paragraphs(6), ".total::before { content: counter(pages) }"},
      {"a footnote",
       "<p>call<span class=fn>note</span></p>" + paragraphs(6),
       ".fn { float: footnote } .fn::after { content: ' of ' counter(pages) }"},
      {"a later page's paragraph", paragraphs(12) + "<p class=total>last</p>",
       ".total::after { content: counter(pages) }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string css =
        base_css + " " + c.css + " @page { @bottom-center { content: counter(page) ' of ' counter(pages) } }";
    const test::packed_docs p = test::paginate({c.body}, css);
    EXPECT_TRUE(p.result.link_to_pages_counter);
  }
}

TEST_F(MarginRefresh, WhatARefreshCannotReproduceIsRefused) {
  const std::string totals = "counter(page) ' of ' counter(pages)";
  // A running header with a link: the link's annotation would have to move
  // with the text, so the page is laid out again in full.
  const two_ways linked = both({"<div class=run><a href='#x'>see</a></div><p id=x>x</p>" + paragraphs(6)},
                               base_css + " .run { position: running(head) } .run::after { content: " + totals +
                                   " } @page { @top-center { content: element(head) } }");
  EXPECT_TRUE(linked.first.result.margin_boxes_link_to_pages_counter);
  EXPECT_FALSE(linked.refreshed);
  // Totals other than those the pass started from.
  const test::packed_docs p =
      test::paginate({paragraphs(6)}, base_css + " @page { @bottom-center { content: " + totals + " } }");
  images::images cache = p.result.image_cache;
  std::vector<annotated_packed_page> pages = p.result.pages;
  EXPECT_TRUE(refresh_margin_boxes(pages, *p.result.redos, {1}, {3}, cache));
  pages = p.result.pages;
  EXPECT_FALSE(refresh_margin_boxes(pages, *p.result.redos, {7}, {3}, cache));
}

TEST_F(MarginRefresh, ARefusalPartWayLeavesEveryPageAsThePassMadeIt) {
  // The linked running header starts on a later page: the pages before it
  // refresh, the page that shows it refuses, and none may keep new boxes.
  const test::packed_docs p = test::paginate(
      {paragraphs(12) + "<div class=run><a href='#x'>see</a></div><p id=x>x</p>" + paragraphs(6)},
      base_css + " .run { position: running(head) } @page { @top-center { content: element(head) }"
                 " @bottom-center { content: counter(page) ' of ' counter(pages) } }");
  const pack_docs_result& r = p.result;
  ASSERT_GE(r.pages.size(), 3u);
  ASSERT_TRUE(r.margin_boxes_link_to_pages_counter);
  ASSERT_EQ(margin_texts(r.pages, "top-center").front(), "");
  std::vector<annotated_packed_page> pages = r.pages;
  images::images cache = r.image_cache;
  EXPECT_FALSE(refresh_margin_boxes(pages, *r.redos, {1}, r.page_totals, cache));
  ASSERT_EQ(pages.size(), r.pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i)
    EXPECT_TRUE(pages[i].page.margin_boxes.same(r.pages[i].page.margin_boxes)) << i;
}

// Margin boxes that show the same text on many pages: each page's boxes are
// the ones packing them on that page gives, whatever an earlier page with
// the same text made.
class MarginText : public MarginRefresh {};

struct placed {
  std::string text;
  double x = 0, base = 0;
  friend bool operator==(const placed&, const placed&) = default;
};

std::vector<placed> box_on_pages(const test::packed_docs& d, const std::string& region) {
  std::vector<placed> out;
  for (const auto& p : d.result.pages)
    for (const auto& m : test::margin_prints(p.page))
      if (m.region == region) out.push_back({m.text, m.line_x, m.line_base});
  return out;
}

TEST_F(MarginText, SameTextIsPlacedForEachPageSide) {
  const struct {
    const char* what;
    std::string css;
    bool sides_differ;  // left and right pages place the line apart
  } cases[] = {
      {"aligned to the page's outside edge",
       " @page { @top-left { content: 'Same words'; width: 200pt; text-align: outside } }", true},
      {"aligned to its start", " @page { @top-left { content: 'Same words'; width: 200pt } }", false},
  };
  for (const auto& c : cases) {
    const std::vector<placed> seen = box_on_pages(test::paginate({paragraphs(12)}, base_css + c.css), "top-left");
    ASSERT_GE(seen.size(), 4u) << c.what;
    for (const placed& p : seen) {
      EXPECT_EQ(p.text, "Same words") << c.what;
      EXPECT_EQ(p.base, seen[0].base) << c.what;
    }
    EXPECT_EQ(seen[0].x, seen[2].x) << c.what;
    EXPECT_EQ(seen[1].x, seen[3].x) << c.what;
    EXPECT_EQ(seen[0].x != seen[1].x, c.sides_differ) << c.what << ": " << seen[0].x << " " << seen[1].x;
  }
}

TEST_F(MarginText, ARunningStringShowsEachPagesValue) {
  const std::string css = base_css + " h1 { string-set: chapter content() } @page { @top-left { content: string(chapter) } }";
  const std::vector<placed> seen =
      box_on_pages(test::paginate({"<h1>One</h1>" + paragraphs(8) + "<h1>Two</h1>" + paragraphs(8)}, css), "top-left");
  ASSERT_GE(seen.size(), 4u);
  std::size_t ones = 0;
  while (ones < seen.size() && seen[ones].text == "One") ++ones;
  ASSERT_GE(ones, 2u);
  ASSERT_LE(ones, seen.size() - 2);
  for (std::size_t i = ones; i < seen.size(); ++i) EXPECT_EQ(seen[i].text, "Two") << "page " << i + 1;
}

// Pages that call footnotes hold placed notes and a footnote number that
// differ from page to page, which constant text does not read: the box is
// the same on each page side, and each page keeps its own notes and
// numbers, as on the same pages without the box.
TEST_F(MarginText, FootnotePagesShowTheSameTextAndKeepTheirNotes) {
  std::string body;
  for (int i = 1; i <= 12; ++i)
    body += "<p>Paragraph " + std::to_string(i) + " calls<span class=fn>Note " + std::to_string(i) +
            "</span> a note with enough words to fill a few lines.</p>";
  const std::string css = base_css + " .fn { float: footnote; display: block }";
  const test::packed_docs with = test::paginate({body}, css + " @page { @top-left { content: 'Same words' } }");
  const test::packed_docs without = test::paginate({body}, css);
  EXPECT_EQ(test::page_texts(with.result), test::page_texts(without.result));
  const std::vector<placed> seen = box_on_pages(with, "top-left");
  ASSERT_EQ(seen.size(), with.result.pages.size());
  ASSERT_GE(seen.size(), 4u);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i % 2]) << "page " << i + 1;
  std::size_t notes = 0;
  for (const auto& page : test::page_texts(with.result))
    for (const std::string& line : page) notes += line.starts_with("Note ");
  EXPECT_EQ(notes, 12u);
}

// Text that changes from page to page, or a box styled apart on left and
// right pages, must not be taken from an earlier page that packed the same
// box. Each page's top-left box against what that page alone should show.
TEST_F(MarginText, BoxesThatVaryByPageArePackedForEachPage) {
  const std::string head = "<div class=run>Page <span class=n></span></div>";
  const struct {
    const char* what;
    std::string body, css;
    bool numbered;  // the box shows "Page N"; otherwise left and right pages differ in colour only
  } cases[] = {
      {"a page counter in a span of a running element", head + paragraphs(12),
       " .run { position: running(head) } .n::after { content: counter(page) }"
       " @page { @top-left { content: element(head) } }",
       true},
      {"a page counter in the box's own content", paragraphs(12),
       " @page { @top-left { content: 'Page ' counter(page) } }", true},
      {"a left page's colour", paragraphs(12),
       " @page { @top-left { content: 'Same words' } } @page :left { @top-left { color: red } }", false},
  };
  for (const auto& c : cases) {
    const test::packed_docs d = test::paginate({c.body}, base_css + c.css);
    std::vector<const margin_box*> boxes;
    for (const auto& p : d.result.pages)
      for (const margin_box& m : *p.page.margin_boxes)
        if (m.margin_region == css::page::region::top_left) boxes.push_back(&m);
    ASSERT_EQ(boxes.size(), d.result.pages.size()) << c.what;
    ASSERT_GE(boxes.size(), 4u) << c.what;
    if (c.numbered) {
      const std::vector<placed> seen = box_on_pages(d, "top-left");
      for (std::size_t i = 0; i < seen.size(); ++i) {
        std::string words = seen[i].text;  // a span's edge may hold the space
        std::erase(words, ' ');
        EXPECT_EQ(words, "Page" + std::to_string(i + 1)) << c.what;
      }
    } else {
      EXPECT_FALSE(boxes[0]->margin_content == boxes[1]->margin_content) << c.what;
      EXPECT_TRUE(boxes[0]->margin_content == boxes[2]->margin_content) << c.what;
      EXPECT_TRUE(boxes[1]->margin_content == boxes[3]->margin_content) << c.what;
    }
  }
}

// A balancing search packs pages again, often from the state an earlier
// packing of the same page started from, and then takes that packing's
// margin boxes: each page must still show its own number and running
// string, and a box that reads an image keeps every making to itself.
TEST_F(MarginText, PagesPackedAgainByABalancingSearchShowTheirOwnBoxes) {
  std::string body;
  for (int c = 1; c <= 3; ++c) body += "<h1>Part" + std::to_string(c) + "</h1>" + paragraphs(10);
  const std::string css =
      base_css + " h1 { string-set: chapter content(); break-before: page }"
                 " @page { zelvar-page-fill: prefer-balance; @top-left { content: string(chapter) }"
                 " @bottom-left { content: 'Page ' counter(page) } }";
  const test::packed_docs d = test::paginate({body}, css);
  const std::vector<placed> heads = box_on_pages(d, "top-left"), numbers = box_on_pages(d, "bottom-left");
  ASSERT_EQ(numbers.size(), d.result.pages.size());
  ASSERT_EQ(heads.size(), d.result.pages.size());
  ASSERT_GE(numbers.size(), 9u);
  const std::vector<std::vector<std::string>> texts = test::page_texts(d.result);
  std::string chapter;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(numbers[i].text, "Page " + std::to_string(i + 1));
    for (const std::string& line : texts[i])
      if (line.starts_with("Part")) chapter = line;
    EXPECT_EQ(heads[i].text, chapter) << "page " << i + 1;
  }
}

TEST_F(MarginText, BoxesThatReadAnImageAreFoundInThePageStyle) {
  const struct {
    const char* what;
    std::string box;
    bool reads;
  } cases[] = {
      {"text on a coloured ground", "@top-left { content: 'Words' counter(page); background-color: red }", false},
      {"a background image", "@top-left { content: 'Words'; background-image: url(missing.png) }", true},
      {"a gradient", "@top-center { content: 'Words'; background-image: linear-gradient(red, blue) }", true},
      {"an image among the items", "@bottom-right-corner { content: 'Words' url(missing.png) }", true},
  };
  for (const auto& c : cases) {
    const test::packed_docs d = test::paginate({paragraphs(2)}, base_css + " @page { " + c.box + " }");
    ASSERT_FALSE(d.result.pages.empty()) << c.what;
    const auto& style = d.result.pages[0].page.packed_page_style.ptr();
    ASSERT_TRUE(style) << c.what;
    EXPECT_EQ(static_::margin_boxes_read_images(*style), c.reads) << c.what;
  }
}

}  // namespace
}  // namespace zelvar::pack
