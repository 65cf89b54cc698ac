// Golden documents through the pagination driver with every stage and page
// furniture wired: which text lands on which page, and where, worked out by
// hand from the page geometry and the CSS. Letter paper with 54 pt margins
// leaves a body from 738 down to 54 (684 pt) and from 54 to 558 across.
// Lines are 20 pt (line-height) and most paragraphs are one word, so no
// figure depends on the widths of the installed font; where a baseline
// matters, only differences between baselines of the same font are used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "pack/paginator/tree.h"
#include "pack/wire/wire.h"
#include "paginate_fixture.h"

namespace zelvar::pack {
namespace {

using test::page_lines;
using test::page_texts;
using test::paginate;
using texts = std::vector<std::vector<std::string>>;

// Where the build has laid out the installation's default style sheet, the
// test loader finds it: its margins and heading rules are undone here, so
// the figures hold with it and without it.
const std::string base_css =
    "head { display: none } html, body, div, p, h1, section { display: block; margin: 0 }"
    " h1 { font-size: 10pt; break-after: auto; break-inside: auto }"
    " body { font-size: 10pt; line-height: 20pt }";

// A block `h` points high holding one word, kept whole: a block of fixed
// height may otherwise break, its word on one page and the rest of its
// height on the next.
std::string block(const std::string& word, double h, const std::string& style = "") {
  return "<div style='height: " + std::to_string(h) + "pt; break-inside: avoid; " + style + "'>" + word + "</div>";
}
// A paragraph of one word per line.
std::string lines(const std::string& stem, int n, const std::string& style = "") {
  std::string out = "<p style='white-space: pre-line; " + style + "'>";
  for (int i = 1; i <= n; ++i) out += (i > 1 ? "\n" : "") + stem + std::to_string(i);
  return out + "</p>";
}
std::vector<std::string> numbered(const std::string& stem, int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

class Golden : public ::testing::Test {
 protected:
  void SetUp() override { wire::install_stages(); }
};

TEST_F(Golden, PageBreaks) {
  const struct {
    const char* what;
    std::string body;
    texts pages;
  } cases[] = {
      {"two 300 pt blocks to a page", block("A", 300) + block("B", 300) + block("C", 300), {{"A", "B"}, {"C"}}},
      {"break after", block("A", 300, "break-after: page") + block("B", 300) + block("C", 300), {{"A"}, {"B", "C"}}},
      {"break before", block("A", 300) + block("B", 300, "break-before: page") + block("C", 300), {{"A"}, {"B", "C"}}},
      // Avoiding the break between B and C moves it between A and B.
      {"avoid before", block("A", 300) + block("B", 300) + block("C", 300, "break-before: avoid"), {{"A"}, {"B", "C"}}},
      {"avoid after", block("A", 300) + block("B", 300, "break-after: avoid") + block("C", 300), {{"A"}, {"B", "C"}}},
      // The break avoided before D is taken inside the section: the retry
      // resumes in the nested list from the cookie it handed back.
      {"avoid before shortens a section",
       block("A", 300) + "<section>" + block("B", 200) + block("C", 100) + "</section>" +
           block("D", 300, "break-before: avoid"),
       {{"A", "B"}, {"C", "D"}}},
      // Page 1 is a right page: a right break needs a blank left page, a
      // left break none.
      {"right", block("A", 300) + block("B", 300, "break-before: right"), {{"A"}, {}, {"B"}}},
      {"left", block("A", 300) + block("B", 300, "break-before: left"), {{"A"}, {"B"}}},
      // 184 pt left after A: nine lines fit; one widow is allowed, two are
      // asked for with widows: 2.
      {"a paragraph breaks", block("A", 500) + lines("b", 10), {{"A", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8", "b9"}, {"b10"}}},
      {"two widows", block("A", 500) + lines("b", 10, "widows: 2"),
       {{"A", "b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8"}, {"b9", "b10"}}},
      {"unless it avoids breaking inside", block("A", 500) + lines("b", 10, "break-inside: avoid"),
       {{"A"}, numbered("b", 1, 10)}},
  };
  for (const auto& c : cases) EXPECT_EQ(page_texts(paginate({c.body}, base_css).result), c.pages) << c.what;
}

TEST_F(Golden, WidowsAndOrphans) {
  const struct {
    const char* what;
    double spacer;  // leaves 684 - spacer for the paragraph on page 1
    int lines;
    std::string style;
    std::size_t on_first;
  } cases[] = {
      {"84 pt: four lines and two widows", 600, 6, "", 4},
      {"three widows", 600, 6, "widows: 3", 3},
      {"one line may be a widow", 600, 5, "", 4},
      {"unless two widows are asked for", 600, 5, "widows: 2", 3},
      {"44 pt: two orphans may stay", 640, 6, "", 2},
      {"three orphans cannot", 640, 6, "orphans: 3", 0},
  };
  for (const auto& c : cases) {
    const auto p = paginate({block("S", c.spacer) + lines("w", c.lines, c.style)}, base_css);
    std::vector<std::string> first = numbered("w", 1, static_cast<int>(c.on_first));
    first.insert(first.begin(), "S");
    EXPECT_EQ(page_texts(p.result), (texts{first, numbered("w", static_cast<int>(c.on_first) + 1, c.lines)}))
        << c.what;
  }
}

// A paragraph of n one-word lines after a spacer that leaves room for
// `room` lines, under every breaker and widows and orphans 1 to 3: each
// line lands once, in order, and page 1 takes the most lines that fit while
// keeping `orphans` there and `widows` for page 2, or none at all.
TEST_F(Golden, EveryLineOnceUnderWidowsAndOrphans) {
  const struct {
    const char* breaker;
    const char* style;
  } breakers[] = {
      {"best fit", ""}, {"first fit", "zelvar-line-break-choices: fast; "}, {"total fit", "text-align: justify; "}};
  for (const auto& b : breakers)
    for (int n = 1; n <= 6; ++n)
      for (int room = 0; room <= n; ++room)
        for (int widows = 1; widows <= 3; ++widows)
          for (int orphans = 1; orphans <= 3; ++orphans) {
            const std::string style = std::string(b.style) + "widows: " + std::to_string(widows) +
                                      "; orphans: " + std::to_string(orphans);
            const auto p = paginate({block("S", 684 - 20 * room) + lines("w", n, style)}, base_css);
            int first = 0;
            for (int k = std::min(room, n - widows); k >= orphans; --k) {
              first = k;
              break;
            }
            if (room >= n) first = n;
            texts want{numbered("w", 1, first)};
            want.front().insert(want.front().begin(), "S");
            if (first < n) want.push_back(numbered("w", first + 1, n));
            EXPECT_EQ(page_texts(p.result), want) << b.breaker << ": " << n << " lines, room for " << room
                                                  << ", widows " << widows << ", orphans " << orphans;
          }
}

TEST_F(Golden, PageFloatsGoToTheTopOrBottom) {
  // The float goes in the page's top (bottom) stack; the flow runs below
  // (above) it.
  const auto top = paginate({block("A", 200) + block("F", 100, "float: top") + block("B", 200)}, base_css);
  ASSERT_EQ(top.result.pages.size(), 1u);
  auto base_of = [](const std::vector<test::line_print>& ls, const std::string& t) {
    for (const auto& l : ls)
      if (l.text == t) return l.base;
    ADD_FAILURE() << t << " not on the page";
    return 0.0;
  };
  const auto t = page_lines(top.result.pages[0].page);
  EXPECT_DOUBLE_EQ(base_of(t, "F") - base_of(t, "A"), 100) << "A starts below the 100 pt float";
  EXPECT_DOUBLE_EQ(base_of(t, "A") - base_of(t, "B"), 200);

  const auto bottom = paginate({block("A", 200) + block("F", 100, "float: bottom") + block("B", 200)}, base_css);
  ASSERT_EQ(bottom.result.pages.size(), 1u);
  const auto b = page_lines(bottom.result.pages[0].page);
  // A's top is the body's, 738; F's is 54 + 100.
  EXPECT_DOUBLE_EQ(base_of(b, "A") - base_of(b, "F"), 738 - 154);
  EXPECT_DOUBLE_EQ(base_of(b, "A") - base_of(b, "B"), 200);

  // A float with no room left on its page waits for the next one.
  const auto later = paginate({block("A", 600) + block("F", 100, "float: top") + block("B", 50)}, base_css);
  EXPECT_EQ(page_texts(later.result), (texts{{"A", "B"}, {"F"}}));
}

TEST_F(Golden, NamedPagesWithTheirOwnSizes) {
  const std::string css = base_css + " @page wide { size: 800pt 600pt } .w { page: wide }";
  const auto p = paginate({block("A", 100) + "<section class=w>" + block("B", 100) + "</section>" + block("C", 100)},
                          css);
  EXPECT_EQ(page_texts(p.result), (texts{{"A"}, {"B"}, {"C"}}));
  std::vector<areas::area> media;
  for (const auto& page : p.result.pages) media.push_back(page.page.paper_areas.pa_real_media_box);
  EXPECT_EQ(media, (std::vector<areas::area>{{792, 0, 0, 612}, {600, 0, 0, 800}, {792, 0, 0, 612}}));
}

TEST_F(Golden, MarginBoxes) {
  const std::string css = base_css +
                          " @page { @top-center { content: 'Title' } @top-left { width: 200pt; content: 'L' }"
                          " @bottom-center { content: 'Foot' } }";
  const auto p = paginate({block("A", 100)}, css);
  ASSERT_EQ(p.result.pages.size(), 1u);
  const auto boxes = test::margin_prints(p.result.pages[0].page);
  auto find = [&](const std::string& region) {
    for (const auto& m : boxes)
      if (m.region == region) return m;
    ADD_FAILURE() << region << " missing";
    return test::margin_print{};
  };
  const auto left = find("top-left"), centre = find("top-center"), foot = find("bottom-center");
  EXPECT_EQ(left.text, "L");
  EXPECT_DOUBLE_EQ(left.x, 54);
  EXPECT_DOUBLE_EQ(left.w, 200);
  EXPECT_EQ(centre.text, "Title");
  EXPECT_DOUBLE_EQ(centre.x + centre.w / 2, 306) << "the centre box stays centred beside a fixed left one";
  EXPECT_EQ(foot.text, "Foot");
  EXPECT_DOUBLE_EQ(foot.x + foot.w / 2, 306);
  // The top boxes fill the top margin, the bottom ones the bottom margin.
  EXPECT_DOUBLE_EQ(centre.y, 792);
  EXPECT_DOUBLE_EQ(centre.h, 54);
  EXPECT_DOUBLE_EQ(foot.y, 54);
}

TEST_F(Golden, RunningHeadersFromStringSet) {
  // Alpha and Beta on page 1, plain text on page 2, Gamma opens page 3.
  const std::string opens = "<h1>Alpha</h1>" + block("x", 100) + "<h1>Beta</h1>" + block("y", 600) +
                            "<h1 style='break-before: page'>Gamma</h1>";
  // The same headings each below a block: none opens its page.
  const std::string below = block("w", 100) + "<h1>Alpha</h1>" + block("x", 100) + "<h1>Beta</h1>" +
                            block("y", 600) + "<div style='break-before: page'>z</div><h1>Gamma</h1>";
  const struct {
    const char* policy;
    const std::string& body;
    std::vector<std::string> heads;
  } cases[] = {
      {"first", opens, {"Alpha", "Beta", "Gamma"}},
      {"last", opens, {"Beta", "Beta", "Gamma"}},
      {"first-except", opens, {"", "Beta", ""}},
      // "start" is the value the page came with, whatever the page sets,
      // even at its very top.
      {"start", opens, {"", "Beta", "Beta"}},
      {"start", below, {"", "Beta", "Beta"}},
      {"first", below, {"Alpha", "Beta", "Gamma"}},
  };
  for (const auto& c : cases) {
    const std::string css = base_css + " h1 { string-set: chapter content() }" +
                            " @page { @top-center { content: string(chapter, " + c.policy + ") } }";
    const auto p = paginate({c.body}, css);
    std::vector<std::string> heads;
    for (const auto& page : p.result.pages) {
      std::string text;
      for (const auto& m : test::margin_prints(page.page))
        if (m.region == "top-center") text = m.text;
      heads.push_back(text);
    }
    EXPECT_EQ(heads, c.heads) << c.policy << (&c.body == &opens ? "" : ", headings below a block");
  }
}

// The footnote area's used style carries its region's background layers:
// none for a region that names none, a layer clipped elsewhere, an image
// layer, and two.
TEST_F(Golden, FootnoteAreaTakesItsRegionsLayers) {
  namespace bg = prepack::bg_alt;
  using css::box::box_sizing;
  const auto area_layers = [](const packed_page& page) {
    std::vector<prepack::bg> out;
    bool found = false;
    std::vector<box> todo(page.body_box.body_content->begin(), page.body_box.body_content->end());
    while (!todo.empty() && !found) {
      const box b = std::move(todo.back());
      todo.pop_back();
      if (std::holds_alternative<prepack::element_origin_alt::footnotes_area>(*b.box_element_origin)) {
        out = b.box_used_style.ptr()->background_image;
        found = true;
      }
      for (box& k : box_children(b.box_content)) todo.push_back(std::move(k));
    }
    EXPECT_TRUE(found) << "no footnote area";
    return out;
  };
  const struct {
    const char* what;
    std::string region;
    std::size_t layers;
    bool image;
    box_sizing clip;
  } cases[] = {
      {"none named", "", 0, false, box_sizing::border_box},
      {"clipped to the content box", "background-clip: content-box", 1, false, box_sizing::content_box},
      {"a gradient", "background-image: linear-gradient(red, blue)", 1, true, box_sizing::border_box},
      {"two layers", "background-image: none, none", 2, false, box_sizing::border_box},
  };
  for (const auto& c : cases) {
    const std::string css = base_css + " .fn { float: footnote; display: block } @page { @footnote { " + c.region +
                            " } }";
    const auto p = paginate({"<p>one<span class=fn>N1</span></p>"}, css);
    ASSERT_EQ(p.result.pages.size(), 1u) << c.what;
    const auto layers = area_layers(p.result.pages[0].page);
    ASSERT_EQ(layers.size(), c.layers) << c.what;
    if (layers.empty()) continue;
    if (c.image) {
      const auto* l = std::get_if<bg::bg_image>(&layers[0]);
      ASSERT_NE(l, nullptr) << c.what;
      EXPECT_EQ(l->bg_clip, c.clip) << c.what;
    } else {
      EXPECT_EQ(layers[0], prepack::bg(std::in_place_type<bg::no_bg_image>, c.clip)) << c.what;
    }
  }
}

TEST_F(Golden, Footnotes) {
  const std::string css = base_css + " .fn { float: footnote; display: block }";
  // Two short notes on page 1, a third on page 2: each below its page's flow.
  const auto p = paginate({"<p>one<span class=fn>N1</span></p><p>two<span class=fn>N2</span></p>" +
                           block("S", 500) + "<p style='break-before: page'>three<span class=fn>N3</span></p>"},
                          css);
  ASSERT_EQ(p.result.pages.size(), 2u);
  auto has = [](const std::vector<test::line_print>& ls, const std::string& t) {
    for (const auto& l : ls)
      if (l.text.find(t) != std::string::npos) return l.base;
    return -1.0;
  };
  const auto first = page_lines(p.result.pages[0].page), second = page_lines(p.result.pages[1].page);
  EXPECT_GT(has(first, "N1"), has(first, "N2")) << "notes in call order";
  // The flow ends at 738 - 540 = 198.
  EXPECT_LT(has(first, "N1"), 198) << "below the flow";
  EXPECT_LT(has(first, "N2"), 198);
  EXPECT_EQ(has(first, "N3"), -1);
  EXPECT_GT(has(second, "N3"), 54);
  EXPECT_LT(has(second, "N3"), has(second, "three"));

  // A note too long for the room left under its call continues on the
  // next page: every line once, in order.
  const auto split = paginate({block("S", 560) + "<p>call<span class=fn style='white-space: pre-line'>" +
                               [] {
                                 std::string t;
                                 for (int i = 1; i <= 12; ++i) t += (i > 1 ? "\n" : "") + ("n" + std::to_string(i));
                                 return t;
                               }() +
                               "</span></p>" + block("T", 300)},
                              css);
  std::vector<std::string> notes;
  std::vector<std::size_t> per_page;
  for (const auto& page : split.result.pages) {
    std::size_t n = 0;
    for (const auto& l : page_lines(page.page))
      if (l.text.size() > 1 && l.text[0] == 'n' && std::isdigit(static_cast<unsigned char>(l.text[1]))) {
        notes.push_back(l.text);
        ++n;
      }
    per_page.push_back(n);
  }
  EXPECT_EQ(notes, numbered("n", 1, 12));
  ASSERT_GE(per_page.size(), 2u);
  EXPECT_GT(per_page[0], 0u) << "the note starts on its call's page";
  EXPECT_GT(per_page[1], 0u) << "and continues on the next";
}

TEST_F(Golden, TwoColumns) {
  // 300 pt wide with a 12 pt gap: columns of 144 at 54 and 54 + 156; six
  // lines balance three and three.
  const std::string css = base_css + " .cols { width: 300pt; column-count: 2; column-gap: 12pt }";
  const auto p = paginate({"<div class=cols>" + lines("c", 6) + "</div>"}, css);
  ASSERT_EQ(p.result.pages.size(), 1u);
  const auto ls = page_lines(p.result.pages[0].page);
  ASSERT_EQ(ls.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ls[i].text, "c" + std::to_string(i + 1));
    EXPECT_DOUBLE_EQ(ls[i].x, i < 3 ? 54 : 210) << ls[i].text;
  }
  EXPECT_DOUBLE_EQ(ls[0].base, ls[3].base) << "both columns start at the top";
  EXPECT_DOUBLE_EQ(ls[0].base - ls[2].base, 40);
}

TEST_F(Golden, LinkIdentitiesRepeatFromPassToPass) {
  // Two passes in one process, as two jobs would run: the same links with
  // the same identities, so the same output.
  const std::string css = base_css + " a[href] { zelvar-link: attr(href url) }";
  const std::string body = "<p><a href='https://example.org/a'>one</a> <a href='https://example.org/b'>two</a></p>";
  auto ids = [&] {
    std::vector<std::uint64_t> out;
    for (const auto& page : paginate({body}, css).result.pages)
      for (const auto& l : *page.annots.links) out.push_back(l.link0_id.value);
    return out;
  };
  const auto first = ids();
  EXPECT_EQ(first.size(), 2u);
  EXPECT_NE(first.front(), first.back()) << "each link its own identity";
  EXPECT_EQ(ids(), first);
}

TEST_F(Golden, LinkTargetsKeepTheFirstPageThatMeetsThem) {
  // Every page names its document: the pass keeps each document's first
  // page, and each id's page where the element starts, even when it goes
  // on over the next page.
  const std::string first = "<div id=long>" + lines("a", 60) + "</div><div id=late style='height: 300pt'>B</div>";
  const auto p = paginate({first, "<p id=other>C</p>"}, base_css);
  ASSERT_EQ(p.result.pages.size(), 4u);
  std::vector<std::pair<std::string, std::int64_t>> found;
  for (const auto& [name, where] : p.result.target_page_nums.tpn) {
    const auto* e = std::get_if<prepack::targets::target_element>(&name);
    found.emplace_back(e ? e->id : "(document)", where.page_num.pdf_page_num);
  }
  std::sort(found.begin(), found.end());
  const std::vector<std::pair<std::string, std::int64_t>> expected{
      {"(document)", 1}, {"(document)", 4}, {"late", 2}, {"long", 1}, {"other", 4}};
  EXPECT_EQ(found, expected);
}

// A box that takes no room after content that fills the page, exactly or
// but for less than a line, stays on that page: nothing of it overflows,
// so it opens no page of its own. In normal flow, inside a block with
// padding whose content ends at the page's foot, in the last column of a
// page, and beside what the page has yet to place. Margins that collapse
// through the box are dropped at the foot, unless a padding below them
// keeps them: then they take room.
TEST_F(Golden, BoxesThatTakeNoRoomStayAtTheFootOfAFullPage) {
  const std::string css = base_css + " .table { display: table; width: 100% }"
                                     " .cols { column-count: 2; column-gap: 12pt; column-fill: auto }";
  const struct {
    const char* what;
    std::string html;
    bool margins;
  } empties[] = {
      {"a zero-height block", "<div style='height: 0'></div>", false},
      {"an empty paragraph", "<p></p>", false},
      {"an empty table", "<div class=table></div>", false},
      {"an empty block whose margins collapse through it", "<div style='margin: 10pt 0'></div>", true},
  };
  // The room the content before the box leaves: none, or 10 pt.
  for (const double left : {0.0, 10.0}) {
    auto fill = [&](double room) { return block("S", room - 40 - left) + lines("w", 2); };
    const struct {
      const char* what;
      std::string before, after;
      texts pages;
      bool keeps_margins;
    } contexts[] = {
        {"in normal flow", fill(684), "", {{"S", "w1", "w2"}}, false},
        {"in a block with padding", "<div style='padding: 5pt 0'>" + fill(674), "</div>", {{"S", "w1", "w2"}}, true},
        {"in the last column", "<div class=cols>" + block("C", 684) + fill(684), "</div>", {{"C", "S", "w1", "w2"}},
         false},
        // The page holds a positioned box that waits to be placed.
        {"after a positioned box", "<div style='position: absolute; top: 0'>A</div>" + fill(684), "",
         {{"S", "w1", "w2", "A"}}, false},
    };
    for (const auto& c : contexts)
      for (const auto& e : empties) {
        texts want = c.pages;
        if (e.margins && c.keeps_margins && left == 0) want.emplace_back();
        EXPECT_EQ(page_texts(paginate({c.before + e.html + c.after}, css).result), want)
            << e.what << " " << c.what << ", " << left << " pt left";
      }
  }
  // What takes room, or asks for a page of its own, still goes on.
  const std::string full = block("S", 644) + lines("w", 2);
  const struct {
    const char* what;
    std::string html;
  } onward[] = {
      {"a break before", "<div style='break-before: page'></div>"},
      {"a border", "<div style='border-top: 1pt solid'></div>"},
      {"a fixed height", "<div style='height: 10pt'></div>"},
  };
  for (const auto& o : onward)
    EXPECT_EQ(page_texts(paginate({full + o.html}, css).result), (texts{{"S", "w1", "w2"}, {}})) << o.what;
  // What a link may name, or what sets a running string, goes on with what
  // follows it; where nothing follows, it stays at the foot all the same.
  const struct {
    const char* what;
    std::string html;
  } named[] = {
      {"an id on a table's cell", "<div class=table><div style='display: table-row'><div "
                                  "style='display: table-cell' id=x></div></div></div>"},
      {"an id", "<div id=x></div>"},
      {"a running string", "<div style='string-set: s \"X\"'></div>"},
  };
  for (const auto& n : named) {
    EXPECT_EQ(page_texts(paginate({full + n.html}, css).result), (texts{{"S", "w1", "w2"}})) << n.what;
    EXPECT_EQ(page_texts(paginate({full + n.html + "<p>n</p>"}, css).result), (texts{{"S", "w1", "w2"}, {"n"}}))
        << n.what;
  }
}

// A justified paragraph beside a float taller than it breaks as it does in
// a block of the strip's width: lines that shrink into the strip, as far as
// justified lines may, stay beside the float. A line that cannot shrink
// into it goes below the float, where the line is wider.
TEST_F(Golden, JustifiedLinesBesideAFloatAreSetAsInABlockOfTheStripsWidth) {
  std::string text;
  const char* words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit", "sed", "do",
                         "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore", "magna", "aliqua"};
  for (int i = 0; i < 80; ++i) text += std::string(i ? " " : "") + words[i % 19];
  const std::string css = base_css + " p { text-align: justify } .f { float: left; height: 680pt }";
  for (const int strip : {104, 112, 120, 128, 136, 144}) {
    SCOPED_TRACE(strip);
    const std::string f = "<div class=f style='width: " + std::to_string(504 - strip) + "pt'></div>";
    const auto beside = paginate({f + "<p>" + text + "</p>"}, css);
    const auto block = paginate({"<p style='width: " + std::to_string(strip) + "pt'>" + text + "</p>"}, css);
    ASSERT_EQ(beside.result.pages.size(), 1u);
    EXPECT_EQ(page_texts(beside.result), page_texts(block.result));
  }
  const auto nowrap = paginate({"<div class=f style='width: 420pt; height: 40pt'></div>"
                                "<p style='white-space: nowrap'>lorem ipsum dolor sit amet</p>"},
                               css);
  const auto ls = page_lines(nowrap.result.pages[0].page);
  ASSERT_EQ(ls.size(), 1u);
  EXPECT_DOUBLE_EQ(ls[0].x, 54) << "below the float, at the body's left";
  EXPECT_LT(ls[0].base, 738 - 40);
}

}  // namespace
}  // namespace zelvar::pack
