#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/abort.h"
#include "pack/block/lent_items.h"
#include "pack/costs/break_tuning.h"
#include "pack/para/para_items.h"
#include "pack/para/word_texts.h"
#include "prepack/prepack.h"
#include "prepack/used_style.h"
#include "base/utf8.h"
#include "hyph/hyph.h"
#include "pack/knuth/hyphenate.h"
#include "styled_para.h"
#include "support/kept_log.h"

namespace zelvar::pack::para_main {
namespace {

namespace kn = pack::knuth;
namespace pp = prepack;

css::style::style_ptr style_ws(css::text::white_space ws) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto inh = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  inh->mi_white_space = ws;
  s->misc_inh_props = inh;
  return s;
}
const css::style::style_ptr normal = style_ws(css::text::white_space::normal);

pp::span text(const std::string& t) { return pp::span_alt::text{textbuf::textbuf{codepoint::unicodes(t.begin(), t.end())}}; }
pp::span space() { return pp::span_alt::sep{pp::separator_alt::wrap_space{}}; }
pp::span newline() { return pp::span_alt::sep{pp::separator_alt::newline{}}; }
pp::span wrap_point() { return pp::span_alt::sep{pp::separator_alt::wrap_opportunity{}}; }
pp::span zwsp() { return pp::span_alt::sep{pp::separator_alt::zwsp{}}; }
pp::span element(std::vector<pp::span> kids, css::style::style_ptr st = normal) {
  pp::nested_span n;
  n.span_content = pp::spans(std::move(kids));
  n.span_style = st;
  return n;
}

kn::items items_of(std::vector<pp::span> spans, css::style::style_ptr st = normal) {
  pp::para p;
  p.para_spans = pp::spans(std::move(spans));
  return para_items(page_info{}, st, css::box::direction::ltr, p, 100);
}

// One letter per item kind, so that a whole list reads as a short string:
// w word, n non_word, [ open, ] close, g glue, o wrap opportunity,
// x prohibited break, F forced break, - soft penalty, L newline, B inline block.
std::string shape(const kn::items& its) {
  std::string s;
  for (const kn::knuth& k : its) {
    if (kn::box_as<kn::box_alt::word>(k)) s += 'w';
    else if (kn::box_as<kn::box_alt::non_word>(k)) s += 'n';
    else if (kn::box_as<kn::box_alt::open>(k)) s += '[';
    else if (kn::box_as<kn::box_alt::close>(k)) s += ']';
    else if (kn::box_as<kn::box_alt::newline>(k)) s += 'L';
    else if (kn::box_as<kn::box_alt::inline_block>(k)) s += 'B';
    else if (kn::is_wrap_opportunity(k)) s += 'o';
    else if (std::holds_alternative<kn::knuth_alt::glue>(k)) s += 'g';
    else if (std::holds_alternative<kn::knuth_alt::prohibited_break>(k)) s += 'x';
    else if (std::holds_alternative<kn::knuth_alt::forced_break>(k)) s += 'F';
    else if (kn::is_soft_penalty(k)) s += '-';
    else s += '?';
  }
  return s;
}

std::vector<pp::span> with_spaces(std::vector<pp::span> spans, int n) {
  for (int i = 0; i < n; ++i) spans.push_back(space());
  return spans;
}

TEST(ParaItems, BreakOpportunitiesAndTheParagraphEnd) {
  const auto nowrap = style_ws(css::text::white_space::nowrap);
  pp::block blk;
  blk.block_style = normal;
  pp::span ib = pp::span_alt::inline_block{pp::shared<pp::block>(blk)};
  struct row {
    const char* name;
    std::vector<pp::span> spans;
    css::style::style_ptr para_style;
    std::string expected;
  } rows[] = {
      {"no spans", {}, normal, "F"},
      {"words", {text("a"), space(), text("b")}, normal, "wgwF"},
      {"trailing space trimmed", {text("a"), space()}, normal, "wF"},
      {"line break ends it once", {text("a"), newline()}, normal, "wLF"},
      {"line break then collapsed space", {text("a"), newline(), space()}, normal, "wLF"},
      // A space opening an element stays inside, unbreakable; the break
      // moves in front of the element.
      {"space opens an element", {text("a"), element({space(), text("b")}), text("c")}, normal, "wo[xgw]wF"},
      // A space closing an element stays inside, and the break follows it.
      {"space closes an element", {text("a"), element({text("b"), space()}), text("c")}, normal, "w[wxg]owF"},
      {"closing space under nowrap", {text("a"), element({text("b"), space()}), text("c")}, nowrap, "w[wg]wF"},
      // A wrap opportunity opening an element moves out in front of it.
      {"wrap opportunity opens an element", {text("a"), element({wrap_point(), text("b")}), text("c")}, normal,
       "wo[xw]wF"},
      {"element of a wrap opportunity alone", {text("a"), element({wrap_point()}), text("c")}, normal, "wo[x]wF"},
      // One glue both opens and closes the element: one prohibited break
      // holds it, not one for each edge.
      {"element of a space alone", {text("a"), element({space()}), text("c")}, normal, "wo[xg]owF"},
      // A line break opportunity element, its zero width space generated
      // inside it: between every two letters of a word it stood in every
      // line that passed.
      {"element of an element of a zero width space", {text("a"), element({element({zwsp()})}), text("c")}, normal,
       "wo[x[xg]]owF"},
      {"nested elements close on a space", {text("a"), element({element({text("b"), space()})}), text("c")}, normal,
       "w[[wxg]]owF"},
      {"line break leaves the element", {element({text("a"), newline()}), text("b")}, normal, "[wL]FwF"},
      {"inline block wraps", {text("a"), ib, text("b")}, normal, "woBowF"},
      {"inline block under nowrap", {text("a"), ib, text("b")}, nowrap, "wBwF"},
      // Ends longer than the few items the trim looks at first.
      {"a long run of trailing spaces", with_spaces({text("a")}, 12), normal, "wF"},
      {"line break before a long run of spaces", with_spaces({text("a"), newline()}, 10), normal, "wLF"},
      {"element of a line feed before spaces", with_spaces({text("a"), element({newline()})}, 5), normal, "w[L]F"},
  };
  for (const auto& r : rows) EXPECT_EQ(shape(items_of(r.spans, r.para_style)), r.expected) << r.name;
}

TEST(ParaItems, BreakCostsGrowInsideElements) {
  pp::span soft = pp::span_alt::text_with_hyphen{textbuf::textbuf{{U'a', U'b'}}, pp::hyphen_type::soft};
  auto its = kn::to_vector(items_of({element({element({soft, text("cd")})})}));
  ASSERT_EQ(shape(kn::from_vector(its)), "[[n-w]]F");
  const double inside = 2 * break_tuning::wrap_inside_auto_cost();
  EXPECT_DOUBLE_EQ(kn::item_cost(its[3]), break_tuning::soft_penalty_cost() + inside);
  EXPECT_DOUBLE_EQ(std::get<kn::box_alt::word>(std::get<kn::knuth_alt::box>(its[4]).b).hyphenation_cost, inside);
}

// Words and spaces carry the text, style and cost of the element they sit
// in, also once an element's items are moved out into the paragraph's; the
// break after an element that ends in a space takes that space's cost.
TEST(ParaItems, WordsAndSpacesCarryTheirElementsSetting) {
  const auto inner = style_ws(css::text::white_space::normal);
  auto its = kn::to_vector(items_of({text("a"), element({text("b"), space()}, inner), text("c")}));
  ASSERT_EQ(shape(kn::from_vector(its)), "w[wxg]owF");
  const double inside = break_tuning::wrap_inside_auto_cost();
  const auto& b = std::get<kn::box_alt::word>(std::get<kn::knuth_alt::box>(its[2]).b);
  EXPECT_EQ(b.text.str(), U"b");
  EXPECT_EQ(b.t.style().ptr(), inner);
  EXPECT_DOUBLE_EQ(b.hyphenation_cost, inside);
  const auto& g = std::get<kn::knuth_alt::glue>(its[4]);
  EXPECT_EQ(std::get<kn::glue_alt::glue>(g.g).glue_style().ptr(), inner);
  EXPECT_DOUBLE_EQ(g.cost, inside);
  EXPECT_DOUBLE_EQ(kn::item_cost(its[6]), inside);
  const auto& a = std::get<kn::box_alt::word>(std::get<kn::knuth_alt::box>(its[0]).b);
  EXPECT_EQ(a.text.str(), U"a");
  EXPECT_EQ(a.t.style().ptr(), normal);
  EXPECT_DOUBLE_EQ(a.hyphenation_cost, 0);
}

// One element style in paragraphs of different widths, and with and
// without background layers: each open box has the record of its own width
// and layers, also when the record of an earlier paragraph is found again.
TEST(ParaItems, InlineElementsGetTheUsedStyleOfTheirWidthAndLayers) {
  auto padded = std::make_shared<css::style::style>(*normal);
  padded->padding_left = css::box::padding_percent{10};
  // A background of its own, so that the layers reach the record.
  auto bg = std::make_shared<css::box::background>(*padded->background);
  bg->background_color = css::color::color{css::color::computed::rgb{255, 0, 0}};
  padded->background = std::shared_ptr<const css::box::background>(std::move(bg));
  const css::style::style_ptr st = padded;
  const std::vector<pp::bg> layered{pp::bg_alt::no_bg_image{css::box::box_sizing::content_box}};
  auto open_in = [&](double width, const std::vector<pp::bg>& layers) {
    pp::nested_span n = std::get<pp::nested_span>(static_cast<const pp::span::variant&>(element({text("a")}, st)));
    n.span_bg = layers;
    pp::para p;
    p.para_spans = pp::spans(std::vector<pp::span>{pp::span(std::move(n))});
    const auto its = kn::to_vector(para_items(page_info{}, normal, css::box::direction::ltr, p, width));
    return *kn::box_as<kn::box_alt::open>(its.at(0));
  };
  for (int round = 0; round < 2; ++round) {
    const kn::box_alt::open narrow = open_in(100, {}), wide = open_in(200, {}), with_layers = open_in(100, layered);
    EXPECT_DOUBLE_EQ(narrow.box_start_edge, 10);
    EXPECT_DOUBLE_EQ(wide.box_start_edge, 20);
    EXPECT_DOUBLE_EQ(narrow.box_used_style.ptr()->used_padding_left, 10);
    EXPECT_DOUBLE_EQ(wide.box_used_style.ptr()->used_padding_left, 20);
    EXPECT_NE(narrow.box_used_style.ptr(), with_layers.box_used_style.ptr());
    EXPECT_DOUBLE_EQ(with_layers.box_start_edge, 10);
  }
}

// While a paragraph's slot stands, a second making takes the first one's
// items only where they cannot differ: the same paragraph, style, request,
// direction and writing mode, and spans that read no width. Each second
// making matches one made with no slot.
TEST(ParaItems, LentItemsAnswerAsFreshOnes) {
  auto padded = std::make_shared<css::style::style>(*normal);
  padded->padding_left = css::box::padding_percent{10};
  const css::style::style_ptr in_padding = padded;
  const css::style::style_ptr other = style_ws(css::text::white_space::normal);
  const auto para_of = [](std::vector<pp::span> spans) {
    pp::para p;
    p.para_spans = pp::spans(std::move(spans));
    return pp::shared<pp::para>(std::move(p));
  };
  const pp::shared<pp::para> plain = para_of({text("1."), pp::span_alt::sep{pp::separator_alt::charlike_space{}}});
  const pp::shared<pp::para> nested = para_of({element({text("1.")}, in_padding)});
  const pp::shared<pp::para> elsewhere = para_of({text("2.")});
  const struct {
    const char* what;
    const pp::shared<pp::para>& lent;  // the paragraph in the slot, made first at width 100
    const pp::shared<pp::para>& made;  // made second, in `style`, `dir` and at `width`
    css::style::style_ptr style;
    css::box::direction dir;
    double width;
    bool shared;
  } cases[] = {
      {"the same paragraph at another width", plain, plain, normal, css::box::direction::ltr, 200, true},
      {"an element whose padding reads the width", nested, nested, normal, css::box::direction::ltr, 200, false},
      {"another style", plain, plain, other, css::box::direction::ltr, 100, false},
      {"another direction", plain, plain, normal, css::box::direction::rtl, 100, false},
      {"another paragraph", plain, elsewhere, normal, css::box::direction::ltr, 100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto fresh = kn::to_vector(para_items(page_info{}, c.style, c.dir, *c.made, c.width));
    kn::items first, second;
    {
      lent_items::scope scope;
      scope.lend(&*c.lent);
      first = para_items(page_info{}, normal, css::box::direction::ltr, *c.lent, 100);
      second = para_items(page_info{}, c.style, c.dir, *c.made, c.width);
    }
    EXPECT_EQ(&first.head() == &second.head(), c.shared);
    EXPECT_EQ(kn::to_vector(second), fresh);
    // The slot is given back empty: a making after it makes its own.
    EXPECT_NE(&para_items(page_info{}, normal, css::box::direction::ltr, *c.lent, 100).head(), &first.head());
  }
}

// Word texts are shared between items that spell the same word, through a
// bounded table that starts again when full: every word keeps its own text
// across that, long words included, and a word met again shares the text.
TEST(ParaItems, WordTextsAreSharedAndSurviveTheTableStartingAgain) {
  auto name = [](int i) {
    std::string w = "w";
    for (; i > 0; i /= 26) w += static_cast<char>('a' + i % 26);
    return w;
  };
  const std::string long_word(40, 'l');
  std::vector<std::string> words;
  for (int i = 0; i < 40000; ++i) words.push_back(i % 1000 == 7 ? long_word : name(i));
  for (int i = 0; i < 3; ++i) words.push_back(name(i));  // met again after the table started over
  std::vector<pp::span> spans;
  for (const auto& w : words) spans.push_back(text(w));
  const auto its = kn::to_vector(items_of(spans));
  ASSERT_EQ(its.size(), words.size() + 1);
  for (std::size_t i = 0; i < words.size(); ++i)
    ASSERT_EQ(kn::word_text(its[i])->str(), std::u32string(words[i].begin(), words[i].end())) << i;
  const auto again = kn::to_vector(items_of({text(name(1)), space(), text(name(1))}));
  EXPECT_EQ(&kn::word_text(again[0])->str(), &kn::word_text(again[2])->str());
  EXPECT_EQ(&kn::word_text(again[0])->str(), &kn::word_text(its[words.size() - 2])->str());
}

// Words that differ only past where a short word's code points end, or in
// length alone, each keep their own text; each met again shares it.
TEST(ParaItems, WordTextsAroundTheShortWordLength) {
  const std::vector<std::string> words = {"abcdefgh", "abcdefghi", "abcdefghj", "abcdefghij",
                                          "abcdefghik", "abcdefgh",  "a",         "ab"};
  std::vector<pp::span> spans;
  for (int round = 0; round < 2; ++round)
    for (const auto& w : words) spans.push_back(text(w));
  const auto its = kn::to_vector(items_of(spans));
  ASSERT_EQ(its.size(), 2 * words.size() + 1);
  for (std::size_t i = 0; i < 2 * words.size(); ++i) {
    const std::string& w = words[i % words.size()];
    ASSERT_EQ(kn::word_text(its[i])->str(), std::u32string(w.begin(), w.end())) << i;
    EXPECT_EQ(&kn::word_text(its[i])->str(), &kn::word_text(its[i % words.size()])->str()) << i;
  }
}

// The table finds a word by its hash first, so two different words given
// one hash must still be told apart by their code points: one the other's
// beginning, differing only past what a slot holds itself, or, in words of
// four to eight, in any one of the pairs the overlapping reads take. The
// second word goes past the first's slot to the next, from the table's
// last slot round to its first too.
TEST(ParaItems, WordTableTellsApartWordsOfOneHash) {
  const std::pair<std::u32string, std::u32string> pairs[] = {
      {U"abc", U"ab"},           {U"abcdefghijk", U"abcdefghijz"}, {U"abcd", U"abcz"},         {U"abcd", U"zbcd"},
      {U"abcde", U"abzde"},      {U"abcdefgh", U"abczefgh"},       {U"abcdefgh", U"abcdzfgh"}, {U"abcdefgh", U"abcdezgh"},
      {U"abcdefgh", U"abcdefgz"}, {U"abcdefghi", U"abcdzfghi"}};
  for (const std::uint64_t h : {std::uint64_t{7}, std::uint64_t{word_texts{}.mask}}) {
    for (const auto& [first, second] : pairs) {
      const std::string what = utf8::code_points_to_string(first) + "/" + utf8::code_points_to_string(second) +
                               " at slot " + std::to_string(h);
      word_texts m;
      keep_word(m, &m.find(first, h), first, h);
      word_texts::slot& free = m.find(second, h);
      // The next slot round the table: grow puts words back in that same
      // order of probes, so a find that took another would miss them.
      ASSERT_EQ(&free, &m.slots[(h + 1) & m.mask]) << what;
      ASSERT_FALSE(free.text) << what;
      keep_word(m, &free, second, h);
      for (const auto& w : {first, second}) {
        const word_texts::slot& e = m.find(w, h);
        ASSERT_TRUE(e.text) << what;
        EXPECT_EQ(*e.text, w) << what;
      }
    }
  }
}

// Words and ordinary spaces are built in their cells; a non-word and the
// space joining passed-in items are made apart and put in after. The same
// context gives both ways the same fields: a word's text fields are a
// soft-hyphen piece's beside it, its hyphenation cost the break cost that
// piece's hyphen adds, and each space is the joint's.
TEST(ParaItems, WordsAndSpacesMadeInTheirCellsMatchThoseMadeApart) {
  const auto inner = style_ws(css::text::white_space::normal);
  const pp::span soft = pp::span_alt::text_with_hyphen{textbuf::textbuf{{U'a', U'b'}}, pp::hyphen_type::soft};
  struct row {
    const char* what;
    css::box::direction dir;
    css::box::writing_mode mode;
    int depth;  // elements around the words
  };
  const row rows[] = {
      {"left to right", css::box::direction::ltr, css::box::writing_mode::horizontal, 0},
      {"right to left", css::box::direction::rtl, css::box::writing_mode::horizontal, 0},
      {"vertical", css::box::direction::ltr, css::box::writing_mode::vertical, 0},
      {"in an element", css::box::direction::ltr, css::box::writing_mode::horizontal, 1},
      {"two elements deep", css::box::direction::rtl, css::box::writing_mode::horizontal, 2},
  };
  for (const row& r : rows) {
    pp::span words = element({soft, text("cd"), space(), text("ef")}, inner);
    std::vector<pp::span> spans = {text("x"), space(), soft, text("cd"), space(), text("ef")};
    for (int d = 1; d < r.depth; ++d) words = element({words});
    if (r.depth > 0) spans = {text("x"), space(), words};
    pp::para p;
    p.para_spans = pp::spans(std::move(spans));
    auto passed = std::make_shared<const pp::knuth_list>(kn::to_vector(items_of({text("a")})));
    p.pass_in = std::pair{pp::opaque<pp::knuth_list>::make(passed), pp::opaque<pp::knuth_list>{}};
    general g;
    g.writing_mode = r.mode;
    page_info pi;
    pi.general = std::move(g);
    const auto its = kn::to_vector(para_items(pi, normal, r.dir, p, 100));
    std::vector<const kn::glue_alt::glue*> spaces;
    const kn::box_alt::non_word* piece = nullptr;
    double hyphen_cost = -1;
    for (const kn::knuth& k : its) {
      if (const auto* g = std::get_if<kn::knuth_alt::glue>(&k))
        if (const auto* s = std::get_if<kn::glue_alt::glue>(&g->g)) spaces.push_back(s);
      if (const auto* n = kn::box_as<kn::box_alt::non_word>(k)) piece = n;
      if (std::holds_alternative<kn::knuth_alt::penalty>(k)) hyphen_cost = kn::item_cost(k);
    }
    ASSERT_TRUE(piece) << r.what;
    // The joint first, then the paragraph's own space, then the words'.
    ASSERT_EQ(spaces.size(), 3u) << r.what;
    EXPECT_EQ(*spaces[0], *spaces[1]) << r.what;
    EXPECT_TRUE(spaces[0]->glue_styles.same(spaces[1]->glue_styles)) << r.what;
    std::size_t words_seen = 0;
    for (const kn::knuth& k : its) {
      const auto* w = kn::box_as<kn::box_alt::word>(k);
      if (!w || w->text.str() == U"a" || w->text.str() == U"x") continue;
      ++words_seen;
      EXPECT_EQ(w->t, piece->t) << r.what;
      EXPECT_EQ(w->t.direction, r.dir) << r.what;
      EXPECT_EQ(w->t.writing_mode, r.mode) << r.what;
      EXPECT_DOUBLE_EQ(w->hyphenation_cost, hyphen_cost - break_tuning::soft_penalty_cost()) << r.what;
    }
    EXPECT_EQ(words_seen, 2u) << r.what;
    if (r.depth > 0) {
      EXPECT_EQ(spaces[2]->glue_style().ptr(), inner) << r.what;
    } else {
      EXPECT_EQ(*spaces[2], *spaces[0]) << r.what;
    }
  }
}

// A thread of its own starts with no free list cells, so its words and
// spaces are made in new ones; this thread's pool holds some once a list
// has gone. The two ways make the same words and spaces (an element's
// open holds the thread's own used style, so it is left out).
TEST(ParaItems, WordsAndSpacesInNewCellsMatchThoseInPooledCells) {
  const auto spans = [] {
    return std::vector<pp::span>{text("ab"), space(),  text("cd"), element({text("ef"), space(), text("gh")}),
                                 space(),    text("ij")};
  };
  std::vector<kn::knuth> fresh;
  std::thread([&] { fresh = kn::to_vector(items_of(spans())); }).join();
  { const kn::items gone = items_of(with_spaces({text("a")}, 64)); }
  const std::vector<kn::knuth> pooled = kn::to_vector(items_of(spans()));
  ASSERT_EQ(shape(kn::from_vector(fresh)), "wgw[wgw]gwF");
  ASSERT_EQ(shape(kn::from_vector(pooled)), "wgw[wgw]gwF");
  for (std::size_t i = 0; i < pooled.size(); ++i)
    if (kn::box_as<kn::box_alt::word>(pooled[i]) || std::holds_alternative<kn::knuth_alt::glue>(pooled[i]))
      EXPECT_EQ(fresh[i], pooled[i]) << "item " << i;
}

// The paragraph's words and spaces share their context's styles record:
// once the items are made, the record counts exactly the items that hold
// it (those of the paragraph's end trimmed away gone with them), and when
// they go it goes, however the list mixes words and spaces with other
// spans, starts with others or ends in them.
TEST(ParaItems, ContextStylesRecordCountsTheItemsHoldingIt) {
  const pp::span soft = pp::span_alt::text_with_hyphen{textbuf::textbuf{{U'a', U'b'}}, pp::hyphen_type::soft};
  const pp::span hard = pp::span_alt::text_with_hyphen{textbuf::textbuf{{U'c', U'd'}}, pp::hyphen_type::hard};
  struct row {
    const char* what;
    std::vector<pp::span> spans;
  };
  const row rows[] = {
      {"words and spaces", {text("a"), space(), text("b"), space(), text("c")}},
      {"trailing spaces trimmed", with_spaces({text("a"), space(), text("b")}, 5)},
      {"others first", {newline(), wrap_point(), text("a"), space(), text("b")}},
      {"others last", {text("a"), space(), newline(), wrap_point(), wrap_point()}},
      {"hyphens between", {text("a"), soft, space(), hard, text("b"), newline(), text("c")}},
      {"an element between", {text("a"), space(), element({text("b"), space()}), text("c"), space()}},
      {"no words", {newline(), wrap_point()}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto st = std::make_shared<css::style::style>(*css::style::initial_style());
    const std::weak_ptr<const css::style::style> watch = st;
    {
      pp::para p;
      p.para_spans = pp::spans(r.spans);
      std::vector<kn::knuth> its = kn::to_vector(para_items(page_info{}, css::style::style_ptr(std::move(st)),
                                                            css::box::direction::ltr, p, 100));
      const kn::styles_ref* record = nullptr;
      std::size_t holding = 0;
      for (const kn::knuth& k : its) {
        const kn::styles_ref* s = nullptr;
        if (const kn::text_common* t = kn::text_box_fields(k)) s = &t->styles;
        if (const auto* g = std::get_if<kn::knuth_alt::glue>(&k))
          if (const auto* sg = std::get_if<kn::glue_alt::glue>(&g->g)) s = &sg->glue_styles;
        if (const auto* pe = std::get_if<kn::knuth_alt::penalty>(&k))
          if (const auto* sp = std::get_if<kn::penalty_alt::soft>(&pe->p)) s = &sp->penalty_styles;
        if (!s || (*s)->style.ptr() != watch.lock()) continue;
        if (!record) record = s;
        EXPECT_TRUE(s->same(*record));
        ++holding;
      }
      if (record) EXPECT_EQ(record->holders(), holding);
    }
    EXPECT_TRUE(watch.expired());
  }
}

TEST(ParaItems, PassedInItemsComeFirst) {
  pp::para p;
  p.para_spans = pp::spans(std::vector<pp::span>{text("c")});
  auto a = std::make_shared<const pp::knuth_list>(kn::to_vector(items_of({text("a")})));
  auto b = std::make_shared<const pp::knuth_list>(kn::to_vector(items_of({text("b")})));
  // A's own forced break stays; B's trailing ones go, and a glue joins B to
  // the paragraph.
  p.pass_in = std::pair{pp::opaque<pp::knuth_list>::make(a), pp::opaque<pp::knuth_list>::make(b)};
  EXPECT_EQ(shape(para_items(page_info{}, normal, css::box::direction::ltr, p, 100)), "wFwgwF");
}

// Page 7, whose chapter string was "Intro" when it began and was set to
// "Second  part" on it; the page's log and loader serve text into spans.
struct page_with_strings {
  test::kept_log log;
  resource::loader::loader loader = test::make_loader(log.handle);
  page_info pi;
  static pp::text_things things(const std::string& s) {
    return {pp::text_thing(pp::text_thing_alt::text{textbuf::from_string(s)})};
  }
  page_with_strings() {
    general g;
    g.log = held<log::log>(std::shared_ptr<const log::log>(&log.handle, [](const log::log*) {}));
    g.loader = held<resource::loader::loader>(
        std::shared_ptr<const resource::loader::loader>(&loader, [](const resource::loader::loader*) {}));
    pp::page_values v;
    v.prev_tvalues = prepack::carried_tvalues::from_list({{"chapter", things("Intro")}});
    v.curr_tvalues = {{"chapter", {things("Second  part")}}};
    g.page_values = std::move(v);
    g.page_context_counters = counter_list({{"page", 7}});
    pi.general = std::move(g);
  }
};

std::string words_of(const kn::items& its) {
  std::string out;
  for (const kn::knuth& k : its)
    if (const auto* t = kn::word_text(k)) {
      for (char32_t c : t->str()) out += static_cast<char>(c);
      out += '|';
    }
  return out;
}

TEST(ParaItems, NamedStringsAreTheirTextOnThePage) {
  namespace cc = css::content;
  const page_with_strings page;
  struct string_case {
    const char* what;
    std::string name;
    cc::page_policy policy;
    std::string shape, words;
  } cases[] = {
      {"the value set on the page", "chapter", cc::page_policy::page_policy_first, "wgwF", "Second|part|"},
      {"the value the page began with", "chapter", cc::page_policy::page_policy_start, "wF", "Intro|"},
      {"a string never set", "part", cc::page_policy::page_policy_first, "F", ""},
  };
  for (const auto& c : cases) {
    pp::para p;
    p.para_spans = pp::spans(std::vector<pp::span>{pp::span_alt::gen_content{pp::gen_content_alt::string{c.name, c.policy}}});
    const kn::items its = para_items(page.pi, normal, css::box::direction::ltr, p, 100);
    EXPECT_EQ(shape(its), c.shape) << c.what;
    EXPECT_EQ(words_of(its), c.words) << c.what;
    if (c.shape == "wgwF") {
      EXPECT_DOUBLE_EQ(kn::item_cost(kn::to_vector(its)[1]), break_tuning::wrap_inside_auto_cost()) << c.what;
    }
  }
}

TEST(ParaItems, ExpansionTextsAreEvaluatedOnThePage) {
  const page_with_strings page;
  pp::span_alt::expansion_text_span x;
  x.expansion_text = page_with_strings::things("p. ");
  x.expansion_text.push_back(pp::text_thing(pp::text_thing_alt::gen_content{pp::gen_content_alt::counter{
      pp::counter_content_alt::page_context_counter{"page", css::counter_styles::decimal_style()}}}));
  x.expansion_text_content = pp::spans(std::vector<pp::span>{text("x")});
  pp::para p;
  p.para_spans = pp::spans(std::vector<pp::span>{x});
  const auto its = kn::to_vector(para_items(page.pi, normal, css::box::direction::ltr, p, 100));
  ASSERT_EQ(shape(kn::from_vector(its)), "[w]F");
  EXPECT_EQ(kn::box_as<kn::box_alt::open>(its[0])->box_expansion_text, "p. 7");
}

// The items of a paragraph under hyphens: zelvar-expand-all, as text with
// each dot element shown as "<text size>".
std::string dotted(const std::string& lang, const std::string& word) {
  page_with_strings page;
  general g = *page.pi.general;
  g.hyph = cell<void>(std::make_shared<hyph::hyph>());
  page.pi.general = std::move(g);
  const pp::block& b =
      test::para::styled_first_para("<p lang=" + lang + ">" + word + "</p>", "p { hyphens: zelvar-expand-all }");
  const auto& para = *std::get<pp::bcontent_alt::para>(b.block_content).value;
  std::string out;
  double dot_size = 0;  // inside a dot element when positive
  for (const kn::knuth& k : para_items(page.pi, b.block_style, css::box::direction::ltr, para, 100)) {
    if (const auto* o = kn::box_as<kn::box_alt::open>(k)) dot_size = o->box_style->font_size.value;
    if (const auto* t = kn::word_text(k)) {
      const std::string text = utf8::code_points_to_string(codepoint::unicodes(t->str().begin(), t->str().end()));
      out += dot_size > 0 ? "<" + text + " " + std::to_string(dot_size) + ">" : text;
    }
    if (const auto* g = std::get_if<kn::knuth_alt::glue>(&k); g && std::holds_alternative<kn::glue_alt::glue>(g->g))
      out += ' ';
    if (kn::box_as<kn::box_alt::close>(k)) dot_size = 0;
  }
  return out;
}

TEST(ParaItems, HyphenationDotsShowWhereWordsMayBreak) {
  // The English patterns rate every point as middling: middle dots inside
  // the word.
  EXPECT_EQ(dotted("en", "hyphenation"), "hy\u00B7phen\u00B7ation");
  EXPECT_EQ(dotted("en", "international"), "in\u00B7ter\u00B7na\u00B7tion\u00B7al");
  EXPECT_EQ(dotted("en", "a"), "a") << "too short to hyphenate";
  EXPECT_EQ(dotted("en", "hyphenation hyphenation"), "hy\u00B7phen\u00B7ation hy\u00B7phen\u00B7ation");
  EXPECT_EQ(dotted("xx", "hyphenation"), "hyphenation") << "no patterns for the language";

  // Good points get larger dots, poor ones smaller, raised or lowered to
  // sit in the text.
  auto ten_pt = std::make_shared<css::style::style>(*css::style::initial_style());
  ten_pt->font_size.value = 10;
  const style_ref ten(css::style::style_ptr(std::move(ten_pt)));
  for (const auto& [factor, size, raise] : {std::tuple{1.25, 12.5, -0.9375}, std::tuple{0.5, 5.0, 1.875}}) {
    const hyphen_dot dot = hyphen_dot_style(page_info{}, ten, factor);
    EXPECT_DOUBLE_EQ(dot.style->font_size.value, size);
    const auto* va = std::get_if<css::box::vertical_align_length>(&dot.style->vertical_align);
    ASSERT_NE(va, nullptr);
    EXPECT_DOUBLE_EQ(va->value, raise);
    EXPECT_TRUE(std::holds_alternative<css::fonts::lh::none>(dot.style->misc_inh_props->mi_line_height.v));
  }
}

TEST(ParaItems, LayoutHyphenationCutsTheNextWordAndKeepsWhatCameBefore) {
  page_with_strings page;
  general g = *page.pi.general;
  g.hyph = cell<void>(std::make_shared<hyph::hyph>());
  page.pi.general = std::move(g);
  const pp::block& b = test::para::styled_first_para("<p lang=en><b><i>hyphenation</i></b> international</p>",
                                                     "p { hyphens: auto }");
  const auto& para = *std::get<pp::bcontent_alt::para>(b.block_content).value;
  const kn::items its = para_items(page.pi, b.block_style, css::box::direction::ltr, para, 100);
  ASSERT_EQ(shape(its), "[[w]]gwF");
  // The elements' opens are passed, the first word is cut, and every item
  // after it stays in order.
  const auto cut = kn::hyphenate_next_word(2, *page.pi.general, {}, its);
  ASSERT_TRUE(cut);
  EXPECT_EQ(shape(*cut), "[[n-n-n]]gwF");
  EXPECT_EQ(words_of(*cut), "hy|phen|ation|international|");

  // Between two explicit breaks the walk cuts the word as hyphenate_word
  // does, and each point costs the extra of its distance from the breaks.
  const kn::knuth hard = kn::knuth_alt::penalty{kn::penalty_alt::hard{}, 0};
  const kn::knuth& word = *std::next(its.begin(), 6);
  const kn::items after = kn::from_vector(std::vector<kn::knuth>{hard});
  const auto pieces = kn::hyphenate_word(*page.pi.general, 2, after, word, after);
  ASSERT_TRUE(pieces);
  const auto walked = kn::hyphenate_next_word(2, *page.pi.general, after, cons(word, after));
  ASSERT_TRUE(walked);
  EXPECT_EQ(*walked, kn::from_vector(*pieces, after));
  ASSERT_GE(pieces->size(), 3u);
  // The dictionary's cut under the raised limits (5 before, 4 after).
  const auto* w = kn::box_as<kn::box_alt::word>(word);
  const auto* url = std::get_if<css::text::patterns_url>(&css::style::hyphenate_patterns(*w->t.style()).v);
  ASSERT_NE(url, nullptr);
  const auto& gen = *page.pi.general;
  const auto dict_cut = hyph::split_word(*gen.log.ptr(), *gen.loader.ptr(), url->loc, "en",
                                         *static_cast<hyph::hyph*>(gen.hyph.ptr().get()), 5, 4, w->text.str());
  ASSERT_TRUE(dict_cut);
  ASSERT_EQ(pieces->size(), 2 * dict_cut->pieces.size() - 1);
  const auto extra = kn::hyphen_position_costs(dict_cut->clusters, true, true, false);
  for (std::size_t i = 0; i + 1 < dict_cut->pieces.size(); ++i) {
    EXPECT_EQ(kn::word_text((*pieces)[2 * i])->str(), dict_cut->texts[i]);
    EXPECT_DOUBLE_EQ(std::get<kn::knuth_alt::penalty>((*pieces)[2 * i + 1]).cost,
                     dict_cut->pieces[i].cost + w->hyphenation_cost + extra[i])
        << i;
    EXPECT_GT(extra[i], 0) << i;
    // A point draws its hyphen in the word's own fonts and styles.
    const auto& soft = std::get<kn::penalty_alt::soft>(std::get<kn::knuth_alt::penalty>((*pieces)[2 * i + 1]).p);
    EXPECT_EQ(soft.penalty_font_req(), w->t.font_req()) << i;
    EXPECT_EQ(soft.penalty_style().ptr(), w->t.style().ptr()) << i;
    EXPECT_EQ(soft.penalty_first_line_style(), w->t.first_line()) << i;
    EXPECT_EQ(soft.penalty_width, 0) << i;
  }
  // A piece is the word's text box, unmeasured, set in the page's writing
  // mode.
  for (std::size_t i = 0; i < dict_cut->pieces.size(); ++i) {
    const auto* nw = kn::box_as<kn::box_alt::non_word>((*pieces)[2 * i]);
    ASSERT_NE(nw, nullptr) << i;
    EXPECT_EQ(nw->t, (kn::text_common{0, {}, w->t.styles, w->t.direction,
                                      gen.writing_mode}))
        << i;
  }
}

// A word too short for any break is let go before the dictionary is asked
// when the store already holds the entry of the word's style; under a
// fresh store the same word goes the general way, through the dictionary.
// Both give the same answer, also for a word short in letters but not in
// UTF-8 bytes ("\u00E9t\u00E9" is three letters in five), which still
// goes the general way; and under the limits an explicit break on either
// side raises. A word of another style is never let go that way, even when
// the store holds some other entry: its patterns may be a file that fails
// to load, and the first word under them says so.
TEST(ParaItems, LayoutHyphenationOfShortWordsIsTheSameUnderAWarmStore) {
  const std::string words = "hyphenation a an ant ante also sofa into \u00E9t\u00E9 \u00E9l\u00E8ve paper "
                            "happen happens nation station stations chocolate absolutely";
  const pp::block& b = test::para::styled_first_para(
      "<p lang=en>" + words + " <span class=m>to</span></p>",
      "p { hyphens: auto } .m { zelvar-hyphenate-patterns: url(missing.pat) }");
  const auto& para = *std::get<pp::bcontent_alt::para>(b.block_content).value;
  auto fresh_page = [] {
    auto page = std::make_unique<page_with_strings>();
    general g = *page->pi.general;
    g.hyph = cell<void>(std::make_shared<hyph::hyph>());
    page->pi.general = std::move(g);
    return page;
  };
  const auto warm = fresh_page();
  const kn::items its = para_items(warm->pi, b.block_style, css::box::direction::ltr, para, 100);
  std::vector<const kn::knuth*> found;
  for (const kn::knuth& k : its)
    if (kn::box_as<kn::box_alt::word>(k)) found.push_back(&k);
  ASSERT_EQ(found.size(), 19u);
  // The span's word, asked apart below.
  const kn::knuth* unloadable = found.back();
  found.pop_back();
  // The first word, long enough to be cut, has the store keep its entry.
  ASSERT_TRUE(kn::hyphenate_word(*warm->pi.general, 2, {}, *found[0], {}));
  const kn::items hard = kn::from_vector(std::vector<kn::knuth>{kn::knuth_alt::penalty{kn::penalty_alt::hard{}, 0}});
  // Cut at the limits: the four-letter words in the open (two letters
  // each side) and, between breaks (five before, four after), the word of
  // nine.
  const std::vector<std::string> cut_in_the_open = {"hyphenation", "also",    "sofa",     "into",
                                                    "paper",       "happen",  "happens",  "nation",
                                                    "station",     "stations", "chocolate", "absolutely"};
  for (bool near_breaks : {false, true}) {
    const kn::items around = near_breaks ? hard : kn::items();
    std::vector<std::string> cut;
    for (const kn::knuth* w : found) {
      const std::u32string& t = kn::word_text(*w)->str();
      const std::string text = utf8::code_points_to_string(codepoint::unicodes(t.begin(), t.end()));
      SCOPED_TRACE(text + (near_breaks ? " between breaks" : ""));
      const auto general_way = fresh_page();
      const auto expected = kn::hyphenate_word(*general_way->pi.general, 2, around, *w, around);
      // The general way has the dictionary loaded and checked even for a
      // word too short to cut: a file that fails says so at the first word.
      EXPECT_EQ(static_cast<const hyph::hyph*>(general_way->pi.general->hyph.ptr().get())->entries.size(), 1u);
      const auto got = kn::hyphenate_word(*warm->pi.general, 2, around, *w, around);
      ASSERT_EQ(got.has_value(), expected.has_value());
      if (!got) continue;
      EXPECT_EQ(kn::from_vector(*got), kn::from_vector(*expected));
      cut.push_back(text);
    }
    const std::vector<std::string> cut_between_breaks = {"hyphenation", "chocolate"};
    EXPECT_EQ(cut, near_breaks ? cut_between_breaks : cut_in_the_open);
  }
  // The store holds the paragraph's entry, not the span's: the span's word,
  // short as it is, has the store load its patterns, and the failure is
  // logged.
  const auto& store = *static_cast<const hyph::hyph*>(warm->pi.general->hyph.ptr().get());
  ASSERT_EQ(store.entries.size(), 1u);
  ASSERT_EQ(warm->log.count("missing.pat"), 0);
  EXPECT_FALSE(kn::hyphenate_word(*warm->pi.general, 2, {}, *unloadable, {}));
  EXPECT_EQ(store.entries.size(), 2u);
  EXPECT_GT(warm->log.count("missing.pat"), 0);
}

// Pieces and hyphens keep the fields a word does not share with its
// defaults: a right-to-left word on a vertical page, and a word of a
// paragraph with a ::first-line style.
TEST(ParaItems, LayoutHyphenationPiecesKeepTheWordsDirectionFirstLineAndWritingMode) {
  struct row {
    const char* css;
    css::box::direction direction;  // set on a copy of the word: CSS direction does not reach it
    css::box::writing_mode writing_mode;
    bool first_line;
  };
  for (const row& r : {row{"p { hyphens: auto }", css::box::direction::rtl, css::box::writing_mode::vertical, false},
                       row{"p { hyphens: auto } p::first-line { color: red }", css::box::direction::ltr,
                           css::box::writing_mode::horizontal, true}}) {
    SCOPED_TRACE(r.css);
    page_with_strings page;
    general g = *page.pi.general;
    g.hyph = cell<void>(std::make_shared<hyph::hyph>());
    g.writing_mode = r.writing_mode;
    page.pi.general = std::move(g);
    const pp::block& b = test::para::styled_first_para("<p lang=en>hyphenation</p>", r.css);
    const auto& para = *std::get<pp::bcontent_alt::para>(b.block_content).value;
    const kn::items its = para_items(page.pi, b.block_style, css::box::direction::ltr, para, 100);
    const kn::knuth* found = nullptr;
    for (const auto& k : its)
      if (kn::box_as<kn::box_alt::word>(k)) found = &k;
    ASSERT_NE(found, nullptr);
    kn::knuth word = *found;
    auto& w = std::get<kn::box_alt::word>(std::get<kn::knuth_alt::box>(word).b);
    w.t.direction = r.direction;
    ASSERT_EQ(static_cast<bool>(w.t.first_line()), r.first_line);

    const auto pieces = kn::hyphenate_word(*page.pi.general, 2, {}, word, {});
    ASSERT_TRUE(pieces);
    ASSERT_GE(pieces->size(), 3u);
    for (std::size_t i = 0; i < pieces->size(); ++i) {
      if (i % 2 == 0) {
        const auto* nw = kn::box_as<kn::box_alt::non_word>((*pieces)[i]);
        ASSERT_NE(nw, nullptr) << i;
        EXPECT_EQ(nw->t.direction, r.direction) << i;
        EXPECT_EQ(nw->t.first_line(), w.t.first_line()) << i;
        EXPECT_EQ(nw->t.writing_mode, r.writing_mode) << i;
      } else {
        const auto& soft = std::get<kn::penalty_alt::soft>(std::get<kn::knuth_alt::penalty>((*pieces)[i]).p);
        EXPECT_EQ(soft.penalty_first_line_style(), w.t.first_line()) << i;
      }
    }
  }
}

TEST(ParaItems, ScriptFunctionsWithoutTheScriptHostFailClearly) {
  pp::para p;
  p.para_spans = pp::spans(std::vector<pp::span>{pp::span_alt::script_func{}});
  try {
    para_items(page_info{}, normal, css::box::direction::ltr, p, 100);
    ADD_FAILURE() << "no error";
  } catch (const abort::program_error& e) {
    EXPECT_NE(std::string(e.what()).find("not built yet"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zelvar::pack::para_main
