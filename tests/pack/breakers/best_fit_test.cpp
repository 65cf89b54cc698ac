#include <gtest/gtest.h>

#include "breakers_fixture.h"
#include "hyphenating.h"
#include "pack/breakers/best_fit.h"
#include "pack/breakers/first_fit.h"
#include "pack/totalfit/total_fit.h"

namespace zelvar::pack::best_fit {
namespace {

using namespace zelvar::test::items;
using namespace zelvar::test::breakers;
namespace kn = zelvar::pack::knuth;
using kn::knuth;

css::style::style_ptr justified_style() {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto t = *s->text;
  t.text_align_all = css::text::text_align::justify;
  s->text = std::make_shared<const css::text::text_props>(t);
  return s;
}

line_args args(css::style::style_ptr st, double container, std::int64_t n = 2) {
  line_args a;
  a.style = st;
  a.goal = badness::style_goal_params(*st);
  a.n = n;
  a.container_width = container;
  return a;
}

services with(const bench& b, total_fit_fn tf = {}) { return services{b.sv, std::move(tf)}; }

TEST(BestFit, RaggedTiesGoToTheLaterLongerLine) {
  bench b;
  auto its = list({word("aa"), zwsp(), close(), zwsp(), word("x", 100), forced()});
  auto out = best_fit_line_with(with(b), args(css::style::initial_style(), 50), its, {}, page_info{}, area_of(50));
  ASSERT_TRUE(out.out.result && out.out.result->line);
  auto line = kn::to_vector(out.out.result->line->line);
  ASSERT_EQ(line.size(), 2u);
  EXPECT_TRUE(kn::box_as<kn::box_alt::close>(line[1]));  // the later break kept the close
}

// A ragged line is weighed with the cost of its own break: a costly break
// that would leave less room loses to a free one before it.
TEST(BestFit, RaggedLinesWeighTheCostOfTheirOwnBreak) {
  bench b;
  auto its = list({word("aaaa"), glue(3, 1.5, 1), word("bbbb"), glue(3, 1.5, 1, 10000), word("cccc"), glue(3, 1.5, 1),
                   word("dddd")});
  auto out = best_fit_line_with(with(b), args(css::style::initial_style(), 50), its, {}, page_info{}, area_of(50));
  ASSERT_TRUE(out.out.result && out.out.result->line);
  EXPECT_EQ(text_of(out.out.result->line->line), "aaaa");
  EXPECT_EQ(text_of(out.out.remaining), "bbbbccccdddd");
}

// When the line overflows at a word that is then cut, the line goes on
// from its last break with the items it holds. Under ragged best fit that
// break may be worse than the best one (a costly break), or be the best
// itself, which must then stay as it was while the pieces are weighed.
TEST(BestFit, AWordCutAtTheOverflowGoesOnFromTheLastBreak) {
  bench b;
  const hyphenating h;
  h.measure_in(b);
  knuth costly = glue(3, 1.5, 1, 10000);
  std::get<kn::glue_alt::glue>(std::get<kn::knuth_alt::glue>(costly).g).glue_styles = kn::text_styles_of({}, h.style);
  struct row {
    const char* what;
    knuth before_word;
    double width;
    const char* line;
    const char* rest;
  };
  // Measured spaces are 12 points: "hy" and its hyphen fit after "bbbb"
  // at 85, "hyphen" does not.
  const row rows[] = {
      {"costly last break", costly, 85, "aaaabbbbhy", "phenationagain"},
      {"last break the best", h.space(), 85, "aaaabbbbhy", "phenationagain"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto its = list(
        {word("aaaa"), h.space(), word("bbbb"), r.before_word, h.word("hyphenation"), h.space(), h.word("again"), forced()});
    const auto out = best_fit_line_with(with(b), args(css::style::initial_style(), r.width), its, std::nullopt, h.pi,
                                        area_of(r.width));
    ASSERT_TRUE(out.out.result && out.out.result->line);
    EXPECT_EQ(text_of(out.out.result->line->line), r.line);
    EXPECT_EQ(text_of(out.out.remaining), r.rest);
  }
}

// A justified line searched break by break (too little height for
// total fit's look-ahead) may break after a word that overflows while its
// spaces can shrink. Spaces that cannot stretch give a line no badness to
// weigh: of two such breaks that fit, the later, longer line is kept.
TEST(BestFit, JustifiedLinesSearchedBreakByBreak) {
  bench b;
  struct row {
    const char* what;
    knuth space;
    double width;
  };
  const row rows[] = {
      {"after an overflowing word that can shrink", glue(3, 1.5, 4), 40},
      {"spaces that cannot stretch", glue(3, 0, 0), 45},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto its = list({word("aaaa"), r.space, word("bbbb"), r.space, word("cccc"), forced()});
    auto low = areas::from_area(areas::area{10, 0, 0, r.width});
    auto out = best_fit_line_with(with(b), args(justified_style(), r.width), its, std::nullopt, page_info{}, low);
    ASSERT_TRUE(out.out.result && out.out.result->line);
    EXPECT_EQ(text_of(out.out.result->line->line), "aaaabbbb");
    EXPECT_DOUBLE_EQ(out.out.result->line->width, 43);  // set by shrinking in the first
    EXPECT_EQ(text_of(out.out.remaining), "cccc");
  }
}

TEST(BestFit, AWordCutWhereNoPieceFitsLeavesTheParagraphWhole) {
  // In a line narrowed by floats even the first piece of the word cut at
  // the overflow overflows, and no break fits: no line is set there, and
  // the whole paragraph is handed on to the next line's place. The scan
  // goes on from the cut, so the cut must be where it goes on from: from
  // the uncut word it would cut it again without end.
  bench b;
  const hyphenating h;
  h.measure_in(b);
  // Too little height for look-ahead: the line is searched, not taken from total fit.
  auto ars = areas::from_area(areas::area{10, 0, 0, 100});
  ars.available = {areas::area{10, 0, 0, 10}, areas::area{900, 0, 0, 100}};
  const auto its = list({h.word("hyphenation"), h.space(), h.word("again"), forced()});
  ASSERT_TRUE(kn::hyphenate_next_word(2, *h.pi.general, {}, its)) << "the fixture cuts the word";
  const auto out = best_fit_line_with(with(b), args(css::style::initial_style(), 100), its, std::nullopt, h.pi, ars);
  EXPECT_FALSE(out.out.result);
  EXPECT_EQ(out.out.remaining, its);
}

// A stand-in for total fit: one line per word.
total_fit_lines one_line_per_word(const kn::items& its) {
  std::vector<kn::knuth_line> lines;
  std::int64_t i = 0, start = 0;
  for (const knuth& k : its) {
    ++i;
    if (!std::holds_alternative<kn::knuth_alt::glue>(k) && !std::holds_alternative<kn::knuth_alt::forced_break>(k))
      continue;
    kn::knuth_line l;
    l.start_index = start;
    l.end_index = i;
    l.break_type = kn::break_type::other_break_type_nonzero_width;
    lines.push_back(l);
    start = i;
  }
  return {its, std::make_shared<const kn::line_store>(std::move(lines))};
}

// The same, counting the walks it stands in for.
total_fit_fn counted_one_line_per_word(int& runs) {
  return [&runs](const line_args&, const kn::items& its, const page_info&, kn::real) {
    ++runs;
    return one_line_per_word(its);
  };
}

TEST(BestFit, BadnessOfJustifiedAndRaggedLines) {
  bench b;
  line_scan::scan_state st = line_scan::start_state(page_info{});
  kn::items before;
  for (const knuth& k : {word("aaaa"), glue(3, 2, 1), word("bbbb")}) {
    before = st.packed;
    st = line_scan::pack_item(st, k, st.pi);
  }
  knuth g = glue(3, 2, 1, 7);
  kn::items b4 = st.packed;
  st = line_scan::pack_item(st, g, st.pi);
  auto bp = line_scan::make_break(b.sv, 2, st, b4, g, {}, kn::break_type::other_break_type_nonzero_width);
  // Width 43, stretch 2: at 47 the ratio is 2.
  badness::goal_params justify{true, 30};
  auto later = badness::line_badness(justify, 2, bp, 47);
  auto first = badness::line_badness(justify, 1, bp, 47);
  EXPECT_DOUBLE_EQ(later.value, 100 * 8 + 0.5 + 7);
  EXPECT_DOUBLE_EQ(first.value, (100 * 8 + 0.5) * 0.5 + 7);  // the first line pays half
  EXPECT_TRUE(badness::line_badness(justify, 2, bp, 40).very_bad);  // ratio -3
  EXPECT_TRUE(badness::line_badness(badness::goal_params{false, 30}, 2, bp, 40).very_bad);  // too wide
  auto ragged = badness::line_badness(badness::goal_params{false, 30}, 2, bp, 200);
  EXPECT_FALSE(ragged.very_bad);
  EXPECT_GT(ragged.value, 7);
}

TEST(BestFit, TotalFitLinesAreReplayedWhileTheWidthStays) {
  bench b;
  int runs = 0;
  auto sv = with(b, counted_one_line_per_word(runs));
  auto its = words({"aaaa", "bbbb", "cccc"});
  its = kn::from_vector(kn::to_vector(its), list({forced()}));
  auto a = args(justified_style(), 100);
  auto one = best_fit_line_with(sv, a, its, std::nullopt, page_info{}, area_of(100));
  ASSERT_TRUE(one.out.result && one.out.result->line);
  EXPECT_EQ(text_of(one.out.result->line->line), "aaaa");
  ASSERT_TRUE(one.cache);
  auto two = best_fit_line_with(sv, a, one.out.remaining, one.cache, page_info{}, area_of(100));
  EXPECT_EQ(text_of(two.out.result->line->line), "bbbb");
  EXPECT_EQ(runs, 1);
  // A narrower line (a float ends higher up) computes the cache anew.
  auto three = best_fit_line_with(sv, a, two.out.remaining, two.cache, page_info{}, area_of(80));
  EXPECT_EQ(text_of(three.out.result->line->line), "cccc");
  EXPECT_EQ(runs, 2);
}

// Line after line, a paragraph's caches read the lines where total fit
// left them, each from one line further on: a copy of the rest at every
// line made a paragraph of many lines quadratic.
TEST(BestFit, ReplayedLinesShareTheCachedLines) {
  bench b;
  int runs = 0;
  auto sv = with(b, counted_one_line_per_word(runs));
  std::vector<std::string> texts;
  for (int i = 0; i < 500; ++i) texts.push_back(std::string(1 + i % 7, static_cast<char>('a' + i % 26)));
  auto its = kn::from_vector(kn::to_vector(words(texts)), list({forced()}));
  auto a = args(justified_style(), 100);
  badness::maybe_line_cache cache;
  const kn::knuth_line* first = nullptr;
  for (std::size_t i = 0; i < texts.size(); ++i, ++a.n) {
    auto out = best_fit_line_with(sv, a, its, cache, page_info{}, area_of(100));
    ASSERT_TRUE(out.out.result && out.out.result->line);
    ASSERT_EQ(text_of(out.out.result->line->line), texts[i]);
    its = out.out.remaining;
    cache = std::move(out.cache);
    if (i + 1 == texts.size()) break;
    ASSERT_TRUE(cache);
    ASSERT_EQ(cache->lines.size(), texts.size() - i - 1);
    if (!first) first = &cache->lines.front() - 1;
    ASSERT_EQ(&cache->lines.front(), first + i + 1) << "line " << i;
  }
  EXPECT_FALSE(cache);
  EXPECT_EQ(runs, 1);
}

// Beside a float a look-ahead line that overflows is not set: the line goes
// lower, where it is wider, as a line the search finds would. At the full
// width, or where the line fits, the look-ahead line stands.
TEST(BestFit, AReplayedLineThatOverflowsBesideAFloatIsNotSet) {
  bench b;
  total_fit_fn tf = [](const line_args&, const kn::items& its, const page_info&, kn::real) {
    return one_line_per_word(its);
  };
  auto sv = with(b, tf);
  const auto its = kn::from_vector(kn::to_vector(words({"aaaa", "bbbb"})), list({forced()}));
  auto beside = [](double w) {
    auto ars = areas::from_area(areas::area{1000, 0, 0, 100});
    ars.available = {areas::area{1000, 900, 0, w}, areas::area{900, 0, 0, 100}};
    return ars;
  };
  struct row {
    const char* name;
    areas::areas ars;
    double container;
    bool set;
  };
  for (const row& r : {row{"beside a float, too narrow", beside(15), 100, false},
                       row{"beside a float, wide enough", beside(25), 100, true},
                       row{"the full width, too narrow", area_of(15), 15, true}}) {
    SCOPED_TRACE(r.name);
    auto out = best_fit_line_with(sv, args(justified_style(), r.container), its, std::nullopt, page_info{}, r.ars);
    if (!r.set) {
      EXPECT_FALSE(out.out.result);
      EXPECT_EQ(out.out.remaining, its);
      continue;
    }
    ASSERT_TRUE(out.out.result && out.out.result->line);
    EXPECT_EQ(text_of(out.out.result->line->line), "aaaa");
  }
}

// A line replayed from total fit's lines is made of the items as evaluated
// then, not as they were given.
TEST(BestFit, ReplayedLinesHoldTheEvaluatedItems) {
  bench b;
  b.sv.eval = [](const kn::eval_in&, const page_info&, const kn::items& rest) {
    const knuth& item = rest.head();
    if (const auto* t = kn::word_text(item); t && t->str() == u32("bbbb"))
      return line_scan::eval_result{{word("BBBB"), std::nullopt}, std::nullopt};
    return line_scan::eval_result{{item, std::nullopt}, std::nullopt};
  };
  total_fit_fn tf = [](const line_args&, const kn::items& its, const page_info&, kn::real) {
    return one_line_per_word(its);
  };
  auto sv = with(b, tf);
  const auto its = kn::from_vector(kn::to_vector(words({"aaaa", "bbbb", "cccc"})), list({forced()}));
  const auto a = args(justified_style(), 100);
  auto one = best_fit_line_with(sv, a, its, std::nullopt, page_info{}, area_of(100));
  ASSERT_TRUE(one.out.result && one.out.result->line && one.cache);
  auto two = best_fit_line_with(sv, a, one.out.remaining, one.cache, page_info{}, area_of(100));
  ASSERT_TRUE(two.out.result && two.out.result->line);
  EXPECT_EQ(text_of(two.out.result->line->line), "BBBB");
}

TEST(BestFit, JustifiedLinesReplayTotalFitThroughTheItemLayer) {
  // The product's hook: total fit over the same test font. Best fit's lines
  // must be total fit's, one by one, and the justified cache replays them.
  bench b;
  auto ops = pack::total_fit::item_ops_with(b.measurer);
  auto sv = with(b, total_fit_with(ops));
  auto st = justified_style();
  std::vector<knuth> v;
  for (const char* w : {"aaaa", "bb", "cccccc", "d", "eeeee", "ff", "ggg", "hhhhhhh"}) {
    if (!v.empty()) {
      auto space = glue(3, 1.5, 1);
      std::get<kn::glue_alt::glue>(std::get<kn::knuth_alt::glue>(space).g).glue_styles = kn::text_styles_of({}, st);
      v.push_back(space);
    }
    v.push_back(word(w, 5, st));
  }
  v.push_back(forced());
  auto its = list(v);
  pack::total_fit::total_fit_args ta;
  ta.style = st;
  ta.container_width = ta.line_width = 60;
  ta.first_line_number = 2;
  ta.para = its;
  auto whole = pack::total_fit::total_fit_from(ops, ta, 0, 0);
  ASSERT_GE(whole.lines.size(), 2u);
  auto a = args(st, 60);
  badness::maybe_line_cache cache;
  kn::items rest = its;
  for (const auto& expected : whole.lines) {
    auto out = best_fit_line_with(sv, a, rest, cache, page_info{}, area_of(60));
    ASSERT_TRUE(out.out.result && out.out.result->line);
    EXPECT_EQ(text_of(out.out.result->line->line), text_of(expected.line_content));
    rest = out.out.remaining;
    cache = out.cache;
    ++a.n;
  }
}

// An item whose evaluation always reports new content must not restart its
// line for ever, in either breaker.
TEST(BestFit, RestartedLinesStopAfterThreeRepeats) {
  bench b;
  auto calls = std::make_shared<long>(0);
  b.sv.eval = [calls](const kn::eval_in&, const page_info&, const kn::items& rest) {
    const knuth& item = rest.head();
    const kn::items after = rest.tail();
    ++*calls;
    return line_scan::eval_result{{item, std::nullopt}, after};
  };
  auto its = kn::from_vector(kn::to_vector(words({"aa", "bb"})), list({forced()}));
  auto out = best_fit_line_with(with(b), args(css::style::initial_style(), 100), its, std::nullopt, page_info{},
                                area_of(100));
  ASSERT_TRUE(out.out.result && out.out.result->line);
  EXPECT_EQ(text_of(out.out.result->line->line), "aabb");
  EXPECT_LT(*calls, 40);
  first_fit::line_args fa;
  fa.container_width = 100;
  auto ff = first_fit::first_fit_line_with(b.sv, fa, its, page_info{}, area_of(100));
  ASSERT_TRUE(ff.result && ff.result->line);
  EXPECT_EQ(text_of(ff.result->line->line), "aabb");
}

// Once restarts are spent, a line goes on through the items its
// evaluation rewrote, which only the scan then holds: an evaluation that
// hands back the items after each item in new cells must still give each
// breaker the whole line and the rest after it.
TEST(BestFit, LinesGoOnThroughItemsTheirEvaluationRewrote) {
  bench b;
  b.sv.eval = [](const kn::eval_in&, const page_info&, const kn::items& rest) {
    const knuth& item = rest.head();
    const kn::items after = rest.tail();
    return line_scan::eval_result{{item, std::nullopt}, kn::from_vector(kn::to_vector(after))};
  };
  const auto its = words({"aaaa", "bbbb", "cccc", "dddd", "eeee"});
  auto out = best_fit_line_with(with(b), args(css::style::initial_style(), 70), its, std::nullopt, page_info{},
                                area_of(70));
  ASSERT_TRUE(out.out.result && out.out.result->line);
  EXPECT_EQ(text_of(out.out.result->line->line), "aaaabbbbcccc");
  EXPECT_EQ(text_of(out.out.remaining), "ddddeeee");
  first_fit::line_args fa;
  fa.container_width = 70;
  auto ff = first_fit::first_fit_line_with(b.sv, fa, its, page_info{}, area_of(70));
  ASSERT_TRUE(ff.result && ff.result->line);
  EXPECT_EQ(text_of(ff.result->line->line), "aaaabbbbcccc");
  EXPECT_EQ(text_of(ff.remaining), "ddddeeee");
}

// A line ends in the page state of its break: an item after that break
// which moves the page state (a footnote call, say) is packed again with
// the next line, whether the scan stops at an overflow or at the end of
// the items, under both breakers.
TEST(BestFit, TheLineTakesThePageStateOfItsBreak) {
  struct row {
    std::vector<std::string> words;
    std::string moves_at;
    bool line_moved;
    std::string remaining;
  };
  const row rows[] = {
      {{"aaaa", "bbbb", "cccc", "dddd"}, "aaaa", true, "ccccdddd"},
      {{"aaaa", "bbbb", "cccc", "dddd"}, "bbbb", true, "ccccdddd"},
      {{"aaaa", "bbbb", "cccc", "dddd"}, "cccc", false, "ccccdddd"},
      {{"aaaa", "bbbb", "cccc"}, "cccc", false, "cccc"},
      // The items run out: an empty last word after the last break.
      {{"aaaa", "bbbb", ""}, "bbbb", true, ""},
      {{"aaaa", "bbbb", ""}, "", false, ""},
  };
  for (const row& r : rows) {
    for (bool best : {true, false}) {
      SCOPED_TRACE(r.moves_at + " of " + std::to_string(r.words.size()) + (best ? ", best fit" : ", first fit"));
      bench b;
      b.sv.eval = [&r](const kn::eval_in&, const page_info& pi, const kn::items& rest) {
        const knuth& item = rest.head();
        std::optional<page_info> moved;
        if (const auto* t = kn::word_text(item); t && t->str() == u32(r.moves_at)) {
          pack::general g;
          g.footnote_counter = 7;
          moved = pi;
          moved->general = shared<pack::general>(std::move(g));
        }
        return line_scan::eval_result{{item, std::move(moved)}, std::nullopt};
      };
      line_scan::breaker_out out;
      if (best) {
        out = best_fit_line_with(with(b), args(css::style::initial_style(), 50), words(r.words), std::nullopt,
                                 page_info{}, area_of(50))
                  .out;
      } else {
        first_fit::line_args fa;
        fa.container_width = 50;
        out = first_fit::first_fit_line_with(b.sv, fa, words(r.words), page_info{}, area_of(50));
      }
      ASSERT_TRUE(out.result && out.result->line);
      EXPECT_EQ(text_of(out.result->line->line), "aaaabbbb");
      EXPECT_EQ(text_of(out.remaining), r.remaining);
      EXPECT_EQ(out.pi.general->footnote_counter, r.line_moved ? 7 : 0);
    }
  }
}

// An evaluation that rewrites the items after an item partway into a line
// restarts the line: it is set again from its start, through the rewritten
// items, never the ones they replaced. The rewrite below comes from the third
// item and only at its first evaluation (a script function whose result
// changed once). In the second paragraph it comes inside the line's first
// unbreakable run, so the first break after the restart overflows and the
// word cut is the one the rewrite put there: the cut must read the rewritten
// items, not the line's original ones.
TEST(BestFit, ARestartPartwayThroughALineSetsItThroughTheRewrittenItems) {
  const hyphenating h;
  ASSERT_TRUE(kn::hyphenate_next_word(2, *h.pi.general, {}, list({h.word("relativity"), h.space()})))
      << "the fixture cuts the word";
  // Words separated by spaces that the evaluation can measure.
  const auto spaced = [&h](std::vector<std::string> ws) {
    std::vector<knuth> v;
    for (const auto& w : ws) {
      if (!v.empty()) v.push_back(h.space());
      v.push_back(word(w));
    }
    return list(v);
  };
  struct paragraph {
    const char* name;
    kn::items its;
    std::string at;     // the word whose evaluation rewrites the items after it
    kn::items instead;  // what it hands back for them
    double width;
    std::string line, remaining;
  };
  // Measured spaces are 12 points: the original fourth word would not fit
  // in the first line, the short word the rewrite puts there does. In the
  // second, the rewritten word is cut after "rel", the original one after "hy".
  const std::vector<paragraph> paragraphs = {
      {"words after the third", spaced({"aaaa", "bbbb", "cccc", "dddd", "eeee"}), "cccc",
       cons(h.space(), spaced({"x", "yyyy", "zz"})), 105, "aaaabbbbccccx", "yyyyzz"},
      {"a word cut after the first run",
       list({word("ab"), word("cd"), word("ef"), h.word("hyphenation"), h.space(), h.word("again"), forced()}), "ef",
       list({h.word("relativity"), h.space(), h.word("after"), forced()}), 60, "abcdefrel", "ativityafter"},
  };
  for (const paragraph& p : paragraphs) {
    for (const bool best : {false, true}) {
      SCOPED_TRACE(std::string(p.name) + (best ? ", best fit" : ", first fit"));
      bench b;
      auto rewrote = std::make_shared<bool>(false);
      b.sv.eval = [&m = b.measurer, rewrote, &p](const kn::eval_in& in, const page_info& pi, const kn::items& rest) {
        const knuth& item = rest.head();
        const kn::items after = rest.tail();
        kn::eval_item_out e = kn::eval_item_with(m, in, pi, item, after);
        line_scan::eval_result r{{std::move(e.item), std::move(e.pi)}, std::nullopt};
        const auto* t = kn::word_text(item);
        if (!*rewrote && t && t->str() == u32(p.at)) {
          *rewrote = true;
          r.rewritten = p.instead;
        }
        return r;
      };
      line_scan::breaker_out out;
      if (best) {
        out = best_fit_line_with(with(b), args(css::style::initial_style(), p.width), p.its, std::nullopt, h.pi,
                                 area_of(p.width))
                  .out;
      } else {
        first_fit::line_args fa;
        fa.n = 2;
        fa.container_width = p.width;
        out = first_fit::first_fit_line_with(b.sv, fa, p.its, h.pi, area_of(p.width));
      }
      EXPECT_TRUE(*rewrote);
      ASSERT_TRUE(out.result && out.result->line);
      EXPECT_EQ(text_of(out.result->line->line), p.line);
      EXPECT_LE(out.result->line->width, p.width);
      EXPECT_EQ(text_of(out.remaining), p.remaining);
    }
  }
}

// Under break-word a word wider than the line is cut, and the line is set
// again from its start: it holds the cut's first part alone.
TEST(BestFit, AWordWiderThanTheLineIsCutUnderBreakWord) {
  bench b;
  auto st = std::make_shared<css::style::style>(*css::style::initial_style());
  auto t = *st->text;
  t.overflow_wrap = css::text::overflow_wrap::break_word;
  st->text = std::make_shared<const css::text::text_props>(t);
  auto its = list({word("abcdefghij", 5, st), glue(), word("k")});
  auto out = best_fit_line_with(with(b), args(st, 32), its, std::nullopt, page_info{}, area_of(32));
  ASSERT_TRUE(out.out.result && out.out.result->line);
  EXPECT_EQ(text_of(out.out.result->line->line), "abcdef");
  EXPECT_LE(out.out.result->line->width, 32);
  EXPECT_EQ(text_of(out.out.remaining), "ghijk");
}

}  // namespace
}  // namespace zelvar::pack::best_fit
