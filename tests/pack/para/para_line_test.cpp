#include <gtest/gtest.h>

#include "base/abort.h"
#include "base/rlist.h"
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include "pack/block/static_pos.h"
#include "para_fixture.h"
#include "support/heap_count.h"

namespace zelvar::pack::para_main {
namespace {

using namespace test::para;
namespace ba = knuth::box_alt;

line_args args_for(const css::style::style_ptr& s, std::vector<knuth::knuth> line, double natural) {
  line_args a;
  a.style = s;
  a.strut = strut;
  a.line = knuth::from_vector(line);
  a.natural_width = natural;
  return a;
}

// An absolutely positioned block, which sends a line that holds it
// through the general conversion.
prepack::block positioned_block() {
  auto st = std::make_shared<css::style::style>(*css::style::initial_style());
  st->position = css::box::position_absolute{};
  prepack::block blk;
  blk.block_style = style_ref(css::style::style_ptr(st));
  return blk;
}

knuth::knuth positioned_item() {
  const prepack::block blk = positioned_block();
  return knuth::make_box(ba::outflow_block{shared<prepack::block>(blk), blk.block_style});
}

knuth::knuth leader(double pattern, double natural) {
  knuth::knuth_leader l;
  l.leader_width = natural;
  l.single_leader_width = pattern;
  l.single_leader_content = knuth::grapheme_view(std::vector<fonts::grapheme>{test::items::grapheme_of(U'.')});
  return knuth::knuth_alt::leader{l};
}

// The paragraph's style set right to left.
css::style::style_ptr rtl_para_style() {
  auto rtl = std::make_shared<css::style::style>(*para_style());
  auto inh = std::make_shared<css::style::misc_inh_props>(*rtl->misc_inh_props);
  inh->mi_direction = css::box::direction::rtl;
  rtl->misc_inh_props = inh;
  return rtl;
}

// The chars box of the line's leader, or null.
const charsbox* leader_of(const linebox& l) {
  const charsbox* dots = nullptr;
  for (const spanbox& k : *l.linebox_content)
    if (auto* c = std::get_if<charsbox>(&k); c && std::holds_alternative<charsbox_type_alt::leader>(c->charsbox_type))
      dots = c;
  return dots;
}

TEST(LineBoxes, LeaderPatternKeepsItsPhaseFromTheBodyEdge) {
  struct row {
    double word;  // what precedes the leader
    double start;
  } rows[] = {{7, 10}, {12, 20}, {20, 20}};
  for (const auto& r : rows) {
    placed_items p = place_line_items({test::items::word("x", r.word), leader(10, 0)}, 0, 0, 60);
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_TRUE(p.leader_took_slack);
    EXPECT_DOUBLE_EQ(p.items[1].x, r.start) << r.word;
    // It ends where the slack ends: the word, the slack.
    const auto& l = *std::get<knuth::knuth_alt::leader>(p.items[1].item).l;
    EXPECT_DOUBLE_EQ(r.start + *l.computed_leader_width, r.word + 60) << r.word;
  }
}

// Packed whole, a line with a leader is set with it: the leader's box
// fills what the words leave, up to where the last word starts.
TEST(LineBoxes, PackedLeaderFillsTheLineUpToTheLastWord) {
  using leader_type = charsbox_type_alt::leader;
  bench b;
  auto s = para_style();
  const line_out out = pack_line(
      b.sv.line, args_for(s, {test::items::word("Summary"), leader(10, 0), test::items::word("2")}, 40), page(100),
      area(100, 100));
  ASSERT_TRUE(out.result && *out.result);
  const linebox& l = std::get<linebox>(**out.result);
  const charsbox* dots = leader_of(l);
  ASSERT_NE(dots, nullptr);
  const auto& last = std::get<charsbox>(l.linebox_content->back());
  EXPECT_FALSE(std::holds_alternative<leader_type>(last.charsbox_type));
  EXPECT_DOUBLE_EQ(last.charsbox_x, 95);
  EXPECT_DOUBLE_EQ(dots->charsbox_x + dots->charsbox_w, last.charsbox_x);
  EXPECT_GT(dots->charsbox_w, 0);
}

// Right to left, a leader's run of whole patterns is what is mirrored:
// its dots end as far from the right edge as they start from the left one
// left to right, so that they stand in the same places on every line, and
// what its box holds beyond them lies on the number's side.
TEST(LineBoxes, ARightToLeftLeaderKeepsItsPatternPhase) {
  using leader_type = charsbox_type_alt::leader;
  const css::style::style_ptr rtl = rtl_para_style();
  struct row {
    std::string title, number;  // five points a character
    double dots_x, dots_end;
  } rows[] = {
      {"Summary", "2", 10, 60},  // left to right the leader starts at 40, its box runs to 95: five dots
      {"Summa", "2", 10, 70},    // at 30, six dots
      {"Sum", "2", 10, 80},      // at 20, seven dots
      {"Summ", "12", 10, 80},    // at 20, seven dots that fill its box up to the number
  };
  for (const auto& r : rows) {
    bench b;
    const double natural = 5.0 * static_cast<double>(r.title.size() + r.number.size());
    const line_out out = pack_line(
        b.sv.line,
        args_for(rtl, {test::items::word(r.title), leader(10, 0), test::items::word(r.number)}, natural),
        page(100), area(100, 100));
    ASSERT_TRUE(out.result && *out.result) << r.title;
    const linebox& l = std::get<linebox>(**out.result);
    const charsbox* dots = leader_of(l);
    ASSERT_NE(dots, nullptr) << r.title;
    EXPECT_DOUBLE_EQ(dots->charsbox_x, r.dots_x) << r.title;
    EXPECT_DOUBLE_EQ(dots->charsbox_x + std::get<leader_type>(dots->charsbox_type).number, r.dots_end) << r.title;
  }
}

// The breaker may set a justified line that holds a leader by shrinking
// its spaces: where the leader, gone to nothing (and moved on to its
// pattern's phase), still leaves the line too long, the spaces shrink the
// rest and the line ends at the area's edge; a leader that gives up
// enough leaves the spaces as they are.
TEST(LineBoxes, ALeaderTooShortToTakeUpTheOverflowLeavesItToTheSpaces) {
  namespace ti = test::items;
  struct row {
    double area, pattern, leader_x, leader_w;
  } rows[] = {
      {104, 4, 99, 0},   // 105 wide with the leader at nothing: the spaces give 1
      {103, 4, 98, 0},   // and 2
      {110, 4, 100, 5},  // the leader gives the 3 the line lacks, the spaces nothing
      // A pattern whose phase (at 120) lies past the leader's room: the
      // leader keeps none of it, what follows ends at the edge as it would
      // with the room kept, the spaces as they are.
      {110, 40, 105, 0},
      {120, 40, 115, 0},
  };
  for (const auto& r : rows) {
    bench b;
    auto s = para_style({.justify = true});
    // 30 + 5 + 30 + 5 + 30 = 100 before the leader, 8 for it, 5 after.
    const line_out out = pack_line(b.sv.line,
                                   args_for(s,
                                            {ti::word("aaaaaa"), ti::space(5, 2, 2), ti::word("bbbbbb"),
                                             ti::space(5, 2, 2), ti::word("cccccc"), leader(r.pattern, 8), ti::word("d")},
                                            113),
                                   page(r.area), area(r.area, 100));
    const std::string at = std::to_string(r.area) + " / " + std::to_string(r.pattern);
    ASSERT_TRUE(out.result && *out.result) << at;
    const linebox& l = std::get<linebox>(**out.result);
    const charsbox* dots = leader_of(l);
    ASSERT_NE(dots, nullptr) << at;
    EXPECT_DOUBLE_EQ(dots->charsbox_x, r.leader_x) << at;
    EXPECT_DOUBLE_EQ(dots->charsbox_w, r.leader_w) << at;
    const auto& last = std::get<charsbox>(l.linebox_content->back());
    EXPECT_DOUBLE_EQ(last.charsbox_x + last.charsbox_w, r.area) << at;
  }
}

// In a right-to-left line the leader's copies are mirrored, not its box:
// they keep to the side of the word they follow, the room past the last
// whole copy going to the other side, as it does left to right.
TEST(LineBoxes, ARightToLeftLineMirrorsTheLeadersCopiesNotItsBox) {
  namespace ti = test::items;
  bench b;
  const css::style::style_ptr rtl = rtl_para_style();
  // Set left to right: the word 0-20, the leader from 20 over 75 (three
  // copies of 20 to 80, room to 95), the number 95-100.
  const line_out out =
      pack_line(b.sv.line, args_for(rtl, {ti::word("aaaa"), leader(20, 0), ti::word("2")}, 25), page(100),
                area(100, 100));
  ASSERT_TRUE(out.result && *out.result);
  const linebox& l = std::get<linebox>(**out.result);
  const charsbox* dots = leader_of(l);
  ASSERT_NE(dots, nullptr);
  EXPECT_DOUBLE_EQ(dots->charsbox_w, 75);
  EXPECT_EQ(dots->charsbox_cs.items.size(), 3u);
  // The copies end where the word begins, at 80 (the box would put them
  // at 5 to 65).
  EXPECT_DOUBLE_EQ(dots->charsbox_x, 20);
}

// A leader set right to left draws each copy from its right end, as a
// right-to-left word is drawn, unless its pattern holds left-to-right
// letters, whose order bidi leaves alone.
TEST(LineBoxes, ARightToLeftLeaderTurnsItsCopiesUnlessItsPatternIsLeftToRight) {
  namespace ti = test::items;
  const css::style::style_ptr rtl = rtl_para_style();
  struct row {
    std::u32string pattern;
    css::box::direction dir;
    std::u32string drawn;  // the glyphs of the leader's box, left to right
  } rows[] = {
      {U"-.", css::box::direction::rtl, U".-.-.-"},
      {U"\u05D0\u05D1", css::box::direction::rtl, U"\u05D1\u05D0\u05D1\u05D0\u05D1\u05D0"},
      {U"ab", css::box::direction::rtl, U"ababab"},
      {U"-.", css::box::direction::ltr, U"-.-.-."},
  };
  for (const row& r : rows) {
    bench b;
    knuth::knuth_leader l;
    l.single_leader_width = 20;
    l.single_leader_content =
        knuth::grapheme_view(std::vector<fonts::grapheme>{ti::grapheme_of(r.pattern[0]), ti::grapheme_of(r.pattern[1])});
    l.leader_textbuf = knuth::shared_text(r.pattern);
    l.leader_direction = r.dir;
    const line_out out = pack_line(
        b.sv.line, args_for(rtl, {ti::word("aaaa"), knuth::knuth_alt::leader{l}, ti::word("2")}, 25), page(100),
        area(100, 100));
    ASSERT_TRUE(out.result && *out.result);
    const charsbox* dots = leader_of(std::get<linebox>(**out.result));
    ASSERT_NE(dots, nullptr);
    std::u32string drawn;
    for (const fonts::grapheme& g : dots->charsbox_cs.items) drawn += g.base_glyph->origin;
    EXPECT_EQ(drawn, r.drawn) << static_cast<int>(r.dir) << " " << static_cast<int>(r.pattern[0]);
  }
}

// A pattern far narrower than its line is drawn a bounded number of times:
// a leader of hair-thin dots across a wide line must not make a box of
// millions of glyphs.
TEST(LineBoxes, ALeaderRepeatsItsPatternAtMostTenThousandTimes) {
  struct row {
    double pattern;
    std::size_t least, most;
  } rows[] = {{10, 1, 9}, {1e-3, 10000, 10000}, {1e-9, 10000, 10000}};
  for (const auto& r : rows) {
    bench b;
    auto s = para_style();
    const line_out out = pack_line(
        b.sv.line, args_for(s, {test::items::word("Summary"), leader(r.pattern, 0), test::items::word("2")}, 40),
        page(100), area(100, 100));
    ASSERT_TRUE(out.result && *out.result);
    const charsbox* dots = leader_of(std::get<linebox>(**out.result));
    ASSERT_NE(dots, nullptr) << r.pattern;
    EXPECT_GE(dots->charsbox_cs.items.size(), r.least) << r.pattern;
    EXPECT_LE(dots->charsbox_cs.items.size(), r.most) << r.pattern;
  }
}

TEST(LineBoxes, EmptyLinesTallLinesAndTheForceFlag) {
  bench b;
  auto s = para_style();
  const double lh = line_h(*s);
  const page_info pi = page(100);

  // Lines that draw nothing: an indent alone, an element's close alone
  // (it opened on no line of ours), nothing at all.
  const std::vector<std::pair<const char*, std::vector<knuth::knuth>>> empty_lines = {
      {"indent", {knuth::make_box(ba::indent{20})}}, {"stray close", {test::items::close(2)}}, {"nothing", {}}};
  for (const auto& [name, line] : empty_lines) {
    double natural = 0;
    for (const knuth::knuth& k : line) natural += knuth::item_width_in_line(k);
    line_out e = pack_line(b.sv.line, args_for(s, line, natural), pi, area(100, 100));
    ASSERT_TRUE(e.result) << name;
    EXPECT_FALSE(*e.result) << name;
    EXPECT_EQ(e.areas, area(100, 100)) << name;
    EXPECT_TRUE(e.open_tags.empty()) << name;
  }

  line_args words = args_for(s, {test::items::word("ab", 5), test::items::forced()}, 10);
  line_out tight = pack_line(b.sv.line, words, pi, area(100, lh / 2));
  EXPECT_FALSE(tight.result);
  words.force = true;
  line_out forced = pack_line(b.sv.line, words, pi, area(100, lh / 2));
  ASSERT_TRUE(forced.result && *forced.result);
  const linebox& l = std::get<linebox>(**forced.result);
  EXPECT_DOUBLE_EQ(forced.areas.container.top, 1000 - lh);
  EXPECT_FALSE(forced.pi.flags.max_page_area);
  EXPECT_EQ(l.linebox_content->size(), 1u);
}

TEST(LineBoxes, InlineElementBrokenOverTwoLines) {
  bench b;
  auto s = para_style();
  // A padded element: 2 points at each side.
  auto u = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
  u->used_padding_left = 2;
  u->used_padding_right = 2;
  knuth::knuth open = test::items::open(2);
  auto o = *knuth::box_as<ba::open>(open);
  o.box_used_style = held<used_style::used_style>(used_style::canonical_used_style(u));
  o.box_element_type = prepack::element_type_alt::original{};
  o.box_style = s;  // a set line height: the test font has no font metrics to read
  open = knuth::make_box(o);

  line_args first = args_for(s, {open, test::items::word("ab", 5)}, 12);
  line_out l1 = pack_line(b.sv.line, first, page(100), area(100, 100));
  ASSERT_TRUE(l1.result && *l1.result);
  const auto& span = std::get<nested_spanbox>(std::get<linebox>(**l1.result).linebox_content->front());
  EXPECT_EQ(span.spanbox_used_style.ptr()->used_padding_right, 0);  // it goes on
  EXPECT_EQ(span.spanbox_used_style.ptr()->used_padding_left, 2);

  ASSERT_EQ(l1.open_tags.size(), 1u);
  const auto& next = *knuth::box_as<ba::open>(l1.open_tags[0]);
  EXPECT_EQ(next.box_start_edge, 0);
  EXPECT_EQ(next.box_used_style.ptr()->used_padding_left, 0);
  EXPECT_TRUE(std::holds_alternative<prepack::element_type_alt::remaining>(next.box_element_type));

  line_args second = args_for(s, {test::items::word("cd", 5), test::items::close(2), test::items::forced()}, 12);
  second.open_tags = l1.open_tags;
  line_out l2 = pack_line(b.sv.line, second, l1.pi, l1.areas);
  ASSERT_TRUE(l2.result && *l2.result);
  const auto& span2 = std::get<nested_spanbox>(std::get<linebox>(**l2.result).linebox_content->front());
  EXPECT_EQ(span2.spanbox_used_style.ptr()->used_padding_right, 2);
  EXPECT_EQ(span2.spanbox_used_style.ptr()->used_padding_left, 0);
  EXPECT_TRUE(l2.open_tags.empty());
}

// A line's indent is set before the elements carried over from the line
// before: the carried span starts after the indent, not around it (the
// indent itself draws nothing).
TEST(LineBoxes, AnIndentComesBeforeTheElementsCarriedOver) {
  bench b;
  auto s = para_style();
  knuth::knuth open = test::items::open(2);
  auto o = *knuth::box_as<ba::open>(open);
  o.box_style = s;  // a set line height: the test font has no font metrics to read
  const knuth::knuth carried = continue_open_item(knuth::make_box(o));
  for (const bool plain : {true, false}) {
    std::vector<knuth::knuth> line = {knuth::make_box(ba::indent{12}), test::items::word("cd", 5),
                                      test::items::close(2), test::items::forced()};
    if (!plain) line.insert(line.begin() + 2, positioned_item());
    line_args a = args_for(s, line, 24);
    a.open_tags = {carried};
    const line_out out = pack_line(b.sv.line, a, page(100), area(100, 100));
    ASSERT_TRUE(out.result && *out.result) << plain;
    const linebox& l = std::get<linebox>(**out.result);
    EXPECT_EQ(l.linebox_indent, std::optional<real>(12)) << plain;
    ASSERT_EQ(l.linebox_content->size(), 1u) << plain;
    const auto& span = std::get<nested_spanbox>(l.linebox_content->back());
    EXPECT_DOUBLE_EQ(span.spanbox_x, 12) << plain;
    EXPECT_TRUE(out.open_tags.empty()) << plain;
  }
}

// A line too tall for its area hands back the elements it came with, not
// those it would have left open; forced into the area, it leaves both its
// own element and the one carried over open. Plain and general lines alike,
// the carried element given as a list of the line's own or read in place.
TEST(LineBoxes, ARefusedLineHandsBackTheElementsItCameWith) {
  bench b;
  auto s = para_style();
  knuth::knuth open = test::items::open(2);
  auto o = *knuth::box_as<ba::open>(open);
  o.box_style = s;  // a set line height: the test font has no font metrics to read
  const std::vector<knuth::knuth> carried = {continue_open_item(knuth::make_box(o))};
  for (const bool plain : {true, false}) {
    for (const bool in_place : {true, false}) {
      std::vector<knuth::knuth> line = {test::items::word("ab", 5), knuth::make_box(o), test::items::word("cd", 5)};
      if (!plain) line.push_back(positioned_item());
      line_args a = args_for(s, line, 12);
      if (in_place) a.open_tags_at = &carried;
      else a.open_tags = carried;
      const line_out refused = pack_line(b.sv.line, a, page(100), area(100, line_h(*s) / 2));
      EXPECT_FALSE(refused.result) << plain << in_place;
      EXPECT_EQ(refused.open_tags, carried) << plain << in_place;
      a.force = true;
      const line_out forced = pack_line(b.sv.line, a, page(100), area(100, line_h(*s) / 2));
      EXPECT_TRUE(forced.result && *forced.result) << plain << in_place;
      EXPECT_EQ(forced.open_tags.size(), 2u) << plain << in_place;
    }
  }
}

// Boxes hold their metrics by identity: a record is shared only by equal
// bits, so that nothing a reader could tell apart shares a record, and a
// record put out of the memo leaves the boxes holding it unchanged. Equal
// metrics are usually one record, not surely (the memo puts records out).
TEST(LineBoxes, MetricsRecordsAreSharedByTheirBits) {
  using m = font_metrics::font_metrics_scaled;
  using bits = std::array<std::uint32_t, 5>;
  const m base{8, 2, 2, 0.5f, -1};
  const held<m> kept = shared_metrics(base);
  ASSERT_TRUE(kept.ptr());
  EXPECT_EQ(*kept.ptr(), base);
  EXPECT_EQ(shared_metrics(base), kept);
  // Each pair differs in one field; each value is asked for right after
  // the other, while it is surely kept.
  const std::pair<m, m> apart[] = {
      {base, {9, 2, 2, 0.5f, -1}},   {base, {8, 3, 2, 0.5f, -1}},    {base, {8, 2, 1, 0.5f, -1}},
      {base, {8, 2, 2, 0.25f, -1}},  {base, {8, 2, 2, 0.5f, -2}},    {{8, 2, 2, 0.0f, -1}, {8, 2, 2, -0.0f, -1}},
      {{0.0f, 2, 2, 0, 0}, {-0.0f, 2, 2, 0, 0}}, {{8, 2, 2, 0, 0.0f}, {8, 2, 2, 0, -0.0f}}};
  for (const auto& [x, y] : apart) {
    const held<m> hx = shared_metrics(x), hy = shared_metrics(y);
    EXPECT_NE(hx, hy);
    EXPECT_EQ(std::bit_cast<bits>(*hx.ptr()), std::bit_cast<bits>(x));
    EXPECT_EQ(std::bit_cast<bits>(*hy.ptr()), std::bit_cast<bits>(y));
  }
  // +0 and -0 are equal values but not equal bits. Over many values some
  // pair's two hashes fall in one set, where only the key's bits keep them
  // apart; whichever is asked for second must not get the first's record.
  for (int i = 0; i < 64; ++i) {
    const m x{static_cast<float>(i), 2, 2, 0.0f, -1}, y{static_cast<float>(i), 2, 2, -0.0f, -1};
    const held<m> hx = shared_metrics(x), hy = shared_metrics(y);
    EXPECT_NE(hx, hy) << i;
    EXPECT_TRUE(std::signbit(hy.ptr()->underline_thick)) << i;
  }
  // Many more values than the memo keeps: each still gets its own.
  std::vector<held<m>> many;
  for (int i = 0; i < 300; ++i) many.push_back(shared_metrics({static_cast<float>(i), 1, 0, 0, 0}));
  for (int i = 0; i < 300; ++i) EXPECT_EQ(many[i].ptr()->up, static_cast<float>(i));
  EXPECT_EQ(*kept.ptr(), base);

  // The lines of a paragraph and their spans hold its strut's one record.
  bench b;
  auto s = para_style();
  knuth::knuth open = test::items::open(2);
  auto o = *knuth::box_as<ba::open>(open);
  o.box_style = s;
  o.box_element_type = prepack::element_type_alt::original{};
  open = knuth::make_box(o);
  line_out l1 = pack_line(b.sv.line, args_for(s, {open, test::items::word("ab", 5)}, 12), page(100), area(100, 100));
  line_out l2 = pack_line(b.sv.line, args_for(s, {test::items::word("cd", 5), test::items::forced()}, 10), l1.pi,
                          l1.areas);
  ASSERT_TRUE(l1.result && *l1.result && l2.result && *l2.result);
  const linebox& b1 = std::get<linebox>(**l1.result);
  const linebox& b2 = std::get<linebox>(**l2.result);
  EXPECT_EQ(*b1.linebox_font_metrics.ptr(), strut);
  EXPECT_EQ(b1.linebox_font_metrics, b2.linebox_font_metrics);
  EXPECT_EQ(std::get<nested_spanbox>(b1.linebox_content->front()).spanbox_font_metrics, b1.linebox_font_metrics);
}

TEST(LineBoxes, RelativelyPositionedSpansMoveWithTheirText) {
  bench b;
  auto s = para_style();
  auto moved = std::make_shared<css::style::style>(*s);
  moved->position = css::box::position_relative{};
  auto u = std::make_shared<css::style::misc_uninh_props>(*moved->misc_uninh_props);
  u->mu_top = css::box::position_offset_length{4};
  u->mu_left = css::box::position_offset_length{3};
  moved->misc_uninh_props = u;
  auto line_with = [&](const css::style::style_ptr& span_style) {
    knuth::knuth open = test::items::open();
    auto o = *knuth::box_as<ba::open>(open);
    o.box_style = span_style;
    line_args a = args_for(s, {test::items::word("ab", 5), test::items::glue(), knuth::make_box(o),
                               test::items::word("cd", 5), test::items::close(), test::items::forced()},
                           23);
    line_out out = pack_line(b.sv.line, a, page(100), area(100, 100));
    EXPECT_TRUE(out.result && *out.result);
    return std::get<linebox>(**out.result);
  };
  const linebox still = line_with(s), shifted = line_with(moved);
  ASSERT_EQ(still.linebox_content->size(), 2u);
  ASSERT_EQ(shifted.linebox_content->size(), 2u);
  // The text before the span stays; the span and its text move right 3
  // and down 4.
  EXPECT_EQ(std::get<charsbox>(shifted.linebox_content->front()).charsbox_x,
            std::get<charsbox>(still.linebox_content->front()).charsbox_x);
  const auto& a = std::get<nested_spanbox>(still.linebox_content->back());
  const auto& m = std::get<nested_spanbox>(shifted.linebox_content->back());
  EXPECT_DOUBLE_EQ(m.spanbox_x, a.spanbox_x + 3);
  EXPECT_DOUBLE_EQ(m.spanbox_y, a.spanbox_y - 4);
  EXPECT_DOUBLE_EQ(m.spanbox_dx, 3);
  const auto& ac = std::get<charsbox>(a.spanbox_content->front());
  const auto& mc = std::get<charsbox>(m.spanbox_content->front());
  EXPECT_DOUBLE_EQ(mc.charsbox_x, ac.charsbox_x + 3);
  EXPECT_DOUBLE_EQ(mc.charsbox_y, ac.charsbox_y - 4);
}

TEST(LineBoxes, TheFirstLineIsWrappedInItsPseudoElement) {
  bench b;
  auto s = para_style();
  auto fl = para_style(style_opts{true});  // any other style stands for the first line's
  for (std::int64_t n : {1, 2}) {
    line_args a = args_for(s, {test::items::word("ab", 5), test::items::forced()}, 10);
    a.first_line = style_ref(fl);
    a.n = n;
    line_out out = pack_line(b.sv.line, a, page(100), area(100, 100));
    ASSERT_TRUE(out.result && *out.result) << n;
    const auto& content = *std::get<linebox>(**out.result).linebox_content;
    ASSERT_EQ(content.size(), 1u) << n;
    const auto* wrap = std::get_if<nested_spanbox>(&content.front());
    const bool wrapped = wrap != nullptr &&
                         std::holds_alternative<prepack::element_origin_alt::first_line>(*wrap->spanbox_element_origin);
    // Only the paragraph's first line is the ::first-line box.
    EXPECT_EQ(wrapped, n == 1) << n;
    if (wrapped) {
      EXPECT_EQ(wrap->spanbox_style, style_ref(fl));
    }
  }
}

TEST(LineBoxes, TaggedOutputPutsASpaceAfterTheLastWordOfALineEndingAtASpace) {
  bench b;
  auto s = para_style();
  page_info pi = page(100);
  general g = *pi.general;
  g.generate_tagged_pdf = 7;
  pi.general = shared<general>(g);
  struct row {
    knuth::break_type brk;
    bool space;
  } rows[] = {{knuth::break_type::other_break_type_nonzero_width, true}, {knuth::break_type::hyphen, false}};
  for (const auto& r : rows) {
    line_args a = args_for(s, {test::items::word("ab", 5), test::items::glue(), test::items::word("cd", 5)}, 23);
    a.break_type = r.brk;
    line_out out = pack_line(b.sv.line, a, pi, area(100, 100));
    ASSERT_TRUE(out.result && *out.result);
    const auto& content = *std::get<linebox>(**out.result).linebox_content;
    const auto& last = std::get<charsbox>(content.back());
    EXPECT_EQ(std::holds_alternative<charsbox_lrspace_alt::rspace>(last.charsbox_lrspace), r.space);
  }
}

TEST(LineBoxes, PositionedBlocksMetInALineGoToThePage) {
  const prepack::block blk = positioned_block();
  page_info pi = add_outflow(css::box::direction::rtl, areas::area{500, 0, 10, 90}, {shared<prepack::block>(blk)},
                             page(100));
  const auto placed = rlist::to_list(pi.accum->abs_blocks);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].pos.ptr()->x, 90);
  EXPECT_EQ(placed[0].pos.ptr()->x_kind, static_pos::static_pos_x::right);
  EXPECT_EQ(placed[0].pos.ptr()->y, 500);

  prepack::block in_flow;
  in_flow.block_style = style_ref(css::style::initial_style());
  EXPECT_THROW(add_outflow(css::box::direction::ltr, areas::area{}, {shared<prepack::block>(in_flow)}, page(100)),
               abort::program_error);
}

// The bits of a place, which tell a negative zero from a zero: the page
// writes them apart.
std::uint64_t bits_of(real r) { return std::bit_cast<std::uint64_t>(r.v); }

// Whether two lines' boxes are the same, a span's font metrics compared by
// value: each packing of a line makes its own. A chars box's places are
// compared by their bits.
bool same_boxes(const spanboxes& a, const spanboxes& b) {
  if (a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i) {
    const auto* sa = std::get_if<nested_spanbox>(&(*a)[i]);
    const auto* sb = std::get_if<nested_spanbox>(&(*b)[i]);
    if (!sa || !sb) {
      if (!((*a)[i] == (*b)[i])) return false;
      const auto* ca = std::get_if<charsbox>(&(*a)[i]);
      const auto* cb = std::get_if<charsbox>(&(*b)[i]);
      if (ca && cb &&
          (bits_of(ca->charsbox_x) != bits_of(cb->charsbox_x) || bits_of(ca->charsbox_y) != bits_of(cb->charsbox_y) ||
           bits_of(ca->charsbox_w) != bits_of(cb->charsbox_w)))
        return false;
      continue;
    }
    nested_spanbox own = *sa;
    own.spanbox_font_metrics = sb->spanbox_font_metrics;
    own.spanbox_content = sb->spanbox_content;
    const auto &ma = sa->spanbox_font_metrics.ptr(), &mb = sb->spanbox_font_metrics.ptr();
    if (!(own == *sb) || !ma || !mb || !(*ma == *mb) || !same_boxes(sa->spanbox_content, sb->spanbox_content))
      return false;
  }
  return true;
}

// Whether every list of a line box, its spans' and its runs' segments
// included, holds no room past its boxes: a plain line's are made at the
// size counted for them, and a count off by one keeps room for nothing on
// every line.
bool made_to_size(const spanboxes& bs) {
  if (bs->capacity() != bs->size()) return false;
  for (const spanbox& b : *bs) {
    if (const auto* c = std::get_if<charsbox>(&b)) {
      if (c->charsbox_extra->capacity() != c->charsbox_extra->size()) return false;
    } else if (const auto* n = std::get_if<nested_spanbox>(&b); n && !made_to_size(n->spanbox_content)) {
      return false;
    }
  }
  return true;
}

// `word` as shaped graphemes with no text of their own (a piece overflow
// wrap cut), which a plain line reads apart from word boxes and other text.
knuth::knuth grapheme_run(const std::string& text, double per_char, css::style::style_ptr st) {
  const knuth::knuth made = test::items::word(text, per_char, std::move(st));
  return knuth::make_box(ba::grapheme_seq{knuth::box_as<ba::non_word>(made)->t});
}

// A line of plain pieces is set by its own path; a positioned block in it
// sends it down the general conversion without changing its boxes, so each
// line is packed both ways and the two must agree box for box, on the
// line's place and width, and on the elements left open; the plain line's
// lists are made to size. The rows run with their words as other text, as
// word boxes and as grapheme runs, which each path reads apart.
TEST(LineBoxes, PlainLinesPackAsTheGeneralConversionPacksThem) {
  bench b;
  auto s = para_style();
  auto justified = para_style(style_opts{true});
  auto spaced = std::make_shared<css::style::style>(*s);
  auto mi = std::make_shared<css::style::misc_inh_props>(*spaced->misc_inh_props);
  mi->mi_word_spacing = css::box::word_spacing_length{2};
  spaced->misc_inh_props = mi;
  const auto open_in = [](const css::style::style_ptr& st, double edge) {
    knuth::knuth o = test::items::open(edge);
    auto v = *knuth::box_as<ba::open>(o);
    v.box_style = st;  // a set line height: the test font has no metrics to read
    return knuth::make_box(v);
  };
  using test::items::close;
  using test::items::glue;
  const knuth::knuth ind = knuth::make_box(ba::indent{12}), o1 = open_in(s, 2), o2 = open_in(s, 1);
  // Spans set off their parent's baseline or aligned to the line, which
  // move their children (and a nested span's) where they lie.
  const auto aligned = [&](css::box::vertical_align v) {
    auto st = std::make_shared<css::style::style>(*s);
    st->vertical_align = v;
    return open_in(st, 1);
  };
  using vk = css::box::vertical_align_keyword;
  const knuth::knuth sup = aligned(vk::super), sub = aligned(vk::sub), raised = aligned(css::box::vertical_align_length{3}),
                     top = aligned(vk::top), bottom = aligned(vk::bottom), center = aligned(vk::center),
                     text_top = aligned(vk::text_top), text_bottom = aligned(vk::text_bottom),
                     middle = aligned(vk::middle);
  const knuth::knuth hyphen = knuth::knuth_alt::penalty{
      knuth::penalty_alt::soft{4, knuth::grapheme_view(std::vector<fonts::grapheme>{test::items::grapheme_of(U'-')}),
                               {}},
      50};
  const knuth::knuth cjk = knuth::knuth_alt::glue{knuth::glue_alt::zero_width_cjk{2, {}, {}}, 0};
  const knuth::knuth hard = knuth::knuth_alt::penalty{knuth::penalty_alt::hard{}, 0};

  const knuth::knuth positioned = positioned_item();
  // Character-like spaces: a no-break space, and an em space of another
  // width, so that a code point or width taken from the wrong one shows.
  const auto charlike = [](char32_t c, double w) {
    ba::charlike_space cs;
    cs.width = w;
    cs.code_point = c;
    return knuth::make_box(cs);
  };
  const knuth::knuth nbsp = charlike(0xA0, 3), emsp = charlike(0x2003, 6);
  const knuth::knuth lf = knuth::make_box(ba::newline{});
  knuth::knuth rtl_open = open_in(s, 1);
  {
    auto v = *knuth::box_as<ba::open>(rtl_open);
    v.box_dir = css::box::direction::rtl;
    rtl_open = knuth::make_box(v);
  }

  struct row {
    std::string name;
    std::vector<knuth::knuth> line;
    std::vector<knuth::knuth> open_tags;  // carried from the line before
    std::vector<knuth::knuth> trailing = {};  // what follows the line's break
  };
  using make_word = knuth::knuth (*)(const std::string&, double, css::style::style_ptr);
  for (const auto& [kind, make] : {std::pair<const char*, make_word>{" (text)", &test::items::word},
                                   std::pair<const char*, make_word>{" (words)", &test::items::real_word},
                                   std::pair<const char*, make_word>{" (grapheme runs)", &grapheme_run}}) {
    const auto word = [make](const std::string& text) { return make(text, 5, {}); };
    const std::vector<row> rows = {
        // Spaces of two shapes, so that a stretch or shrink taken from the
        // wrong glue shows.
        {"plain", {word("ab"), glue(), word("cdef"), glue(4, 1, 2), word("g"), glue()}, {}},
        {"plain and too long", {word("abcdefg"), glue(), word("abcdefgh"), glue(4, 1, 2), word("abcd"), glue()}, {}},
        {"soft hyphen at the end", {ind, word("ab"), glue(), word("hy"), hyphen}, {}},
        // Only a line's last penalty is set: the others draw nothing.
        {"soft hyphens inside the line",
         {word("ab"), hyphen, word("cd"), glue(), word("ef"), hyphen, glue(), word("g")},
         {}},
        {"hard penalty at the end", {word("ab"), hyphen, glue(), word("cd"), hard}, {}},
        // The last penalty is the last of everything set, what follows the
        // break too: a hyphen with spaces after it draws nothing.
        {"soft hyphen before what follows the break", {word("ab"), glue(), word("hy"), hyphen}, {}, {glue()}},
        {"what follows the break ends in a soft hyphen", {word("ab"), glue(), word("cd")}, {}, {glue(), hyphen}},
        {"an indent before a carried span", {ind, word("ab"), close(2), glue(), word("cd")}, {o1}},
        {"zero-width cjk glue", {word("ab"), cjk, word("cd"), cjk, word("e"), glue(), word("fg")}, {}},
        {"stray close", {word("ab"), glue(), close(2), word("cd"), glue(), word("e")}, {}},
        {"nested spans closing inside",
         {o1, word("ab"), o2, word("c"), glue(), close(1), word("de"), close(2), glue(), word("f")},
         {}},
        {"carried span closes, a new one stays open",
         {word("ab"), close(2), glue(), o2, word("cd"), glue(), o1, word("e"), glue()},
         {o1}},
        {"span with word spacing",
         {glue(), open_in(spaced, 0), word("ab"), glue(), word("cd"), close(), glue(), word("e")},
         {}},
        {"raised and lowered spans",
         {word("ab"), glue(), sup, word("c"), close(1), glue(), sub, word("d"), close(1), glue(), raised, word("e"),
          glue(), word("f"), close(1)},
         {}},
        {"spans aligned to the line",
         {top, word("ab"), close(1), glue(), bottom, word("c"), close(1), glue(), center, word("d"), glue(), close(1),
          word("e")},
         {}},
        {"nested spans off their baselines",
         {sup, word("a"), text_top, word("b"), middle, word("c"), close(1), close(1), glue(), top, word("d"), sub,
          word("e"), close(1), close(1), glue(), text_bottom, word("f"), o2, word("g"), close(1), close(1)},
         {}},
        {"spans aligned to the line inside one that moves",
         {sub, word("a"), close(1), glue(), bottom, word("b"), top, word("c"), close(1), glue(), center, word("d"),
          close(1), close(1), glue(), sup, word("e"), close(1)},
         {}},
        {"a raised span carried over, one aligned to the line stays open",
         {word("ab"), close(1), glue(), bottom, word("cd"), glue(), sup, word("e"), glue()},
         {sup}},
        // A character-like space is a box of its own: it ends the run before
        // it, takes no stretch, and stops the trimming at either end.
        {"a no-break space alone", {nbsp}, {}},
        {"no-break spaces inside words",
         {word("ab"), nbsp, word("cd"), glue(), word("e"), emsp, word("fg"), glue(4, 1, 2), word("h")},
         {}},
        {"doubled no-break spaces", {word("ab"), nbsp, nbsp, word("cd"), glue(), word("e"), emsp, nbsp}, {}},
        {"no-break spaces between spaces",
         {word("ab"), glue(), nbsp, glue(4, 1, 2), word("cd"), glue(), emsp, glue(), word("e")},
         {}},
        {"no-break spaces at the line's ends", {glue(), nbsp, word("ab"), glue(), word("cd"), nbsp, glue()}, {}},
        {"a no-break space after an indent and before a hyphen", {ind, nbsp, word("ab"), glue(), word("hy"), hyphen}, {}},
        // A marker's "1&nbsp;", and spans that hold only a no-break space
        // at the line's ends, past the glue trimmed there.
        {"a no-break space ending a span", {o1, word("1"), nbsp, close(2), word("ab"), glue(), word("cd")}, {}},
        {"spans of a no-break space at the line's ends",
         {glue(), o1, nbsp, close(2), glue(), word("ab"), glue(), o2, glue(), emsp, glue(), close(1), glue()},
         {}},
        {"a no-break space in a raised span left open", {word("ab"), glue(), sup, nbsp, word("c"), glue()}, {}},
        {"a no-break space in a span with word spacing",
         {glue(), open_in(spaced, 0), word("ab"), nbsp, word("cd"), close(), glue(), word("e")},
         {}},
        {"a no-break space in a right-to-left span", {word("ab"), glue(), rtl_open, nbsp, word("c"), close(1)}, {}},
        // A line feed goes with the spaces at the line's ends; one that
        // stays is a box of its own, which ends the run before it.
        {"a line feed before a forced break", {word("ab"), glue(), word("cd"), lf, hard}, {}},
        {"a space and a line feed at the end", {word("ab"), glue(4, 1, 2), word("cd"), glue(), lf}, {}},
        {"a line feed alone", {lf}, {}},
        {"an indent and a line feed", {ind, lf}, {}},
        {"line feeds inside the line",
         {lf, glue(), word("ab"), lf, word("cd"), glue(), lf, glue(4, 1, 2), word("e"), glue(), word("fg")},
         {}},
        {"a line feed beside no-break spaces", {word("ab"), nbsp, lf, word("cd"), glue(), lf, emsp, word("e")}, {}},
        {"line feeds in spans at the line's ends",
         {o1, lf, close(2), glue(), word("ab"), glue(), o2, word("cd"), glue(), lf, close(1)},
         {}},
        {"a line feed in a raised span left open", {word("ab"), glue(), sup, word("c"), lf, word("d"), glue()}, {}},
    };
    for (const row& r : rows) {
      for (const auto& para : {s, justified})
        for (knuth::break_type brk :
             {knuth::break_type::other_break_type_nonzero_width, knuth::break_type::forced_short_break}) {
          const std::string at = r.name + kind + (para == justified ? " justified" : " left") +
                                 (brk == knuth::break_type::forced_short_break ? " forced break" : " other break");
          double natural = 0;
          for (const knuth::knuth& k : r.line) natural += knuth::item_width_in_line(k);
          const auto pack = [&](std::vector<knuth::knuth> line) {
            line_args a = args_for(para, std::move(line), natural);
            a.break_type = brk;
            a.open_tags = r.open_tags;
            a.trailing = knuth::from_vector(r.trailing);
            return pack_line(b.sv.line, a, page(100), area(100, 100));
          };
          std::vector<knuth::knuth> with_block = r.line;
          with_block.insert(with_block.begin() + 1, positioned);
          const line_out plain = pack(r.line), general = pack(with_block);
          ASSERT_TRUE(plain.result && *plain.result) << at;
          ASSERT_TRUE(general.result && *general.result) << at;
          // The block did go through the general conversion.
          EXPECT_EQ(rlist::to_list(general.pi.accum->abs_blocks).size(), 1u) << at;
          const linebox& p = std::get<linebox>(**plain.result);
          const linebox& g = std::get<linebox>(**general.result);
          EXPECT_EQ(p.linebox_x, g.linebox_x) << at;
          EXPECT_EQ(p.linebox_w, g.linebox_w) << at;
          EXPECT_TRUE(same_boxes(p.linebox_content, g.linebox_content)) << at;
          EXPECT_TRUE(made_to_size(p.linebox_content)) << at;
          EXPECT_EQ(p.linebox_base, g.linebox_base) << at;
          EXPECT_EQ(p.linebox_indent, g.linebox_indent) << at;
          EXPECT_TRUE(plain.areas == general.areas) << at;
          EXPECT_TRUE(plain.open_tags == general.open_tags) << at;
          // Read in place from a longer list (a total-fit line is a stretch
          // of its paragraph's items), the line stops at its end, both ways.
          const auto pack_in_place = [&](std::vector<knuth::knuth> line) {
            const std::size_t n = line.size();
            line.push_back(word("zz"));
            line.push_back(glue());
            line.push_back(o2);
            line_args a = args_for(para, std::move(line), natural);
            a.line_end = a.line.begin();
            for (std::size_t i = 0; i < n; ++i) ++a.line_end;
            a.break_type = brk;
            a.open_tags = r.open_tags;
            a.trailing = knuth::from_vector(r.trailing);
            return pack_line(b.sv.line, a, page(100), area(100, 100));
          };
          for (const auto& [given, want] : {std::pair{pack_in_place(r.line), &plain},
                                            std::pair{pack_in_place(with_block), &general}}) {
            ASSERT_TRUE(given.result && *given.result) << at;
            const linebox& x = std::get<linebox>(**given.result);
            const linebox& y = std::get<linebox>(**want->result);
            EXPECT_EQ(x.linebox_w, y.linebox_w) << at;
            EXPECT_TRUE(same_boxes(x.linebox_content, y.linebox_content)) << at;
            EXPECT_TRUE(given.open_tags == want->open_tags) << at;
          }
        }
    }
  }
}

// A line box written out whole, every coordinate by its bits, so that two
// conversions that round one step apart differ here.
void write_boxes(std::ostringstream& out, const spanbox_list& bs);
void write_box(std::ostringstream& out, const spanbox& b) {
  const auto bits = [&](double v) { out << std::hex << std::bit_cast<std::uint64_t>(v) << std::dec << ' '; };
  if (auto* c = std::get_if<charsbox>(&b)) {
    out << "c ";
    bits(c->charsbox_x), bits(c->charsbox_y), bits(c->charsbox_w);
    out << c->charsbox_cs.items.size() << ' ';
    for (const charsbox_content& e : *c->charsbox_extra) bits(e.content_x);
  } else if (auto* n = std::get_if<nested_spanbox>(&b)) {
    out << "s ";
    bits(n->spanbox_x), bits(n->spanbox_y), bits(n->spanbox_w), bits(n->spanbox_base), bits(n->spanbox_dx);
    out << (n->spanbox_content_order == content_order::reverse_of_logical_order ? "r" : "l") << " (";
    write_boxes(out, *n->spanbox_content);
    out << ") ";
  } else {
    const box& ib = std::get<box>(b);
    out << "b ";
    bits(ib.box_x), bits(ib.box_y), bits(ib.box_w);
  }
}
void write_boxes(std::ostringstream& out, const spanbox_list& bs) {
  for (const spanbox& b : bs) write_box(out, b);
}
std::uint64_t fnv(const std::string& s) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
  return h;
}

// The letters of a line with their x, and every span's content kept
// inside its padding: a span's children lie between its border box's edges
// less its padding on each side.
void read_line(const spanbox_list& bs, std::vector<std::pair<double, char>>& words, std::vector<std::string>& faults) {
  for (const spanbox& b : bs) {
    if (auto* c = std::get_if<charsbox>(&b)) {
      // Words set side by side are merged into one run, which holds them
      // from left to right.
      double at = c->charsbox_x;
      for (const auto& g : c->charsbox_cs.items)
        if (g.base_glyph && g.base_glyph->origin != U' ')
          words.push_back({at += 1e-6, static_cast<char>(g.base_glyph->origin)});
      continue;
    }
    const auto& n = std::get<nested_spanbox>(b);
    const used_style::used_style& u = *n.spanbox_used_style.ptr();
    const double lo = n.spanbox_x + u.used_padding_left, hi = n.spanbox_x + n.spanbox_w - u.used_padding_right;
    for (const spanbox& k : *n.spanbox_content)
      if (auto* c = std::get_if<charsbox>(&k);
          c && !c->charsbox_cs.items.empty() &&
          (c->charsbox_x < lo - 1e-9 || c->charsbox_x + c->charsbox_w > hi + 1e-9))
        faults.push_back(std::string(1, static_cast<char>(c->charsbox_cs.items.front().base_glyph->origin)) +
                         " outside its span's padding");
    read_line(*n.spanbox_content, words, faults);
  }
}

// In a right-to-left line, or inside a right-to-left span, each box is
// reflected once, by what holds it, and a span's content goes with the
// span: text keeps the order its own direction gives it at every depth,
// and stays inside its span's padding on the side that padding is on.
TEST(LineBoxes, SpansKeepTheirContentsOrderAndPaddingInEitherDirection) {
  bench b;
  auto ltr_para = para_style();
  const css::style::style_ptr rtl_para = rtl_para_style();
  // Padding 3 on the left and 1 on the right; the open and close items
  // carry the start and end sides by the span's direction.
  auto u = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
  u->used_padding_left = 3;
  u->used_padding_right = 1;
  const held<used_style::used_style> padded(used_style::canonical_used_style(u));
  const auto open = [&](bool rtl) {
    auto o = *knuth::box_as<ba::open>(test::items::open(rtl ? 1 : 3, ltr_para));
    o.box_style = ltr_para;  // a set line height: the test font has no metrics to read
    o.box_used_style = padded;
    o.box_dir = rtl ? css::box::direction::rtl : css::box::direction::ltr;
    return knuth::make_box(o);
  };
  const auto close = [](bool rtl) { return test::items::close(rtl ? 3 : 1); };
  const auto w = [](const char* t) { return test::items::word(t, 4); };
  const auto sp = [] { return test::items::glue(2, 0, 0); };
  const bool R = true, L = false;
  struct row {
    const char* name;
    bool rtl_line;
    std::vector<knuth::knuth> line;
    const char* left_to_right;
  };
  const std::vector<row> rows = {
      {"right-to-left span in a right-to-left line", true,
       {w("a"), sp(), open(R), w("b"), sp(), w("c"), close(R), sp(), w("d")}, "dcba"},
      {"left-to-right span in a right-to-left line", true,
       {w("a"), sp(), open(L), w("b"), sp(), w("c"), close(L), sp(), w("d")}, "dbca"},
      {"left-to-right span in a right-to-left span", false,
       {w("a"), sp(), open(R), w("b"), sp(), open(L), w("c"), sp(), w("e"), close(L), close(R), sp(), w("d")},
       "acebd"},
      {"three levels in a right-to-left line", true,
       {w("a"), sp(), open(R), w("b"), sp(), open(L), w("c"), sp(), open(R), w("e"), sp(), w("f"), close(R),
        close(L), close(R), sp(), w("d")},
       "dcfeba"},
      {"a right-to-left span left open in a right-to-left line", true,
       {w("a"), sp(), open(R), w("b"), sp(), open(L), w("c"), sp(), w("e")}, "ceba"},
  };
  for (const row& r : rows) {
    double natural = 0;
    for (const knuth::knuth& k : r.line) natural += knuth::item_width_in_line(k);
    line_out l = pack_line(b.sv.line, args_for(r.rtl_line ? rtl_para : ltr_para, r.line, natural), page(300),
                           area(300, 100));
    ASSERT_TRUE(l.result && *l.result) << r.name;
    std::vector<std::pair<double, char>> words;
    std::vector<std::string> faults;
    read_line(*std::get<linebox>(**l.result).linebox_content, words, faults);
    std::sort(words.begin(), words.end());
    std::string seen;
    for (const auto& [x, ch] : words) seen += ch;
    EXPECT_EQ(seen, r.left_to_right) << r.name;
    EXPECT_TRUE(faults.empty()) << r.name << ": " << (faults.empty() ? "" : faults.front());
  }
}

// Reflected in a right-to-left line, a span's margin box changes sides,
// its margins do not: the left margin stays between the span and what
// lies to its left.
TEST(LineBoxes, ASpanReflectedKeepsEachMarginOnItsSide) {
  bench b;
  const css::style::style_ptr rtl_para = rtl_para_style();
  auto u = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
  used_style::four_used_margins m;
  m.used_margin_left0 = 5;
  m.used_margin_right0 = 1;
  u->used_margins = m;
  const held<used_style::used_style> margined(used_style::canonical_used_style(u));
  for (const bool span_rtl : {false, true}) {
    auto o = *knuth::box_as<ba::open>(test::items::open(span_rtl ? 1 : 5, rtl_para));
    o.box_style = rtl_para;  // a set line height: the test font has no metrics to read
    o.box_used_style = margined;
    o.box_dir = span_rtl ? css::box::direction::rtl : css::box::direction::ltr;
    const std::vector<knuth::knuth> line = {
        test::items::word("a", 4),  test::items::glue(2, 0, 0),           knuth::make_box(o),
        test::items::word("b", 4),  test::items::close(span_rtl ? 5 : 1), test::items::glue(2, 0, 0),
        test::items::word("dd", 4)};
    double natural = 0;
    for (const knuth::knuth& k : line) natural += knuth::item_width_in_line(k);
    line_out l = pack_line(b.sv.line, args_for(rtl_para, line, natural), page(300), area(300, 100));
    ASSERT_TRUE(l.result && *l.result);
    const spanbox_list& bs = *std::get<linebox>(**l.result).linebox_content;
    ASSERT_EQ(bs.size(), 3u);
    // "dd" at the left (its run takes the space after it), "a" at the right.
    const auto& dd = std::get<charsbox>(bs[0]);
    const auto& span = std::get<nested_spanbox>(bs[1]);
    const auto& a = std::get<charsbox>(bs[2]);
    EXPECT_DOUBLE_EQ(span.spanbox_x - (dd.charsbox_x + 8), 2 + 5) << span_rtl;
    EXPECT_DOUBLE_EQ(a.charsbox_x - (span.spanbox_x + span.spanbox_w), 2 + 1) << span_rtl;
  }
}

// Spans set right to left nested in spans of either direction, each box
// reflected by the right-to-left span or line that holds it and moved with
// the spans enclosing that one, with start and end edges apart (the
// children shift before they are reflected) and widths that round. A
// change in how the reflections are made must give the same boxes, bit for
// bit.
TEST(LineBoxes, NestedRightToLeftSpansReflectTheirContentAsBefore) {
  bench b;
  auto ltr_para = para_style();
  const css::style::style_ptr rtl_para = rtl_para_style();
  const auto open = [&](bool rtl, double edge) {
    auto o = *knuth::box_as<ba::open>(test::items::open(edge, ltr_para));
    o.box_style = ltr_para;  // a set line height: the test font has no metrics to read
    o.box_dir = rtl ? css::box::direction::rtl : css::box::direction::ltr;
    return knuth::make_box(o);
  };
  const auto word = [](const std::string& t, double per_char) { return test::items::word(t, per_char); };
  const auto rtl_word = [](const std::string& t, double per_char) {
    knuth::knuth w = test::items::word(t, per_char);
    auto nw = *knuth::box_as<ba::non_word>(w);
    nw.t.direction = css::box::direction::rtl;
    return knuth::make_box(nw);
  };
  using test::items::close;
  using test::items::glue;
  // An atomic inline with margins apart, which reflect with its box.
  const auto inline_box = [&](double w) {
    auto u = std::make_shared<used_style::used_style>(*used_style::zero_used_style());
    used_style::four_used_margins m;
    m.used_margin_left0 = 1.3;
    m.used_margin_right0 = 0.45;
    u->used_margins = m;
    box bx;
    bx.box_w = w;
    bx.box_h = 6;
    bx.box_style = ltr_para;
    bx.box_used_style = held<used_style::used_style>(used_style::canonical_used_style(u));
    ba::inline_block ib{w + 1.75, shared<prepack::block>(prepack::block{}), style_ref(ltr_para), {}};
    ib.packed = knuth::packed_inline{bx, {}};
    return knuth::make_box(ib);
  };
  // `depth` spans, each holding a word and a space, closed innermost first
  // (only the `closed` innermost), their directions from `rtl_at`.
  const auto chain = [&](int depth, int closed, auto rtl_at) {
    std::vector<knuth::knuth> v;
    for (int i = 0; i < depth; ++i) {
      v.push_back(open(rtl_at(i), 1.1 + 0.3 * (i % 3)));
      v.push_back(i % 2 ? rtl_word("ab", 2.7 + 0.1 * i) : word("cde", 1.9 + 0.05 * i));
      v.push_back(glue(1.3, 0, 0));
    }
    for (int i = 0; i < closed; ++i) v.push_back(close(0.7 + 0.2 * (i % 2)));
    return v;
  };
  const auto all = [](int) { return true; };
  const auto alternate = [](int i) { return i % 2 == 0; };
  const auto every_third = [](int i) { return i % 3 == 1; };
  std::vector<knuth::knuth> siblings;
  for (int i = 0; i < 3; ++i) {
    for (auto& k : chain(3, 3, i == 1 ? alternate : all)) siblings.push_back(k);
    siblings.push_back(rtl_word("xy", 3.1));
    siblings.push_back(glue(1.3, 0, 0));
  }
  std::vector<knuth::knuth> with_box = chain(4, 2, all);
  with_box.insert(with_box.begin() + 5, inline_box(7.3));
  with_box.insert(with_box.end() - 1, inline_box(2.9));

  struct row {
    const char* name;
    std::vector<knuth::knuth> line;
    std::uint64_t ltr_digest, rtl_digest;
  };
  const std::vector<row> rows = {
      {"right-to-left chain, closed", chain(7, 7, all), 0x745281c2f9e578eeull, 0xe8066c59b7b67389ull},
      {"right-to-left chain, left open", chain(7, 3, all), 0xc47a7add808c5e8eull, 0xf02871a050c1f253ull},
      {"alternating chain", chain(8, 8, alternate), 0x1f902db4487c50e2ull, 0xc84d919e8a8b1796ull},
      {"one span in three right to left", chain(9, 5, every_third), 0x0336ba95982c5856ull, 0x2a6bd55848df4fefull},
      {"sibling chains", siblings, 0xe26b99367f056b68ull, 0xed2a5a89e9a3c40cull},
      {"inline boxes in the chain", with_box, 0xf1799cf5ed8332efull, 0xeccc02bee0e74a97ull},
  };
  for (const row& r : rows) {
    for (const auto& para : {ltr_para, rtl_para}) {
      double natural = 0;
      for (const knuth::knuth& k : r.line) natural += knuth::item_width_in_line(k);
      line_out l = pack_line(b.sv.line, args_for(para, r.line, natural), page(300), area(300, 100));
      ASSERT_TRUE(l.result && *l.result) << r.name;
      const linebox& lb = std::get<linebox>(**l.result);
      std::ostringstream out;
      write_boxes(out, *lb.linebox_content);
      const bool rtl = para == rtl_para;
      EXPECT_EQ(fnv(out.str()), rtl ? r.rtl_digest : r.ltr_digest) << r.name << (rtl ? " (rtl)" : " (ltr)");
    }
  }
}

// A chain of right-to-left spans n deep takes heap blocks in proportion to
// n, not to the square of n: reflected where each span closed, every span's
// children were copied again by each span enclosing it.
TEST(LineBoxes, NestedRightToLeftSpansTakeHeapInProportionToTheirDepth) {
  bench b;
  auto s = para_style();
  const auto takes = [&](int depth) {
    std::vector<knuth::knuth> line;
    for (int i = 0; i < depth; ++i) {
      auto o = *knuth::box_as<ba::open>(test::items::open(1, s));
      o.box_style = s;
      o.box_dir = css::box::direction::rtl;
      line.push_back(knuth::make_box(o));
      line.push_back(test::items::word("ab", 1));
      line.push_back(test::items::glue(1, 0, 0));
    }
    for (int i = 0; i < depth; ++i) line.push_back(test::items::close(1));
    double natural = 0;
    for (const knuth::knuth& k : line) natural += knuth::item_width_in_line(k);
    const line_args a = args_for(s, line, natural);
    const page_info pi = page(1000);
    const areas::areas ar = area(1000, 100);
    test::heap_count count;
    line_out l = pack_line(b.sv.line, a, pi, ar);
    const std::size_t n = count.taken();
    EXPECT_TRUE(l.result && *l.result) << depth;
    return n;
  };
  takes(8);  // the thread's kept lists and pools, filled once
  const std::size_t shallow = takes(32), deep = takes(128);
  EXPECT_LT(deep, 6 * shallow) << shallow << " blocks at 32 deep, " << deep << " at 128";
}

}  // namespace
}  // namespace zelvar::pack::para_main

namespace zelvar::pack::para_main {
namespace {

using namespace test::para;

para_setting setting_of(const css::style::style_ptr& s) {
  return {std::nullopt, s, used_style::zero_used_style(), std::nullopt, strut, {}};
}

// Total fit's lines packed from a shared copy of their own.
std::optional<total_fit_packing> pack_copied_lines(const para_services& sv, const para_setting& p,
                                                   const std::vector<knuth::knuth>& open_tags, std::int64_t n,
                                                   const page_info& pi, const areas::areas& a, const items& para,
                                                   const std::vector<knuth::knuth_line>& lines) {
  return pack_total_fit_lines(sv, p, open_tags, n, pi, a, para,
                              std::make_shared<const knuth::line_store>(lines));
}

TEST(LinePacking, TotalFitLinesAreBrokenAgainOnlyWhenTheyChange) {
  bench b;
  auto s = para_style({.justify = true});
  const auto para = prose(300);
  total_fit::total_fit_result r = b.sv.total_fit(test::totalfit::args_for(s, para, 300), 0, 0);
  // Some lines total fit chose are looser than they would tolerate set
  // again elsewhere; packed at their own width they stand as chosen.
  ASSERT_TRUE(std::any_of(r.lines.begin(), r.lines.end(),
                          [](const auto& l) { return total_fit::exceeds_art(l.adjustment_ratio, l.art); }));
  *b.total_fit_runs = 0;
  auto pts = pack_copied_lines(b.sv, setting_of(s), {}, 1, page(300, true), area(300, 10000), r.worked_on, r.lines);
  ASSERT_TRUE(pts);
  EXPECT_EQ(pts->points.size(), r.lines.size());
  EXPECT_EQ(*b.total_fit_runs, 0);

  // In a narrower area every line shrinks too far: a breaker that keeps
  // assuming the old width is asked again at most three times per line.
  auto stale = b.sv;
  stale.total_fit = [&](total_fit::total_fit_args a, std::int64_t start, std::int64_t count) {
    ++*b.total_fit_runs;
    a.line_width = a.container_width = 300;
    return total_fit::total_fit_from(b.ops, a, start, count);
  };
  auto narrow =
      pack_copied_lines(stale, setting_of(s), {}, 1, page(250, true), area(250, 10000), r.worked_on, r.lines);
  ASSERT_TRUE(narrow);
  EXPECT_GT(*b.total_fit_runs, 0);
  EXPECT_LE(*b.total_fit_runs, 3 * static_cast<int>(narrow->points.size()));
}

// Asked to break the rest again, a walk that gives up leaves the lines as
// they were: each is set as it stands, overfull in a narrower area, and
// asked about once, not taken for a breaking without lines.
TEST(LinePacking, TotalFitLinesStandWhereTheWalkBreakingThemAgainGivesUp) {
  bench b;
  auto s = para_style({.justify = true});
  total_fit::total_fit_result r = b.sv.total_fit(test::totalfit::args_for(s, prose(300), 300), 0, 0);
  auto giving_up = b.sv;
  int asked = 0;
  giving_up.total_fit = [&](const total_fit::total_fit_args& a, std::int64_t, std::int64_t) {
    ++asked;
    total_fit::total_fit_result out;
    out.gave_up = true;
    out.worked_on = a.para;
    return out;
  };
  auto narrow =
      pack_copied_lines(giving_up, setting_of(s), {}, 1, page(250, true), area(250, 10000), r.worked_on, r.lines);
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->points.size(), r.lines.size());
  EXPECT_GT(asked, 0);
  EXPECT_LE(asked, static_cast<int>(r.lines.size()));
}

// In a strip a float narrows, a line total fit let overflow is not set:
// the lines stop before it, and the paragraph goes on where it is wider.
// Where the strip is the whole width the overfull line stands.
TEST(LinePacking, TotalFitLinesStopBeforeOneThatOverflowsBesideAFloat) {
  bench b;
  auto s = para_style({.justify = true});
  auto args = test::totalfit::args_for(s, prose(40), 30);
  args.container_width = 300;
  total_fit::total_fit_result r = b.sv.total_fit(args, 0, 0);
  ASSERT_TRUE(std::any_of(r.lines.begin(), r.lines.end(), [](const knuth::knuth_line& l) {
    return knuth::line_measures(l.line_content.list()).width > 31;
  })) << "some word is wider than the strip";
  auto beside = area(300, 10000);
  beside.available = {areas::area{1000, 0, 0, 30}};
  auto set = pack_copied_lines(b.sv, setting_of(s), {}, 1, page(300, true), beside, r.worked_on, r.lines);
  const std::size_t n = set ? set->points.size() : 0;
  EXPECT_LT(n, r.lines.size());
  if (set)
    for (const parabox& box : set->boxes) EXPECT_LE(std::get<linebox>(box).linebox_w, 30 + 1e-4);
  auto whole = pack_copied_lines(b.sv, setting_of(s), {}, 1, page(30, true), area(30, 10000), r.worked_on, r.lines);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->points.size(), r.lines.size());
}

// A line box as drawn: its place and, box by box, where each run of
// glyphs and each of its segments stands and what it holds. (Boxes share
// their metrics records by identity, which two settings do not.)
std::string shape_of(const parabox& b) {
  const auto* l = std::get_if<linebox>(&b);
  if (!l) return "not a line";
  std::ostringstream out;
  out << l->linebox_x << ' ' << l->linebox_w << ' ' << l->linebox_base << ':';
  const auto glyphs = [&](const grapheme_view& g) {
    for (const fonts::grapheme& x : g) out << static_cast<char>(x.base_glyph ? x.base_glyph->origin : '?');
  };
  for (const spanbox& s : *l->linebox_content) {
    const auto* c = std::get_if<charsbox>(&s);
    if (!c) {
      out << " [other]";
      continue;
    }
    out << " [" << c->charsbox_x << ' ' << c->charsbox_w << ' ';
    glyphs(c->charsbox_cs.items);
    for (const charsbox_content& seg : *c->charsbox_extra) {
      out << " | " << seg.content_x << ' ';
      glyphs(seg.content_cs.items);
    }
    if (const auto* r = std::get_if<charsbox_lrspace_alt::rspace>(&c->charsbox_lrspace)) {
      out << " +";
      glyphs(r->space.items);
    }
    out << ']';
  }
  return out.str();
}

// The points come oldest first whether the paragraph fits whole or its area
// ends it, and a paragraph cut short keeps no room for the lines it left:
// a page's cookie holds its points while the page is packed. The lines
// handed over are packed where they lie: every point's rest reads the
// caller's array, not a copy of it.
TEST(LinePacking, TotalFitPointsOldestFirstInTheirOwnRoom) {
  bench b;
  auto s = para_style({.justify = true});
  const auto para = prose(300);
  total_fit::total_fit_result r = b.sv.total_fit(test::totalfit::args_for(s, para, 300), 0, 0);
  ASSERT_GT(r.lines.size(), 6u);
  const double lh = line_h(*s);
  const auto lines = std::make_shared<const knuth::line_store>(r.lines);
  for (const double height : {10000.0, 3.5 * lh}) {
    auto pts = pack_total_fit_lines(b.sv, setting_of(s), {}, 1, page(300, true), area(300, height), r.worked_on,
                                    lines);
    ASSERT_TRUE(pts) << height;
    const std::size_t n = pts->points.size();
    EXPECT_EQ(n, height > 1000 ? r.lines.size() : 3u) << height;
    EXPECT_EQ(pts->points.capacity(), n) << height;
    for (std::size_t i = 0; i < n; ++i) {
      const split_state& st = pts->points[i].state;
      EXPECT_EQ(pts->points[i].boxes_end, i + 1) << height << ' ' << i;
      EXPECT_EQ(st.rest.size(), r.lines.size() - (i + 1)) << height << ' ' << i;
      if (!st.rest.empty()) {
        EXPECT_EQ(&st.rest.raw(0), &lines->raw(lines->size() - st.rest.size())) << height << ' ' << i;
      }
    }
  }
}

// The lines of a paragraph take what is their own, line by line, from one
// setting for the whole paragraph: only the first is the ::first-line
// box, and the ragged last line is as wide as its own words, not as the
// line before it.
TEST(LinePacking, TotalFitLinesEachTakeTheirOwnNumberAndWidth) {
  bench b;
  auto s = para_style({.justify = true});
  auto fl = para_style();  // any other style stands for the first line's
  const auto para = prose(60);
  total_fit::total_fit_result r = b.sv.total_fit(test::totalfit::args_for(s, para, 300), 0, 0);
  ASSERT_GT(r.lines.size(), 2u);
  para_setting p = setting_of(s);
  p.first_line = style_ref(fl);
  auto pts = pack_copied_lines(b.sv, p, {}, 1, page(300, true), area(300, 10000), r.worked_on, r.lines);
  ASSERT_TRUE(pts);
  ASSERT_EQ(pts->boxes.size(), r.lines.size());
  for (std::size_t i = 0; i < pts->boxes.size(); ++i) {
    const auto& content = *std::get<linebox>(pts->boxes[i]).linebox_content;
    ASSERT_FALSE(content.empty()) << i;
    const auto* wrap = std::get_if<nested_spanbox>(&content.front());
    const bool wrapped = wrap != nullptr &&
                         std::holds_alternative<prepack::element_origin_alt::first_line>(*wrap->spanbox_element_origin);
    EXPECT_EQ(wrapped, i == 0) << i;
  }
  const real last = knuth::line_measures(r.lines.back().line_content.list()).width;
  ASSERT_LT(last, knuth::line_measures(r.lines[r.lines.size() - 2].line_content.list()).width);
  EXPECT_EQ(std::get<linebox>(pts->boxes.back()).linebox_w, last);
}

// Two split points swapped, field by field, that differ in every field
// trade all of them, also the tags left open and the items the lines index
// into, which the packings above leave alike from point to point.
TEST(LinePacking, SwappedSplitPointsTradeEveryField) {
  const auto lines = std::make_shared<const knuth::line_store>(std::vector<knuth::knuth_line>(2));
  split_point x{1, split_state{{test::items::open()}, page(300, true), area(300, 100),
                               knuth::from_vector(word_items(2)), line_run(lines, 0)}};
  split_point y{2, split_state{{}, page(250), area(250, 50), knuth::from_vector(word_items(3)), line_run(lines, 1)}};
  const split_point x0 = x, y0 = y;
  swap(x, y);
  EXPECT_EQ(x, y0);
  EXPECT_EQ(y, x0);
}

// Lines whose items total fit measured already (text, spaces with their
// glyph, the paragraph's end) are set from the breaker's own list, asking
// evaluation for nothing, into the boxes the items evaluated one by one
// would give.
TEST(LinePacking, MeasuredLinesAreSetAsTheBreakerGaveThem) {
  bench b;
  int evaluated = 0;
  b.sv.scan.eval = [&](const knuth::eval_in&, const page_info&, const knuth::items& rest) {
    const knuth::knuth& item = rest.head();
    ++evaluated;
    return line_scan::eval_result{{item, std::nullopt}, std::nullopt};
  };
  auto s = para_style({.justify = true});
  std::vector<knuth::knuth> para = prose(120, 3);
  for (knuth::knuth& k : para)
    if (auto* g = std::get_if<knuth::knuth_alt::glue>(&k))
      std::get<knuth::glue_alt::glue>(g->g).glue_content =
          knuth::grapheme_view(std::vector<fonts::grapheme>{test::items::grapheme_of(U' ', 0.25)});
  total_fit::total_fit_result r = b.sv.total_fit(test::totalfit::args_for(s, para, 300), 0, 0);
  ASSERT_GT(r.lines.size(), 3u);
  *b.total_fit_runs = 0;
  auto pts = pack_copied_lines(b.sv, setting_of(s), {}, 1, page(300, true), area(300, 10000), r.worked_on, r.lines);
  ASSERT_TRUE(pts);
  ASSERT_EQ(pts->points.size(), r.lines.size());
  ASSERT_EQ(pts->boxes.size(), r.lines.size());
  EXPECT_EQ(evaluated, 0);
  EXPECT_EQ(*b.total_fit_runs, 0);

  areas::areas a = area(300, 10000);
  page_info pi = page(300, true);
  for (std::size_t i = 0; i < r.lines.size(); ++i) {
    const knuth::knuth_line& l = r.lines[i];
    std::vector<knuth::knuth> copied(l.line_content.begin(), l.line_content.end());
    const knuth::items its = knuth::from_vector(copied);
    line_args la = args_for(s, copied, knuth::line_measures(its).width);
    la.n = static_cast<std::int64_t>(i) + 1;
    la.break_type = l.break_type;
    const line_out set = pack_line(b.sv.line, la, pi, a);
    ASSERT_TRUE(set.result && *set.result) << i;
    const split_point& point = pts->points[i];
    ASSERT_EQ(point.boxes_end, i + 1) << i;
    EXPECT_EQ(shape_of(pts->boxes[i]), shape_of(**set.result)) << i;
    a = point.state.areas;
    pi = point.state.pi;
  }
}

TEST(LinePacking, LineLoopBudgetAreasAndEmptyInput) {
  bench b;
  auto s = para_style();
  const double lh = line_h(*s);
  lines_in in{best_fit_method{}, 0, 1, false, {}, knuth::from_vector(word_items(9)), std::nullopt};
  EXPECT_TRUE(pack_lines(b.sv, setting_of(s), in, page(100), area(100, 100)).boxes.empty());

  in.budget.reset();
  in.para = test::items::list({test::items::glue(), test::items::soft()});
  lines_out none = pack_lines(b.sv, setting_of(s), in, page(100), area(100, 100));
  EXPECT_TRUE(none.boxes.empty());

  // Beside a float the first strip is too narrow for a word: the line goes
  // below it, into the next wider strip, as the paragraph's first line.
  in.para = knuth::from_vector(word_items(3));
  areas::areas a = area(100, 100);
  a.available = {areas::area{1000, 1000 - lh, 0, 20}, areas::area{1000 - lh, 900, 0, 100}};
  lines_out below = pack_lines(b.sv, setting_of(s), in, page(100), a);
  ASSERT_EQ(below.boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(below.areas.container.top, 1000 - 2 * lh);
}


// Every line box a packing makes holds its paragraph's strut, whichever
// way the lines were chosen, and all of a paragraph's lines one record of
// it. The strut here is not the one the services give for a style, so a
// line that took its strut from anywhere but the paragraph shows.
TEST(LinePacking, EveryLineBoxHoldsItsParagraphsStrut) {
  bench b;
  const metrics own{9, 3, 1, 0.5f, -1.5f};
  ASSERT_NE(own, strut);
  auto s = para_style({.justify = true});
  para_setting p = setting_of(s);
  p.strut = own;
  const auto check = [&](const std::vector<parabox>& boxes, const char* how) {
    ASSERT_GT(boxes.size(), 2u) << how;
    const metrics* first = nullptr;
    for (const parabox& pb : boxes) {
      const auto* l = std::get_if<linebox>(&pb);
      ASSERT_TRUE(l && l->linebox_font_metrics.ptr()) << how;
      EXPECT_EQ(*l->linebox_font_metrics.ptr(), own) << how;
      if (!first) first = l->linebox_font_metrics.ptr().get();
      EXPECT_EQ(l->linebox_font_metrics.ptr().get(), first) << how;
    }
  };
  for (const pack_method& m : {pack_method{first_fit_method{}}, pack_method{best_fit_method{}}}) {
    lines_in in{m, std::nullopt, 1, false, {}, knuth::from_vector(word_items(12)), std::nullopt};
    check(pack_lines(b.sv, p, in, page(100), area(100, 1000)).boxes, m.index() == 0 ? "first fit" : "best fit");
  }
  const auto para = prose(300);
  total_fit::total_fit_result r = b.sv.total_fit(test::totalfit::args_for(s, para, 300), 0, 0);
  auto pts = pack_copied_lines(b.sv, p, {}, 1, page(300, true), area(300, 10000), r.worked_on, r.lines);
  ASSERT_TRUE(pts);
  check(pts->boxes, "total fit");
}

}  // namespace
}  // namespace zelvar::pack::para_main
