#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "items_fixture.h"
#include "pack/knuth/knuth.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZELVAR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELVAR_TEST_ASAN 1
#endif
#endif
#ifdef ZELVAR_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace zelvar::pack::knuth {
namespace {

using namespace zelvar::test::items;

TEST(KnuthItems, PenaltyWidthCountsOnlyAtTheLineEnd) {
  EXPECT_EQ(line_measures({}), (line_measure{0, 0, 0}));
  EXPECT_DOUBLE_EQ(line_width(list({soft(4)})), 4);
  EXPECT_DOUBLE_EQ(line_width(list({word("ab"), soft(4), word("cd")})), 20);
  EXPECT_DOUBLE_EQ(line_width(list({word("ab"), soft(4)})), 14);
  auto m = line_measures(list({word("ab"), glue(3, 1.5, 1), word("cd"), glue(2, 1, 0.5)}));
  EXPECT_EQ(m, (line_measure{25, 2.5, 1.5}));
}

TEST(KnuthItems, GlueBreaksOnlyAfterContent) {
  struct row {
    const char* name;
    std::vector<knuth> before;  // reading order
    knuth item;
    std::optional<break_type> want;
  };
  k::knuth_alt::footnote fn;
  std::vector<row> rows = {
      {"start of paragraph", {}, glue(), std::nullopt},
      {"after a penalty", {word("a"), soft()}, glue(), std::nullopt},
      {"after a glue", {word("a"), glue()}, glue(), std::nullopt},
      {"after a prohibited break", {word("a"), k::knuth_alt::prohibited_break{}}, glue(), std::nullopt},
      {"after a footnote call", {fn}, glue(), break_type::other_break_type_nonzero_width},
      {"visible space after a word", {word("a")}, glue(3), break_type::other_break_type_nonzero_width},
      {"empty space after a word", {word("a")}, glue(0), break_type::other_break_type_zero_width},
      {"zero-width space", {word("a")}, zwsp(), break_type::other_break_type_zero_width},
      {"any penalty", {}, hard(), break_type::hyphen},
      {"short forced break", {}, forced(css::text::zelvar_forced_breaks::short_), break_type::forced_short_break},
      {"full forced break", {}, forced(css::text::zelvar_forced_breaks::full),
       break_type::other_break_type_nonzero_width},
      {"a word", {}, word("x"), std::nullopt},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(break_type_at(reverse(list(r.before)), r.item), r.want) << r.name;
    EXPECT_EQ(break_type_after(r.before.empty() ? nullptr : &r.before.back(), r.item), r.want) << r.name;
  }
  EXPECT_EQ(break_type_of(glue()), break_type::other_break_type_nonzero_width);
}

TEST(KnuthItems, StretchOfLeadersAndShortBreaksIsUnlimited) {
  knuth leader = knuth_alt::leader{};
  EXPECT_EQ(item_stretch_shrink(leader), (stretch_shrink{10000, 0}));
  EXPECT_EQ(item_stretch_shrink(forced(css::text::zelvar_forced_breaks::short_)), (stretch_shrink{10000, 0}));
  EXPECT_EQ(item_stretch_shrink(forced(css::text::zelvar_forced_breaks::full)), (stretch_shrink{0, 0}));
  EXPECT_EQ(item_stretch_shrink(word("abc")), (stretch_shrink{0, 0}));
  EXPECT_DOUBLE_EQ(item_cost(soft(4, 50)), 50);
  EXPECT_DOUBLE_EQ(item_cost(word("a")), 0);
}

TEST(KnuthItems, AdjustmentRatio) {
  using adj_ratio::ratio;
  struct row {
    const char* name;
    double target, width, stretch, shrink;
    adj_ratio::adjustment_ratio want;
  };
  std::vector<row> rows = {
      {"too short by a hair", 100, 99.99995, 0, 0, ratio{0}},
      {"too long by a hair", 100, 100.00005, 0, 0, ratio{0}},
      {"stretches", 100, 90, 5, 0, ratio{2}},
      {"shrinks", 100, 110, 0, 5, ratio{-2}},
      {"a leader takes the slack", 100, 10, 10000, 0, ratio{0}},
      {"cannot stretch", 100, 90, 0, 5, adj_ratio::positive_infinite{}},
      {"cannot shrink", 100, 110, 5, 0, adj_ratio::negative_infinite{}},
  };
  for (const auto& r : rows) EXPECT_EQ(adjustment_ratio(r.target, r.width, r.stretch, r.shrink), r.want) << r.name;
}

// A line is overfull only when even its full shrink leaves it past the
// width: for justified text three times its shrink, as a justified line is
// set; a line that may shrink into the width, or that fits, is not.
TEST(KnuthItems, OverfullLines) {
  struct row {
    const char* name;
    double width, stretch, shrink, w;
    bool ragged, justified;
  };
  const std::vector<row> rows = {
      {"fits", 90, 5, 2, 100, false, false},
      {"shrinks into the width", 110, 5, 20, 100, false, false},
      {"shrinks exactly into it", 110, 0, 10, 100, false, false},
      {"past its shrink, within three times it", 139.6, 3.4, 1.43, 136, true, false},
      {"past three times its shrink", 123.2, 4.5, 1.9, 116, true, true},
      {"past it, with the last line's fill", 123.2, 10004.5, 1.9, 116, true, true},
      {"cannot shrink", 101, 10000, 0, 100, true, true},
  };
  for (const auto& r : rows) {
    const line_measure m{r.width, r.stretch, r.shrink};
    EXPECT_EQ(overfull(m, r.w, false), r.ragged) << r.name;
    EXPECT_EQ(overfull(m, r.w, true), r.justified) << r.name;
  }
}

TEST(KnuthItems, IndentBoxByLine) {
  used_style::used_indent hanging{used_style::indent_type::hanging, 12};
  EXPECT_FALSE(indent_item(hanging, 1));
  for (int n : {2, 3, 7}) EXPECT_EQ(indent_item(hanging, n), make_box(box_alt::indent{12})) << n;
  used_style::used_indent first{used_style::indent_type::indent, 12};
  EXPECT_TRUE(indent_item(first, 1));
  EXPECT_FALSE(indent_item(first, 2));
  EXPECT_FALSE(indent_item(used_style::used_indent{used_style::indent_type::indent, 0}, 1));
  EXPECT_FALSE(indent_item(used_style::used_indent{used_style::indent_type::hanging, 0}, 2));
}

TEST(KnuthItems, OutOfFlowInlineBlocksTakeNoWidthButFloatsDo) {
  auto absolute = style_with([](css::style::style& s) { s.position = css::box::position_absolute{}; });
  auto floated = style_with([](css::style::style& s) { s.float_placement = css::box::float_placement_left{}; });
  knuth abs_block = make_box(box_alt::inline_block{30, {}, absolute, {}});
  knuth float_block = make_box(box_alt::inline_block{30, {}, floated, {}});
  knuth inflow = make_box(box_alt::inline_block{30, {}, css::style::initial_style(), {}});
  EXPECT_DOUBLE_EQ(line_width(list({word("a"), abs_block})), 5);
  EXPECT_DOUBLE_EQ(line_width(list({word("a"), float_block})), 35);
  EXPECT_TRUE(is_outflow_inline_block(abs_block));
  EXPECT_TRUE(is_outflow_inline_block(float_block));
  EXPECT_FALSE(is_outflow_inline_block(inflow));
  EXPECT_TRUE(has_content(inflow));
  EXPECT_FALSE(has_content(abs_block));
}

TEST(KnuthItems, LeaderFloorForMaximumWidths) {
  knuth_leader l;
  l.leader_width = 4;
  EXPECT_DOUBLE_EQ(line_width_leader_floor(list({word("ab"), knuth_alt::leader{l}}), 20), 30);
  EXPECT_DOUBLE_EQ(line_width_leader_floor(list({word("ab"), knuth_alt::leader{l}}), 1), 14);
}

TEST(KnuthItems, FootnoteGoesToItsColumnOnlyWhenItsReferenceIsTheColumn) {
  page_info pi;
  general g;
  g.column_id = 2;
  pi.general = g;
  auto column_ref = style_with([](css::style::style&) {});
  EXPECT_EQ(footnote_type_of(pi, false, *column_ref), (footnote_type{footnote_type_alt::column{footnote_display::block_footnote, 2}}));
  auto page_ref = style_with([](css::style::style& s) {
    auto m = *s.misc_uninh_props;
    m.mu_float_reference = css::box::float_reference_on_page{};
    s.misc_uninh_props = std::make_shared<const css::style::misc_uninh_props>(m);
  });
  EXPECT_EQ(footnote_type_of(pi, true, *page_ref), (footnote_type{footnote_type_alt::page{footnote_display::inline_footnote}}));
  page_info no_column;
  EXPECT_EQ(footnote_type_of(no_column, false, *column_ref), (footnote_type{footnote_type_alt::page{}}));
}

TEST(KnuthItems, ListsShareTailsAndFreeLongChains) {
  knuth wa = word("a"), wb = word("b"), wc = word("c");
  items tail = list({wb, wc});
  items a = cons(wa, tail);
  EXPECT_TRUE(a.tail().same(tail));
  EXPECT_EQ(a, list({wa, wb, wc}));
  EXPECT_NE(a, list({wa, wb}));
  // A list handed to the new cell, moved, taken or with the element made
  // in the cell, is left empty and its cells are the new list's tail.
  enum { moved, taken, made };
  for (int how : {moved, taken, made}) {
    items held = tail;
    items b = how == taken  ? cons_taking(wa, std::move(held))
              : how == made ? cons_made([&] { return knuth(wa); }, std::move(held))
                            : cons(knuth(wa), std::move(held));
    EXPECT_TRUE(held.empty()) << how;
    EXPECT_TRUE(b.tail().same(tail)) << how;
    EXPECT_EQ(b, a) << how;
  }
  // The list from an element on is the list's tail there, the same cells.
  std::size_t at = 0;
  items rest = a;
  for (auto it = a.begin();; ++it, ++at, rest = rest.tail()) {
    const items from = items::from(it);
    EXPECT_TRUE(from.same(rest)) << at;
    if (it == a.end()) break;
  }
  EXPECT_EQ(at, 3u);
  items big;
  for (int i = 0; i < 300000; ++i) big = cons(zwsp(), big);
  EXPECT_EQ(big.size(), 300000u);
  big = items();  // must not recurse per cell
  SUCCEED();
}

TEST(KnuthItems, FreedCellsLetGoOfEveryHandleTheirItemsHold) {
  // A freed cell destroys the kinds most cells hold (words, spaces, soft
  // hyphens) by hand, and the rest through the item's destructor: either
  // way each handle the item holds must be let go of once, no more.
  const css::style::style_ptr st = std::make_shared<const css::style::style>(*css::style::initial_style());
  const fonts::font_req_ref rq = std::make_shared<const fonts::font_req>();
  const auto text = std::make_shared<const std::u32string>(U"ab");
  const auto glyphs =
      std::make_shared<const std::vector<fonts::grapheme>>(std::vector{grapheme_of('a'), grapheme_of('b')});
  const first_line_styles fl{rq, st};
  // Each item is made afresh with a styles record of its own, so that only
  // it and the cells made from it hold the record: a cell that kept the
  // record would keep the style counted too.
  const auto common = [&] {
    text_common t;
    t.graphemes = grapheme_view(glyphs, 0, 2);
    t.styles = text_styles_of(rq, st, fl);
    return t;
  };
  knuth_leader leader;
  leader.single_leader_content = grapheme_view(glyphs, 0, 1);
  leader.leader_textbuf = shared_text(text);
  leader.leader_font_req = rq;
  leader.leader_style = st;
  leader.leader_first_line_style = fl;
  box_alt::open open;
  open.box_font_req = rq;
  open.box_style = st;
  open.box_first_line_style = fl;
  struct row {
    const char* what;
    std::function<knuth()> make;
  };
  const row rows[] = {
      {"word", [&] { return make_box(box_alt::word{common(), shared_text(text), 0}); }},
      {"non_word", [&] { return make_box(box_alt::non_word{common(), shared_text(text)}); }},
      {"space",
       [&] {
         return knuth_alt::glue{glue_alt::glue{0, grapheme_view(glyphs, 0, 1), 0, 0, text_styles_of(rq, st, fl)}, 0};
       }},
      {"soft hyphen",
       [&] {
         return knuth_alt::penalty{penalty_alt::soft{0, grapheme_view(glyphs, 1, 2), text_styles_of(rq, st, fl)}, 0};
       }},
      {"counter", [&] { return make_box(box_alt::counter{common(), {}, shared_text(text)}); }},
      {"open", [&] { return make_box(open); }},
      {"leader", [&] { return knuth{knuth_alt::leader{leader}}; }},
      {"zero-width space", [] { return zwsp(); }},
  };
  const long styles = st.use_count(), reqs = rq.use_count(), texts = text.use_count(), arrays = glyphs.use_count();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    {
      const knuth item = r.make();
      // Two cells: the head freed by the last handle, the next by its link.
      items l = cons(item, cons(item, items{}));
      // Each kind but the zero-width space holds the style.
      EXPECT_EQ(st.use_count() > styles, !std::holds_alternative<knuth_alt::glue>(item) ||
                                             std::holds_alternative<glue_alt::glue>(std::get<knuth_alt::glue>(item).g));
    }
    EXPECT_EQ(st.use_count(), styles);
    EXPECT_EQ(rq.use_count(), reqs);
    EXPECT_EQ(text.use_count(), texts);
    EXPECT_EQ(glyphs.use_count(), arrays);
  }
}

// Opens, leaders and script-function heads sit in shared records, and the
// first-line styles of preserved and character-like spaces out of line:
// items built apart compare and order by what they hold, never by where
// it is kept, so the breakers' memos and tests see equal items as equal.
TEST(KnuthItems, ItemsHeldOutOfLineCompareByValue) {
  const req_ref rq(std::make_shared<fonts::font_req>());
  const maybe_first_line fl = first_line_styles{rq, {}};
  struct row {
    const char* what;
    std::function<knuth(double)> make;
  };
  const row rows[] = {
      {"open",
       [](double w) {
         box_alt::open o;
         o.box_start_edge = w;
         return make_box(o);
       }},
      {"leader",
       [](double w) {
         knuth_leader l;
         l.leader_width = w;
         return knuth{knuth_alt::leader{l}};
       }},
      {"script function",
       [](double w) {
         knuth_script_func f;
         f.last_result = std::to_string(w);
         return knuth{knuth_alt::script_func_head{f}};
       }},
      {"preserved space",
       [&](double w) { return make_box(box_alt::pre_space{w, {}, {}, {}, w > 1 ? fl : std::nullopt}); }},
      {"character-like space",
       [&](double w) { return make_box(box_alt::charlike_space{1, {}, 0, {}, {}, w > 1 ? fl : std::nullopt}); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const knuth one = r.make(1), two = r.make(2);
    EXPECT_EQ(one, r.make(1));
    EXPECT_EQ(two, r.make(2));
    EXPECT_NE(one, two);
    EXPECT_LT(one, two);
    EXPECT_GT(two, r.make(1));
    const knuth copy = two;
    EXPECT_EQ(copy, two);
  }
  // Read through the record, an open keeps its fields.
  EXPECT_EQ(box_as<box_alt::open>(rows[0].make(3))->box_start_edge, 3);
  EXPECT_EQ(box_as<box_alt::open>(make_box(box_alt::close{3})), nullptr);
}

TEST(KnuthItems, ItemsBuiltInOneContextShareAStylesRecordThatReadsAsTheirOwn) {
  // kept_text_styles hands back the record it kept where text_styles_of
  // would make a new one: at every step it must hold the very handles the
  // new one would, and be shared only when they are the same handles. A
  // style equal in value but made apart is another style here: the mapping
  // memo and the font cache key on identity. Items order as they did when
  // they held the three handles themselves.
  const req_ref r1{std::make_shared<const fonts::font_req>()}, r2{std::make_shared<const fonts::font_req>()};
  const style_ref s1 = css::style::initial_style();
  const style_ref s2 = css::style::style_ptr(std::make_shared<const css::style::style>(*css::style::initial_style()));
  const style_ref s3 = style_with([](css::style::style& s) { s.font_size = css::style::boxed_float{20}; });
  const maybe_first_line f1 = first_line_styles{r1, s2}, f2 = first_line_styles{r2, s2}, f3 = first_line_styles{r1, s1};
  struct step {
    const char* what;
    req_ref req;
    style_ref style;
    maybe_first_line first_line;
    bool shares;
  };
  const step steps[] = {
      {"the first", r1, s1, {}, false},
      {"the same handles again", r1, s1, {}, true},
      {"another request", r2, s1, {}, false},
      {"another style of equal value", r2, s2, {}, false},
      {"first-line styles", r2, s2, f1, false},
      {"the same first-line styles", r2, s2, f1, true},
      {"another first-line request", r2, s2, f2, false},
      {"another first-line style", r2, s2, f3, false},
      {"no first-line styles", r2, s2, {}, false},
      // Two fields change at once: the earlier one decides. Requests order
      // by address, so the request turns both ways across the pairs while
      // the style grows in each; styles order by value, so the style turns
      // both ways while the first-line styles appear in each.
      {"another request and a larger style", r1, s3, {}, false},
      {"the smaller style", r1, s1, {}, false},
      {"the request back and the larger style", r2, s3, {}, false},
      {"a smaller style and first-line styles", r2, s1, f1, false},
      {"no first-line styles again", r2, s1, {}, false},
      {"a larger style and first-line styles", r2, s3, f1, false},
  };
  const auto same_handles = [](const text_styles& a, const text_styles& b) {
    const auto fl = [](const maybe_first_line& f) {
      return f ? std::pair(f->font_req.ptr().get(), f->style.ptr().get()) : std::pair<const void*, const void*>();
    };
    return a.font_req.ptr() == b.font_req.ptr() && a.style.ptr() == b.style.ptr() &&
           a.first_line.has_value() == b.first_line.has_value() && fl(a.first_line) == fl(b.first_line);
  };
  styles_ref kept;
  std::optional<step> previous;
  for (const step& st : steps) {
    SCOPED_TRACE(st.what);
    const styles_ref before = kept;
    const styles_ref got = kept_text_styles(kept, st.req, st.style, st.first_line);
    EXPECT_EQ(got.same(before), st.shares);
    EXPECT_TRUE(got.same(kept));
    EXPECT_TRUE(same_handles(*got, *text_styles_of(st.req, st.style, st.first_line)));
    if (previous) {
      const text_common now{0, {}, got}, then{0, {}, before};
      EXPECT_EQ(now <=> then, std::tie(st.req, st.style, st.first_line) <=>
                                  std::tie(previous->req, previous->style, previous->first_line));
    }
    previous = st;
  }
}

TEST(KnuthItems, FreeingAChainLetsGoOfEveryStylesHandleItsCellsHeld) {
  // A freed chain's words, spaces and hyphens give their styles handles up
  // together, a run of one record at a time; other kinds give theirs up
  // as their destructor does. Each chain is freed while other handles are
  // kept (the records must then hold exactly those) and again as the only
  // holder (its records must then be freed, which lets their styles go),
  // and once more with its tail shared by another list that outlives it.
  struct row {
    const char* what;
    std::string records;  // one letter a cell: the record its item holds
    std::string kinds;    // w word, n non-word, g space, h hyphen, c counter, b hard penalty (no record)
  };
  const std::vector<row> rows = {
      {"one record throughout", "aaaa", "wgnh"},
      {"runs of records", "aabbba", "wgwgwg"},
      {"records in turn", "abcabc", "wgwgwg"},
      {"a kind destroyed whole between runs", "aacaa", "wgcgw"},
      {"items that hold none between", "a-a-b", "wbwbh"},
      {"one cell", "a", "h"},
  };
  const auto item = [](char kind, const styles_ref& s) {
    switch (kind) {
      case 'w': return make_box(box_alt::word{text_common{0, {}, s}, shared_text(U"w"), 0});
      case 'n': return make_box(box_alt::non_word{text_common{0, {}, s}, shared_text(U"n")});
      case 'g': return knuth(knuth_alt::glue{glue_alt::glue{0, {}, 0, 0, s}, 0});
      case 'h': return knuth(knuth_alt::penalty{penalty_alt::soft{0, {}, s}, 0});
      case 'c': return make_box(box_alt::counter{text_common{0, {}, s}, {}, {}});
      default: return knuth(knuth_alt::penalty{penalty_alt::hard{}, 0});
    }
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const bool kept : {true, false}) {
      SCOPED_TRACE(kept ? "other handles kept" : "the chain holds the last ones");
      std::vector<std::weak_ptr<const css::style::style>> styles;
      std::vector<styles_ref> records;
      for (int i = 0; i < 3; ++i) {
        auto st = std::make_shared<const css::style::style>(*css::style::initial_style());
        styles.push_back(st);
        records.push_back(text_styles_of({}, css::style::style_ptr(st)));
      }
      items chain;
      for (std::size_t i = r.records.size(); i-- > 0;) {
        const char rec = r.records[i];
        chain = cons(item(r.kinds[i], rec == '-' ? styles_ref() : records[rec - 'a']), std::move(chain));
      }
      std::vector<styles_ref> others = kept ? records : std::vector<styles_ref>();
      records.clear();
      chain = items();
      for (std::size_t i = 0; i < styles.size(); ++i) {
        if (kept) {
          EXPECT_EQ(others[i].holders(), 1u) << i;
        } else {
          EXPECT_TRUE(styles[i].expired()) << i;
        }
      }
    }
    // The tail's cells stay held by the other list: only the cells in front
    // of it give their handles up.
    const styles_ref a = text_styles_of({}, css::style::initial_style());
    items tail;
    for (std::size_t i = r.records.size(); i-- > 0;) tail = cons(item(r.kinds[i], a), std::move(tail));
    items front = cons(item('w', a), cons(item('g', a), tail));
    front = items();
    const auto holding = static_cast<std::size_t>(std::count_if(r.kinds.begin(), r.kinds.end(), [](char k) { return k != 'b'; }));
    EXPECT_EQ(a.holders(), 1 + holding);
  }
}

// A line read in place compares as the list of its items would: it ends
// at its stop, whatever its list holds after, and cells it shares with the
// other line do not end the comparison early.
TEST(KnuthItems, LinesReadInPlaceCompareAsTheirItems) {
  const knuth a = word("a"), b = word("b"), c = word("c");
  const items para = list({a, b, c, a, b});
  // The first n items of para, read in place.
  auto first = [&](std::size_t n) {
    auto stop = para.begin();
    for (std::size_t i = 0; i < n; ++i) ++stop;
    return line_items(para, stop);
  };
  const items from_b = para.tail();
  auto stop_at = [&](std::size_t n) {
    auto stop = from_b.begin();
    for (std::size_t i = 0; i < n; ++i) ++stop;
    return stop;
  };
  const line_items ab = first(2), abc = first(3), b_c(from_b, stop_at(2));
  EXPECT_EQ(ab.size(), 2u);
  EXPECT_TRUE(ab.is_stretch());
  EXPECT_EQ(ab.list(), list({a, b}));
  EXPECT_EQ(ab, line_items(list({a, b})));
  EXPECT_EQ(line_items(list({a, b})), ab);
  EXPECT_NE(ab, abc);
  EXPECT_NE(abc, ab);
  EXPECT_LT(ab, abc);
  EXPECT_GT(abc, ab);
  // Words order by their glyphs, which order by where they lie: the two
  // lines order as their lists do, whichever way that is.
  EXPECT_EQ(ab < b_c, list({a, b}) < list({b, c}));
  EXPECT_EQ(b_c < ab, list({b, c}) < list({a, b}));
  EXPECT_NE(ab < b_c, b_c < ab);
  EXPECT_EQ(b_c, line_items(list({b, c})));
  // Sharing every cell, ending apart.
  EXPECT_NE(first(4), first(5));
  EXPECT_LT(first(4), first(5));
  EXPECT_TRUE(first(0).empty());
  EXPECT_EQ(first(0), line_items());
  // To its list's end, a line is the list itself.
  EXPECT_EQ(first(5), line_items(para));
  EXPECT_FALSE(first(5).is_stretch());
  // A kept end is read after the stretch, also after an empty one, and
  // is part of the line as any item is.
  const auto stop = [](const items& l, std::size_t n) {
    auto it = l.begin();
    for (std::size_t i = 0; i < n; ++i) ++it;
    return it;
  };
  const line_items ab_c(para, stop(para, 2), list({c})), just_c(para, para.begin(), list({c}));
  EXPECT_EQ(ab_c.size(), 3u);
  EXPECT_EQ(ab_c.list(), list({a, b, c}));
  EXPECT_EQ(ab_c, abc);
  EXPECT_EQ(abc, ab_c);
  EXPECT_NE(ab_c, first(4));
  EXPECT_LT(ab_c, first(4));
  EXPECT_EQ(just_c, line_items(list({c})));
  EXPECT_EQ(&just_c.head(), &*just_c.kept_end().begin());
  EXPECT_EQ(just_c.list(), list({c}));
  EXPECT_EQ(line_items(para, stop(para, 3), list({a})), first(4));
}

TEST(KnuthItems, ReversingATakenListTurnsOnlyItsOwnCells) {
  knuth wa = word("a"), wb = word("b"), wc = word("c"), wd = word("d");
  const items end = list({word("z")});
  // d c b a, with "b a" also held by another list.
  const items shared = list({wb, wa});
  items own = cons(wd, cons(wc, shared));
  const knuth* own_top = &own.head();
  const items copied = reverse_onto(own, end);
  items r = reverse_onto(std::move(own), end);
  EXPECT_TRUE(own.empty());
  EXPECT_EQ(r, copied);
  EXPECT_EQ(r, list({wa, wb, wc, wd, end.head()}));
  EXPECT_EQ(shared, list({wb, wa}));  // copied from, not turned round
  // The list's own cells are the result's last ones, on the tail given.
  auto it = r.begin();
  std::advance(it, 3);
  EXPECT_EQ(&*it, own_top);
  EXPECT_TRUE(r.tail().tail().tail().tail().same(end));
  // A head another list holds: nothing is turned round, that list stays
  // as it was, and the result is the copying one.
  const items held = list({wd, wc, wb, wa});
  items taken = held;
  EXPECT_EQ(reverse_onto(std::move(taken), end), list({wa, wb, wc, wd, end.head()}));
  EXPECT_EQ(held, list({wd, wc, wb, wa}));
  // A list no one else holds comes back whole; an empty one is the tail.
  items alone = list({wa, wb, wc});
  EXPECT_EQ(reverse_onto(std::move(alone), items{}), list({wc, wb, wa}));
  EXPECT_TRUE(reverse_onto(items{}, end).same(end));
}

TEST(KnuthItems, ABuilderRelinksItsOwnCellsAndCopiesSharedOnes) {
  // A builder hands cells over by relinking them, which is right only while
  // no other list holds them; with a copy of its list held it copies
  // instead. Every way must give the same lists, and the held copy must
  // stay as it was. A copy taken part-way, before the latest element, holds
  // cells below a newest one only the builder holds: looking at the newest
  // alone would relink them.
  using builder = plist_builder<knuth>;
  const auto text_of = [](const items& l) {
    std::string s;
    for (const knuth& k : l) s += std::string(word_text(k)->str().begin(), word_text(k)->str().end());
    return s;
  };
  const auto fill = [](builder& b, const std::string& words) {
    for (char c : words) b.push_back(word(std::string(1, c)));
  };
  struct row {
    const char* what;
    std::string main, side;  // the builders' words before the step
    void (*step)(builder& main, builder& side);
    std::string main_after, side_after;
  };
  const row rows[] = {
      {"the end trimmed and added to", "abcd", "",
       [](builder& m, builder&) {
         m.pop_back();
         m.pop_back();
         m.push_back(word("e"));
       },
       "abe", ""},
      {"the latest handed over", "abc", "x", [](builder& m, builder& s) { m.move_back_to(s); }, "ab", "xc"},
      {"the first handed over", "abc", "x", [](builder& m, builder& s) { m.move_front_to(s); }, "bc", "xa"},
      {"the only one handed over", "a", "", [](builder& m, builder& s) { m.move_front_to(s); }, "", "a"},
      {"another appended", "x", "abc", [](builder& m, builder& s) { m.append(std::move(s)); }, "xabc", ""},
      {"appended to an empty one", "", "bc", [](builder& m, builder& s) { m.append(std::move(s)); }, "bc", ""},
      {"an empty one appended", "ab", "", [](builder& m, builder& s) { m.append(std::move(s)); }, "ab", ""},
  };
  // How much of each builder a copy held elsewhere took before the step.
  enum class hold { none, all, part_way };
  const std::pair<hold, const char*> holds[] = {
      {hold::none, ""}, {hold::all, ", its cells held elsewhere"}, {hold::part_way, ", all but its latest held"}};
  for (const row& r : rows) {
    for (const auto& [held, how] : holds) {
      SCOPED_TRACE(std::string(r.what) + how);
      // The words a held copy reads (all, or all but the latest), the
      // builder filled, and that copy taken on the way.
      const auto held_words = [held](const std::string& w) {
        return held == hold::all || w.empty() ? w : held == hold::part_way ? w.substr(0, w.size() - 1) : "";
      };
      const auto fill_holding = [&](builder& b, const std::string& w) {
        const std::string h = held_words(w);
        fill(b, h);
        const items copy = held == hold::none ? items{} : b.latest_first();
        fill(b, w.substr(h.size()));
        return copy;
      };
      builder m, s;
      const items m_held = fill_holding(m, r.main);
      const items s_held = fill_holding(s, r.side);
      std::vector<const knuth*> made;
      for (const knuth& k : m.latest_first()) made.insert(made.begin(), &k);
      r.step(m, s);
      const items m_list = m.take(), s_list = s.take();
      EXPECT_TRUE(m.empty() && s.empty());
      EXPECT_EQ(text_of(m_list), r.main_after);
      EXPECT_EQ(text_of(s_list), r.side_after);
      if (held != hold::none) {
        EXPECT_EQ(text_of(reverse(m_held)), held_words(r.main));
        EXPECT_EQ(text_of(reverse(s_held)), held_words(r.side));
      } else if (r.main_after == r.main) {
        // Nothing held: the list is the very cells made.
        std::vector<const knuth*> got;
        for (const knuth& k : m_list) got.push_back(&k);
        EXPECT_EQ(got, made);
      }
    }
  }
  // An element made in place may be set there, and the list ends in it.
  const knuth a = word("a");
  builder b;
  std::get<knuth_alt::glue>(b.emplace_back(std::in_place_type<knuth_alt::glue>)).cost = 7;
  b.emplace_back(a);
  EXPECT_EQ(b.take(), list({knuth(knuth_alt::glue{glue_alt::glue{}, 7}), a}));
}

TEST(KnuthItems, AnAppenderLinksCellsInOrderAndKeepsItsEndRight) {
  // An appender keeps its last cell at hand: every step that moves cells
  // must leave it on the list's true end, or the next element is linked
  // after a cell that has gone (or lost). Each step is followed by one more
  // element on both sides, which shows a stale end.
  using appender = plist_appender<knuth>;
  const auto text_of = [](const items& l) {
    std::string s;
    for (const knuth& k : l) s += std::string(word_text(k)->str().begin(), word_text(k)->str().end());
    return s;
  };
  struct row {
    const char* what;
    std::string main, side;  // the appenders' words before the step
    void (*step)(appender& main, appender& side);
    std::string main_after, side_after;  // before the one more element
  };
  const row rows[] = {
      {"the latest of several handed over", "abc", "x", [](appender& m, appender& s) { m.move_back_to(s); }, "ab",
       "xc"},
      {"the only one handed over from the back", "a", "x", [](appender& m, appender& s) { m.move_back_to(s); }, "",
       "xa"},
      {"the latest exchanged, and the one given back appended",
       "abc", "x", [](appender& m, appender& s) { s.push_back(m.exchange_back(word("z"))); }, "abz", "xc"},
      {"the only one exchanged", "a", "", [](appender& m, appender& s) { s.push_back(m.exchange_back(word("z"))); },
       "z", "a"},
      {"the first handed over", "abc", "", [](appender& m, appender& s) { m.move_front_to(s); }, "bc", "a"},
      {"the only one handed over from the front", "a", "x", [](appender& m, appender& s) { m.move_front_to(s); },
       "", "xa"},
      {"another appended", "x", "abc", [](appender& m, appender& s) { m.append(std::move(s)); }, "xabc", ""},
      {"appended to an empty one", "", "bc", [](appender& m, appender& s) { m.append(std::move(s)); }, "bc", ""},
      {"an empty one appended", "ab", "", [](appender& m, appender& s) { m.append(std::move(s)); }, "ab", ""},
      {"moved from", "ab", "x",
       [](appender& m, appender& s) {
         s = std::move(m);
         m = appender();
       },
       "", "ab"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    appender m, s;
    std::vector<const knuth*> made;
    for (char c : r.main) made.push_back(&m.emplace_back(word(std::string(1, c))));
    for (char c : r.side) s.push_back(word(std::string(1, c)));
    r.step(m, s);
    ASSERT_EQ(m.empty(), r.main_after.empty());
    ASSERT_EQ(s.empty(), r.side_after.empty());
    if (!m.empty()) {
      EXPECT_EQ(text_of(list({m.front(), m.back()})), r.main_after.substr(0, 1) + r.main_after.back());
    }
    if (!s.empty()) {
      EXPECT_EQ(text_of(list({s.front(), s.back()})), r.side_after.substr(0, 1) + r.side_after.back());
    }
    m.push_back(word("m"));
    s.push_back(word("s"));
    const items m_list = m.take(), s_list = s.take();
    EXPECT_TRUE(m.empty() && s.empty());
    EXPECT_EQ(text_of(m_list), r.main_after + "m");
    EXPECT_EQ(text_of(s_list), r.side_after + "s");
    if (r.main_after == r.main) {
      // Nothing moved out of it: the list is the very cells made.
      std::vector<const knuth*> got;
      for (const knuth& k : m_list) got.push_back(&k);
      got.pop_back();
      EXPECT_EQ(got, made);
    }
  }
  // A list appended is relinked where the appender would hold its cells
  // alone, and copied where a cell of it is held elsewhere, which stays as
  // it was.
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "a cell held elsewhere" : "cells held by the list alone");
    items l = list({word("b"), word("c"), word("d")});
    const items part = held ? l.tail().tail() : items{};
    const knuth* first = &l.head();
    appender a;
    a.push_back(word("a"));
    a.append(std::move(l));
    a.push_back(word("e"));
    const items got = a.take();
    EXPECT_EQ(text_of(got), "abcde");
    EXPECT_EQ(&*++got.begin() == first, !held);
    if (held) {
      EXPECT_EQ(text_of(part), "d");
    }
  }
}

TEST(KnuthItems, ABuilderTakenOntoAListGivesTheReversal) {
  // take_onto (and link_onto, which leaves the result in the list handed
  // to it) links a builder of one cell only it holds straight onto the
  // list and leaves every other builder to reverse_onto: both ways must
  // give the same list on the same tail, reuse the builder's own cells, and
  // leave a copy held elsewhere as it was.
  using builder = plist_builder<knuth>;
  const items tail = list({word("y"), word("z")});
  struct row {
    const char* what;
    std::string words;
    bool held;  // a copy of the builder's list is held elsewhere
  };
  const row rows[] = {
      {"nothing", "", false},          {"one element", "a", false},
      {"one element held", "a", true}, {"several", "abc", false},
      {"several held", "abc", true},
  };
  for (const bool in_place : {false, true}) {
    for (const row& r : rows) {
      SCOPED_TRACE(r.what);
      SCOPED_TRACE(in_place ? "link_onto" : "take_onto");
      builder b;
      for (char c : r.words) b.push_back(word(std::string(1, c)));
      const items held = r.held ? b.latest_first() : items{};
      const items expected = reverse_onto(b.latest_first(), tail);
      const knuth* newest = b.empty() ? nullptr : &b.back();
      items got = tail;
      if (in_place) b.link_onto(got);
      else got = b.take_onto(tail);
      EXPECT_TRUE(b.empty());
      EXPECT_EQ(got, expected);
      EXPECT_EQ(got.size(), r.words.size() + tail.size());
      auto below = got.begin();
      std::advance(below, r.words.size());
      EXPECT_EQ(&*below, &tail.head()) << "the tail is shared, not copied";
      if (!r.held && newest) {
        auto last = got.begin();
        std::advance(last, r.words.size() - 1);
        EXPECT_EQ(&*last, newest) << "the builder's own cells are the list's";
      }
      if (r.held) {
        std::string seen;
        for (const knuth& k : held) seen += static_cast<char>(word_text(k)->str()[0]);
        EXPECT_EQ(seen, std::string(r.words.rbegin(), r.words.rend())) << "the held copy is as it was";
      }
    }
  }
}

TEST(KnuthItems, AnElementWhoseCopyThrowsLeavesTheCountsAsTheyWere) {
  // Were a new cell's link counted before its element is copied, a copy
  // that throws would leave the list's cells counted once too often, and
  // reversing the list taken would copy them instead of turning them round.
  struct fragile {
    int v = 0;
    bool throws = false;
    fragile(int value, bool t) : v(value), throws(t) {}
    fragile(const fragile& o) : v(o.v), throws(o.throws) {
      if (throws) throw std::runtime_error("copy");
    }
    fragile(fragile&&) noexcept = default;
    bool operator==(const fragile& o) const { return v == o.v; }
  };
  using list_of = plist<fragile>;
  list_of l = cons(fragile(2, false), cons(fragile(1, false), list_of{}));
  const fragile* top = &l.head();
  const fragile bad(3, true);
  EXPECT_THROW(cons(bad, l), std::runtime_error);
  EXPECT_THROW(cons(bad, l.tail()), std::runtime_error);
  list_of held = l;
  EXPECT_THROW(cons_taking(bad, std::move(held)), std::runtime_error);
  EXPECT_TRUE(held.same(l)) << "the list taken from keeps its handle";
  EXPECT_THROW(cons_made([&] { return fragile(bad); }, std::move(held)), std::runtime_error);
  EXPECT_TRUE(held.same(l)) << "the list taken from keeps its handle when the element made throws";
  held = list_of{};
  const list_of r = reverse_onto(std::move(l), list_of{});
  EXPECT_EQ(&*++r.begin(), top);
  EXPECT_EQ(r.head().v, 1);

  // Reversing a list taken turns its own cells round and copies from the
  // first shared one; a copy that throws there must still let go of that
  // shared rest, or its count stays one too high and it can never again be
  // turned round in place.
  list_of shared = cons(fragile(9, true), list_of{});
  const fragile* nine = &shared.head();
  list_of own = cons(fragile(1, false), shared);
  EXPECT_THROW(reverse_onto(std::move(own), list_of{}), std::runtime_error);
  list_of back;
  EXPECT_NO_THROW(back = reverse_onto(std::move(shared), list_of{}));
  EXPECT_EQ(&back.head(), nine);
}

TEST(KnuthItems, HandleOperationsLeaveNoCountBehind) {
  // Reversing a list taken turns round only cells no other list holds: a
  // handle operation that leaves a count one too high makes it copy from
  // that cell on, which is seen as cells at new addresses.
  struct row {
    const char* what;
    void (*op)(items& l);
    std::size_t dropped;  // cells the operation takes off the front
  };
  const row rows[] = {
      {"self copy", [](items& l) { l = std::as_const(l); }, 0},
      {"self move",
       [](items& l) {
         items& same = l;
         l = std::move(same);
       },
       0},
      {"a copy made and dropped", [](items& l) { items c = l; }, 0},
      {"a copy assigned and emptied",
       [](items& l) {
         items c;
         c = l;
         c = items{};
       },
       0},
      {"moved there and back",
       [](items& l) {
         items m = std::move(l);
         l = std::move(m);
       },
       0},
      {"swapped there and back",
       [](items& l) {
         items other;
         std::swap(l, other);
         std::swap(l, other);
       },
       0},
      {"a tail held and dropped", [](items& l) { items t = l.tail().tail(); }, 0},
      {"the list from an element held and dropped", [](items& l) { items t = items::from(std::next(l.begin())); }, 0},
      {"assigned its tail, then itself again",
       [](items& l) {
         items whole = l;
         l = l.tail();
         l = std::move(whole);
       },
       0},
      {"assigned its own tail", [](items& l) { l = l.tail(); }, 1},
      {"borrowed, the borrow copied, stepped along and dropped",
       [](items& l) {
         plist_borrowed<knuth> b(l);
         plist_borrowed<knuth> c = b;
         c.pop_front();
         b = c;
       },
       0},
      {"a list copied from a borrow and dropped",
       [](items& l) {
         plist_borrowed<knuth> b(l);
         b.pop_front();
         items c = b.list();
       },
       0},
      {"a longer list made on it and dropped", [](items& l) { items longer = cons(word("x"), l); }, 0},
      {"a list of cells of its own made on it and dropped",
       [](items& l) { items longer = cons(word("x"), cons(word("y"), cons(word("z"), l))); }, 0},
      {"taken into a longer list and its tail taken back",
       [](items& l) {
         items longer = cons_taking(word("x"), std::move(l));
         l = longer.tail();
       },
       0},
      {"taken into a longer list made in place and its tail taken back",
       [](items& l) {
         items longer = cons_made([] { return word("x"); }, std::move(l));
         l = longer.tail();
       },
       0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    items l = list({word("a"), word("b"), word("c")});
    std::vector<const knuth*> cells;
    for (const knuth& k : l) cells.push_back(&k);
    r.op(l);
    const items back = reverse_onto(std::move(l));
    std::vector<const knuth*> turned;
    for (const knuth& k : back) turned.insert(turned.begin(), &k);
    EXPECT_EQ(turned, std::vector<const knuth*>(cells.begin() + r.dropped, cells.end()));
  }
}

TEST(KnuthItems, ListCellsOutliveTheThreadThatMadeThem) {
  // Cells come from a per-thread pool: a list made on one thread, dropped
  // on another, and cells freed after their thread has ended must all stay
  // sound (the sanitizer builds check the memory).
  items made, kept;
  std::thread t([&] {
    for (int i = 0; i < 10000; ++i) made = cons(word(std::to_string(i)), made);
    items scratch;
    for (int i = 0; i < 10000; ++i) scratch = cons(zwsp(), scratch);
    kept = scratch;  // freed here, after the thread has ended
  });
  t.join();
  made = items();
  items again;
  for (int i = 0; i < 20000; ++i) again = cons(word("x"), again);
  EXPECT_EQ(again.size(), 20000u);
  EXPECT_EQ(kept.size(), 10000u);
  kept = items();
}

TEST(KnuthItems, AThreadsPoolKeepsWhatIsGivenBackUpToItsCap) {
  // Each case runs on a thread of its own, with a block size nothing else
  // uses, so that the thread's list starts unused. A block the pool keeps
  // is not the heap's to hand out: the heap's next block of the size is
  // another, and the pool's next is the one kept. The first block given
  // back on a thread starts its list even when the thread never took one.
  if (!pool_detail::k_pooling) GTEST_SKIP() << "blocks go to the heap under the sanitizers";
  struct probe {
    unsigned char bytes[232];
  };
  using alloc = block_pool_allocator<probe>;
  const auto on_thread = [](auto&& f) { std::thread(f).join(); };
  // b given back on this thread is kept: the heap hands out another, and
  // the pool b.
  const auto kept = [](probe* b) {
    alloc().deallocate(b, 1);
    void* heap = ::operator new(sizeof(probe));
    EXPECT_NE(heap, b);
    probe* again = alloc().allocate(1);
    EXPECT_EQ(again, b);
    ::operator delete(heap);
    alloc().deallocate(again, 1);
  };
  // Taken and given back on one thread.
  on_thread([&] { kept(alloc().allocate(1)); });
  // Made elsewhere, given back on a thread that has taken none.
  probe* made = alloc().allocate(1);
  on_thread([&] { kept(made); });
  // One past the cap goes to the heap: the latest block kept comes first.
  on_thread([] {
    std::vector<probe*> blocks;
    for (std::size_t i = 0; i <= pool_detail::k_pool_cap; ++i) blocks.push_back(alloc().allocate(1));
    for (probe* b : blocks) alloc().deallocate(b, 1);
    probe* again = alloc().allocate(1);
    EXPECT_EQ(again, blocks[pool_detail::k_pool_cap - 1]);
    alloc().deallocate(again, 1);
  });
}

TEST(KnuthItems, ARunOfBlocksGivenBackJoinsThePoolAsOneAtATimeWould) {
  // A run (block_pool_run, which frees a list's cells) puts its blocks on
  // the thread's list at once: in the order given, on top of the blocks
  // held before, counted, and only as far as the cap; past it, one at a
  // time, the rest going to the heap. Each case on a thread of its own,
  // with a block size nothing else uses.
  if (!pool_detail::k_pooling) GTEST_SKIP() << "blocks go to the heap under the sanitizers";
  struct probe {
    unsigned char bytes[248];
  };
  using alloc = block_pool_allocator<probe>;
  const auto on_thread = [](auto&& f) { std::thread(f).join(); };
  struct row {
    const char* what;
    std::size_t held_before;  // blocks the pool holds before the run (0: never started)
    std::size_t run;          // blocks the run gives back
    bool whole;               // the run goes on at once, else one block at a time
  };
  const row rows[] = {
      {"on a list never started", 0, 3, false},
      {"on top of blocks held", 2, 3, true},
      {"up to the cap", 5, pool_detail::k_pool_cap - 5, true},
      {"past the cap", 5, pool_detail::k_pool_cap, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    on_thread([&] {
      const pool_detail::size_pool& pool = pool_detail::pool_of<sizeof(probe)>;  // this thread's
      std::vector<probe*> before, run;
      for (std::size_t i = 0; i < r.held_before; ++i) before.push_back(alloc().allocate(1));
      for (std::size_t i = 0; i < r.run; ++i) run.push_back(alloc().allocate(1));
      for (probe* b : before) alloc().deallocate(b, 1);
      {
        block_pool_run<probe> giving;
        for (probe* b : run) giving.give_back(b);
      }
      const std::size_t kept = std::min(r.held_before + r.run, pool_detail::k_pool_cap);
      EXPECT_EQ(pool.count, kept);
      // Taken again, latest on top: at once, the run's blocks in the order
      // given over those held before; one at a time, the latest that fitted
      // first.
      std::vector<probe*> expected;
      if (r.whole) {
        expected = run;
        expected.insert(expected.end(), before.rbegin(), before.rend());
      } else {
        expected.assign(run.rend() - static_cast<std::ptrdiff_t>(kept - r.held_before), run.rend());
        expected.insert(expected.end(), before.rbegin(), before.rend());
      }
      std::vector<probe*> again;
      for (std::size_t i = 0; i < kept; ++i) again.push_back(alloc().allocate(1));
      EXPECT_EQ(pool.head, nullptr);
      EXPECT_TRUE(again == expected);
      for (probe* b : again) alloc().deallocate(b, 1);
    });
  }
}

TEST(KnuthItems, UnderTheAddressSanitizerAFreedCellGoesBackToTheHeap) {
  // A cell kept on the pool's free list is memory the sanitizer still takes
  // for live, so a read of a freed cell would pass unseen. Both compilers'
  // ways of saying the sanitizer is on must reach the pool.
#ifdef ZELVAR_TEST_ASAN
  items l = list({word("a"), word("b")});
  const knuth* first = &l.head();
  const knuth* second = &*std::next(l.begin());
  l = items();
  EXPECT_TRUE(__asan_address_is_poisoned(first));
  EXPECT_TRUE(__asan_address_is_poisoned(second));
#else
  GTEST_SKIP() << "only the address sanitizer tells a freed cell";
#endif
}

TEST(KnuthItems, SharedTailsDroppedOnSeveralThreadsAtOnceFreeEachCellOnce) {
  // A cell whose count is one is freed without an atomic write: only right
  // if no other thread can still count it down. Several threads dropping
  // lists over one shared tail at the same moment must free every cell
  // exactly once (a double free aborts; the thread sanitizer build also
  // checks the ordering).
  static std::atomic<long> live{0};
  struct counted {
    int v = 0;
    explicit counted(int x) : v(x) { ++live; }
    counted(const counted& o) : v(o.v) { ++live; }
    counted(counted&& o) noexcept : v(o.v) { ++live; }
    ~counted() { --live; }
    bool operator==(const counted& o) const { return v == o.v; }
  };
  using list_of = plist<counted>;
  for (int round = 0; round < 100; ++round) {
    list_of tail;
    for (int i = 0; i < 200; ++i) tail = cons(counted(i), std::move(tail));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([copy = tail]() mutable {
        list_of own = copy;
        for (int i = 0; i < 50; ++i) own = cons(counted(-1 - i), std::move(own));
        std::size_t n = 0;
        for (const counted& c : own) n += c.v >= 0;
        EXPECT_EQ(n, 200u);
        own = list_of();
        copy = list_of();
      });
    tail = list_of();
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(live.load(), 0) << "round " << round;
  }
}

TEST(KnuthItems, GraphemeViewsShareTheirArray) {
  auto w = word("abcdef");
  const auto& gs = text_box_fields(w)->graphemes;
  auto left = gs.slice(0, 2), right = gs.slice(2, 6);
  EXPECT_EQ(left.size(), 2u);
  EXPECT_EQ(right.size(), 4u);
  EXPECT_EQ(&right[0], &gs[2]);
  EXPECT_NE(left, right);
  EXPECT_EQ(gs.slice(2, 99), right);
}

}  // namespace
}  // namespace zelvar::pack::knuth
