#include "pack/block/records.h"  // first: see there
#include <gtest/gtest.h>

#include "base/abort.h"
#include "base/canon.h"
#include "base/rlist.h"
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>
#include "pack/costs/break_tuning.h"
#include "pack/knuth/line_ends.h"
#include "pack/costs/para_cost_curves.h"
#include "pack/para/kept_slots.h"
#include "pack/para/para_items.h"
#include "css/page/page.h"
#include "css/style/style.h"
#include "pack/block/minmax.h"
#include "pack/block/stages.h"
#include "pack/block/static_pos.h"
#include "pack/block/util.h"
#include "hyph/hyph.h"
#include "para_fixture.h"
#include "styled_para.h"
#include "support/kept_log.h"

namespace zelvar::pack::para_main {
namespace {

using namespace test::para;

// The list without its first n items.
items drop_items(items l, std::int64_t n) {
  for (std::int64_t i = 0; i < n && !l.empty(); ++i) l = l.tail();
  return l;
}
namespace lc = block::less_cookie_alt;
namespace rs = block::bcontent_res_alt;
namespace pc = prepack::para_content_alt;

std::vector<linebox> lines_of(const packed_para& r) {
  std::vector<linebox> out;
  const auto& m = std::get<rs::packed_main>(r.res);
  for (const parabox& b : *std::get<box_content_alt::para>(m.content).items)
    if (auto* l = std::get_if<linebox>(&b)) out.push_back(*l);
  return out;
}
bool packed_nothing(const packed_para& r) { return std::holds_alternative<rs::none>(r.res); }
// Where each line lies and how many boxes it holds; line boxes of two
// packings never compare equal, as each packing holds its own metrics.
using line_shape = std::tuple<double, double, double, std::size_t>;
std::vector<line_shape> line_shapes(const packed_para& r) {
  std::vector<line_shape> out;
  for (const linebox& l : lines_of(r))
    out.emplace_back(l.linebox_x, l.linebox_w, l.linebox_base, l.linebox_content->size());
  return out;
}
// `base` with its footnote policy set to `policy`.
css::style::style_ptr with_footnote_policy(const css::style::style_ptr& base, css::box::zelvar_footnote_policy policy) {
  auto s = std::make_shared<css::style::style>(*base);
  auto inh = std::make_shared<css::style::misc_inh_props>(*s->misc_inh_props);
  inh->mi_zelvar_footnote_policy = policy;
  s->misc_inh_props = inh;
  return s;
}
const prepack::para* rest_of(const packed_para& r) {
  const auto& m = std::get<rs::packed_main>(r.res);
  auto* rem = std::get_if<block::remaining<prepack::bcontent>>(&m.rest);
  return rem ? &*std::get<prepack::bcontent_alt::para>(rem->rest).value : nullptr;
}
const block::less_cookie* cookie_of(const packed_para& r) {
  const auto& m = std::get<rs::packed_main>(r.res);
  auto* all = std::get_if<block::all_packed<prepack::bcontent>>(&m.rest);
  return all ? &all->cookie : nullptr;
}

packed_para pack(bench& b, const css::style::style_ptr& s, const prepack::para& p, const page_info& pi,
                 const areas::areas& a, const block::pack_less& cookie = std::nullopt) {
  return pack_para_with(b.sv, *s, used_style::zero_used_style(), {}, cookie, p, pi, a);
}

TEST(ParagraphPacking, LineByLineFitsAndPacksOneLessOnRetry) {
  bench b;
  auto s = para_style();
  const double lh = line_h(*s);
  const prepack::para p = para_of(word_items(15));
  packed_para r = pack(b, s, p, page(100), area(100, 10 * lh));
  ASSERT_EQ(lines_of(r).size(), 5u);
  EXPECT_EQ(r.areas.container.top, 1000 - 5 * lh);
  const auto* c = cookie_of(r);
  ASSERT_TRUE(c);
  EXPECT_EQ(std::get<lc::para_best_fit>(*c).count, 5);

  // Asked for less, it leaves the last line for later.
  packed_para again = pack(b, s, p, page(100), area(100, 10 * lh), *c);
  EXPECT_EQ(lines_of(again).size(), 4u);
  const prepack::para* rest = rest_of(again);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->current_line_number, 5);
  ASSERT_TRUE(std::holds_alternative<pc::knuths>(rest->para_content));
  // The rest packs as the paragraph's fifth line.
  packed_para tail = pack(b, s, *rest, page(100), area(100, 10 * lh));
  EXPECT_EQ(lines_of(tail).size(), 1u);

  // A cookie of one line packs none, and so does an area without room for
  // one: the paragraph moves whole, leaving no empty fragment behind.
  packed_para none = pack(b, s, p, page(100), area(100, 10 * lh), block::less_cookie{lc::para_best_fit{1}});
  EXPECT_TRUE(packed_nothing(none));
  EXPECT_TRUE(packed_nothing(pack(b, s, p, page(100), area(100, 0.5 * lh))));
  // Where a whole page is not room for one line, the paragraph starts there
  // all the same, so that the pages move on.
  packed_para forced = pack(b, s, p, page(100, true), area(100, 0.5 * lh));
  ASSERT_FALSE(packed_nothing(forced));
}

// Only the first line is indented: each line is found with its own number,
// which the indent and first-line styles read.
TEST(ParagraphPacking, LineByLineIndentsOnlyTheFirstLine) {
  bench b;
  auto s = para_style();
  const prepack::para p = para_of(word_items(15));
  used_style::used_indent indent;
  indent.indent_amount = 25;  // one word's width: the first line holds two words, not three
  packed_para r = pack_para_with(b.sv, *s, used_style::zero_used_style(), indent, std::nullopt, p, page(100),
                                 area(100, 100 * line_h(*s)));
  packed_para plain = pack(b, s, p, page(100), area(100, 100 * line_h(*s)));
  const std::vector<line_shape> lines = line_shapes(r), plain_lines = line_shapes(plain);
  // Three words a line, and two more on the indented first: one line more,
  // where indenting every line would set two words on each.
  ASSERT_EQ(plain_lines.size(), 5u);
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    EXPECT_EQ(std::get<0>(lines[i]), std::get<0>(plain_lines[0])) << "line " << i + 1;
    EXPECT_EQ(std::get<1>(lines[i]), std::get<1>(plain_lines[0])) << "line " << i + 1;
  }
}

TEST(ParagraphPacking, OrphansAndWidows) {
  struct row {
    const char* name;
    style_opts o;
    double room;  // in lines
    bool fresh_area;
    int packed;  // -1: moved whole
  } rows[] = {
      {"plain split", {}, 2.5, false, 2},
      {"orphans 2, one line of room", {.orphans = 2}, 1.5, false, -1},
      {"orphans 2, two lines of room", {.orphans = 2}, 2.5, false, 2},
      {"widows 2 moves a line along", {.widows = css::box::widows_lines{2}}, 4.5, false, 3},
      {"orphans 2 on a fresh page stands", {.orphans = 2}, 1.5, true, 1},
      // 0.9 of the width: a last line of one word (25 of 100) is too short.
      {"widows as a fraction", {.widows = css::box::widows_frac{0.9}}, 4.5, false, 3},
      {"widows fraction met", {.widows = css::box::widows_frac{0.2}}, 4.5, false, 4},
  };
  for (const auto& r : rows) {
    bench b;
    auto s = para_style(r.o);
    packed_para out = pack(b, s, para_of(word_items(13)), page(100, r.fresh_area), area(100, r.room * line_h(*s)));
    if (r.packed < 0) {
      EXPECT_TRUE(packed_nothing(out)) << r.name;
      continue;
    }
    ASSERT_FALSE(packed_nothing(out)) << r.name;
    EXPECT_EQ(static_cast<int>(lines_of(out).size()), r.packed) << r.name;
    EXPECT_TRUE(rest_of(out)) << r.name;
  }
}

// Widows that no page can hold: a whole page is filled, page after page,
// where giving each page up to its last line left one line a page. Widows
// that only the paragraph's end leaves unmet still move lines along: the
// last three lines of the first two rows go one and two.
TEST(ParagraphPacking, WidowsPastAWholePage) {
  struct row {
    const char* name;
    css::text::line_break_choices choices;
    std::int64_t widows;
    double page_lines;                  // the body's height, in lines
    std::vector<std::size_t> fragments;  // lines on each page, fresh every time
  } rows[] = {
      {"best fit, widows 4 on pages of 2", css::text::line_break_choices::body_greedy, 4, 2.5, {2, 1, 2}},
      {"first fit, widows 4 on pages of 2", css::text::line_break_choices::fast, 4, 2.5, {2, 1, 2}},
      {"widows 5 of a five-line paragraph", css::text::line_break_choices::body_greedy, 5, 4.5, {1, 4}},
  };
  for (const auto& r : rows) {
    bench b;
    auto s = para_style({.widows = css::box::widows_lines{r.widows}, .choices = r.choices});
    const double lh = line_h(*s);
    page_info pi = page(100, true);
    general g = *pi.general;
    g.body_area = areas::area{1000, 1000 - r.page_lines * lh, 0, 100};
    pi.general = shared<general>(g);
    std::vector<std::size_t> got;
    std::optional<prepack::para> p = para_of(word_items(13));  // five lines of three words, the last of one
    while (p && got.size() < 8) {
      packed_para out = pack(b, s, *p, pi, area(100, r.page_lines * lh));
      ASSERT_FALSE(packed_nothing(out)) << r.name;
      got.push_back(lines_of(out).size());
      const prepack::para* rest = rest_of(out);
      p = rest ? std::optional<prepack::para>(*rest) : std::nullopt;
    }
    EXPECT_EQ(got, r.fragments) << r.name;
  }
}

TEST(ParagraphPacking, JustifiedTextIsBrokenWholeAndContinuesFromItsLines) {
  bench b;
  auto s = para_style({.justify = true});
  const double lh = line_h(*s);
  const prepack::para p = para_of(word_items(15));
  packed_para r = pack(b, s, p, page(100), area(100, 2.5 * lh));
  EXPECT_EQ(*b.total_fit_runs, 1);
  ASSERT_EQ(lines_of(r).size(), 2u);
  const prepack::para* rest = rest_of(r);
  ASSERT_TRUE(rest);
  const auto* kl = std::get_if<pc::knuth_lines>(&rest->para_content);
  ASSERT_TRUE(kl);
  EXPECT_EQ(kl->line_width, 100);
  // Shrinking lets total fit take four lines where first fit takes five.
  EXPECT_EQ(kl->remain_lines.ptr()->size(), 2u);
  EXPECT_EQ(rest->current_line_number, 3);

  // The same width takes the stored lines; another breaks the rest again.
  packed_para same = pack(b, s, *rest, page(100), area(100, 10 * lh));
  EXPECT_EQ(*b.total_fit_runs, 1);
  EXPECT_EQ(lines_of(same).size(), 2u);
  packed_para wider = pack(b, s, *rest, page(200), area(200, 10 * lh));
  EXPECT_EQ(*b.total_fit_runs, 2);
  EXPECT_EQ(lines_of(wider).size(), 1u);

  // All packed: the cookie holds the shorter choices, oldest first.
  packed_para all = pack(b, s, p, page(100), area(100, 10 * lh));
  const auto* c = cookie_of(all);
  ASSERT_TRUE(c);
  const split_points older = older_points(*std::get<lc::para_total_fit>(*c).choices);
  EXPECT_EQ(older.size(), 3u);
  // A cookie without points (or with only the one taken) offers no fewer lines.
  EXPECT_TRUE(older_points(total_fit_choices{}).empty());
  const auto bare = std::make_shared<total_fit_choices>();
  EXPECT_TRUE(packed_nothing(pack(b, s, p, page(100), area(100, 10 * lh), block::less_cookie{lc::para_total_fit{bare}})));
  packed_para less = pack(b, s, p, page(100), area(100, 10 * lh), *c);
  // Its lines are the whole packing's first three, as that packing set them:
  // handing its own lines on into the content left the cookie's alone.
  const std::vector<linebox> whole = lines_of(all);
  ASSERT_EQ(whole.size(), 4u);
  EXPECT_EQ(lines_of(less), std::vector<linebox>(whole.begin(), whole.begin() + 3));
  EXPECT_TRUE(rest_of(less));
  // Packed again from that cookie, it is as it was.
  EXPECT_EQ(lines_of(pack(b, s, p, page(100), area(100, 10 * lh), *c)), lines_of(less));
}

// Asked for fewer lines, a paragraph broken whole packs what it would in
// the room of one line less: the lines, what is left and where it ends are
// those of a packing into that room, whichever older point orphans and
// widows take.
TEST(ParagraphPacking, FewerLinesFromTheCookieAsInLessRoom) {
  struct row {
    const char* name;
    style_opts o;
    bool empty_first = false;  // two empty lines first: a point's boxes then differ from its index
  } rows[] = {
      {"one line less", {.justify = true}},
      {"widows 3 take two more", {.justify = true, .widows = css::box::widows_lines{3}}},
      {"orphans 4 keep four", {.justify = true, .orphans = 4}},
      {"orphans past the lines", {.justify = true, .orphans = 7}},
      {"empty lines first", {.justify = true}, true},
  };
  for (const auto& r : rows) {
    bench b;
    auto s = para_style(r.o);
    const double lh = line_h(*s);
    std::vector<k::knuth> its = word_items(25);
    if (r.empty_first) {
      const auto short_end = test::items::forced(css::text::zelvar_forced_breaks::short_);
      its.insert(its.begin(), {short_end, short_end});
    }
    const prepack::para p = para_of(its);
    packed_para all = pack(b, s, p, page(100), area(100, 20 * lh));
    const auto* c = cookie_of(all);
    ASSERT_TRUE(c) << r.name;
    const std::size_t n = lines_of(all).size();
    ASSERT_GE(n, 6u) << r.name;
    packed_para less = pack(b, s, p, page(100), area(100, 20 * lh), *c);
    packed_para room = pack(b, s, p, page(100), area(100, (static_cast<double>(n) - 0.5) * lh));
    ASSERT_EQ(packed_nothing(less), packed_nothing(room)) << r.name;
    if (packed_nothing(room)) continue;
    // The cookie's lines are the whole packing's own; a packing apart sets
    // equal lines with metrics records of its own, so only their places
    // and sizes compare.
    const std::vector<linebox> kept = lines_of(less), whole = lines_of(all), apart = lines_of(room);
    ASSERT_EQ(kept.size(), apart.size()) << r.name;
    EXPECT_EQ(kept, std::vector<linebox>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(kept.size())))
        << r.name;
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(std::tie(kept[i].linebox_x, kept[i].linebox_w, kept[i].linebox_base),
                std::tie(apart[i].linebox_x, apart[i].linebox_w, apart[i].linebox_base))
          << r.name << ' ' << i;
      EXPECT_EQ(kept[i].linebox_content->size(), apart[i].linebox_content->size()) << r.name << ' ' << i;
    }
    EXPECT_EQ(less.areas.container.top, room.areas.container.top) << r.name;
    EXPECT_EQ(less.areas.fragmn_cost, room.areas.fragmn_cost) << r.name;
    ASSERT_TRUE(rest_of(less) && rest_of(room)) << r.name;
    EXPECT_EQ(*rest_of(less), *rest_of(room)) << r.name;
    // The whole packing's content is left as it was.
    EXPECT_EQ(lines_of(all).size(), n) << r.name;
  }
}

// Setting a total-fit line evaluates again only what evaluation could
// change: text total fit measured without first-line styles goes through
// as measured; a first-line word, an unmeasured space and a footnote call
// are evaluated, in line order, and a changed item ends the line, which
// goes on with the rest the evaluation gave back.
TEST(ParagraphPacking, TotalFitLineEvaluatesOnlyWhatCanChange) {
  // What the footnote's evaluation does: nothing, a change handing on the
  // rest as it came, or a change with a rest rewritten to another word.
  enum class at_footnote { nothing, rest_as_it_came, rest_rewritten };
  bench b;
  std::vector<std::string> seen;
  at_footnote mode = at_footnote::nothing;
  b.sv.scan.eval = [&](const k::eval_in&, const page_info&, const k::items& rest) {
    const k::knuth& item = rest.head();
    const k::items after = rest.tail();
    k::knuth out = item;
    if (auto* w = k::box_as<k::box_alt::non_word>(item)) {
      seen.push_back(std::string(w->text.str().begin(), w->text.str().end()));
      auto nw = *w;
      nw.t.width = 99;
      out = k::make_box(nw);
    } else if (std::holds_alternative<k::knuth_alt::glue>(item)) {
      seen.push_back("glue");
    } else if (std::holds_alternative<k::knuth_alt::footnote>(item)) {
      seen.push_back("footnote");
      if (mode == at_footnote::rest_as_it_came) return line_scan::eval_result{{out, std::nullopt}, after};
      if (mode == at_footnote::rest_rewritten)
        return line_scan::eval_result{{out, std::nullopt},
                                      k::from_vector(std::vector<k::knuth>{test::items::word("other")})};
    }
    return line_scan::eval_result{{out, std::nullopt}, std::nullopt};
  };
  k::knuth first = test::items::word("first");
  auto& first_text = std::get<k::box_alt::non_word>(std::get<k::knuth_alt::box>(first).b).t;
  first_text.styles = k::text_styles_of(first_text.font_req(), first_text.style(),
                                        k::first_line_styles{{}, css::style::initial_style()});
  const std::vector<k::knuth> line{test::items::word("plain"), test::items::glue(), first, k::knuth_alt::footnote{},
                                   test::items::word("after")};
  for (const at_footnote m : {at_footnote::nothing, at_footnote::rest_as_it_came, at_footnote::rest_rewritten}) {
    const int row = static_cast<int>(m);
    seen.clear();
    mode = m;
    const k::items list = k::from_vector(line);
    const outflows_out r = eval_line_outflows(b.sv, 1, std::nullopt, css::box::direction::ltr, page(100),
                                              area(100, 100), 100, list);
    EXPECT_EQ(seen, (std::vector<std::string>{"glue", "first", "footnote"})) << row;
    EXPECT_EQ(r.changed, m != at_footnote::nothing) << row;
    const std::vector<k::knuth> got = k::to_vector(r.items);
    ASSERT_EQ(got.size(), line.size()) << row;
    EXPECT_EQ(got[0], line[0]) << row;
    EXPECT_EQ(k::box_as<k::box_alt::non_word>(got[2])->t.width, 99) << row;
    if (m == at_footnote::rest_rewritten) {
      // The line ends in the rest the evaluation rewrote, not in its own.
      EXPECT_EQ(test::items::text_of(drop_items(r.items, 4)), "other") << row;
      continue;
    }
    EXPECT_EQ(got[4], line[4]) << row;  // measured, or handed on as it was after a change
    EXPECT_TRUE(drop_items(r.items, 4).same(drop_items(list, 4))) << row;  // and not copied
  }
}

// An evaluation that gives every glue a width of 7 and any other item back
// as it came.
void evaluate_glue_as_seven_wide(bench& b) {
  b.sv.scan.eval = [](const k::eval_in&, const page_info&, const k::items& rest) {
    const k::knuth& item = rest.head();
    k::knuth out = item;
    if (std::holds_alternative<k::knuth_alt::glue>(item)) out = test::items::glue(7);
    return line_scan::eval_result{{out, std::nullopt}, std::nullopt};
  };
}

// An evaluated line takes the evaluations in order and keeps the measured
// items between them; those after the last evaluation (all of a line with
// none) stay the line's own cells rather than copies.
TEST(ParagraphPacking, TotalFitLineEvaluatedKeepsItsMeasuredEndShared) {
  bench b;
  evaluate_glue_as_seven_wide(b);
  const k::knuth a = test::items::word("a"), bb = test::items::word("bb"), gap = test::items::glue();
  const k::knuth evaluated_gap = test::items::glue(7);
  struct row {
    std::vector<k::knuth> line;
    std::size_t shared_from;  // the items from here on are the line's own cells
  } rows[] = {
      {{a, bb, a}, 0},
      {{gap, a, bb}, 1},
      {{a, gap, bb}, 2},
      {{a, bb, gap}, 3},
      {{a, gap, bb, gap, a, bb}, 4},
      {{gap, gap}, 2},
      {{}, 0},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const k::items line = k::from_vector(rows[i].line);
    const outflows_out r = eval_line_outflows(b.sv, 1, std::nullopt, css::box::direction::ltr, page(100),
                                              area(100, 100), 100, line);
    std::vector<k::knuth> want = rows[i].line;
    for (k::knuth& x : want)
      if (x == gap) x = evaluated_gap;
    EXPECT_EQ(k::to_vector(r.items), want) << "line " << i;
    EXPECT_FALSE(r.changed) << "line " << i;
    const auto from = static_cast<std::int64_t>(rows[i].shared_from);
    EXPECT_TRUE(drop_items(r.items, from).same(drop_items(line, from))) << "line " << i;
  }
}

// An absolutely positioned block as a line's item.
k::knuth positioned_block() {
  auto st = std::make_shared<css::style::style>(*css::style::initial_style());
  st->position = css::box::position_absolute{};
  prepack::block blk;
  blk.block_style = style_ref(css::style::style_ptr(st));
  k::box_alt::inline_block ib;
  ib.block = shared<prepack::block>(blk);
  ib.block_style = blk.block_style;
  return k::make_box(ib);
}

// A positioned block met in an evaluated line stands where the items
// before it end, measured and evaluated alike, from the side the line
// starts on; it leaves the line's items.
TEST(ParagraphPacking, TotalFitLinePlacesPositionedBlocksAfterWhatPrecedes) {
  bench b;
  evaluate_glue_as_seven_wide(b);
  const k::knuth positioned = positioned_block();
  const k::knuth a = test::items::word("a"), bb = test::items::word("bb"), gap = test::items::glue();
  const double wa = k::item_width_in_line(a), wbb = k::item_width_in_line(bb);
  struct row {
    std::vector<k::knuth> line;
    double offset;  // from the line's start side
  } rows[] = {
      {{positioned, a, gap, bb}, 0},
      {{a, bb, positioned, gap}, wa + wbb},
      {{a, gap, bb, positioned}, wa + 7 + wbb},
  };
  for (const auto dir : {css::box::direction::ltr, css::box::direction::rtl}) {
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const outflows_out r = eval_line_outflows(b.sv, 1, std::nullopt, dir, page(100),
                                                areas::from_area(areas::area{500, 0, 10, 90}), 80,
                                                k::from_vector(rows[i].line));
      const auto placed = rlist::to_list(r.pi.accum->abs_blocks);
      ASSERT_EQ(placed.size(), 1u) << i;
      EXPECT_EQ(placed[0].pos.ptr()->x, dir == css::box::direction::ltr ? 10 + rows[i].offset : 90 - rows[i].offset)
          << i;
      std::vector<k::knuth> want;
      for (const k::knuth& x : rows[i].line)
        if (!(x == positioned)) want.push_back(x == gap ? test::items::glue(7) : x);
      EXPECT_EQ(k::to_vector(r.items), want) << i;
    }
  }
}

// An evaluated line comes with its measure, summed as its items were met:
// the measure knuth::line_measures gives the items it hands on, to the bit.
// A penalty's width counts only where it ends those items, which a
// positioned block after it, leaving them, can make it do; a line whose
// rest an evaluation rewrote is measured by the caller.
TEST(ParagraphPacking, TotalFitLineEvaluatedIsMeasuredAsItsItems) {
  bench b;
  evaluate_glue_as_seven_wide(b);
  const k::knuth a = test::items::word("a"), bb = test::items::word("bb"), gap = test::items::glue(3, 1.5, 1);
  const k::knuth hyphen = test::items::soft(4), positioned = positioned_block();
  const std::vector<k::knuth> rows[] = {
      {a, gap, bb, hyphen},
      {a, hyphen, gap, bb},
      {a, gap, hyphen, positioned},
      {a, hyphen, positioned, bb},
      {positioned, gap, a},
      {gap, gap},
      {},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const outflows_out r = eval_line_outflows(b.sv, 1, std::nullopt, css::box::direction::ltr, page(100),
                                              area(100, 100), 100, k::from_vector(rows[i]));
    ASSERT_TRUE(r.measure) << i;
    const k::line_measure want = k::line_measures(r.items);
    EXPECT_EQ(r.measure->width, want.width) << i;
    EXPECT_EQ(r.measure->stretch, want.stretch) << i;
    EXPECT_EQ(r.measure->shrink, want.shrink) << i;
  }
  // The ends that decide: a final hyphen counts, one inside does not.
  EXPECT_EQ(eval_line_outflows(b.sv, 1, std::nullopt, css::box::direction::ltr, page(100), area(100, 100), 100,
                               k::from_vector(rows[2]))
                .measure->width,
            k::item_width_in_line(a) + 7 + 4);
  EXPECT_EQ(eval_line_outflows(b.sv, 1, std::nullopt, css::box::direction::ltr, page(100), area(100, 100), 100,
                               k::from_vector(rows[3]))
                .measure->width,
            k::item_width_in_line(a) + k::item_width_in_line(bb));
  b.sv.scan.eval = [](const k::eval_in&, const page_info&, const k::items& rest) {
    return line_scan::eval_result{{rest.head(), std::nullopt}, rest.tail()};
  };
  EXPECT_FALSE(eval_line_outflows(b.sv, 1, std::nullopt, css::box::direction::ltr, page(100), area(100, 100), 100,
                                  k::from_vector(rows[0]))
                   .measure);
}

// A total-fit line of measured words and inline elements goes on as the
// breaker made it, unless an element's tooltip may show the page's
// footnote number: that line is evaluated.
TEST(ParagraphPacking, TotalFitLinesWithInlineElementsEvaluateOnlyForTooltips) {
  prepack::element_stuff with_tooltip;
  with_tooltip.extras.edit().tooltip = prepack::text_things{prepack::text_thing(prepack::text_thing_alt::gen_content{
      prepack::gen_content_alt::counter{prepack::counter_content_alt::footnote_counter{
          css::counter_styles::decimal_style()}}})};
  prepack::element_stuff plain;
  for (const auto& [stuff, evaluated] : {std::pair{plain, false}, std::pair{with_tooltip, true}}) {
    bench b;
    int opens = 0;
    b.sv.scan.eval = [&](const k::eval_in&, const page_info&, const k::items& rest) {
      const k::knuth& item = rest.head();
      if (k::box_as<k::box_alt::open>(item)) ++opens;
      return line_scan::eval_result{{item, std::nullopt}, std::nullopt};
    };
    auto s = para_style({.justify = true});
    auto o = *k::box_as<k::box_alt::open>(test::items::open());
    o.box_style = s;  // a line height of its own: the test font has no metrics to set the span by
    o.box_element_origin = shared<prepack::element_origin>(
        prepack::element_origin_alt::element_origin{shared<prepack::element_stuff>(stuff)});
    const k::knuth open = k::make_box(o);
    std::vector<k::knuth> v;
    for (int i = 0; i < 9; ++i) {
      if (i) v.push_back(test::items::zwsp());
      if (i == 4) v.push_back(open);
      v.push_back(test::items::word("wwwww", 5));
      if (i == 4) v.push_back(test::items::close());
    }
    v.push_back(test::items::forced(css::text::zelvar_forced_breaks::short_));
    packed_para r = pack(b, s, para_of(v), page(100), area(100, 10 * line_h(*s)));
    EXPECT_EQ(lines_of(r).size(), 3u) << evaluated;
    EXPECT_EQ(opens, evaluated ? 1 : 0);
  }
}

TEST(ParagraphPacking, MethodChoice) {
  struct row {
    const char* name;
    style_opts o;
    int areas;
    bool whole;  // broken by total fit
  } rows[] = {
      {"justified, one area", {.justify = true}, 1, true},
      {"look-ahead choice", {.choices = css::text::line_break_choices::body_lookahead}, 1, true},
      {"justified, two areas beside a float", {.justify = true}, 2, false},
      {"justified pre-wrap", {.justify = true, .white_space = css::text::white_space::pre_wrap}, 1, false},
      {"ragged", {}, 1, false},
      {"fast", {.choices = css::text::line_break_choices::fast}, 1, false},
  };
  for (const auto& r : rows) {
    bench b;
    auto s = para_style(r.o);
    areas::areas a = area(100, 1000);
    if (r.areas == 2) {
      a.available = {areas::area{1000, 990, 0, 80}, areas::area{990, 0, 0, 100}};
    }
    packed_para out = pack(b, s, para_of(word_items(9)), page(100), a);
    EXPECT_EQ(*b.total_fit_runs > 0, r.whole) << r.name;
    EXPECT_FALSE(lines_of(out).empty()) << r.name;
  }
}

// One-letter words with stretchy spaces on a 4000-point measure: from
// about 110 words on a line is not too loose and up to about 780 it is not
// overfull, so more breaks stay live at once than total fit weighs lines
// from, and it gives up on the paragraph. The lines are then those of best
// fit with nothing looking ahead: full ones, not the short lines of the
// latest 512 breaks. Total fit is asked once: not again for each line, nor
// for the rest on the next page, each walk of which would go as far again
// before giving up. A paragraph split over two pages goes on line by line,
// and one asked for less packs a line less.
TEST(ParagraphPacking, AMeasureOfHundredsOfBreaksIsSetLineByLine) {
  namespace ti = test::items;
  const auto s = para_style({.justify = true});
  const double width = 4000, lh = line_h(*s);
  std::vector<knuth::knuth> v;
  for (int i = 0; i < 3300; ++i) {
    if (i) v.push_back(ti::glue(1, 3, 0.3));
    v.push_back(ti::word("a"));
  }
  v.push_back(ti::forced(css::text::zelvar_forced_breaks::short_));
  const auto words_per_line = [](const std::vector<parabox>& boxes) {
    std::vector<std::size_t> out;
    for (const parabox& pb : boxes)
      if (auto* l = std::get_if<linebox>(&pb)) out.push_back(bracketed(l->linebox_content).size());
    return out;
  };
  const auto packed_lines = [&](const packed_para& r) {
    return words_per_line(*std::get<box_content_alt::para>(std::get<rs::packed_main>(r.res).content).items);
  };

  bench by_line;
  by_line.sv.best_fit_total_fit = [](const best_fit::line_args&, const items&, const page_info&, knuth::real) {
    return best_fit::total_fit_lines{};
  };
  const para_setting ps{std::nullopt, s, used_style::zero_used_style(), std::nullopt, strut, {}};
  const lines_in in{best_fit_method{best_fit::badness::style_goal_params(*s)}, std::nullopt, 1, false, {},
                    knuth::from_vector(v), {}};
  const std::vector<std::size_t> best_fit =
      words_per_line(pack_lines(by_line.sv, ps, in, page(width), area(width, 1000)).boxes);
  ASSERT_EQ(best_fit.size(), 5u);
  for (std::size_t i = 0; i + 1 < best_fit.size(); ++i) EXPECT_GT(best_fit[i], 512u) << "line " << i;

  // The walks sum their lines as the product's do: made one by one, the
  // lines of hundreds of live breaks take a minute.
  bench b;
  const total_fit::item_ops layer = total_fit::item_ops_with(b.measurer);
  b.ops.measure_finished = layer.measure_finished;
  b.ops.finish_line = layer.finish_line;
  int line_walks = 0;  // asked by best fit, for its lines
  b.sv.best_fit_total_fit = [&line_walks, f = best_fit::total_fit_with(b.ops)](
                                const best_fit::line_args& a, const items& its, const page_info& pi, knuth::real w) {
    ++line_walks;
    return f(a, its, pi, w);
  };
  const prepack::para p = para_of(v);
  const packed_para whole = pack(b, s, p, page(width), area(width, 10 * lh));
  EXPECT_EQ(*b.total_fit_runs, 1);
  EXPECT_EQ(line_walks, 0);
  EXPECT_EQ(packed_lines(whole), best_fit);

  const packed_para first = pack(b, s, p, page(width), area(width, 2.5 * lh));
  const prepack::para* rest = rest_of(first);
  ASSERT_TRUE(rest);
  EXPECT_TRUE(std::holds_alternative<pc::knuths>(rest->para_content));
  std::vector<std::size_t> both = packed_lines(first);
  *b.total_fit_runs = 0;
  const std::vector<std::size_t> second = packed_lines(pack(b, s, *rest, page(width), area(width, 10 * lh)));
  EXPECT_EQ(*b.total_fit_runs + line_walks, 0);
  both.insert(both.end(), second.begin(), second.end());
  EXPECT_EQ(both, best_fit);

  const block::less_cookie* c = cookie_of(whole);
  ASSERT_TRUE(c);
  EXPECT_EQ(packed_lines(pack(b, s, p, page(width), area(width, 10 * lh), *c)),
            std::vector<std::size_t>(best_fit.begin(), best_fit.end() - 1));
}

// A page that ends at a hyphen breaks the paragraph again to price that
// end (a second walk); where that walk gives up, the split first chosen
// stands, rather than a breaking without lines moving the paragraph on.
TEST(ParagraphPacking, ASplitAtAHyphenStandsWhereBreakingAgainGivesUp) {
  namespace ti = test::items;
  const auto s = para_style({.justify = true});
  const double lh = line_h(*s);
  std::vector<knuth::knuth> v;  // words of two halves with a hyphenation point between
  for (int i = 0; i < 40; ++i) {
    if (i) v.push_back(ti::glue(3, 1.5, 1));
    v.push_back(ti::word(std::string(2 + i % 4, 'a')));
    v.push_back(ti::soft(4));
    v.push_back(ti::word(std::string(3 + i % 3, 'b')));
  }
  v.push_back(ti::forced(css::text::zelvar_forced_breaks::short_));
  const prepack::para p = para_of(v);
  bench b;
  const std::vector<line_shape> all = line_shapes(pack(b, s, p, page(100), area(100, 1000)));
  std::size_t at_hyphen = 0;  // lines on a page that ends at a hyphen
  for (std::size_t n = 1; n < all.size() && !at_hyphen; ++n) {
    *b.total_fit_runs = 0;
    pack(b, s, p, page(100), area(100, (static_cast<double>(n) + 0.5) * lh));
    if (*b.total_fit_runs == 2) at_hyphen = n;
  }
  ASSERT_GT(at_hyphen, 0u);

  bench once;
  int walks = 0;
  once.sv.total_fit = [&](const total_fit::total_fit_args& a, std::int64_t start, std::int64_t count) {
    if (walks++ == 0) return total_fit::total_fit_from(once.ops, a, start, count);
    total_fit::total_fit_result out;
    out.gave_up = true;
    out.worked_on = a.para;
    return out;
  };
  const packed_para split = pack(once, s, p, page(100), area(100, (static_cast<double>(at_hyphen) + 0.5) * lh));
  EXPECT_EQ(walks, 2);
  ASSERT_FALSE(packed_nothing(split));
  EXPECT_EQ(line_shapes(split),
            std::vector<line_shape>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(at_hyphen)));
  EXPECT_TRUE(rest_of(split));
}

TEST(ParagraphPacking, FootnoteKeptWithItsBlockMovesTheSplitParagraphWhole) {
  struct row {
    css::box::zelvar_footnote_policy policy;
    bool fresh_area;
    bool moved;
  } rows[] = {
      {css::box::zelvar_footnote_policy::keep_with_block, false, true},
      {css::box::zelvar_footnote_policy::keep_with_block, true, false},  // nothing to gain on a fresh page
      {css::box::zelvar_footnote_policy::auto_, false, false},
  };
  for (const auto& r : rows) {
    bench b;
    const auto s = with_footnote_policy(para_style(), r.policy);
    std::vector<knuth::knuth> v = word_items(9);
    v.insert(v.begin() + 1, knuth::knuth_alt::footnote{});
    packed_para out = pack(b, s, para_of(v), page(100, r.fresh_area), area(100, 1.5 * line_h(*s)));
    EXPECT_EQ(packed_nothing(out), r.moved) << static_cast<int>(r.policy) << r.fresh_area;
  }
}

// A line whose footnote the page, or the page's last column, cannot take
// yet goes on with its footnote to the next page; a column before the last
// may leave its footnotes to a later column, and the line stays. Both
// breaking methods refuse alike.
TEST(ParagraphPacking, FootnoteKeptWithItsLineStopsThePackingWhereItMustWait) {
  using fp = css::box::zelvar_footnote_policy;
  struct row {
    const char* name;
    fp policy;
    bool in_column;
    bool last_column;
    bool placed;  // whether placing takes the waiting footnote
    bool stops;   // the line with the call is refused
  } rows[] = {
      {"page, placed", fp::keep_with_line, false, false, true, false},
      {"page, left waiting", fp::keep_with_line, false, false, false, true},
      {"last column, placed", fp::keep_with_line, true, true, true, false},
      {"last column, left waiting", fp::keep_with_line, true, true, false, true},
      {"column before the last, left waiting", fp::keep_with_line, true, false, false, false},
      {"auto, page, left waiting", fp::auto_, false, false, false, false},
      {"auto, last column, left waiting", fp::auto_, true, true, false, false},
  };
  constexpr std::int64_t key = 7;
  const auto waiting_in = [](const page_info& pi) -> pending_list<footnote_thing> {
    if (!pi.general->column_id) return pi.accum->page_footnotes;
    for (const auto& e : *pi.accum->column_footnotes)
      if (e.key == *pi.general->column_id) return e.items;
    return {};
  };
  const auto with_waiting = [](const page_info& pi, pending_list<footnote_thing> notes) {
    page_info out = pi;
    accum a = *pi.accum;
    if (pi.general->column_id) a.column_footnotes = std::vector<keyed<pending_list<footnote_thing>>>{{key, notes}};
    else a.page_footnotes = std::move(notes);
    out.accum = shared<accum>(std::move(a));
    return out;
  };
  for (const auto& r : rows) {
    for (const bool justify : {false, true}) {
      SCOPED_TRACE(std::string(r.name) + (justify ? ", total fit" : ", line by line"));
      int placings = 0;
      stages::registry st = stages::stages();
      // Placing takes a unit off the area's foot each time, so that what
      // the packing hands back shows every placing it kept.
      const auto place = [&](const page_info& pi, const areas::areas& a) {
        ++placings;
        areas::areas placed = a;
        placed.container.bottom += 1;
        return std::pair{r.placed ? with_waiting(pi, {}) : pi, placed};
      };
      st.place_page_stuff = place;
      st.place_column_stuff = place;
      struct restore {
        stages::registry saved;
        ~restore() { stages::set_stages(std::move(saved)); }
      } const restored{stages::set_stages(st)};

      bench b;
      // A call queues its footnote where the line stands, as the product's
      // evaluation does.
      b.sv.scan.eval = [&](const knuth::eval_in&, const page_info& pi, const knuth::items& rest) {
        const knuth::knuth& item = rest.head();
        std::optional<page_info> out;
        if (std::holds_alternative<knuth::knuth_alt::footnote>(item))
          out = with_waiting(pi, rlist::snoc(waiting_in(pi), footnote_thing(footnote_thing_alt::block_footnote{})));
        return line_scan::eval_result{{item, out}, std::nullopt};
      };
      const auto s = with_footnote_policy(para_style({.justify = justify}), r.policy);
      // Three lines of three words; the call is in the second.
      std::vector<knuth::knuth> v = word_items(9);
      v.insert(v.begin() + 9, knuth::knuth_alt::footnote{});
      page_info pi = page(100);
      if (r.in_column) {
        general g = *pi.general;
        g.column_id = key;
        pi.general = shared<general>(std::move(g));
        pi.flags.pack_page_stuff = false;
        pi.flags.last_column = r.last_column;
      }
      const areas::areas room = area(100, 10 * line_h(*s));
      packed_para out = pack(b, s, para_of(v), pi, room);
      ASSERT_FALSE(packed_nothing(out));
      EXPECT_EQ(lines_of(out).size(), r.stops ? 1u : 3u);
      EXPECT_EQ(rest_of(out) != nullptr, r.stops);
      // Once for each line with a footnote waiting: the second line, and
      // the third too while the footnote still waits. A refused line's
      // placing is dropped with it; line by line, each end the refused line
      // is tried at places again.
      const int want_placings = r.placed || r.stops ? 1 : 2;
      if (r.stops && !justify) EXPECT_GE(placings, 1);
      else EXPECT_EQ(placings, want_placings);
      EXPECT_EQ(out.areas.container.bottom, room.container.bottom + (r.stops ? 0 : want_placings));
      EXPECT_EQ(waiting_in(out.pi).is_empty(), r.placed || r.stops);
      EXPECT_EQ(*b.total_fit_runs > 0, justify);
    }
  }
}

TEST(ParagraphPacking, CookieOfTheOtherMethodIsAnInternalError) {
  bench b;
  const prepack::para p = para_of(word_items(6));
  auto ragged = para_style();
  auto justified = para_style({.justify = true});
  auto tf = std::make_shared<total_fit_choices>();
  EXPECT_THROW(pack(b, ragged, p, page(100), area(100, 100), block::less_cookie{lc::para_total_fit{tf}}),
               abort::program_error);
  EXPECT_THROW(pack(b, justified, p, page(100), area(100, 100), block::less_cookie{lc::para_best_fit{2}}),
               abort::program_error);
}

TEST(ParagraphPacking, ChooseSplitAndItsCost) {
  page_info pi = page(100);
  split_points pts(5);
  // Three lines left at the newest point.
  pts.back().state.rest = line_run(std::vector<knuth::knuth_line>(1));
  EXPECT_EQ(choose_split(pi, 2, 1, 5, 1, pts)->size(), 5u);
  EXPECT_EQ(choose_split(pi, 2, 3, 5, 1, pts)->size(), 3u);  // two more lines go along
  // The newest points are the ones dropped: each point marked apart.
  split_points marked = pts;
  for (std::size_t i = 0; i < marked.size(); ++i) marked[i].state.areas.container.top = double(i);
  EXPECT_EQ(*choose_split(pi, 2, 3, 5, 1, marked), split_points(marked.begin(), marked.end() - 2));
  EXPECT_FALSE(choose_split(pi, 5, 3, 5, 1, pts));           // orphans and widows both unmet
  page_info fresh = page(100, true);
  EXPECT_EQ(choose_split(fresh, 6, 1, 5, 1, pts)->size(), 5u);
  EXPECT_THROW(choose_split(pi, -1, 1, 5, 1, pts), abort::program_error);
  EXPECT_THROW(choose_split(pi, 1, -1, 5, 1, pts), abort::program_error);
  EXPECT_THROW(choose_split(pi, 1, 1, 5, 0, pts), abort::program_error);

  // One line here and one left: the single-line cost and a widow's.
  split_points one(1);
  k::knuth_line last;
  last.adjustment_ratio = adj_ratio::ratio{0.5};
  one.front().state.rest = line_run(std::vector<knuth::knuth_line>{last});
  const double expected = zelvar::break_tuning::single_line_cost() + zelvar::para_cost_curves::widow_cost(50, 100);
  EXPECT_DOUBLE_EQ(split_cost(one, 3.0, 100), expected + 3);
}

TEST(ParagraphPacking, MinAndMaxContentWidths) {
  namespace ti = test::items;
  const auto short_end = ti::forced(css::text::zelvar_forced_breaks::short_);
  knuth::knuth_leader dots;
  dots.leader_width = 4;
  struct row {
    const char* name;
    std::vector<knuth::knuth> items;
    double min, max;
  } rows[] = {
      // The widest word, and the widest line between forced breaks with its
      // end trimmed.
      {"words and lines",
       {ti::word("aaaaa"), ti::glue(), ti::word("bbbbbbbbbb"), ti::glue(), ti::word("ccc"), ti::glue(),
        ti::forced(), ti::word("dd"), short_end},
       50, 96},
      // A leader stretches to the containing width.
      {"leader", {ti::word("a"), knuth::knuth_alt::leader{dots}, ti::word("b"), short_end}, 14, 210},
  };
  for (const auto& r : rows) {
    bench b;
    auto w = para_min_max_with(b.sv.scan, page(200), para_style(), para_of(r.items), 200);
    EXPECT_DOUBLE_EQ(w.min, r.min) << r.name;
    EXPECT_DOUBLE_EQ(w.max, r.max) << r.name;
  }
}

// A line that holds a word's pieces whole sets them as one word again, and
// the test font maps the joined word wider than its measured pieces: the
// widest line must be measured so too, or the paragraph set at its own
// max-content width (a table cell's, a float's) breaks before its last word.
TEST(ParagraphPacking, MaxContentMeasuresWordPiecesJoined) {
  namespace ti = test::items;
  const auto end = ti::forced(css::text::zelvar_forced_breaks::short_);
  struct row {
    const char* name;
    std::vector<knuth::knuth> items;
    double max;
  } rows[] = {
      // "aabb" mapped whole is 4 x 6; apart, the pieces were 10 + 10.
      {"soft hyphen", {ti::word("aa"), ti::soft(), ti::word("bb"), ti::glue(), ti::word("c"), end}, 24 + 3 + 5},
      {"two seams", {ti::word("a"), ti::soft(), ti::word("b"), ti::soft(), ti::word("c"), end}, 18},
      // A seam the line breaks at is no join: the pieces end their lines.
      {"across a forced break", {ti::word("aa"), ti::soft(), ti::forced(), ti::word("bb"), end}, 10},
  };
  for (const auto& [name, items, max] : rows) {
    bench b;
    auto s = para_style();
    const auto w = para_min_max_with(b.sv.scan, page(200), s, para_of(items), 200);
    EXPECT_DOUBLE_EQ(w.max, max) << name;
  }
  bench b;
  auto s = para_style();
  const prepack::para p = para_of(rows[0].items);
  const double max = para_min_max_with(b.sv.scan, page(200), s, p, 200).max;
  const packed_para r = pack(b, s, p, page(max), area(max, 10 * line_h(*s)));
  EXPECT_EQ(lines_of(r).size(), 1u) << "set at its max-content width, the paragraph takes one line";
}

// The measure reads a line's trimmed width where the items lie; it must
// give what trimming a copy of the line and measuring that gives, to the
// bit, with and without an indent before the line and a leader floor.
TEST(ParagraphPacking, TrimmedLineWidthIsTheWidthOfTheTrimmedCopy) {
  namespace ti = test::items;
  namespace ba = knuth::box_alt;
  const auto space = [](char32_t c) {
    ba::charlike_space cs;
    cs.width = 7;
    cs.code_point = c;
    return knuth::make_box(cs);
  };
  knuth::knuth_leader dots;
  dots.leader_width = 4;
  const knuth::knuth leader = knuth::knuth_alt::leader{dots};
  const knuth::knuth newline = knuth::make_box(ba::newline{});
  const std::vector<std::vector<knuth::knuth>> lines = {
      {},
      {ti::glue(), ti::glue()},
      {ti::word("aa"), ti::glue(), ti::word("bbb"), ti::glue(2.5)},
      {ti::real_word("aa"), ti::glue(), ti::real_word("bbb"), ti::glue()},
      {ti::word("aa"), ti::soft()},
      {ti::word("aa"), ti::soft(), ti::word("b"), ti::glue()},
      {ti::word("aa"), ti::open(), ti::word("b"), ti::glue(), ti::close(2)},
      {ti::word("aa"), ti::glue(), ti::forced()},
      {ti::word("aa"), space(U' '), ti::glue()},
      {ti::word("aa"), space(0xA0), ti::glue()},
      {ti::word("aa"), ti::close(1), newline, ti::open(3)},
      // An inline element holding only a line feed, kept whole.
      {ti::word("aa"), ti::open(3), newline, ti::close(1)},
      // Two kept items whose sum rounds differently in the other order.
      {ti::word("a", 0.1), ti::close(0.2), ti::close(0.4)},
      {ti::word("a"), leader, ti::word("b"), ti::glue(), ti::hard()},
      {leader, ti::glue()},
  };
  const knuth::knuth indent = knuth::make_box(ba::indent{10});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    knuth::items rev;
    for (const knuth::knuth& k : lines[i]) rev = cons(k, rev);
    const knuth::items trimmed = knuth::reverse(knuth::trim_line_end(rev));
    for (const knuth::knuth* lead : {static_cast<const knuth::knuth*>(nullptr), &indent}) {
      const knuth::items led = lead ? cons(*lead, trimmed) : trimmed;
      for (const std::optional<double> floor : {std::optional<double>{}, std::optional<double>{150}}) {
        const double want = floor ? knuth::line_width_leader_floor(led, *floor) : knuth::line_width(led);
        EXPECT_EQ(trimmed_line_width(lines[i], lead, floor), want)
            << "line " << i << (lead ? ", indented" : "") << (floor ? ", floored" : "");
      }
    }
  }
}

// A total-fit line whose items all evaluate to themselves is measured in
// the pass that finds so: the measure must be the one knuth::line_measures
// gives the same line, to the bit, and a line with an item still to
// evaluate must be found out.
TEST(ParagraphPacking, LinesSetAsBrokenMeasureAsTheirMeasure) {
  namespace ti = test::items;
  const knuth::styles_ref styles = knuth::text_styles_of({}, css::style::initial_style());
  const knuth::grapheme_view space_glyph(std::vector<fonts::grapheme>{ti::grapheme_of(U' ')});
  const auto space = [&](double w, double stretch, double shrink) {
    knuth::glue_alt::glue g;
    g.glue_width = w;
    g.glue_content = space_glyph;
    g.stretchability = stretch;
    g.shrinkability = shrink;
    g.glue_styles = styles;
    return knuth::knuth{knuth::knuth_alt::glue{g, 0}};
  };
  const auto hyphen = [&](double w) {
    return knuth::knuth{knuth::knuth_alt::penalty{
        knuth::penalty_alt::soft{w, knuth::grapheme_view(std::vector<fonts::grapheme>{ti::grapheme_of(U'-')}), styles},
        50}};
  };
  const auto short_end = ti::forced(css::text::zelvar_forced_breaks::short_);
  // Measured on the first line in other styles: never taken as measured.
  const knuth::styles_ref first_line_styles =
      knuth::text_styles_of({}, css::style::initial_style(), knuth::first_line_styles{{}, css::style::initial_style()});
  const auto first_line_word = [&](knuth::knuth k) {
    std::visit(
        [&](auto& b) {
          if constexpr (requires { b.t.styles; }) b.t.styles = first_line_styles;
        },
        std::get<knuth::knuth_alt::box>(k).b);
    return k;
  };
  const auto first_line_space = [&] {
    knuth::knuth k = space(3, 1, 0.5);
    std::get<knuth::glue_alt::glue>(std::get<knuth::knuth_alt::glue>(k).g).glue_styles = first_line_styles;
    return k;
  };
  struct row {
    std::vector<knuth::knuth> line;
    bool as_broken;
  } rows[] = {
      {{}, true},
      {{ti::word("aa"), space(3.25, 1.5, 1), ti::word("bbb"), ti::forced()}, true},
      // Word boxes beside other text, at widths whose sums round.
      {{ti::real_word("aa", 0.1), space(0.3, 0.7, 0.1), ti::word("b", 0.2), space(0.1, 0.2, 0.3),
        ti::real_word("c", 0.7), ti::forced()},
       true},
      {{ti::word("aa"), hyphen(2.5), ti::word("b"), space(3, 1, 0.5), ti::word("cc"), hyphen(4)}, true},
      {{ti::open(2), ti::word("a"), ti::close(1), space(3.1, 1.7, 0.3), ti::zwsp(), ti::word("b"), ti::hard(),
        short_end},
       true},
      {{ti::word("aa"), ti::glue(), ti::word("b"), short_end}, false},
      {{ti::word("aa"), space(3, 1, 0.5), first_line_word(ti::word("b")), ti::forced()}, false},
      {{ti::real_word("aa"), space(3, 1, 0.5), first_line_word(ti::real_word("b")), ti::forced()}, false},
      {{ti::word("aa"), first_line_space(), ti::word("b"), ti::forced()}, false},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const knuth::items line = knuth::from_vector(rows[i].line);
    knuth::line_measure m;
    ASSERT_EQ(measure_as_broken(line, m), rows[i].as_broken) << "line " << i;
    if (rows[i].as_broken) {
      EXPECT_EQ(m, knuth::line_measures(line)) << "line " << i;
    }
  }
}

// Measures keep their working lists for the next one: what one leaves
// (its items after the last forced break) must not reach the next.
TEST(ParagraphPacking, AMeasureLeavesNothingToTheNext) {
  namespace ti = test::items;
  bench b;
  const auto measure = [&](std::vector<knuth::knuth> items) {
    return para_min_max_with(b.sv.scan, page(200), para_style(), para_of(std::move(items)), 200);
  };
  const std::vector<knuth::knuth> next = {ti::word("bb"), ti::glue(), ti::word("c"),
                                          ti::forced(css::text::zelvar_forced_breaks::short_)};
  const auto alone = measure(next);
  // Open ends: no forced break closes the last segment and line.
  for (const auto& before : {std::vector<knuth::knuth>{ti::word("aaaaaaaa")},
                             std::vector<knuth::knuth>{ti::word("aaaa"), ti::glue(), ti::word("aaaa"), ti::glue()}}) {
    measure(before);
    const auto after = measure(next);
    EXPECT_DOUBLE_EQ(after.min, alone.min);
    EXPECT_DOUBLE_EQ(after.max, alone.max);
  }
}

// While it lives, block measures measure paragraphs by a bench's items,
// counting them where asked.
class measured_by_bench {
 public:
  explicit measured_by_bench(int* count = nullptr) {
    stages::registry r = stages::stages();
    r.para_min_max = [count](const page_info& pi, const style_ref& s, const prepack::para& p, double x) {
      if (count) ++*count;
      bench inner;
      return para_min_max_with(inner.sv.scan, pi, s, p, x);
    };
    before_ = stages::set_stages(std::move(r));
  }
  ~measured_by_bench() { stages::set_stages(std::move(before_)); }
  measured_by_bench(const measured_by_bench&) = delete;
  measured_by_bench& operator=(const measured_by_bench&) = delete;

 private:
  stages::registry before_;
};

// An inline block's paragraph is measured while the paragraph around it is
// still measuring, its working lists half full: the inner measure must
// start from nothing and leave the outer's lists as they were.
TEST(ParagraphPacking, AMeasureInsideAMeasureKeepsToItsOwnItems) {
  namespace ti = test::items;
  // The inner paragraph measured as the outer is, by this bench's items.
  const measured_by_bench restored;

  auto ib_style = std::make_shared<css::style::style>(*para_style());
  ib_style->display.kind = css::box::display_kind::inline_block;
  const css::style::style_ptr ibs = ib_style;
  const prepack::block inner{
      prepack::bcontent_alt::para{para_of({ti::word("bb"), ti::glue(), ti::word("bb"), ti::forced(),
                                           ti::word("bbbbbbbb"), ti::glue(), ti::word("bbbb"),
                                           ti::forced(css::text::zelvar_forced_breaks::short_)})},
      ibs};
  const knuth::knuth ib =
      knuth::make_box(knuth::box_alt::inline_block{0, shared<prepack::block>(inner), style_ref(ibs), {}});
  bench b;
  // The block on its own: its widest word, and its wider second line. Its
  // first line is not its widest, so that outer items seen on it would not
  // be made up for by their loss from the outer line.
  const auto alone = minmax::block_min_max(page(200), false, false, inner, 200).widths;
  ASSERT_DOUBLE_EQ(alone.min, 40);
  ASSERT_DOUBLE_EQ(alone.max, 63);
  const auto end = ti::forced(css::text::zelvar_forced_breaks::short_);
  struct row {
    const char* name;
    std::vector<knuth::knuth> items;
    double min, max;
  } rows[] = {
      // "aaaaaa" and the block make one unbreakable run.
      {"glued before", {ti::word("aaaaaa"), ib, ti::glue(), ti::word("cc"), end}, 30 + 40, 30 + 63 + 3 + 10},
      {"break before", {ti::word("aaaaaa"), ti::glue(), ib, ti::glue(), ti::word("cc"), end}, 40, 30 + 3 + 63 + 3 + 10},
  };
  for (const auto& [name, items, min, max] : rows) {
    const auto w = para_min_max_with(b.sv.scan, page(200), para_style(), para_of(items), 200);
    EXPECT_DOUBLE_EQ(w.min, min) << name;
    EXPECT_DOUBLE_EQ(w.max, max) << name;
  }
}

// Inside a side float's packing a block measured again from the same inputs
// takes the first measure, and its traces are made again; where the caller
// refuses a measure's traces, a width, a depth or a page state differs, or
// an ordinary measure scope is open, it is measured again.
TEST(ParagraphPacking, RepeatedMeasuresTakeTheFirstAndMakeItsTracesAgain) {
  namespace ti = test::items;
  int measured = 0;
  const measured_by_bench restored(&measured);
  struct counting final : minmax::repeated_measures::traces {
    bool refuse = false, closed = false;
    mutable int begun = 0, ended = 0, repeated = 0;
    std::shared_ptr<const void> begin() const override {
      ++begun;
      return closed ? nullptr : std::make_shared<const int>(begun);
    }
    std::shared_ptr<const void> end(const std::shared_ptr<const void>& at) const override {
      ++ended;
      return refuse ? nullptr : at;
    }
    void repeat(const std::shared_ptr<const void>& made) const override {
      EXPECT_TRUE(made);
      ++repeated;
    }
  };
  const prepack::block b{
      prepack::bcontent_alt::para{para_of({ti::word("bb"), ti::glue(), ti::word("bbbbbbbb"),
                                           ti::forced(css::text::zelvar_forced_breaks::short_)})},
      para_style()};
  const page_info pi = page(200);
  const auto measure = [&](const page_info& p, double x) { return minmax::block_min_max(p, false, false, b, x); };

  {  // No scope: measured every time, the traces never asked.
    counting t;
    measure(pi, 200);
    measure(pi, 200);
    EXPECT_EQ(measured, 2);
  }
  measured = 0;
  {
    counting t;
    const minmax::repeated_measures scope(t);
    const minmax::measured first = measure(pi, 200);
    const minmax::measured again = measure(page(200), 200);  // an equal page state made anew
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(t.ended, 1);
    EXPECT_EQ(t.repeated, 1);
    EXPECT_DOUBLE_EQ(again.widths.min, first.widths.min);
    EXPECT_DOUBLE_EQ(again.widths.max, first.widths.max);
    // The state it was given comes back as the caller's own.
    EXPECT_TRUE(measure(pi, 200).pi.general.same(pi.general));
    EXPECT_EQ(t.repeated, 2);
    t.closed = true;  // nothing may be taken now
    measure(pi, 200);
    EXPECT_EQ(measured, 2);
    t.closed = false;
    measure(pi, 150);  // another width
    EXPECT_EQ(measured, 3);
    page_info other = pi;
    general g = *pi.general;
    g.document_page_num = 2;
    other.general = shared<general>(std::move(g));
    measure(other, 200);  // another page
    EXPECT_EQ(measured, 4);
    {
      const util::depth_guard deeper("test");
      measure(pi, 200);  // deeper
    }
    EXPECT_EQ(measured, 5);
    {
      // An ordinary scope keeps its own results, and asks no traces.
      const minmax::measure_scope ordinary;
      const int asked = t.begun;
      measure(pi, 200);
      measure(pi, 200);
      EXPECT_EQ(t.begun, asked);
      EXPECT_EQ(measured, 6);
    }
    EXPECT_EQ(t.repeated, 2);
  }
  measured = 0;
  {
    counting t;
    t.refuse = true;
    const minmax::repeated_measures scope(t);
    measure(pi, 200);  // the results of the scope before are gone
    measure(pi, 200);
    EXPECT_EQ(measured, 2);
    EXPECT_EQ(t.repeated, 0);
  }
  measured = 0;
  {
    // A scope opened inside another keeps the outer's results and its own
    // traces; its end forgets nothing.
    counting outer, inner;
    const minmax::repeated_measures scope(outer);
    measure(pi, 200);
    {
      const minmax::repeated_measures nested(inner);
      measure(pi, 200);
      measure(pi, 120);
      EXPECT_EQ(inner.repeated, 1);
    }
    measure(pi, 120);
    EXPECT_EQ(measured, 2);
    EXPECT_EQ(outer.repeated, 1);
  }
}

TEST(ParagraphPacking, MeasuringLeavesFootnoteCallsToPacking) {
  namespace ti = test::items;
  // Evaluation as the product does it for a footnote call: the number goes
  // up and the footnote waits for the page.
  bench b;
  b.sv.scan.eval = [](const knuth::eval_in&, const page_info& pi, const knuth::items& rest) {
    const knuth::knuth& item = rest.head();
    page_info out = pi;
    if (std::holds_alternative<knuth::knuth_alt::footnote>(item)) {
      general g = *pi.general;
      ++g.footnote_counter;
      out.general = shared<general>(std::move(g));
      accum a = *pi.accum;
      a.page_footnotes = rlist::snoc(a.page_footnotes, footnote_thing(footnote_thing_alt::block_footnote{}));
      out.accum = shared<accum>(std::move(a));
    }
    return line_scan::eval_result{{item, out}, std::nullopt};
  };
  const page_info before = page(200);
  const auto w = para_min_max_with(
      b.sv.scan, before, para_style(),
      para_of({ti::word("aaaaa"), knuth::knuth_alt::footnote{}, ti::glue(), ti::word("bb"),
               ti::forced(css::text::zelvar_forced_breaks::short_)}),
      200);
  EXPECT_DOUBLE_EQ(w.min, 25);
  EXPECT_EQ(w.pi, before) << "packing numbers and queues the footnote, once";
}

TEST(ParagraphPacking, RemainingContentInFlow) {
  const prepack::para only_end = para_of({test::items::forced(css::text::zelvar_forced_breaks::short_)});
  const prepack::para words = para_of(word_items(2));
  EXPECT_FALSE(para_has_inflow(only_end, false));
  EXPECT_TRUE(para_has_inflow(words, false));
  EXPECT_THROW(para_has_inflow(prepack::para{}, false), abort::program_error);
}

}  // namespace
}  // namespace zelvar::pack::para_main

namespace zelvar::pack::para_main {
namespace {

using namespace test::para;

void text_of_boxes(const spanboxes& boxes, std::string& out) {
  for (const spanbox& b : *boxes) {
    if (auto* n = std::get_if<nested_spanbox>(&b)) {
      text_of_boxes(n->spanbox_content, out);
    } else if (auto* c = std::get_if<charsbox>(&b); c && std::holds_alternative<charsbox_type_alt::normal>(c->charsbox_type)) {
      auto take = [&](const grapheme_array& gs) {
        for (const auto& g : gs.items) out += static_cast<char>(g.base_glyph->origin);
      };
      take(c->charsbox_cs);  // a merged run's first piece, then the others
      for (const auto& e : *c->charsbox_extra) take(e.content_cs);
    }
  }
}

// Line by line, an element broken over a line carries on into the next
// line, which opens it again as its continuation, and on over a line that
// holds nothing of it but that continuation; once it has closed, no line
// leaves it open.
TEST(ParagraphPacking, LineByLineElementRunsOverTheLineBreak) {
  namespace ti = test::items;
  const auto s = para_style();
  const auto space = [] { return ti::glue(3, 1.5, 1); };
  const auto end = [] { return ti::forced(css::text::zelvar_forced_breaks::short_); };
  const auto w = [](char c) { return ti::word(std::string(5, c), 5); };
  struct para_row {
    const char* name;
    std::vector<knuth::knuth> items;
    std::vector<std::string> lines;  // each element's span in brackets
  } paras[] = {
      // Three words to a 100-point line: the element holds the first line's
      // last two words and the second line's first.
      {"over one break",
       {w('a'), space(), open_in(s), w('b'), space(), w('c'), space(), w('d'), ti::close(), space(), w('e'), end()},
       {"aaaaa[bbbbbccccc]", "[ddddd]eeeee"}},
      {"over an empty line",
       {w('a'), space(), open_in(s), w('b'), end(), end(), w('c'), ti::close(), space(), w('d'), end()},
       {"aaaaa[bbbbb]", "[]", "[ccccc]ddddd"}},
  };
  const para_setting ps{std::nullopt, s, used_style::zero_used_style(), std::nullopt, strut, {}};
  for (const auto& p : paras) {
    for (const named_method& m : line_by_line_methods(*s)) {
      bench b;
      lines_in in{m.method, std::nullopt, 1, false, {}, knuth::from_vector(p.items), {}};

      // One line: the element it leaves open goes on to the next.
      in.budget = 1;
      const lines_out one = pack_lines(b.sv, ps, in, page(100), area(100, 100));
      ASSERT_EQ(one.boxes.size(), 1u) << p.name << ", " << m.name;
      EXPECT_EQ(one.open_tags.size(), 1u) << p.name << ", " << m.name;
      if (!one.open_tags.empty()) {
        const auto* o = knuth::box_as<knuth::box_alt::open>(one.open_tags[0]);
        EXPECT_TRUE(o && std::holds_alternative<prepack::element_type_alt::remaining>(o->box_element_type))
            << p.name << ", " << m.name;
      }

      // All lines: each after the first starts inside the element until it
      // closes, and none is left open.
      in.budget.reset();
      const lines_out all = pack_lines(b.sv, ps, in, page(100), area(100, 100));
      std::vector<std::string> got;
      for (const parabox& pb : all.boxes)
        if (auto* l = std::get_if<linebox>(&pb)) got.push_back(bracketed(l->linebox_content));
      EXPECT_EQ(got, p.lines) << p.name << ", " << m.name;
      EXPECT_TRUE(all.open_tags.empty()) << p.name << ", " << m.name;
    }
  }
}

// By total fit too: the point after a line that leaves an element open
// holds its continuation, the next line starts inside it, and a paragraph
// split there hands the continuation on with its rest.
TEST(ParagraphPacking, TotalFitElementRunsOverTheLineBreak) {
  namespace ti = test::items;
  const auto s = para_style({.justify = true});
  const auto space = [] { return ti::glue(3, 1.5, 1); };
  const auto w = [](char c) { return ti::word(std::string(5, c), 5); };
  // Three words to a 100-point line: the element holds the first line's
  // last two words and the second line's first.
  const prepack::para p =
      para_of({w('a'), space(), open_in(s), w('b'), space(), w('c'), space(), w('d'), ti::close(), space(), w('e'),
               ti::forced(css::text::zelvar_forced_breaks::short_)});
  bench b;
  const packed_para all = pack(b, s, p, page(100), area(100, 100));
  std::vector<std::string> got;
  for (const linebox& l : lines_of(all)) got.push_back(bracketed(l.linebox_content));
  EXPECT_EQ(got, (std::vector<std::string>{"aaaaa[bbbbbccccc]", "[ddddd]eeeee"}));

  // Room for one line: the rest starts inside the element.
  const packed_para one = pack(b, s, p, page(100), area(100, 1.5 * line_h(*s)));
  ASSERT_EQ(lines_of(one).size(), 1u);
  const prepack::para* rest = rest_of(one);
  ASSERT_TRUE(rest);
  const auto* kl = std::get_if<pc::knuth_lines>(&rest->para_content);
  ASSERT_TRUE(kl);
  ASSERT_TRUE(kl->unclosed_open_tags2.ptr());
  ASSERT_EQ(kl->unclosed_open_tags2.ptr()->size(), 1u);
  const auto* o = knuth::box_as<knuth::box_alt::open>(kl->unclosed_open_tags2.ptr()->front());
  EXPECT_TRUE(o && std::holds_alternative<prepack::element_type_alt::remaining>(o->box_element_type));
}

// Random paragraphs of words, spaces, zero-width breaks, hyphenation
// points, penalties and inline elements, packed page after page by each
// method: nothing is lost, duplicated or reordered, and every page makes
// progress.
TEST(ParagraphPacking, RandomParagraphsKeepTheirWordsInOrder) {
  namespace ti = test::items;
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  const style_opts methods[] = {{}, {.justify = true}, {.choices = css::text::line_break_choices::fast}};
  for (int round = 0; round < 150; ++round) {
    const style_opts& o = methods[round % 3];
    auto s = para_style(o);
    std::vector<knuth::knuth> v;
    std::string want;
    char letter = 'a';
    const int count = 1 + static_cast<int>(next() % 120);
    for (int i = 0; i < count; ++i) {
      switch (next() % 8) {
        case 0: case 1: case 2: {
          std::string w(1 + next() % 9, letter);
          letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
          want += w;
          v.push_back(ti::word(w, 1 + static_cast<double>(next() % 8)));
          break;
        }
        case 3: case 4: v.push_back(ti::glue(static_cast<double>(next() % 5), 1.5, 1)); break;
        case 5: v.push_back(ti::zwsp()); break;
        case 6: v.push_back(ti::hard(static_cast<double>(next() % 50))); break;
        case 7: v.push_back(next() % 2 ? open_in(s) : ti::close(1)); break;
      }
    }
    v.push_back(ti::forced(css::text::zelvar_forced_breaks::short_));
    const double width = 20 + static_cast<double>(next() % 200);
    std::string got;
    prepack::para p = para_of(v);
    bench b;
    int pages = 0;
    for (;; ++pages) {
      ASSERT_LT(pages, 400) << "round " << round;
      packed_para r = pack_para_with(b.sv, *s, used_style::zero_used_style(), {}, std::nullopt, p,
                                     page(width, true), area(width, 100));
      const auto* m = std::get_if<block::bcontent_res_alt::packed_main>(&r.res);
      ASSERT_TRUE(m) << "round " << round;
      for (const parabox& pb : *std::get<box_content_alt::para>(m->content).items)
        if (auto* l = std::get_if<linebox>(&pb)) text_of_boxes(l->linebox_content, got);
      const auto* rem = std::get_if<block::remaining<prepack::bcontent>>(&m->rest);
      if (!rem) break;
      p = *std::get<prepack::bcontent_alt::para>(rem->rest).value;
    }
    EXPECT_EQ(got, want) << "round " << round << " width " << width;
  }
}

// A justified paragraph with hyphenation points, continued page after
// page, many of its pages ending at a hyphen (where the page is broken
// again, reading the item before its own first line too). Each page looks
// up items in the paragraph's list from where the page before found
// them: the pages come out as when every page looks from the list's
// start, which a lookup of another paragraph's rest in between forces.
// Each page also asks whether the rest holds content in flow, as the
// block packer does.
TEST(ParagraphPacking, ContinuedParagraphReadsItsItemsAsFromTheStart) {
  namespace ti = test::items;
  auto s = para_style({.justify = true});
  const double lh = line_h(*s);
  std::uint64_t seed = 0x2545F4914F6CDD1Dull;
  auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  std::vector<knuth::knuth> v;
  for (int i = 0; i < 600; ++i) {
    if (i) v.push_back(ti::glue(4, 2, 1.5));
    v.push_back(ti::word(std::string(2 + next() % 5, static_cast<char>('a' + i % 26)), 3));
    if (next() % 3) {
      v.push_back(ti::soft(2, 0));
      v.push_back(ti::word(std::string(1 + next() % 4, static_cast<char>('a' + (i + 7) % 26)), 3));
    }
  }
  v.push_back(ti::forced(css::text::zelvar_forced_breaks::short_));
  const prepack::para whole = para_of(v);
  bench b;
  struct page_out {
    std::string text;
    std::size_t lines;
    double cost;  // of the split, which a page broken again reprices
    bool inflow;
  };
  const auto rest_after_first_page = [&](const prepack::para& p) {
    packed_para r = pack(b, s, p, page(60, true), area(60, 3.5 * lh));
    const prepack::para* rest = rest_of(r);
    EXPECT_TRUE(rest && std::holds_alternative<pc::knuth_lines>(rest->para_content));
    return rest ? *rest : prepack::para{};
  };
  const prepack::para other = rest_after_first_page(para_of(word_items(60)));
  auto pages = [&](bool from_the_start) {
    std::vector<page_out> out;
    const int runs_before = *b.total_fit_runs;
    prepack::para p = whole;
    for (;;) {
      if (from_the_start) para_has_inflow(other, false);
      packed_para r = pack(b, s, p, page(60, true), area(60, 3.5 * lh));
      page_out o{"", lines_of(r).size(), areas::fragmn_cost(r.areas), false};
      for (const linebox& l : lines_of(r)) text_of_boxes(l.linebox_content, o.text);
      const prepack::para* rest = rest_of(r);
      if (rest) o.inflow = para_has_inflow(*rest, false);
      out.push_back(std::move(o));
      if (!rest || out.size() >= 1000) break;
      p = *rest;
    }
    // The first break, and one more for every page that ended at a hyphen.
    EXPECT_GE(*b.total_fit_runs - runs_before, 6);
    return out;
  };
  const std::vector<page_out> going_on = pages(false), from_start = pages(true);
  ASSERT_EQ(going_on.size(), from_start.size());
  EXPECT_GT(going_on.size(), 20u);
  for (std::size_t i = 0; i < going_on.size(); ++i) {
    EXPECT_EQ(going_on[i].text, from_start[i].text) << "page " << i;
    EXPECT_EQ(going_on[i].lines, from_start[i].lines) << "page " << i;
    EXPECT_EQ(going_on[i].cost, from_start[i].cost) << "page " << i;
    EXPECT_EQ(going_on[i].inflow, from_start[i].inflow) << "page " << i;
  }
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A paragraph of 200,000 words packed page after page: each page hands the
// rest on as the list it already is, so the whole run costs about as much as
// packing the paragraph once. Copying the rest per page made this run take
// minutes. The pages together hold the lines a single tall area holds.
TEST(ParagraphPacking, LongParagraphPacksPageAfterPageInLinearTime) {
  auto s = para_style();
  const double lh = line_h(*s);
  bench b;
  const prepack::para whole = para_of(prose(200000));
  const double start = thread_cpu_seconds();
  prepack::para p = whole;
  std::size_t lines = 0;
  int pages = 0;
  for (;; ++pages) {
    ASSERT_LT(pages, 100000);
    packed_para r = pack(b, s, p, page(100), area(100, 50 * lh));
    const std::size_t n = lines_of(r).size();
    ASSERT_GT(n, 0u);
    lines += n;
    const prepack::para* rest = rest_of(r);
    if (!rest) break;
    p = *rest;
  }
  const double spent = thread_cpu_seconds() - start;
  EXPECT_GT(pages, 1000);
  EXPECT_LT(spent, 10.0) << pages << " pages";

  const double tall = (static_cast<double>(lines) + 10) * lh;
  packed_para once = pack(b, s, whole, page(100), area(100, tall, tall));
  EXPECT_EQ(lines_of(once).size(), lines);
  EXPECT_FALSE(rest_of(once));
}

// A justified paragraph continued over many pages: every page's rest
// shares the lines of the one break, starting where that page stopped, and
// the pages together set the lines one tall packing sets. A rest compares
// by its lines, not by the array they lie in.
TEST(ParagraphPacking, ContinuedLinesAreSharedFromWherePagesStopped) {
  auto s = para_style({.justify = true});
  const double lh = line_h(*s);
  bench b;
  const prepack::para whole = para_of(word_items(300));
  const auto texts = [](const packed_para& r) {
    std::vector<std::string> out;
    for (const linebox& l : lines_of(r)) text_of_boxes(l.linebox_content, out.emplace_back());
    return out;
  };
  std::vector<std::string> paged;
  std::shared_ptr<const knuth::line_store> array;
  std::size_t total = 0;
  prepack::para p = whole;
  int pages = 0;
  for (;; ++pages) {
    ASSERT_LT(pages, 1000);
    packed_para r = pack(b, s, p, page(100), area(100, 3.5 * lh));
    const std::vector<std::string> t = texts(r);
    ASSERT_FALSE(t.empty());
    paged.insert(paged.end(), t.begin(), t.end());
    const prepack::para* rest = rest_of(r);
    if (!rest) break;
    const auto& kl = std::get<pc::knuth_lines>(rest->para_content);
    const line_run& run = *kl.remain_lines.ptr();
    if (!array) {
      array = run.all();
      total = array->size();
    }
    EXPECT_EQ(run.all().get(), array.get()) << "page " << pages;
    EXPECT_EQ(run.from(), paged.size()) << "page " << pages;
    EXPECT_EQ(run.from() + run.size(), total) << "page " << pages;
    p = *rest;
  }
  EXPECT_GT(pages, 20);
  EXPECT_EQ(*b.total_fit_runs, 1);
  const double tall = (static_cast<double>(total) + 10) * lh;
  const packed_para once = pack(b, s, whole, page(100), area(100, tall, tall));
  EXPECT_FALSE(rest_of(once));
  EXPECT_EQ(paged, texts(once));
  EXPECT_EQ(paged.size(), total);

  // The run's order is that of its lines, as a vector of them orders.
  const auto rest_with = [](const line_run& r) {
    pc::knuth_lines kl;
    kl.line_width = 100;
    kl.remain_lines = prepack::opaque<line_run>::make(std::make_shared<const line_run>(r));
    return kl;
  };
  const line_run from_five(array, 5), from_six(array, 6);
  const pc::knuth_lines shared_five = rest_with(from_five);
  EXPECT_EQ(shared_five, rest_with(line_run(from_five.to_vector())));
  EXPECT_NE(shared_five, rest_with(from_six));
  EXPECT_NE(shared_five, rest_with(line_run(from_six.to_vector())));
  const auto sign = [](auto c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
  const int want = sign(from_five.to_vector() <=> from_six.to_vector());
  EXPECT_NE(want, 0);
  EXPECT_EQ(sign(from_five <=> line_run(from_six.to_vector())), want);
  EXPECT_EQ(sign(from_six <=> line_run(from_five.to_vector())), -want);
  EXPECT_EQ(sign(shared_five <=> rest_with(from_six)), want);
  EXPECT_EQ(line_run(), line_run(std::vector<knuth::knuth_line>{}));
}

// The product's packer keeps the breaks of the last paragraphs it broke
// whole. A page packed again with another page end finds them and sets the
// lines a fresh packing sets; a page state that differs in what breaking
// reads (the page number), or a paragraph pushed out by later ones, is
// broken afresh, to the same lines.
TEST(ParagraphPacking, PackedAgainForAnotherPageEndAsWhenBrokenAfresh) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += std::string(i ? " " : "") + (i % 3 ? "paper" : "margin");
  const std::string css = "p { text-align: justify; line-height: 12pt }";
  const prepack::block& b = test::para::styled_first_para("<p>" + words + "</p>", css);
  general g;
  g.fonts = held<fonts::fonts>(
      std::shared_ptr<const fonts::fonts>(&test::para::styled_fonts(), [](const fonts::fonts*) {}));
  g.hyph = cell<void>(std::make_shared<hyph::hyph>(hyph::new_hyph()));
  css::page::page_style balancing = css::page::default_page_style();
  balancing.page_fill = css::page::page_fill::prefer_balance;
  g.page_style = held<css::page::page_style>(std::make_shared<const css::page::page_style>(balancing));
  const auto page_ending_at = [&](double bottom, std::int64_t number) {
    general at = g;
    at.body_area = areas::area{1000, bottom, 0, 300};
    at.pdf_page_num = number;
    page_info pi;
    pi.general = shared<general>(std::move(at));
    pi.flags.max_page_area = false;
    return pi;
  };
  const auto pack_on = [&](const prepack::block& blk, const page_info& pi, double height) {
    const prepack::para& p = *std::get<prepack::bcontent_alt::para>(blk.block_content).value;
    return pack_para(blk.block_style, used_style::zero_used_style(), {}, std::nullopt, p, pi, area(300, height));
  };
  // The first cell of the items a split's rest continues, or of the items
  // a whole packing's shorter choices hold: the same cell where the same
  // breaks were used.
  const auto rest_items = [](const packed_para& r) -> const k::knuth* {
    const prepack::para* rest = rest_of(r);
    if (!rest) return nullptr;
    return &*std::get<pc::knuth_lines>(rest->para_content).knuth_para2.ptr()->begin();
  };
  const auto kept_items = [](const packed_para& r) -> const k::knuth* {
    const block::less_cookie* c = cookie_of(r);
    if (!c) return nullptr;
    return &*std::get<lc::para_total_fit>(*c).choices->points.front().state.para.begin();
  };

  canon::reset();
  const packed_para fresh = pack_on(b, page_ending_at(940, 1), 60);
  ASSERT_TRUE(rest_of(fresh));
  const std::vector<line_shape> lines = line_shapes(fresh);
  EXPECT_EQ(lines.size(), 5u);

  canon::reset();
  const packed_para whole = pack_on(b, page_ending_at(0, 1), 1000);
  ASSERT_FALSE(rest_of(whole));
  ASSERT_TRUE(kept_items(whole));
  const packed_para again = pack_on(b, page_ending_at(940, 1), 60);
  EXPECT_EQ(line_shapes(again), lines);
  EXPECT_EQ(rest_items(again), kept_items(whole)) << "the kept breaks were used";

  const packed_para other_page = pack_on(b, page_ending_at(940, 2), 60);
  EXPECT_EQ(line_shapes(other_page), lines);
  EXPECT_NE(rest_items(other_page), kept_items(whole));

  for (int i = 0; i < 24; ++i)
    pack_on(test::para::styled_first_para("<p>paper " + std::to_string(i) + "</p>", css), page_ending_at(0, 1), 1000);
  const packed_para pushed_out = pack_on(b, page_ending_at(940, 1), 60);
  EXPECT_EQ(line_shapes(pushed_out), lines);
  EXPECT_NE(rest_items(pushed_out), kept_items(whole));

  // A filling search packs each paragraph once: nothing is kept for it.
  g.page_style = held<css::page::page_style>(
      std::make_shared<const css::page::page_style>(css::page::default_page_style()));
  canon::reset();
  const packed_para filled = pack_on(b, page_ending_at(0, 1), 1000);
  const packed_para filled_again = pack_on(b, page_ending_at(940, 1), 60);
  EXPECT_EQ(line_shapes(filled_again), lines);
  EXPECT_NE(rest_items(filled_again), kept_items(filled));
  canon::reset();
}

// The walks of a thread share their measuring from one walk to the next;
// each hands it back emptied, holding nothing of the page state it was
// given: a paragraph packed again, on another page and after the first
// page state has gone, comes out as a fresh one, and once every packing
// and page state is dropped the fonts are held by their owner alone.
TEST(ParagraphPacking, WalksHoldNothingOfTheirPageStateOnceDone) {
  const std::string css = "p { text-align: justify; line-height: 12pt }";
  std::string words;
  for (int i = 0; i < 30; ++i) words += std::string(i ? " " : "") + (i % 4 ? "ink" : "column");
  const prepack::block& b = test::para::styled_first_para("<p>" + words + "</p>", css);
  const prepack::para& p = *std::get<prepack::bcontent_alt::para>(b.block_content).value;
  const std::shared_ptr<const fonts::fonts> owner(&test::para::styled_fonts(), [](const fonts::fonts*) {});
  const auto pack_on_page = [&](std::int64_t number) {
    general g;
    g.fonts = held<fonts::fonts>(owner);
    g.hyph = cell<void>(std::make_shared<hyph::hyph>(hyph::new_hyph()));
    g.body_area = areas::area{1000, 0, 0, 300};
    g.pdf_page_num = number;
    page_info pi;
    pi.general = shared<general>(std::move(g));
    pi.flags.max_page_area = false;
    return line_shapes(pack_para(b.block_style, used_style::zero_used_style(), {}, std::nullopt, p, pi,
                                 area(300, 1000)));
  };
  canon::reset();
  const long held_before = owner.use_count();
  const std::vector<line_shape> first = pack_on_page(1);
  ASSERT_GT(first.size(), 1u);
  EXPECT_EQ(owner.use_count(), held_before);
  EXPECT_EQ(pack_on_page(2), first);
  EXPECT_EQ(pack_on_page(2), first);
  EXPECT_EQ(owner.use_count(), held_before);
  canon::reset();
}

// A paragraph met with less room than its strut is answered without being
// broken: whatever room, strip or page it meets, it packs as the same
// items broken whole do when handed in as a continuation's, which are
// always broken.
TEST(ParagraphPacking, LessRoomThanTheStrutPacksAsTheBreakDoes) {
  std::string words;
  for (int i = 0; i < 30; ++i) words += std::string(i ? " " : "") + (i % 3 ? "paper" : "margin");
  general g;
  g.fonts = held<fonts::fonts>(
      std::shared_ptr<const fonts::fonts>(&test::para::styled_fonts(), [](const fonts::fonts*) {}));
  g.hyph = cell<void>(std::make_shared<hyph::hyph>(hyph::new_hyph()));
  g.body_area = areas::area{1000, 0, 0, 300};
  struct row {
    const char* name;
    std::string body;
    std::string css;  // after a justified 12-point line height
    double room;
    double strip;  // the available strip's height, when it ends above the container's bottom
    bool fresh_area;
    bool moved;  // packs nothing
  } rows[] = {
      {"just short of a line", words, "", 11.99, 0, false, true},
      {"no room at all", words, "", 0, 0, false, true},
      {"one line, orphans 1", words, "p { orphans: 1 }", 12, 0, false, false},
      {"one line, orphans 2", words, "p { orphans: 2 }", 12, 0, false, true},
      {"two lines", words, "p { orphans: 2 }", 24, 0, false, false},
      {"a fresh page takes a line all the same", words, "", 6, 0, true, false},
      {"a strip short of a line above room for lines", words, "p { orphans: 1 }", 30, 6, false, false},
      {"opening with a line break", "<br>" + words, "p { orphans: 1 }", 6, 0, false, true},
      {"a taller first word", "<span style='font-size: 30pt; line-height: 40pt'>tall</span> " + words, "", 20, 0,
       false, true},
      {"lines as high as the block's", words, "p { line-stacking-strategy: block-line-height; orphans: 1 }", 11.99,
       0, false, true},
      {"an indent first", words, "p { text-indent: 20pt; orphans: 1 }", 11.99, 0, false, true},
      {"an element first", "<b>" + words + "</b>", "p { orphans: 1 }", 11.99, 0, false, true},
  };
  for (const row& r : rows) {
    const prepack::block& b = test::para::styled_first_para(
        "<p>" + r.body + "</p>", "p { text-align: justify; line-height: 12pt } " + r.css);
    const prepack::para& p = *std::get<prepack::bcontent_alt::para>(b.block_content).value;
    page_info pi;
    pi.general = shared<general>(g);
    pi.flags.max_page_area = r.fresh_area;
    areas::areas a = area(300, r.room);
    if (r.strip > 0) a.available.front_mut().bottom = 1000 - r.strip;
    canon::reset();
    const packed_para got = pack_para(b.block_style, used_style::zero_used_style(), {}, std::nullopt, p, pi, a);
    prepack::para handed = p;
    handed.para_content = pc::knuths{
        prepack::opaque<prepack::knuth_list>::make(std::make_shared<const prepack::knuth_list>()),
        prepack::opaque<prepack::knuth_items>::make(std::make_shared<const prepack::knuth_items>(
            para_items(pi, b.block_style, css::style::direction(*b.block_style), p, 300)))};
    const packed_para want = pack_para(b.block_style, used_style::zero_used_style(), {}, std::nullopt, handed, pi, a);
    EXPECT_EQ(packed_nothing(want), r.moved) << r.name;
    ASSERT_EQ(packed_nothing(got), packed_nothing(want)) << r.name;
    if (packed_nothing(want)) {
      EXPECT_EQ(got.areas, a) << r.name;
      continue;
    }
    EXPECT_EQ(line_shapes(got), line_shapes(want)) << r.name;
    EXPECT_EQ(got.areas.container.top, want.areas.container.top) << r.name;
  }
  canon::reset();
}

// A page's general state that cuts words: the prepared paragraphs' fonts,
// and hyphenation that loads its dictionaries through `loader`.
general hyphenating_general(const test::kept_log& log, const resource::loader::loader& loader) {
  general g;
  g.fonts = held<fonts::fonts>(
      std::shared_ptr<const fonts::fonts>(&test::para::styled_fonts(), [](const fonts::fonts*) {}));
  g.hyph = cell<void>(std::make_shared<hyph::hyph>(hyph::new_hyph()));
  g.log = held<log::log>(std::shared_ptr<const log::log>(&log.handle, [](const log::log*) {}));
  g.loader = held<resource::loader::loader>(
      std::shared_ptr<const resource::loader::loader>(&loader, [](const resource::loader::loader*) {}));
  return g;
}

// Line by line, a word is cut at the line's end only while fewer lines
// than the limit of consecutive hyphenated lines run hyphenated before it:
// long words in a narrow measure would be cut line after line. Under first
// fit the text's own hyphens, soft or explicit, keep to the limit too,
// where a line can end elsewhere.
TEST(ParagraphPacking, LineByLineKeepsToTheLimitOfHyphenatedLinesInARow) {
  const auto times = [](int n, const char* words) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(" ") + words;
    return s;
  };
  const std::string long_words =
      times(6, "incomprehensibilities extraordinarily internationalization responsibilities");
  const std::string soft_hyphens = times(8, "ad&shy;min&shy;is&shy;tra&shy;tion of con&shy;ver&shy;sa&shy;tion");
  const std::string explicit_hyphens = times(8, "long-term self-evident well-known");
  test::kept_log log;
  const resource::loader::loader loader = test::make_loader(log.handle);
  general g = hyphenating_general(log, loader);
  g.body_area = areas::area{1000, 0, 0, 90};
  page_info pi;
  pi.general = shared<general>(g);
  const char* const auto_hyphens = "hyphens: auto";
  const char* const first_fit = "hyphens: manual; zelvar-line-break-choices: fast";
  const struct {
    const char* limit;
    const char* css;
    const std::string& words;
    int longest_run;  // of lines ending in a hyphen
  } rows[] = {{"no-limit", auto_hyphens, long_words, 2},
              {"1", auto_hyphens, long_words, 1},
              {"2", first_fit, soft_hyphens, 2},
              {"2", first_fit, explicit_hyphens, 2}};
  for (const auto& row : rows) {
    const prepack::block& b = test::para::styled_first_para(
        "<p lang=en>" + row.words + "</p>", std::string("p { ") + row.css +
                                                "; line-height: 12pt; zelvar-hyphenate-limit-lines: " + row.limit +
                                                " }");
    const prepack::para& p = *std::get<prepack::bcontent_alt::para>(b.block_content).value;
    const packed_para r =
        pack_para(b.block_style, used_style::zero_used_style(), {}, std::nullopt, p, pi, area(90, 1000));
    int run = 0, longest = 0, hyphenated = 0;
    for (const linebox& l : lines_of(r)) {
      std::string t;
      text_of_boxes(l.linebox_content, t);
      run = !t.empty() && t.back() == '-' ? run + 1 : 0;
      hyphenated += run > 0;
      longest = std::max(longest, run);
    }
    EXPECT_EQ(longest, row.longest_run) << row.limit << ", " << row.css << ":" << row.words.substr(0, 40);
    EXPECT_GE(hyphenated, 8) << row.limit << ", " << row.css << ": the words are cut all the same";
  }
}

// A paragraph set line by line and cut at any page end sets the same lines
// as on one long page: the rest of a page that ends at a hyphen of the text
// carries that hyphen, and its first word is cut as after it in a line (a
// piece after a soft hyphen stays whole, a word after an explicit one keeps
// its wider margin); a page that ends at a space hands on none.
TEST(ParagraphPacking, ARestCutsItsFirstWordAfterTheHyphenThePageEndedAt) {
  test::kept_log log;
  const resource::loader::loader loader = test::make_loader(log.handle);
  general g = hyphenating_general(log, loader);
  const struct {
    const char* text;
    double width;
  } rows[] = {{"especially-chemistry especially-chemistry", 30}, {"in&shy;comprehensibly in&shy;comprehensibly", 40}};
  for (const auto& row : rows) {
    g.body_area = areas::area{1000, 0, 0, row.width};
    page_info pi;
    pi.general = shared<general>(g);
    const prepack::block& b = test::para::styled_first_para(
        std::string("<p lang=en>") + row.text + "</p>",
        "p { hyphens: auto; font-size: 10pt; line-height: 12pt; orphans: 1; widows: 1 }");
    const prepack::para& p = *std::get<prepack::bcontent_alt::para>(b.block_content).value;
    const auto texts = [](const packed_para& r) {
      std::vector<std::string> out;
      for (const linebox& l : lines_of(r)) text_of_boxes(l.linebox_content, out.emplace_back());
      return out;
    };
    const auto packed = [&](const prepack::para& q, double height) {
      return pack_para(b.block_style, used_style::zero_used_style(), {}, std::nullopt, q, pi,
                       area(row.width, height));
    };
    const std::vector<std::string> whole = texts(packed(p, 1000));
    ASSERT_GE(whole.size(), 4u) << row.text;
    for (std::size_t k = 1; k < whole.size(); ++k) {
      const packed_para first = packed(p, 12.0 * static_cast<double>(k) + 6);
      std::vector<std::string> cut = texts(first);
      ASSERT_EQ(cut.size(), k) << row.text;
      const prepack::para* rest = rest_of(first);
      ASSERT_TRUE(rest) << row.text;
      const auto* handed = std::get_if<pc::knuths>(&rest->para_content);
      ASSERT_TRUE(handed) << row.text;
      const bool at_hyphen = cut.back().ends_with('-');
      ASSERT_EQ(bool(handed->hyphen_before1), at_hyphen) << row.text << ", page of " << k << " lines";
      if (at_hyphen)  // the text's own hyphen-minus, else a soft hyphen or a cut
        EXPECT_EQ(*handed->hyphen_before1,
                  cut.back() == "cially-" ? prepack::hyphen_type::hard : prepack::hyphen_type::soft);
      const std::vector<std::string> next = texts(packed(*rest, 1000));
      cut.insert(cut.end(), next.begin(), next.end());
      EXPECT_EQ(cut, whole) << row.text << ", page of " << k << " lines";
    }
  }
  canon::reset();
}

// The paragraph style in another font: a family, a weight and a style.
std::shared_ptr<css::style::style> style_in_font(const char* family, std::int64_t weight, css::fonts::font_style fs) {
  auto s = std::make_shared<css::style::style>(*para_style());
  auto fp = std::make_shared<css::fonts::font_props>(*s->font_props);
  fp->family = {family};
  fp->weight.value = weight;
  fp->style = fs;
  s->font_props = fp;
  return s;
}

// The product's struts are kept per font request and size between
// paragraphs: with more requests and sizes than the kept ones, asked in an
// order that makes them meet in the same places, each strut is the one a
// first asking gives, asked once or again at once (a kept one).
TEST(ParagraphPacking, StrutsOfManyFontsAndSizesAsWhenFirstAsked) {
  general g;
  g.fonts = held<fonts::fonts>(
      std::shared_ptr<const fonts::fonts>(&test::para::styled_fonts(), [](const fonts::fonts*) {}));
  page_info pi;
  pi.general = shared<general>(g);
  std::vector<css::style::style_ptr> styles;
  const auto add_style = [&](const char* family, std::int64_t weight, css::fonts::font_style fs, double size) {
    auto s = style_in_font(family, weight, fs);
    s->font_size.value = size;
    styles.push_back(s);
  };
  // Many sizes of a few requests, and more requests than slots at one size.
  for (const char* family : {"serif", "monospace", "sans-serif"})
    for (int i = 0; i < 40; ++i) add_style(family, 400, css::fonts::font_style::normal, 6 + 0.75 * i);
  for (const char* family : {"serif", "monospace", "sans-serif"})
    for (std::int64_t w = 100; w <= 900; w += 100)
      for (auto fs : {css::fonts::font_style::normal, css::fonts::font_style::italic, css::fonts::font_style::oblique})
        add_style(family, w, fs, 12);
  const product_para_services sv(pi);
  const auto strut_of = [&](const css::style::style& s) { return sv.get().line.strut_of(pi, font_req_of(pi, s), s); };
  std::vector<metrics> first;
  for (const auto& s : styles) {
    canon::reset();
    first.push_back(strut_of(*s));
  }
  EXPECT_NE(first.front(), first[1]) << "sizes give struts of their own";
  canon::reset();
  for (int round = 0; round < 2; ++round)
    for (std::size_t j = 0; j < styles.size(); ++j) {
      const std::size_t i = (j * 7) % styles.size();
      EXPECT_EQ(strut_of(*styles[i]), first[i]) << "style " << i << ", round " << round;
      EXPECT_EQ(strut_of(*styles[i]), first[i]) << "style " << i << " again, round " << round;
    }
  canon::reset();
}

// Keys that meet in a set of the memos' slots are kept side by side: asked
// in turn, each is found where it was put, until more keys than the set's
// ways come, when the oldest gives way; other sets are untouched.
TEST(ParagraphPacking, KeptSlotsKeepKeysThatMeetSideBySide) {
  struct slot {
    int key = 0;  // none in a free slot
  };
  kept_slots<slot, 4, 3> slots;
  const auto find = [&](int key) {
    const auto f = slots.find(static_cast<std::size_t>(key), [&](const slot& s) { return s.key == key; });
    if (!f.kept) f.slot->key = key;
    return f.kept;
  };
  // 1, 5 and 9 meet in one set; 2 lies in another.
  for (int key : {1, 5, 9, 2}) EXPECT_FALSE(find(key)) << key;
  for (int round = 0; round < 2; ++round)
    for (int key : {1, 5, 1, 9, 5, 2}) EXPECT_TRUE(find(key)) << key << ", round " << round;
  // A fourth key of the set puts out the first one filled, and only it.
  EXPECT_FALSE(find(13));
  for (int key : {5, 9, 13, 2}) EXPECT_TRUE(find(key)) << key;
  EXPECT_FALSE(find(1));
  slots.clear();
  for (int key : {5, 2}) EXPECT_FALSE(find(key)) << key << " after clearing";
}

// Font requests are kept per font record and language within a pass: with
// more records than the kept ones, records shared by styles of other
// languages, and asked in an order that makes them meet in the same
// places, each request is the one the font context gives. A new pass, after
// the context's faces were reset, gets the context's new requests.
TEST(ParagraphPacking, FontRequestsAsTheContextGivesThem) {
  const fonts::fonts& f = test::para::styled_fonts();
  const auto pass = [&] {
    general g;
    g.fonts = held<fonts::fonts>(std::shared_ptr<const fonts::fonts>(&f, [](const fonts::fonts*) {}));
    g.hyph = cell<void>(std::make_shared<hyph::hyph>(hyph::new_hyph()));
    page_info pi;
    pi.general = shared<general>(g);
    return pi;
  };
  std::vector<css::style::style_ptr> styles;
  for (const char* family : {"serif", "monospace", "sans-serif"})
    for (std::int64_t w = 100; w <= 900; w += 100)
      for (auto fs : {css::fonts::font_style::normal, css::fonts::font_style::italic, css::fonts::font_style::oblique}) {
        auto s = style_in_font(family, w, fs);
        styles.push_back(s);
        // The same record in other languages, and in none.
        for (const char* lang : {"de", "en-GB", ""}) {
          auto other = std::make_shared<css::style::style>(*s);
          other->zelvar_lang_value = *lang ? language_tag::from_string(lang) : std::nullopt;
          styles.push_back(other);
        }
      }
  const auto context = [&](const css::style::style& s) {
    return knuth::req_ref(fonts::font_request::get_font_req(f, *s.font_props, s.zelvar_lang_value));
  };
  canon::reset();
  const page_info first = pass();
  for (int round = 0; round < 2; ++round)
    for (std::size_t j = 0; j < styles.size(); ++j) {
      const std::size_t i = (j * 7) % styles.size();
      EXPECT_EQ(font_req_of(first, *styles[i]), context(*styles[i])) << "style " << i << ", round " << round;
    }
  const knuth::req_ref before = font_req_of(first, *styles.front());
  fonts::font_request::reset_font_faces(f);
  const page_info second = pass();
  const knuth::req_ref after = font_req_of(second, *styles.front());
  EXPECT_NE(after, before) << "the reset context makes the request anew";
  EXPECT_EQ(after, context(*styles.front()));
  canon::reset();
}

// The kept requests' keys where identities pass on or differ: each pass's
// store at the last one's address but owned anew, another context in the
// same pass, faces reset within a pass, and records each dropped before the
// next is made. Every request is the one its own context gives.
TEST(ParagraphPacking, FontRequestsKeptApartByPassContextAndRecord) {
  const fonts::fonts& f = test::para::styled_fonts();
  fonts::fonts other = f;  // the same faces, a request map of its own
  other.requests = std::make_shared<fonts::font_req_table>();
  static hyph::hyph store = hyph::new_hyph();
  const auto in_context = [](const fonts::fonts& c, page_info pi) {
    general g = *pi.general;
    g.fonts = held<fonts::fonts>(std::shared_ptr<const fonts::fonts>(&c, [](const fonts::fonts*) {}));
    pi.general = shared<general>(g);
    return pi;
  };
  const auto pass = [&] {
    general g;
    g.hyph = cell<void>(std::shared_ptr<void>(&store, [](void*) {}));  // one address, a new owner each time
    page_info pi;
    pi.general = shared<general>(g);
    return in_context(f, pi);
  };
  const auto context = [](const fonts::fonts& c, const css::style::style& s) {
    return knuth::req_ref(fonts::font_request::get_font_req(c, *s.font_props, s.zelvar_lang_value));
  };
  canon::reset();
  const auto kept = style_in_font("serif", 400, css::fonts::font_style::normal);
  for (int round = 0; round < 3; ++round) {
    const page_info p = pass(), q = in_context(other, p);
    EXPECT_EQ(font_req_of(p, *kept), context(f, *kept)) << "pass " << round;
    EXPECT_EQ(font_req_of(q, *kept), context(other, *kept)) << "other context, pass " << round;
    EXPECT_EQ(font_req_of(p, *kept), context(f, *kept)) << "back, pass " << round;
    fonts::font_request::reset_font_faces(f);
    fonts::font_request::reset_font_faces(other);
    EXPECT_EQ(font_req_of(p, *kept), context(f, *kept)) << "reset within pass " << round;
  }
  const page_info p = pass();
  const char* families[] = {"serif", "monospace", "sans-serif"};
  for (int i = 0; i < 30; ++i) {
    const auto s = style_in_font(families[i % 3], 100 * (1 + i % 9), css::fonts::font_style::normal);
    EXPECT_EQ(font_req_of(p, *s), context(f, *s)) << "record " << i;
  }
  canon::reset();
}

}  // namespace
}  // namespace zelvar::pack::para_main
