#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "base/abort.h"
#include "font_job.h"
#include "items_fixture.h"
#include "pack/knuth/line_ends.h"
#include "support/pinned_fonts.h"
#include "unicode/unicode_props.h"

namespace zelvar::pack::knuth {
namespace {

using namespace zelvar::test::items;

knuth charlike(char32_t c) {
  box_alt::charlike_space b;
  b.width = 7;
  b.rule = space_width_alt::ems{0.5};
  b.code_point = c;
  b.style = css::style::initial_style();
  return make_box(b);
}
knuth pre_space() { return make_box(box_alt::pre_space{4, {}, {}, css::style::initial_style(), {}}); }
knuth newline() { return make_box(box_alt::newline{}); }

knuth arabic(std::u32string text) {
  text_common t;
  t.styles = text_styles_of({}, css::style::initial_style());
  return make_box(box_alt::non_word{t, shared_text(std::move(text))});
}

// Words whose widths grow by a fraction with their length and spaces of
// odd sizes: sums taken in another order round differently and show.
knuth w(const char* t) { return word(t, 0.1 + 0.01 * static_cast<double>(std::string(t).size())); }
knuth g() { return glue(0.7, 0.3, 0.1); }

// Joined words whose pieces are as long as another's, and of other letters:
// under a measurer that tells letters apart, a line given another word's
// width shows.
std::vector<knuth> like_length_joined_words() {
  return {w("ab"), soft(), w("cd"), g(), w("ef"), soft(), w("gh"), g(), w("ab"), soft(), w("gh"), soft(), w("cd"), g(),
          w("ef"), soft(), w("cd"), g(), w("x"), g()};
}

bool is_break(const knuth& k) {
  return std::holds_alternative<knuth_alt::glue>(k) || std::holds_alternative<knuth_alt::penalty>(k);
}

// A walk over `para` as total fit makes one: each item pushed onto the
// lists (latest first), `pushed` given each new list, and at every glue
// and penalty `line(si, start, end, list)` for the line from each earlier
// break, `si` the index of its start.
template <class Pushed, class Line>
void walk_breaks(const std::vector<knuth>& para, Pushed pushed, Line line) {
  std::vector<items> at{items{}};
  std::vector<std::size_t> starts{0};
  for (const knuth& k : para) {
    at.push_back(cons(k, at.back()));
    pushed(at.back());
    if (!is_break(k)) continue;
    const std::size_t end = at.size() - 1;
    for (std::size_t si = 0; si < starts.size(); ++si) line(si, starts[si], end, at[end]);
    starts.push_back(end);
  }
}

// The items a line break opportunity element puts between two letters of
// a word: a wrap opportunity before and after it, and inside its open, its
// generated element's open, and the zero width space, each open followed
// by a prohibited break. `edge` widens the opens and closes, so that sums
// taken in another order round otherwise.
std::vector<knuth> break_opportunity_element(double edge = 0) {
  const knuth wrap = knuth_alt::glue{glue_alt::wrap_opportunity{}, 0};
  const knuth held = knuth_alt::prohibited_break{};
  return {wrap, open(edge), held, open(edge / 3), held, zwsp(), close(edge / 7), close(edge / 11), wrap};
}
// Words of `letters` letters, each two parted by such an element, and an
// ordinary space after each word.
std::vector<knuth> words_cut_at_elements(std::size_t words, std::size_t letters, double edge = 0) {
  std::vector<knuth> v;
  for (std::size_t i = 0; i < words; ++i) {
    for (std::size_t j = 0; j < letters; ++j) {
      if (j) {
        const std::vector<knuth> e = break_opportunity_element(edge);
        v.insert(v.end(), e.begin(), e.end());
      }
      v.push_back(w(j % 2 ? "b" : "ac"));
    }
    v.push_back(g());
  }
  return v;
}

bool same_totals(const finished_totals& a, const finished_totals& b) {
  return a.measure == b.measure && a.em_weight == b.em_weight && a.em_weighted_size == b.em_weighted_size &&
         a.any_glue == b.any_glue && a.start.empty == b.start.empty && a.start.text == b.start.text &&
         a.start.first == b.start.first && a.start.alone == b.start.alone;
}

TEST(LineEnds, TrimLineEnd) {
  knuth w = word("ab"), g = glue(), c = close(), o = open(), nl = newline(), nbsp = charlike(0xA0);
  knuth em = charlike(0x2003);
  struct row {
    const char* name;
    std::vector<knuth> line, want;  // reading order
  };
  knuth em_zero = em;
  auto& z = std::get<box_alt::charlike_space>(std::get<knuth_alt::box>(em_zero).b);
  z.width = 0;
  z.rule = space_width_alt::zero{};
  std::vector<row> rows = {
      {"glue before a close goes", {w, g, c}, {w, c}},
      {"no-break space keeps everything", {w, g, nbsp}, {w, g, nbsp}},
      {"a collapsible wide space is kept at width 0", {w, em}, {w, em_zero}},
      {"an element holding a line feed stays", {w, o, nl, c, g}, {w, o, nl, c}},
      {"a penalty ends the scan", {w, soft(), g}, {w, soft()}},
      {"all white", {g, g}, {}},
  };
  for (const auto& r : rows) EXPECT_EQ(reverse(trim_line_end(reverse(list(r.line)))), list(r.want)) << r.name;
}

TEST(LineEnds, FinishingJoinsHyphenatedPiecesIntoOneShapedBox) {
  fixed_measurer m;
  auto line = list({word("hy"), soft(), word("phen"), soft(), word("ation"), glue()});
  items done = finish_line(2, m, reverse(line));
  ASSERT_EQ(done.size(), 1u);
  auto* nw = box_as<box_alt::non_word>(done.head());
  ASSERT_TRUE(nw);
  EXPECT_EQ(nw->text.str(), U"hyphenation");
  EXPECT_EQ(nw->t.graphemes.size(), 11u);
  EXPECT_DOUBLE_EQ(nw->t.width, 11 * 0.5 * 12);  // mapped again, not the pieces' sum
  // Joined words keep their places among the line's other items.
  items two = finish_line(2, m, reverse(list({word("hy"), soft(), word("phen"), glue(), word("x"), glue(), word("ab"),
                                              soft(), word("c"), soft(), word("d"), glue()})));
  ASSERT_EQ(two.size(), 5u);
  EXPECT_EQ(text_of(two), "hyphenxabcd");
  EXPECT_TRUE(box_as<box_alt::non_word>(two.tail().tail().tail().tail().head()));
  // Pieces split by a real break stay apart; leading glue goes.
  items other = finish_line(2, m, reverse(list({glue(), word("a"), glue(), word("b")})));
  EXPECT_EQ(other.size(), 3u);
  EXPECT_EQ(text_of(other), "ab");
}

// A measurer may finish a line of its own while it maps (a fallback laid
// out for a glyph, say): the outer line still gets each of its joined words.
TEST(LineEnds, FinishingALineWithinAMappingLeavesTheOuterLineWhole) {
  struct reentrant : fixed_measurer {
    mutable bool inside = false;
    mutable int outer_maps = 0;
    mapped_text map(const req_ref& r, const css::style::style& st, css::box::direction d, css::box::writing_mode wm,
                    std::u32string_view text) const override {
      // While the outer line's second word is mapped, its first is made.
      if (!inside && ++outer_maps == 2) {
        inside = true;
        const items inner = finish_line(2, *this, reverse(list({word("x"), soft(), word("y"), glue()})));
        inside = false;
        EXPECT_EQ(text_of(inner), "xy");
      }
      return fixed_measurer::map(r, st, d, wm, text);
    }
  } m;
  const items done = finish_line(
      2, m, reverse(list({word("hy"), soft(), word("phen"), glue(), word("ab"), soft(), word("c"), glue()})));
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(text_of(done), "hyphenabc");
  EXPECT_DOUBLE_EQ(box_as<box_alt::non_word>(done.head())->t.width, 6 * 0.5 * 12);
}

// A measurer that tells letters apart: texts of one length map to widths
// of their own.
class lettered : public fixed_measurer {
 public:
  mutable int maps = 0;
  mapped_text map(const req_ref& r, const css::style::style& st, css::box::direction d, css::box::writing_mode wm,
                  std::u32string_view text) const override {
    ++maps;
    mapped_text out = fixed_measurer::map(r, st, d, wm, text);
    for (char32_t c : text) out.advance += static_cast<double>(c) / 1024;
    return out;
  }
};

// A joined word is measured in its line's styles: on line 1 its first
// piece's first-line styles (a larger size; an uppercase transform, which
// the lettered measurer tells from the word's own letters), else its own.
// The line measures, from scratch and from a walk's records, must agree
// with the box finishing the line makes.
TEST(LineEnds, AJoinedWordTakesItsFirstLineStylesOnLineOne) {
  const lettered m;
  auto styled = [](double size, css::text::text_transform transform) {
    auto s = std::make_shared<css::style::style>(*css::style::initial_style());
    s->font_size.value = size;
    auto tx = std::make_shared<css::text::text_props>(*s->text);
    tx->text_transform = transform;
    s->text = tx;
    return css::style::style_ptr(s);
  };
  using tt = css::text::text_transform;
  auto width_of = [&](const std::u32string& text, double size) {
    return m.map({}, *styled(size, tt::none), {}, {}, text).advance;
  };
  struct row {
    const char* name;
    css::style::style_ptr first_line;
    std::u32string line_one_text;
    double line_one_size;
  };
  const std::vector<row> rows = {
      {"a larger size", styled(20, tt::none), U"hyphenation", 20},
      {"an uppercase transform", styled(10, tt::uppercase), U"HYPHENATION", 10},
  };
  const style_ref own = styled(10, tt::none);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const first_line_styles on_line_one{{}, r.first_line};
    auto piece = [&](const char* t) {
      knuth k = word(t, 5, own.ptr());
      auto& fields = std::get<box_alt::non_word>(std::get<knuth_alt::box>(k).b).t;
      fields.styles = text_styles_of(fields.font_req(), fields.style(), on_line_one);
      return k;
    };
    const items line = list({piece("hy"), soft(), piece("phen"), soft(), piece("ation")});
    const items reversed = reverse(line);
    for (std::int64_t n : {1, 2}) {
      const double want = n == 1 ? width_of(r.line_one_text, r.line_one_size) : width_of(U"hyphenation", 10);
      const items done = finish_line(n, m, reversed);
      ASSERT_EQ(done.size(), 1u);
      // The box keeps the word's own text; only its measure is the line's.
      EXPECT_EQ(word_text(done.head())->str(), U"hyphenation");
      EXPECT_DOUBLE_EQ(box_as<box_alt::non_word>(done.head())->t.width, want) << "line " << n;
      joined_width_memo memo;
      finished_view scratch, whole;
      view_finished(reversed, line.size(), whole);
      EXPECT_DOUBLE_EQ(measure_finished(n, m, whole, nullptr, memo).measure.width, want) << "line " << n;
      measure_resume resume;
      EXPECT_DOUBLE_EQ(
          measure_finished_from(n, m, reversed, line.size(), nullptr, scratch, memo, resume).measure.width, want)
          << "line " << n << ", from the records";
    }
  }
  EXPECT_NE(width_of(U"HYPHENATION", 10), width_of(U"hyphenation", 10));  // the measurer tells the cases apart
}

// A walk's memo of joined widths answers each word with its own width: past
// the table's growth, over words of equal length whose texts differ (the
// measurer here tells their letters apart), and for pieces made after the
// first ones were dropped, which must not be taken for them. A word met
// again is not shaped again.
TEST(LineEnds, JoinedWidthsAreEachWordsOwnThroughOneMemo) {
  lettered m;
  auto want = [&](const std::string& text) {
    return m.map({}, *css::style::initial_style(), css::box::direction::ltr, css::box::writing_mode::horizontal,
                 u32(text))
        .advance;
  };
  auto width_of = [&](const items& line, joined_width_memo& memo) {
    finished_view v;
    const items reversed = reverse(line);  // the view points into it
    view_finished(reversed, line.size(), v);
    return measure_finished(2, m, v, nullptr, memo).measure.width;
  };
  auto name = [](int i) {
    std::string s;
    for (int j = 0; j < 3; ++j, i /= 26) s += static_cast<char>('a' + i % 26);
    return s;
  };
  joined_width_memo memo;
  std::vector<items> lines;
  for (int i = 0; i < 300; ++i) {
    lines.push_back(list({word(name(i)), soft(), word(name(i + 7)), glue()}));
    const real expected = want(name(i) + name(i + 7));
    EXPECT_EQ(width_of(lines.back(), memo), expected) << i;
  }
  const int shaped = m.maps;
  for (int i = 0; i < 300; ++i) EXPECT_EQ(width_of(lines[i], memo), want(name(i) + name(i + 7))) << i;
  EXPECT_EQ(m.maps, shaped + 300);  // the checks' own maps only
  // Pieces made anew, after the first were dropped, with other letters.
  lines.clear();
  for (int i = 0; i < 50; ++i) {
    const items line = list({word(name(i + 1)), soft(), word(name(i + 9)), glue()});
    EXPECT_EQ(width_of(line, memo), want(name(i + 1) + name(i + 9))) << i;
  }
}

// Lines are finished one after another through one scratch view: a line
// finished after others, with or without joined words or a trimmed end
// kept (at width 0, or whole and in its order), comes out as it does
// alone, a count taking only the latest items of the list (and a count
// past its end the whole list), also for lines longer than the room the
// scratch has made so far.
TEST(LineEnds, FinishedLinesCarryNothingOverFromTheLineBefore) {
  fixed_measurer m;
  knuth em = charlike(0x2003);
  knuth em_zero = em;
  auto& z = std::get<box_alt::charlike_space>(std::get<knuth_alt::box>(em_zero).b);
  z.width = 0;
  z.rule = space_width_alt::zero{};
  const knuth a = word("a"), b = word("bb"), g = glue(), o = open(), nl = newline(), c = close();
  std::vector<knuth> long_line;
  for (int i = 0; i <= 300; ++i) long_line.push_back(i % 2 ? g : i % 3 ? a : b);
  struct row {
    const char* name;
    std::vector<knuth> line;  // reading order
    std::size_t count;
    std::vector<knuth> want;
  };
  const std::vector<row> rows = {
      {"a trimmed end kept at width 0", {a, g, b, em}, 4, {a, g, b, em_zero}},
      {"an element holding a line feed kept at the end", {a, g, o, nl, c, g}, 6, {a, o, nl, c}},
      {"then a plain line with leading glue", {g, b, g, a, g}, 5, {b, g, a}},
      {"the latest items of a longer list", {a, g, b, g, a, em}, 3, {a, em_zero}},
      {"nothing but glue", {g, g}, 2, {}},
      {"a count past the list's end", {a, g, b}, 1000, {a, g, b}},
      {"a long line", long_line, long_line.size(), long_line},
      {"the latest items of a long list", long_line, 201,
       std::vector<knuth>(long_line.begin() + 100, long_line.end())},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& r : rows) {
      const items done = finish_line(2, m, reverse(list(r.line)), r.count);
      EXPECT_EQ(done, list(r.want)) << r.name;
    }
    // A line with joined words in between takes the other path.
    EXPECT_EQ(text_of(finish_line(2, m, reverse(list({word("hy"), soft(), word("phen"), g})))), "hyphen");
    EXPECT_EQ(finish_line(2, m, reverse(list(long_line))), list(long_line)) << "a long line, all of it";
  }
}

// A thread's scratch keeps nothing of a line once it is finished: its
// items hold their fonts, whose faces the job frees at its end, and a face
// the scratch let go after that (at the thread's exit) was freed twice. A
// line of nothing but a wide space, as in a body holding only one, ended
// every conversion with a crash after writing the file.
TEST(LineEnds, FinishingKeepsNoHoldOnALinesFonts) {
  fixed_measurer m;
  struct row {
    const char* name;
    std::vector<knuth> before, after;  // reading order, around the wide space
  };
  const std::vector<row> rows = {
      {"a wide space alone", {}, {}},
      {"after words", {word("a"), glue(), word("b")}, {}},
      {"after joined pieces", {word("hy"), soft(), word("phen")}, {}},
      {"before a forced break", {word("a")}, {forced()}},
  };
  for (const auto& r : rows) {
    auto req = std::make_shared<const fonts::font_req>();
    const std::weak_ptr<const fonts::font_req> seen = req;
    {
      knuth em = charlike(0x2003);
      std::get<box_alt::charlike_space>(std::get<knuth_alt::box>(em).b).font_req = req;
      req.reset();
      std::vector<knuth> line = r.before;
      line.push_back(std::move(em));
      line.insert(line.end(), r.after.begin(), r.after.end());
      const items rev = reverse(list(line));
      const std::size_t count = line.size();
      (void)finished_as_untouched(rev, count);
      (void)finish_line(2, m, rev, count);
    }
    EXPECT_TRUE(seen.expired()) << r.name;
  }
}

// A finished line's items are the line's own, every field kept: words,
// other text and spaces (copied by their kinds) with their costs, and the
// items copied whole around them.
TEST(LineEnds, FinishedLinesKeepEveryFieldOfTheirItems) {
  fixed_measurer m;
  knuth costly = real_word("ab", 6);
  std::get<box_alt::word>(std::get<knuth_alt::box>(costly).b).hyphenation_cost = 7;
  const std::vector<knuth> line = {open(1.5),  costly,      glue(3, 1.5, 1, 2.5), word("cd", 4),
                                   hard(3),    real_word("e"), glue(2, 1, 0.5, 1.25), word("f")};
  EXPECT_EQ(finish_line(2, m, reverse(list(line))), list(line));
}

// A finished line joins a word's pieces only across seams with a piece on
// both sides: a soft hyphen or a wrap opportunity followed by a space, an
// element's open or nothing stays an item of its own, also after pieces
// joined before it and after the line's start.
TEST(LineEnds, FinishedLinesJoinOnlyPiecesOnBothSidesOfASeam) {
  fixed_measurer m;
  const knuth wrap = knuth_alt::glue{glue_alt::wrap_opportunity{}, 0};
  const knuth a = word("a"), b = word("b"), c = word("c"), d = word("d");
  auto shape = [](const items& line) {
    std::string out;
    for (const knuth& k : line) {
      if (!out.empty()) out += ' ';
      if (const auto* t = word_text(k)) for (char32_t ch : t->str()) out += static_cast<char>(ch);
      else if (is_joinable_seam(k)) out += std::holds_alternative<knuth_alt::penalty>(k) ? "-" : "/";
      else if (std::holds_alternative<knuth_alt::glue>(k)) out += "_";
      else out += box_as<box_alt::open>(k) ? "<" : "?";
    }
    return out;
  };
  const struct {
    std::vector<knuth> line;
    const char* want;
  } rows[] = {
      {{a, soft(), b}, "ab"},
      {{a, wrap, open(), b}, "a / < b"},
      {{a, soft(), glue(), b}, "a - _ b"},
      {{a, soft(), b, wrap, c, soft(), open(), d}, "abc - < d"},
      {{open(), a, wrap, b, glue(), c, soft(), glue(), d}, "< ab _ c - _ d"},
  };
  for (const auto& r : rows) EXPECT_EQ(shape(finish_line(2, m, reverse(list(r.line)))), r.want) << r.want;
}

// A line that finishing leaves as its untouched items (read in place by
// total fit) is told by their count, with `kept_end` where the trimmed
// end kept items but dropped or rewrote some among them: the line is then
// the untouched items and the kept end made anew. Any other line finishing
// changes is told by 0: a seam between two words, an item dropped at the
// start, before or after opens the start keeps. A seam with no word on
// one side joins nothing and leaves the line whole. The count is that of
// the untouched items, the line's first in reading order.
TEST(LineEnds, LinesFinishedAsTheirUntouchedItems) {
  fixed_measurer m;
  const knuth a = word("a"), b = word("b"), sp = glue();
  const knuth wrap = knuth_alt::glue{glue_alt::wrap_opportunity{}, 0};
  const struct {
    const char* name;
    std::vector<knuth> line;  // reading order
    std::size_t count;        // of the line's items, from its end
    std::size_t want;
    bool kept_end = false;
  } rows[] = {
      {"words and spaces ending at a space", {a, sp, b, sp}, 4, 3},
      {"ending at its last word", {a, sp, b}, 3, 3},
      {"ending at trailing spaces", {a, sp, b, sp, sp}, 5, 3},
      {"a count short of the list", {sp, a, sp, b, sp}, 4, 3},
      {"a forced break kept at the end", {a, sp, b, forced()}, 4, 4},
      {"an element holding a line feed kept at the end", {a, sp, b, open(), newline(), close()}, 6, 6},
      {"a space dropped before a kept end", {a, sp, b, sp, forced()}, 5, 3, true},
      {"spaces dropped between kept closes", {a, sp, b, close(), sp, close(), sp}, 7, 3, true},
      {"a wide space kept at width 0", {a, sp, b, charlike(0x2003)}, 4, 3, true},
      {"only a kept end", {sp, forced()}, 1, 1},
      {"only a kept end with a space dropped", {close(), sp, close()}, 3, 0},
      {"a seam between two pieces", {a, soft(), b, sp}, 4, 0},
      {"a seam between two pieces before a kept end", {a, soft(), b, sp, forced()}, 5, 0},
      {"a seam before an element's open", {a, wrap, open(), b, sp}, 5, 4},
      {"a seam after an element's close", {a, close(), wrap, b, sp}, 5, 4},
      {"a seam before a kept end", {a, sp, b, wrap, open(), close(), sp, close()}, 8, 5, true},
      {"a hyphen break ends the line", {a, sp, b, soft()}, 4, 4},
      {"leading glue dropped", {sp, a, sp, b}, 4, 0},
      {"an element's open first", {open(), a, sp, b}, 4, 4},
      {"opens kept before the first word", {open(), open(), a, sp, b, sp}, 6, 5},
      {"a space dropped after an open", {open(), sp, a, sp, b}, 5, 0},
      {"an open after a dropped space", {sp, open(), a, sp, b}, 5, 0},
      {"nothing but spaces", {sp, sp}, 2, 0},
  };
  for (const auto& r : rows) {
    const items rev = reverse(list(r.line));
    const auto [got, seam, kept_end] = finished_as_untouched(rev, r.count);
    EXPECT_EQ(got, r.want) << r.name;
    EXPECT_EQ(kept_end, r.kept_end) << r.name;
    EXPECT_EQ(seam, std::string(r.name).starts_with("a seam between two pieces")) << r.name;
    if (got == 0) continue;
    const auto from = r.line.end() - static_cast<std::ptrdiff_t>(r.count);
    std::vector<knuth> first(from, from + static_cast<std::ptrdiff_t>(got));
    if (kept_end)
      for (const knuth& k : finished_kept_end(rev, r.count)) first.push_back(k);
    EXPECT_EQ(finish_line(2, m, rev, r.count), list(first)) << r.name;
  }
}

// Read from a walk's records, a line's answer is the one its cells give,
// for every line of a list whose first items lie below the table's start:
// lines in the table, lines below it, lines from in it to below it, and a
// head given at the wrong record.
TEST(LineEnds, LinesFinishedAsUntouchedFromTheRecords) {
  joined_width_memo memo;
  const knuth a = w("a"), b = w("bb"), sp = g();
  const knuth wrap = knuth_alt::glue{glue_alt::wrap_opportunity{}, 0};
  const std::vector<knuth> below = {a, sp, b, soft(), a, sp, open()};
  const std::vector<knuth> recorded = {
      a, sp, b, soft(), a, sp, open(), a, sp, b, forced(), sp, a, sp, b, open(), newline(), close(), sp, b,
      charlike(0x2003), a, sp, sp, b, soft(), a, sp, soft(), b, open(), a, sp, b, sp, forced(), a, soft(),
      forced(), b, sp, soft(), open(), newline(), close(), a, wrap, open(), b, close(), sp, close(), sp, b, wrap,
      close(), a, soft(), b, wrap, a, sp, close(), wrap, a, charlike(0x2003), close()};
  std::vector<items> at{items{}};
  for (const knuth& k : below) at.push_back(cons(k, at.back()));
  for (const knuth& k : recorded) {
    at.push_back(cons(k, at.back()));
    ASSERT_NE(record_head(2, memo, at.back()), nullptr);
  }
  const item_records& t = memo.records[0];
  ASSERT_EQ(t.recs.size(), recorded.size());
  ASSERT_EQ(t.recs.front().item, &at[below.size() + 1].head());
  std::size_t from_records = 0;
  for (std::size_t top = 1; top < at.size(); ++top)
    for (std::size_t count = 1; count <= top + 1; ++count) {
      const untouched_line want = finished_as_untouched(at[top], count);
      // The head's record, when it has one, and a record off by one.
      const std::size_t head = top - below.size() - 1;  // wraps below the table
      for (const std::size_t head_at : {head, head + 1, head - 1}) {
        const untouched_line got = finished_as_untouched(at[top], count, t, head_at);
        EXPECT_EQ(got.items, want.items) << top << " " << count << " " << head_at;
        EXPECT_EQ(got.seam, want.seam) << top << " " << count << " " << head_at;
        EXPECT_EQ(got.kept_end, want.kept_end) << top << " " << count << " " << head_at;
      }
      if (top > below.size() && count <= head + 1 && want.items > 0) ++from_records;
    }
  EXPECT_GT(from_records, 20u);  // the records answer lines that stay whole, not only those told 0
}

TEST(LineEnds, LeadingDiscardables) {
  knuth g = glue(), w = word("x"), o = open();
  EXPECT_EQ(drop_leading_discardables(list({g, hard(), o, zwsp(), w, g})), list({o, w, g}));
  EXPECT_TRUE(drops_real_glue(list({zwsp(), o, g, w})));
  EXPECT_FALSE(drops_real_glue(list({zwsp(), w, g})));
  EXPECT_EQ(drop_leading_discardables({}), items());
}

TEST(LineEnds, LeadingDiscardablesShareTheCellsAfterTheLastDropped) {
  knuth g = glue(), w = word("x"), o = open(), c = open(2);
  // Nothing dropped: the line itself. Dropped at the front only: its tail.
  const items whole = list({o, c, w, g});
  EXPECT_TRUE(drop_leading_discardables(whole).same(whole));
  const items front = list({g, o, c, w});
  EXPECT_TRUE(drop_leading_discardables(front).same(front.tail()));
  // Kept ahead of a drop: copied, and the cells after the drop shared.
  const items mid = list({o, g, c, w});
  const items got = drop_leading_discardables(mid);
  EXPECT_EQ(got, list({o, c, w}));
  EXPECT_TRUE(got.tail().same(mid.tail().tail()));

  // Going on from a rest already opened: its tail as it is when the head
  // it passes is kept, read again when the head stopped the drop (what
  // follows a word may be dropped) or when the rest is other cells.
  const items opened = drop_leading_discardables(list({g, o, c, w, g}));
  EXPECT_TRUE(drop_leading_discardables_after(opened, opened.tail()).same(opened.tail()));
  const items at_word = list({w, g, w});
  EXPECT_EQ(drop_leading_discardables_after(at_word, at_word.tail()), list({w}));
  EXPECT_EQ(drop_leading_discardables_after(list({o, w}), list({g, w})), list({w}));
  EXPECT_EQ(drop_leading_discardables_after({}, list({g, o, w})), list({o, w}));
}

TEST(LineEnds, JoinersAcrossABreakInsideAJoiningWord) {
  fixed_measurer m;
  knuth beh = arabic(U"\u0628\u0628"), teh = arabic(U"\u062A\u062A"), latin = word("ab");
  auto f = joiners_needed(list({beh}), soft(), list({teh}));
  EXPECT_TRUE(f.before);
  EXPECT_TRUE(f.after);
  auto none = joiners_needed(list({latin}), soft(), list({teh}));
  EXPECT_FALSE(none.before || none.after);
  // Only a break inside a word, at a joinable seam, brings joiners: total
  // fit asks the item layer at no other break.
  const knuth wrap = knuth_alt::glue{glue_alt::wrap_opportunity{}, 0};
  const struct {
    const char* name;
    knuth item;
    bool seam;
  } breaks[] = {{"soft hyphen", soft(), true}, {"wrap opportunity", wrap, true}, {"space", glue(), false},
                {"zero-width space", zwsp(), false}, {"hard penalty", hard(), false},
                {"forced break", forced(css::text::zelvar_forced_breaks::short_), false}};
  for (const auto& b : breaks) {
    EXPECT_EQ(is_joinable_seam(b.item), b.seam) << b.name;
    const auto j = joiners_needed(list({beh}), b.item, list({teh}));
    EXPECT_EQ(j.before && j.after, b.seam) << b.name;
  }

  auto added = add_break_item(m, 2, list({beh}), soft(), list({teh}));
  ASSERT_EQ(added.line_reversed.size(), 2u);
  const auto* before = word_text(added.line_reversed.tail().head());
  EXPECT_EQ(before->str(), U"\u0628\u0628\u200D");
  EXPECT_EQ(text_box_fields(added.line_reversed.tail().head())->graphemes.size(), 3u);  // mapped again at once
  EXPECT_EQ(word_text(added.after.head())->str(), U"\u200D\u062A\u062A");
}

// A joined box, and a box given a joiner at a break, is made afresh from
// its first piece: all but its text, graphemes and width is that piece's,
// and a word stays a word with its hyphenation cost. Each way of remaking
// one, off the first line (on it, a joined word's first-line size and
// transform are checked by the line ends test above; a box given a joiner
// on line 1 is not).
TEST(LineEnds, RemadeBoxesKeepTheirPiecesRequestStylesAndDirection) {
  fixed_measurer m;
  text_common t;
  t.styles = text_styles_of(req_ref(std::make_shared<const fonts::font_req>()), css::style::initial_style(),
                            first_line_styles{req_ref(std::make_shared<const fonts::font_req>()),
                                              css::style::initial_style()});
  t.direction = css::box::direction::rtl;
  t.writing_mode = css::box::writing_mode::vertical;
  t.width = 99;
  const knuth first = make_box(box_alt::non_word{t, shared_text(std::u32string(U"\u0628\u0628"))});
  const knuth cut_word = make_box(box_alt::word{t, shared_text(std::u32string(U"\u0628")), 7.5});
  const knuth next = arabic(U"\u062A");
  auto check = [&](const knuth& k, const std::u32string& text, bool is_word, const char* how) {
    SCOPED_TRACE(how);
    const text_common* got = text_box_fields(k);
    ASSERT_TRUE(got);
    EXPECT_EQ(word_text(k)->str(), text);
    EXPECT_EQ(got->graphemes.size(), text.size());
    EXPECT_DOUBLE_EQ(got->width, m.map(t.font_req(), *t.style(), t.direction, t.writing_mode, text).advance);
    EXPECT_EQ(got->font_req(), t.font_req());
    EXPECT_EQ(got->style().ptr(), t.style().ptr());
    ASSERT_TRUE(got->first_line());
    EXPECT_EQ(got->first_line()->font_req, t.first_line()->font_req);
    EXPECT_EQ(got->first_line()->style.ptr(), t.first_line()->style.ptr());
    EXPECT_EQ(got->direction, t.direction);
    EXPECT_EQ(got->writing_mode, t.writing_mode);
    if (is_word) {
      ASSERT_TRUE(box_as<box_alt::word>(k));
      EXPECT_EQ(box_as<box_alt::word>(k)->hyphenation_cost, 7.5);
    } else {
      EXPECT_TRUE(box_as<box_alt::non_word>(k));
    }
  };
  const items line = list({first, soft(), next, soft(), next});
  const items finished = finish_line(2, m, reverse(line));
  ASSERT_EQ(finished.size(), 1u);
  check(finished.head(), U"\u0628\u0628\u062A\u062A", false, "finishing a line");
  const items rejoined = rejoin_word_pieces(2, m, line);
  ASSERT_EQ(rejoined.size(), 1u);
  check(rejoined.head(), U"\u0628\u0628\u062A\u062A", false, "rejoining pieces");
  for (const knuth* piece : {&first, &cut_word}) {
    const auto added = add_break_item_flags(m, 2, list({*piece}), soft(), list({next}));
    ASSERT_TRUE(added.flags.before);
    ASSERT_EQ(added.line_reversed.size(), 2u);
    check(added.line_reversed.tail().head(), word_text(*piece)->str() + U'\u200D', piece == &cut_word,
          "a joiner before a break");
  }
}

// The joiners' quick answer below the combining marks is the character
// data's, character for character, and the data's answer above it.
TEST(LineEnds, JoiningTypesAreTheCharacterDatas) {
  for (char32_t c = 0; c < 0x400; ++c)
    EXPECT_EQ(detail::joining_type_of(c), unicode_props::joining_type(c)) << "U+" << std::hex << std::uint32_t(c);
  for (char32_t c : {U'\u0628', U'\u0627', U'\u200D', U'\u064B', U'\U0001E900'})
    EXPECT_EQ(detail::joining_type_of(c), unicode_props::joining_type(c)) << "U+" << std::hex << std::uint32_t(c);
}

TEST(LineEnds, JoinerOperationsRefuseItemsWithoutText) {
  EXPECT_THROW(append_joiner_if(true, list({glue()})), abort::program_error);
  EXPECT_THROW(prepend_joiner_if(true, list({glue()})), abort::program_error);
  EXPECT_THROW(prepend_joiner_reversed_if(true, list({word("a"), glue()})), abort::program_error);
  EXPECT_EQ(append_joiner_if(false, list({glue()})), list({glue()}));
  auto r = prepend_joiner_reversed_if(true, list({word("b"), word("a")}));
  EXPECT_EQ(word_text(*std::next(r.begin()))->str(), U"\u200Da");
}

TEST(LineEnds, SpaceAfterABreak) {
  knuth g = glue(), c = close(), ps = pre_space(), w = word("w"), o = open(), o2 = open();
  struct row {
    const char* name;
    std::vector<knuth> after, taken, stay;
  };
  std::vector<row> rows = {
      {"spaces and an end go with the line", {g, c, ps, g, w, g}, {c, ps}, {w, g}},
      {"an element of spaces only is taken whole", {o, ps, ps, c, w}, {o, ps, ps, c}, {w}},
      {"an element with a word keeps its start and end", {o, ps, w, c}, {ps}, {o, w, c}},
      {"nested elements of spaces", {o, o2, ps, c, c, w}, {o, o2, ps, c, c}, {w}},
      // A line ending deep in elements closes them all and opens them again:
      // no element opened after the break holds only spaces.
      {"elements opened again around a word", {c, c, o, o2, o, ps, w, c, c, c}, {c, c, ps}, {o, o2, o, w, c, c, c}},
      // The outer element holds a word, yet elements of spaces inside it,
      // before that word, are taken whole.
      {"elements of spaces inside one with a word", {o, o2, ps, c, w, c}, {o2, ps, c}, {o, w, c}},
      {"elements of spaces one after another inside one with a word", {o, o2, c, o, ps, c, ps, w},
       {o2, c, o, ps, c, ps}, {o, w}},
      {"a forced break after the spaces is consumed", {ps, forced(), w}, {ps}, {w}},
      {"nothing", {}, {}, {}},
  };
  for (const auto& r : rows) {
    auto t = take_trailing_space_stuff(list(r.after));
    EXPECT_EQ(t.taken, list(r.taken)) << r.name;
    EXPECT_EQ(t.stay, list(r.stay)) << r.name;
  }
}


// Lines from one start measured one after another, each going on from the
// last, must give the sums of measuring each from scratch to the last bit
// (widths that round differently when added in another order), also after
// the items past some point were replaced (a walk that went back).
TEST(LineEnds, ResumedMeasuresEqualMeasuresFromScratch) {
  fixed_measurer m;
  const auto ib = [](double width) {
    return make_box(box_alt::inline_block{width, {}, style_with([](css::style::style&) {}), {}});
  };
  const knuth nbsp = charlike(0xA0), em = charlike(0x2003);
  const knuth wrap = knuth_alt::glue{glue_alt::wrap_opportunity{}, 0};
  struct row {
    const char* name;
    std::vector<knuth> para, other_end;  // other_end replaces the para's last half
  };
  std::vector<row> rows = {
      {"prose", {w("a"), g(), w("bb"), g(), w("ccc"), g(), w("dd"), g(), w("e"), g(), w("ff"), g(), w("g")},
       {w("x"), g(), w("yy"), g(), w("z")}},
      {"hyphen pieces join",
       {w("hy"), soft(), w("phen"), g(), w("a"), g(), w("wo"), soft(), w("rd"), soft(), w("s"), g(), w("b"), g(),
        w("c")},
       {w("pi"), soft(), w("ece"), g(), w("q")}},
      // A line ending in a word and a space goes on after the word; a wrap
      // opportunity after it is a seam, and the word joins what follows.
      {"words before spaces, seams and breaks",
       {w("a"), g(), w("bb"), g(), g(), w("c"), wrap, w("dd"), g(), zwsp(), w("e"), soft(), w("f"), g(),
        forced(css::text::zelvar_forced_breaks::short_), w("g"), g(), w("h")},
       {w("x"), wrap, w("y"), g(), g(), w("z")}},
      {"spans, spaces and leading glue",
       {g(), open(), w("a"), g(), close(), em, w("b"), nbsp, w("c"), g(), open(), newline(), close(), g(), w("d"),
        g(), w("e")},
       {g(), w("f"), em, w("g")}},
      // Inline blocks and elements without words: lines go on before the
      // blocks, past seams, but never from before an open or a close, which
      // the trim may pass.
      {"inline blocks and elements parted by seams",
       {ib(1.25), wrap, ib(0.5), wrap, open(), ib(2), close(), wrap, ib(0.75), soft(), ib(1), g(), open(), close(),
        wrap, ib(3), w("a"), wrap, ib(0.5), close(), close(), wrap, open(), ib(1.5)},
       {ib(0.25), wrap, open(), close(), wrap, ib(1), soft(), w("b")}},
      // Empty elements parted by wrap opportunities and spaces go on after
      // an open; an element of a line feed alone is passed whole by the
      // trim, its open too, and the second half starts with the rest of one
      // after the first half's open.
      {"empty elements, line feeds and words",
       {open(), close(), wrap, open(), close(), g(), open(), newline(), close(), wrap, open(), close(), g(), open(),
        open(), close(), close(), wrap, w("a"), close(), g(), open(), close(), wrap, open(), newline(), close(), g(),
        open(), close()},
       {newline(), close(), g(), open(), close(), wrap, open(), newline(), close(), wrap, w("b")}},
  };
  const knuth indent = make_box(box_alt::indent{12.5});
  for (const auto& r : rows) {
    // The lists the walk holds after each item, latest first.
    auto lists_of = [](const std::vector<knuth>& v, items base) {
      std::vector<items> out{base};
      for (const knuth& k : v) out.push_back(cons(k, out.back()));
      return out;
    };
    const std::vector<items> at = lists_of(r.para, {});
    const std::size_t half = r.para.size() / 2;
    const std::vector<items> again = lists_of(r.other_end, at[half]);
    for (std::size_t start : {0u, 1u, 3u})
      for (const knuth* lead : {static_cast<const knuth*>(nullptr), &indent}) {
        measure_resume resume;
        finished_view scratch, whole;
        joined_width_memo memo;
        auto check = [&](const items& l, std::size_t count, const char* when) {
          const finished_totals got = measure_finished_from(2, m, l, count, lead, scratch, memo, resume);
          view_finished(l, count, whole);
          const finished_totals want = measure_finished(2, m, whole, lead, memo);
          EXPECT_TRUE(same_totals(got, want)) << r.name << ", " << when << ", start " << start << ", count " << count
                                              << ": width " << got.measure.width << " vs " << want.measure.width;
        };
        for (std::size_t end = start + 1; end < at.size(); ++end) check(at[end], end - start, "first pass");
        for (std::size_t end = std::max(start, half) + 1; end < again.size() + half; ++end)
          check(again[end - half], end - start, "after going back");
        // Back by one item after every line and on again, as a walk does
        // that hyphenates the word it has just passed: the last item gives
        // way to pieces joined by a soft hyphen, and the first pass's lines
        // come again after them. A front measured over one of these lists
        // must not be taken up over another where the item after it joins
        // its word to the next.
        resume = measure_resume{};
        for (std::size_t end = start + 1; end < at.size(); ++end) {
          check(at[end], end - start, "one step on");
          if (end - 1 > start) {
            const items redone = cons(w("pi"), cons(soft(), cons(w("ec"), at[end - 1])));
            check(redone, end - 1 - start + 3, "one step back");
            check(cons(g(), redone), end - 1 - start + 4, "on after the step back");
          }
        }
      }
  }
}

// A line of inline blocks parted by wrap opportunities, as a walk weighs
// it break after break, goes on from before its last block: each measure
// reads the few items after that front, not the whole line again.
TEST(LineEnds, LinesOfInlineBlocksGoOnFromTheirLastBlock) {
  fixed_measurer m;
  const knuth block = make_box(box_alt::inline_block{0.5, {}, style_with([](css::style::style&) {}), {}});
  const knuth wrap = knuth_alt::glue{glue_alt::wrap_opportunity{}, 0};
  for (const knuth& between : {wrap, glue(0.7, 0.3, 0.1), close()}) {
    measure_resume resume;
    finished_view scratch, whole;
    joined_width_memo memo;
    items l;
    for (std::size_t count = 1; count <= 400; ++count) {
      l = cons(count % 2 ? block : between, l);
      const finished_totals got = measure_finished_from(2, m, l, count, nullptr, scratch, memo, resume);
      view_finished(l, count, whole);
      ASSERT_TRUE(same_totals(got, measure_finished(2, m, whole, nullptr, memo))) << count;
      if (count > 8) {
        ASSERT_TRUE(resume.valid) << count;
        ASSERT_GE(resume.settled + 3, count) << count;
      }
    }
  }
}

// A line of empty elements parted by wrap opportunities goes on from its
// last open, measure after measure; a front after an open is dropped where
// a walk that went back put a line feed and a close after it, which the
// trim passes whole with the open and the space before it.
TEST(LineEnds, LinesOfEmptyElementsGoOnFromAnOpen) {
  fixed_measurer m;
  const knuth wrap = knuth_alt::glue{glue_alt::wrap_opportunity{}, 0};
  const std::vector<knuth> unit = {open(), close(), wrap, open(), close(), g()};
  std::vector<items> at{items{}};
  for (std::size_t i = 0; i < 120; ++i) at.push_back(cons(unit[i % unit.size()], at.back()));
  measure_resume resume;
  finished_view scratch, whole;
  joined_width_memo memo;
  auto same_as_scratch = [&](const items& l, std::size_t count) {
    const finished_totals got = measure_finished_from(2, m, l, count, nullptr, scratch, memo, resume);
    view_finished(l, count, whole);
    return same_totals(got, measure_finished(2, m, whole, nullptr, memo));
  };
  for (std::size_t count = 1; count < at.size(); ++count) {
    ASSERT_TRUE(same_as_scratch(at[count], count)) << count;
    if (count > 12) {
      ASSERT_TRUE(resume.valid) << count;
      ASSERT_GE(resume.settled + 8, count) << count;
    }
    // Back to just after the front's open, and on with a line feed and a
    // close there.
    if (resume.valid && resume.settled >= 2) {
      const measure_resume kept = resume;
      items redone = at[resume.settled];
      std::size_t n = resume.settled;
      for (const knuth& k : {newline(), close(), g(), wrap}) {
        redone = cons(k, redone);
        ASSERT_TRUE(same_as_scratch(redone, ++n)) << count << ", back at " << kept.settled << ", " << n;
      }
      resume = kept;
      ASSERT_TRUE(same_as_scratch(at[count], count)) << count << ", again";
    }
  }
}

// A settled front is known by its records, whose stamps every walk's
// records count alike: a resume taken to another walk's records (other
// items at the same places) must start over, not add to the first walk's
// totals.
TEST(LineEnds, AResumeOverAnotherWalksRecordsStartsOver) {
  fixed_measurer m;
  auto lists_of = [](double per_char) {
    std::vector<items> out{items{}};
    for (int i = 0; i < 6; ++i) {
      out.push_back(cons(word("abc", per_char), out.back()));
      out.push_back(cons(glue(), out.back()));
    }
    return out;
  };
  const std::vector<items> narrow = lists_of(1), wide = lists_of(7);
  joined_width_memo first_walk, second_walk, scratch_memo;
  finished_view scratch, whole;
  measure_resume resume;
  for (std::size_t end = 1; end < narrow.size(); ++end)
    measure_finished_from(2, m, narrow[end], end, nullptr, scratch, first_walk, resume);
  // The second walk's first line is longer than the front the first left
  // (its records made at once, stamped as the first walk's were).
  const std::size_t end = wide.size() - 1;
  const finished_totals got = measure_finished_from(2, m, wide[end], end, nullptr, scratch, second_walk, resume);
  view_finished(wide[end], end, whole);
  const finished_totals want = measure_finished(2, m, whole, nullptr, scratch_memo);
  EXPECT_EQ(got.measure, want.measure);
  EXPECT_EQ(got.em_weight, want.em_weight);
}

// A front is taken up only under the lead it was measured with: a longer
// line from the same start under another lead (an indent of another width,
// another kind of box, or none) starts over; under the same lead made anew
// it gives the sums from scratch too.
TEST(LineEnds, AResumeGoesOnOnlyUnderItsOwnLead) {
  fixed_measurer m;
  std::vector<items> at{items{}};
  for (int i = 0; i < 8; ++i) {
    at.push_back(cons(word("abc", 0.37), at.back()));
    at.push_back(cons(glue(0.7, 0.3, 0.1), at.back()));
  }
  const knuth narrow = make_box(box_alt::indent{12.5}), narrow_again = make_box(box_alt::indent{12.5}),
              wide = make_box(box_alt::indent{20}), box = word("x", 3);
  struct row {
    const char* name;
    const knuth *before, *after;
  };
  const std::vector<row> rows = {{"wider indent", &narrow, &wide},     {"same width", &narrow, &narrow_again},
                                 {"indent, then none", &narrow, nullptr}, {"none, then indent", nullptr, &wide},
                                 {"another box", &narrow, &box},         {"a box, then an indent", &box, &narrow}};
  for (const auto& r : rows) {
    joined_width_memo memo, scratch_memo;
    finished_view scratch, whole;
    measure_resume resume;
    for (std::size_t end = 2; end + 2 < at.size(); end += 2)
      measure_finished_from(2, m, at[end], end, r.before, scratch, memo, resume);
    const std::size_t end = at.size() - 1;
    const finished_totals got = measure_finished_from(2, m, at[end], end, r.after, scratch, memo, resume);
    view_finished(at[end], end, whole);
    const finished_totals want = measure_finished(2, m, whole, r.after, scratch_memo);
    EXPECT_EQ(got.measure, want.measure) << r.name;
    EXPECT_EQ(got.em_weight, want.em_weight) << r.name;
  }
}

// The records of the items are shared by every start of a walk's memo,
// for the first-line list and the other at once: measures from several
// starts, interleaved as a walk makes them, over lists whose later cells are
// replaced (items made anew after going back, a word given way to its
// pieces, the last item made again, a joined word's last piece made anew),
// must each give the sums from scratch. A walk may also record each item
// as it makes it, so that lines find their records in place, and the
// measures that merely extend a front are summed without measuring.
TEST(LineEnds, MeasuresSharingOneMemoFollowTheWalksCells) {
  fixed_measurer m;
  // Its last lines end in spans' closes (which have widths) before the
  // spaces trimmed, and at short forced breaks (unlimited stretch), one
  // right after a word, the last after a close and a space.
  const knuth short_break = forced(css::text::zelvar_forced_breaks::short_);
  const std::vector<knuth> para = {w("a"),  g(), w("bb"), g(),         w("ccc"),    soft(), w("dd"),
                                   g(),     w("e"), g(),  w("ff"),      g(),         w("g"),  short_break,
                                   open(),  w("hh"), close(0.05), g(), w("i"),      g(),    open(),
                                   w("j"),  close(0.02), g(), short_break};
  const knuth indent = make_box(box_alt::indent{12.5});
  for (const bool recorded : {false, true}) {
    joined_width_memo memo;
    finished_view scratch, whole;
    const std::vector<std::size_t> starts = {0, 1, 3, 5, 8};
    std::vector<measure_resume> first_line(starts.size()), others(starts.size());
    auto check = [&](std::int64_t n, const items& l, std::size_t end, std::size_t si, measure_resume& r,
                     const char* when) {
      const std::size_t count = end - starts[si];
      const knuth* lead = n == 1 ? &indent : nullptr;
      const finished_totals got = measure_finished_from(n, m, l, count, lead, scratch, memo, r);
      view_finished(l, count, whole);
      const finished_totals want = measure_finished(n, m, whole, lead, memo);
      EXPECT_TRUE(same_totals(got, want)) << when << ", line " << n << ", start " << starts[si] << ", end " << end
                                          << ": width " << got.measure.width << " vs " << want.measure.width
                                          << (recorded ? ", recorded" : "");
    };
    // Each list is its own cells: the first-line list and the other hold
    // equal items, as the walk's two lists do.
    std::vector<items> normal{items{}}, first{items{}};
    auto push = [&](const knuth& k) {
      normal.push_back(cons(k, normal.back()));
      first.push_back(cons(k, first.back()));
      if (recorded) {
        record_head(2, memo, normal.back());
        record_head(1, memo, first.back());
      }
    };
    // As the walk does before its lists let go of cells.
    auto hold_tops = [&] {
      hold_top(2, memo, normal.back());
      hold_top(1, memo, first.back());
    };
    auto measure_all = [&](std::size_t end, const char* when) {
      for (std::size_t si = 0; si < starts.size() && starts[si] < end; ++si) {
        check(1, first[end], end, si, first_line[si], when);
        check(2, normal[end], end, si, others[si], when);
      }
    };
    for (std::size_t end = 1; end <= para.size(); ++end) {
      push(para[end - 1]);
      measure_all(end, "on");
      if (end == 7 || end == 9) {
        // Back two items and on again over new cells of the same items.
        hold_tops();
        normal.resize(end - 1), first.resize(end - 1);
        push(para[end - 2]);
        push(para[end - 1]);
        measure_all(end, "made again");
      }
      if (end == 11) break;
    }
    // The last word gives way to its pieces, which the walk then passes.
    hold_tops();
    normal.pop_back(), first.pop_back();
    for (const knuth& k : {w("f"), soft(), w("f")}) push(k);
    const std::size_t last_piece = normal.size() - 1;
    measure_all(last_piece, "pieces");
    for (std::size_t k = 11; k < para.size(); ++k) {
      push(para[k]);
      measure_all(normal.size() - 1, "after the pieces");
    }
    // The joined word's last piece made again, wider: the width the word's
    // first piece keeps is not that of the new pieces.
    hold_tops();
    normal.resize(last_piece), first.resize(last_piece);
    push(w("ffff"));
    measure_all(last_piece, "last piece made again");
    for (std::size_t k = 11; k < para.size(); ++k) {
      push(para[k]);
      measure_all(normal.size() - 1, "after the new piece");
    }
    // An older list of the same cells after the records have grown past it.
    measure_all(8, "older head");
    // Back past where the fronts settled and on over wider words, the lines
    // next measured well past them: a front whose last cell was made again
    // is not taken up, even where the records have caught up with the list.
    hold_tops();
    normal.resize(3), first.resize(3);
    for (std::size_t k = 2; k < para.size(); ++k) push(k % 2 == 0 ? w("zzzzzz") : g());
    measure_all(normal.size() - 2, "wider after going back");
    // A word given way to its pieces, its lines first measured at the space
    // after it, as a walk measures lines only at breaks: no width of the
    // joined word is known yet.
    push(g());
    measure_all(normal.size() - 1, "a space");
    for (const knuth& k : {w("pi"), soft(), w("ece"), g()}) push(k);
    measure_all(normal.size() - 1, "pieces first met at a space");
    // A joined word met for the first time in a line that ends in a kept
    // end (a span's close), where its width is now kept in its record, then
    // longer lines over it.
    for (const knuth& k : {open(), w("ki"), soft(), w("te"), close(0.05)}) push(k);
    measure_all(normal.size() - 1, "pieces first met before a close");
    for (const knuth& k : {g(), w("z"), g()}) push(k);
    measure_all(normal.size() - 1, "over the pieces before a close");
    if (recorded) {
      // The walk's own summing takes a plain line of words and spaces, and
      // gives what measuring from scratch gives.
      for (const knuth& k : {w("x"), g(), w("yy"), g()}) push(k);
      measure_resume fresh;
      finished_totals got;
      ASSERT_TRUE(measure_finished_extend(2, normal.back(), 4, nullptr, memo, fresh, got));
      view_finished(normal.back(), 4, whole);
      EXPECT_TRUE(same_totals(got, measure_finished(2, m, whole, nullptr, memo)));
    }
  }
}


// A walk measures, at each space and soft hyphen, the line from every
// earlier break through that start's own resume, extending where it can
// and measuring where it must: over words cut into pieces at soft hyphens
// (a front settles inside a joined word only at a piece that follows no
// seam) and a wide space among the words, with and without the items
// recorded as made, and with no lead or an indent, each line gives the
// sums of measuring from scratch; its measurer tells letters apart, so a
// joined word shaped from other pieces of the same lengths shows.
TEST(LineEnds, AWalksMeasuresFromEachBreakAreTheSumsFromScratch) {
  lettered m;
  const knuth indent = make_box(box_alt::indent{12.5});
  // A word of more pieces joined by soft hyphens than the scans read
  // before they go on from where the word is known to reach, alone and
  // after words and spaces.
  const auto long_word = [](std::vector<knuth> v) {
    for (int i = 0; i < 60; ++i) {
      if (i) v.push_back(soft());
      v.push_back(w(i % 3 ? "ab" : "c"));
    }
    v.push_back(g());
    return v;
  };
  const std::vector<std::vector<knuth>> paras = {
      long_word({}),
      long_word({w("a"), g(), w("bb"), g()}),
      {w("a"), g(), w("bb"), g(), w("wo"), soft(), w("rd"), soft(), w("s"), g(), w("c"), g(), w("dd"), soft(),
       w("ee"), g(), w("f"), g()},
      {w("hy"), soft(), w("phe"), soft(), w("na"), soft(), w("tion"), g(), w("x"), g(), w("yy"), soft(), w("zz"),
       g()},
      {w("a"), w("bb"), soft(), w("c"), soft(), w("d"), g(), w("e"), g()},
      {w("a"), g(), w("bb"), g(), w("cc"), g(), w("dd"), charlike(0x2003), g(), w("e"), g()},
      like_length_joined_words(),
      // Spans closed just after a word, before spaces or a forced break, and
      // after joined pieces: the closes stay at the line's end, in their
      // order. The two after "cc" are of widths whose sums round otherwise
      // when added the other way round, on most lines that end there. A
      // space between the word and the close, and an element of one line
      // feed, are trimmed otherwise.
      {open(), w("a"), close(0.37), g(), w("bb"), g(), open(), w("cc"), close(0.42), close(0.54), g(), g(), w("wo"),
       soft(), w("rd"), close(0.4), g(), w("d"), g(), close(0.3), g(), w("ee"),
       forced(css::text::zelvar_forced_breaks::short_), g(), w("f"), open(), newline(), close(0.2), g(), w("gg"),
       close(0.17), g()},
      // Lines that start with spans opened (of widths that round otherwise
      // when added in another order), one or two with a space between,
      // before a word, a joined word or one cut at a soft hyphen: the
      // opens are a part each and the space between them goes.
      {w("a"), g(), open(0.37), w("bb"), g(), open(0.42), g(), open(0.54), w("wo"), soft(), w("rd"), g(), w("c"),
       g(), open(0.3), w("dd"), soft(), w("ee"), g(), open(0.17), open(0.4), w("f"), g(), w("gg"), g()},
      // Words cut at line break opportunity elements: lines end before an
      // element (trimmed of its wrap opportunity), after it (its closes
      // kept, trimmed back to its prohibited break) and inside it, and
      // start at its open or at the letter after it.
      words_cut_at_elements(3, 4),
      words_cut_at_elements(3, 4, 0.37),
  };
  for (std::size_t p = 0; p < paras.size(); ++p)
    for (const bool recorded : {false, true})
      for (const knuth* lead : {static_cast<const knuth*>(nullptr), &indent}) {
        const std::int64_t n = lead ? 1 : 2;
        joined_width_memo memo, scratch_memo;
        finished_view scratch, whole;
        std::vector<measure_resume> resumes(paras[p].size() + 1);
        auto pushed = [&](const items& l) {
          if (recorded) record_head(n, memo, l);
        };
        walk_breaks(paras[p], pushed, [&](std::size_t si, std::size_t start, std::size_t end, const items& l) {
          const std::size_t count = end - start;
          finished_totals got;
          if (!measure_finished_extend(n, l, count, lead, memo, resumes[si], got))
            got = measure_finished_declined(n, m, l, count, lead, scratch, memo, resumes[si]);
          view_finished(l, count, whole);
          const finished_totals want = measure_finished(n, m, whole, lead, scratch_memo);
          EXPECT_TRUE(same_totals(got, want)) << "paragraph " << p << ", start " << start << ", end " << end
                                              << (recorded ? ", recorded" : "") << (lead ? ", indent" : "")
                                              << ": width " << got.measure.width << " vs " << want.measure.width;
        });
      }
}

// A line of words cut at line break opportunity elements, weighed at
// every break from every start, goes on from its front after each element's
// open, measure after measure, and is summed by the walk's own passes, from
// an element's open too: the general measure reads only the lines of an
// element's leading items alone. It read the few items after the front for
// every line from every start, a paragraph's breaks times its starts.
TEST(LineEnds, LinesCutAtBreakOpportunityElementsGoOnFromTheirOpens) {
  fixed_measurer m;
  for (const std::size_t words : {4u, 8u}) {
    const std::vector<knuth> para = words_cut_at_elements(words, 5, 0.37);
    joined_width_memo memo, scratch_memo;
    finished_view scratch, whole;
    std::vector<measure_resume> resumes(para.size() + 1);
    std::size_t starts = 0, lines = 0;
    const std::size_t before = declined_records_read();
    walk_breaks(
        para, [&](const items& l) { record_head(2, memo, l); },
        [&](std::size_t si, std::size_t start, std::size_t end, const items& l) {
          starts = std::max(starts, si + 1);
          ++lines;
          const std::size_t count = end - start;
          finished_totals got;
          if (!measure_finished_extend(2, l, count, nullptr, memo, resumes[si], got))
            got = measure_finished_declined(2, m, l, count, nullptr, scratch, memo, resumes[si]);
          view_finished(l, count, whole);
          ASSERT_TRUE(same_totals(got, measure_finished(2, m, whole, nullptr, scratch_memo)))
              << words << " words, start " << start << ", end " << end;
        });
    const std::size_t read = declined_records_read() - before;
    // At 8 words, 104 starts: some 500 records, about five a start, where
    // measuring past each front read 42 000 (10 000 at 4 words).
    EXPECT_LT(read, 8 * starts) << words << " words, " << lines << " lines";
  }
}

// A long joined run is mapped in parts in the styles of its line: on a
// first line its pieces' first-line styles (another face, size and
// spacing, and a case transform, which changes the pieces as it changes
// the joined word), elsewhere their own. Measured one piece longer each
// time, now on a first line, now on another, with one memo, every line
// has the width of its finished line, whose joined word is mapped whole: a
// run mapped so far in one line's styles is not gone on from in the
// other's.
TEST(LineEnds, AJoinedRunIsMappedInTheStylesOfItsLine) {
  ZELVAR_REQUIRE_PINNED_FONTS();
  test::font_job job(true);
  const font_measurer m(job.f, log::internal{});
  const req_ref req(job.request({"DejaVu Serif"}));
  using tt = css::text::text_transform;
  const struct {
    tt transform;
    std::u32string texts[4];  // taken in turn
  } rows[] = {
      {tt::none, {U"ab", U"ra", U"nu", U"so"}},
      {tt::uppercase, {U"a1", U"r2", U"\u00DF3", U"n4"}},
      {tt::lowercase, {U"Ab", U"Ra", U"\u0130u", U"So"}},
      {tt::capitalize, {U"ab", U"ra", U"nu", U"so"}},
      {tt::capitalize, {U"(", U"ra", U"nu", U"so"}},
  };
  for (const auto& row : rows) {
    const styles_ref styles = first_line_set_apart(req, req_ref(job.request({"DejaVu Sans"})), row.transform);
    std::vector<knuth> para;
    for (int i = 0; i < 24; ++i) {
      const std::u32string& text = row.texts[i % 4];
      const mapped_text mt =
          m.map(req, *styles->style, css::box::direction::ltr, css::box::writing_mode::horizontal, text);
      text_common t;
      t.width = mt.advance;
      t.graphemes = mt.graphemes;
      t.styles = styles;
      para.push_back(make_box(box_alt::word{t, shared_text(std::u32string(text))}));
      para.push_back(soft());
    }
    const items line = reverse(from_vector(para));
    joined_width_memo memo;
    finished_view v;
    double first_line_width = 0, other_width = 0;
    for (std::size_t pieces = 10; pieces <= 24; ++pieces) {
      const std::int64_t n = pieces % 2 ? 1 : 2;
      const std::size_t count = 2 * pieces;
      items l = line;
      for (std::size_t i = count; i < para.size(); ++i) l = l.tail();
      view_finished(l, count, v);
      const finished_totals got = measure_finished(n, m, v, nullptr, memo);
      const double want = line_measures(finish_line(n, m, l, count)).width;
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got.measure.width), std::bit_cast<std::uint64_t>(want))
          << static_cast<int>(row.transform) << ", " << pieces << " pieces on line " << n << ": "
          << got.measure.width << " vs " << want;
      (n == 1 ? first_line_width : other_width) = want;
    }
    // Lower-cased, the first line's larger size is partly taken back.
    if (row.transform == tt::none) EXPECT_GT(first_line_width, 1.2 * other_width) << "the first line's styles are set apart";
    else EXPECT_NE(first_line_width, other_width) << "the first line's styles are set apart";
  }
}

// A line's start, which its cost reads, comes from its first word's record
// in every measure (fresh records and a walk's alike): it must be what the
// finished line's own text gives. The lines open with characters the start
// rules weigh, with one beyond the basic plane, with a word of either kind,
// an empty text (no text to start with), a text starting with a value
// beyond what a record holds, a joined word, a span's open, a word
// alone before a forced break, and one before a space and a span's close
// (a line the walk's general extension measures).
TEST(LineEnds, ALinesStartIsItsFinishedTextsFirstCharacter) {
  lettered m;
  const auto word_of = [](std::u32string t) {
    text_common c;
    c.width = 0.1 + 0.01 * static_cast<double>(t.size());
    c.styles = text_styles_of({}, css::style::initial_style());
    return make_box(box_alt::word{c, shared_text(std::move(t)), 3});
  };
  const std::vector<knuth> para = {
      w("a"), g(), word_of(U"(b"), g(), arabic(U"\u0627b"), g(), word_of(U""), g(), word_of(U"\U0001F600"), g(),
      word_of(std::u32string(1, item_record::ask_text + 0x62) + U"x"), g(), word_of(U"\u3001c"), g(), w("-d"),
      forced(css::text::zelvar_forced_breaks::short_), g(), w("e"), soft(), w("f"), g(), open(), w("\"gg"), g(),
      word_of(U"\u00abh"), g(), close(0.3), g()};
  const knuth indent = make_box(box_alt::indent{12.5});
  for (const bool recorded : {false, true})
    for (const knuth* lead : {static_cast<const knuth*>(nullptr), &indent}) {
      const std::int64_t n = lead ? 1 : 2;
      joined_width_memo memo, scratch_memo;
      finished_view scratch, whole;
      std::vector<measure_resume> resumes(para.size() + 1);
      auto pushed = [&](const items& l) {
        if (recorded) record_head(n, memo, l);
      };
      walk_breaks(para, pushed, [&](std::size_t si, std::size_t start, std::size_t end, const items& l) {
        const std::size_t count = end - start;
        const line_start want = line_start_of(finish_line(n, m, l, count));
        finished_totals walked;
        if (!measure_finished_extend(n, l, count, lead, memo, resumes[si], walked))
          walked = measure_finished_declined(n, m, l, count, lead, scratch, memo, resumes[si]);
        view_finished(l, count, whole);
        const finished_totals fresh = measure_finished(n, m, whole, lead, scratch_memo);
        for (const line_start& got : {walked.start, fresh.start})
          EXPECT_TRUE(got.empty == want.empty && got.text == want.text && got.first == want.first &&
                      got.alone == want.alone)
              << "start " << start << ", end " << end << (recorded ? ", recorded" : "") << (lead ? ", indent" : "")
              << ": first " << static_cast<std::uint32_t>(got.first) << " vs "
              << static_cast<std::uint32_t>(want.first);
      });
    }
}

// `one_table`: both go on over one walk's records; else their tables differ
// by their ids alone.
bool same_resume(const measure_resume& a, const measure_resume& b, bool one_table = true) {
  return a.valid == b.valid && a.n == b.n && a.lead_is == b.lead_is && a.lead_width == b.lead_width &&
         (!one_table || a.records_id == b.records_id) && a.settled_made == b.settled_made &&
         a.settled == b.settled && a.parts_before == b.parts_before && same_totals(a.totals, b.totals) &&
         a.records_first == b.records_first;
}

// The inline step total fit takes for most lines gives what the general
// extension gives, sums and moved front alike, wherever it takes a line,
// and changes nothing where it does not: over plain prose, joined words
// ending at soft hyphens and at spaces, kept ends (spans' closes, forced
// breaks, after single and joined words, and new items that start with
// the close after such an end), spans opened before words (one or two opens after a space, before
// a word that ends the line or is cut at a soft hyphen), other penalties and
// wrap opportunities, each under no lead, an
// indent and another lead, and after the walk went back and made the last
// items' records again (a front ending there is not taken up); and with
// every third start left out at each break in turn, so that the starts at
// one break go on over new items of two lengths, one after the other.
TEST(LineEnds, TheInlineSettledStepIsTheGeneralExtension) {
  fixed_measurer m;
  const knuth wrap = knuth_alt::glue{glue_alt::wrap_opportunity{}, 0};
  const knuth indent = make_box(box_alt::indent{12.5}), other_lead = w("lead");
  struct row {
    const char* name;
    std::vector<knuth> para;
  };
  const std::vector<row> rows = {
      {"prose", {w("a"), g(), w("bb"), g(), w("ccc"), g(), w("dd"), g(), g(), w("e"), g(), w("ff"), g()}},
      {"joined words",
       {w("a"), g(), w("b"), g(), w("hy"), soft(), w("phen"), soft(), w("at"), soft(), w("ion"), g(), w("b"), g(),
        w("wo"), soft(), w("rd"), g(), w("c"), soft(), w("d"), g(), w("e"), g()}},
      // The two closes after "rd" are of widths whose sums round otherwise
      // when added the other way round.
      {"kept ends",
       {w("a"), g(), open(), w("bb"), close(0.05), g(), w("c"), g(), w("dd"), close(0.02), g(), g(), w("e"), g(),
        forced(css::text::zelvar_forced_breaks::short_), w("f"), g(), w("g"), g(), open(), w("wo"), soft(), w("rd"),
        close(2.01), close(2.16), g(), open(0.01), w("h"), close(0.04), g(), close(0.07), g(), w("i"), g()}},
      {"spans opened before words",
       {w("a"), g(), open(0.03), w("bb"), g(), open(), open(0.01), w("hy"), soft(), w("phen"), g(), open(), w("c"),
        soft(), w("d"), g(), hard(), w("e"), g(), w("f"), g(), close(0.04), w("x"), soft(), w("y"), g(),
        charlike(0x2003), w("z"), g()}},
      {"penalties and wraps",
       {w("a"), g(), w("b"), hard(), w("c"), g(), w("dd"), wrap, w("e"), g(), zwsp(), w("f"), g(), w("g"), charlike(0x2003),
        g(), w("h"), g(), wrap, w("x"), soft(), w("y"), g()}},
  };
  std::size_t sparse_taken = 0;
  for (const row& rw : rows)
    for (const knuth* lead : {static_cast<const knuth*>(nullptr), &indent, &other_lead})
      for (const bool sparse : {false, true}) {
        const std::int64_t n = lead == &indent ? 1 : 2;
        joined_width_memo memo;
        finished_view scratch;
        std::vector<items> at{items{}};
        std::vector<std::size_t> starts;
        std::vector<measure_resume> resumes;
        std::size_t taken = 0, breaks = 0;
        auto measure_all = [&](const char* when) {
          const std::size_t end = at.size() - 1;
          ++breaks;
          for (std::size_t si = 0; si < starts.size() && starts[si] < end; ++si) {
            if (sparse && si + 1 < starts.size() && (si + breaks) % 3 == 0) continue;
            const std::size_t count = end - starts[si];
            measure_resume& r = resumes[si];
            const measure_resume before = r;
            measure_resume fast = r;
            finished_totals got;
            const settled_step step = measure_settled_step(n, at[end], count, lead, memo, fast, got);
            const bool took = step == settled_step::summed;
            finished_totals want;
            const bool extended = measure_finished_extend(n, at[end], count, lead, memo, r, want);
            // A joined word whose width is unknown goes to the measurer.
            EXPECT_FALSE(extended && step == settled_step::width_unknown)
                << rw.name << ", " << when << ", start " << starts[si] << ", end " << end;
            if (!extended) {
              EXPECT_FALSE(took) << rw.name << ", " << when << ", start " << starts[si] << ", end " << end;
              want = measure_finished_declined(n, m, at[end], count, lead, scratch, memo, r);
            }
            if (!took) {
              EXPECT_TRUE(same_resume(before, fast)) << rw.name << ", " << when << ", start " << starts[si];
              continue;
            }
            ++taken;
            EXPECT_TRUE(same_totals(got, want) && same_resume(fast, r))
                << rw.name << ", " << when << (sparse ? ", sparse" : "") << ", start " << starts[si] << ", end " << end
                << ": width "
                << got.measure.width << " vs " << want.measure.width << ", front " << fast.settled << " vs "
                << r.settled;
          }
        };
        auto push = [&](const knuth& k) {
          at.push_back(cons(k, at.back()));
          record_head(n, memo, at.back());
        };
        starts.push_back(0);
        resumes.emplace_back();
        for (std::size_t i = 0; i < rw.para.size(); ++i) {
          push(rw.para[i]);
          if (!is_break(rw.para[i])) continue;
          measure_all("on");
          if (i == 7 && std::string(rw.name) == "joined words") {
            // Back inside the hyphenated word and on with another last piece:
            // the first piece's record keeps its old width, which the step
            // must not take for the new joined word.
            hold_top(n, memo, at.back());
            at.resize(at.size() - 2);
            push(w("phenxyz"));
            push(rw.para[i]);
            measure_all("made again, new piece");
          }
          if (i == 8) {
            // Back two items and on over new cells of the same items.
            hold_top(n, memo, at.back());
            at.resize(at.size() - 2);
            push(rw.para[i - 1]);
            push(rw.para[i]);
            measure_all("made again");
          }
          starts.push_back(at.size() - 1);
          resumes.emplace_back();
        }
        // Any lead but an indent goes the general way.
        if (lead == &other_lead) EXPECT_EQ(taken, 0u) << rw.name;
        else if (!sparse) EXPECT_GT(taken, 0u) << rw.name;
        else sparse_taken += taken;
      }
  EXPECT_GT(sparse_taken, 0u);
}

// A walk's lists in line mode 2, each item recorded as it is pushed.
struct recorded_lists {
  joined_width_memo memo;
  std::vector<items> at{items{}};
  finished_view scratch;
  void push(const knuth& k) {
    at.push_back(cons(k, at.back()));
    record_head(2, memo, at.back());
  }
  // The newest `count` items from `r`, extended or else measured.
  finished_totals measure(const text_measurer& m, std::size_t count, measure_resume& r) {
    finished_totals out;
    if (!measure_finished_extend(2, at.back(), count, nullptr, memo, r, out))
      out = measure_finished_declined(2, m, at.back(), count, nullptr, scratch, memo, r);
    return out;
  }
};

// Two starts whose fronts end after the same word: the first goes on over
// a space, a word and a space, the walk then goes back and cuts that word at
// a soft hyphen (as many new items, of another shape), and the second goes
// on over those.
TEST(LineEnds, TheSettledStepReadsItemsMadeAgainAfresh) {
  recorded_lists lists;
  joined_width_memo& memo = lists.memo;
  std::vector<items>& at = lists.at;
  auto push = [&](const knuth& k) { lists.push(k); };
  for (const knuth& k : {word("a"), glue(), word("bb"), glue()}) push(k);
  fixed_measurer m;
  measure_resume first;
  finished_totals out = lists.measure(m, 4, first);
  ASSERT_TRUE(first.valid);
  measure_resume second = first;
  push(word("ccc"));
  push(glue());
  ASSERT_EQ(measure_settled_step(2, at.back(), 6, nullptr, memo, first, out), settled_step::summed);
  hold_top(2, memo, at.back());
  at.resize(at.size() - 2);
  push(word("cc"));
  push(soft());
  measure_resume fast = second;
  finished_totals got, want;
  const settled_step step = measure_settled_step(2, at.back(), 6, nullptr, memo, fast, got);
  ASSERT_TRUE(measure_finished_extend(2, at.back(), 6, nullptr, memo, second, want));
  ASSERT_EQ(step, settled_step::summed);
  EXPECT_EQ(got.measure, want.measure);
  EXPECT_EQ(fast.settled, second.settled);
  EXPECT_EQ(fast.settled_made, second.settled_made);
}

// A front that ends on a record the walk has since made again, of another
// word, is not taken up by the step, even where the new items after it are
// a plain space, word and space: the line is summed afresh, over the new word.
TEST(LineEnds, TheSettledStepTakesUpNoFrontOverARecordMadeAgain) {
  recorded_lists lists;
  std::vector<items>& at = lists.at;
  for (const knuth& k : {word("a"), glue(), word("bbbb"), glue()}) lists.push(k);
  fixed_measurer m;
  measure_resume r;
  lists.measure(m, 4, r);
  ASSERT_TRUE(r.valid);
  ASSERT_EQ(r.settled, 3u);
  hold_top(2, lists.memo, at.back());
  at.resize(at.size() - 2);
  for (const knuth& k : {word("c"), glue(), word("dd"), glue()}) lists.push(k);
  measure_resume fast = r;
  finished_totals got;
  EXPECT_EQ(measure_settled_step(2, at.back(), 6, nullptr, lists.memo, fast, got), settled_step::other);
  EXPECT_TRUE(same_resume(fast, r));
  measure_resume none;
  EXPECT_EQ(lists.measure(m, 6, r).measure, lists.measure(m, 6, none).measure);
}

// A walk's memo is kept by its thread for the next walk. Emptied for it,
// the memo knows no width from before (its keys name texts the memo no
// longer keeps, whose addresses may come back as other texts), and a front
// measured before holds over no record made after, even of the same cells;
// its room stays.
TEST(LineEnds, AMemoEmptiedForAnotherWalkHoldsNothingFromBefore) {
  recorded_lists lists;
  joined_width_memo& memo = lists.memo;
  for (const knuth& k : {word("a"), glue(), word("bb"), glue()}) lists.push(k);
  fixed_measurer m;
  measure_resume before;
  const finished_totals want = lists.measure(m, 4, before);
  ASSERT_TRUE(before.valid);
  ASSERT_TRUE(front_holds(before, 2, lists.at.back(), 4, memo));
  joined_width_memo::key k;
  k.texts[0] = &lists;
  k.count = 2;
  const std::size_t hash = joined_width_memo::key_hash{}(k);
  memo.add(k, hash, 7);
  ASSERT_NE(memo.find(k, hash), nullptr);
  memo.kept_texts.push_back(shared_text(std::u32string(U"a")));
  memo.reset();
  EXPECT_EQ(memo.find(k, hash), nullptr);
  EXPECT_TRUE(memo.kept_texts.empty());
  EXPECT_GT(memo.room_bytes(), 0u);
  EXPECT_TRUE(memo.records[0].recs.empty());
  // The next walk, over the very cells, sums as the first did.
  measure_resume after;
  EXPECT_EQ(lists.measure(m, 4, after).measure, want.measure);
  ASSERT_TRUE(front_holds(after, 2, lists.at.back(), 4, memo));
  EXPECT_FALSE(front_holds(before, 2, lists.at.back(), 4, memo));
}

// Where the settled step meets a joined word whose width no line has
// measured yet, total fit has the width learned and steps again. Two walks
// over the same cells, one taking such lines the general way
// (measure_finished_declined) and one learning and stepping again, agree on
// every line's sums and front, and with measuring from scratch, under no
// lead and an indent: words of two to four pieces ending at soft hyphens
// and at spaces, and joined words of the same lengths in other letters
// (the measurer tells them apart, so a width learned for the wrong run
// shows). A learning asked once newer records stand changes nothing.
TEST(LineEnds, ALearnedJoinedWidthIsTheOneTheGeneralMeasureFinds) {
  lettered m;
  const knuth indent = make_box(box_alt::indent{12.5});
  const std::vector<std::vector<knuth>> paras = {
      {w("a"), g(), w("bb"), g(), w("hy"), soft(), w("phen"), soft(), w("at"), soft(), w("ion"), g(), w("c"), g(),
       w("wo"), soft(), w("rd"), g(), w("x"), soft(), w("yz"), soft(), w("w"), g(), w("e"), g()},
      like_length_joined_words(),
  };
  std::size_t learned = 0;
  for (std::size_t p = 0; p < paras.size(); ++p)
    for (const knuth* lead : {static_cast<const knuth*>(nullptr), &indent}) {
      const std::int64_t n = lead ? 1 : 2;
      joined_width_memo general, learning, scratch_memo;
      finished_view scratch, whole;
      std::vector<measure_resume> by_general(paras[p].size() + 1), by_learning(paras[p].size() + 1);
      auto measure = [&](joined_width_memo& memo, measure_resume& r, const items& l, std::size_t count, bool learns) {
        finished_totals out;
        settled_step step = measure_settled_step(n, l, count, lead, memo, r, out);
        if (learns && step == settled_step::width_unknown) {
          EXPECT_TRUE(learn_step_width(n, m, memo));
          ++learned;
          step = measure_settled_step(n, l, count, lead, memo, r, out);
          EXPECT_EQ(step, settled_step::summed);
        }
        if (step == settled_step::summed) return out;
        if (step == settled_step::other && measure_finished_extend(n, l, count, lead, memo, r, out)) return out;
        return measure_finished_declined(n, m, l, count, lead, scratch, memo, r);
      };
      auto pushed = [&](const items& l) {
        record_head(n, general, l);
        record_head(n, learning, l);
      };
      walk_breaks(paras[p], pushed, [&](std::size_t si, std::size_t start, std::size_t end, const items& l) {
        const std::size_t count = end - start;
        const finished_totals a = measure(general, by_general[si], l, count, false);
        const finished_totals b = measure(learning, by_learning[si], l, count, true);
        view_finished(l, count, whole);
        const finished_totals want = measure_finished(n, m, whole, lead, scratch_memo);
        EXPECT_TRUE(same_totals(a, b) && same_totals(b, want) && same_resume(by_general[si], by_learning[si], false))
            << "paragraph " << p << (lead ? ", indent" : "") << ", start " << start << ", end " << end
            << ": width " << b.measure.width << " vs " << want.measure.width << ", front "
            << by_learning[si].settled << " vs " << by_general[si].settled;
      });
    }
  EXPECT_GT(learned, 4u);

  // Asked once the step's records are no longer the newest.
  recorded_lists lists;
  for (const knuth& k : {w("a"), g(), w("bb"), g()}) lists.push(k);
  measure_resume r;
  finished_totals out = lists.measure(m, 4, r);
  for (const knuth& k : {w("hy"), soft(), w("phen"), g()}) lists.push(k);
  joined_width_memo& memo = lists.memo;
  ASSERT_EQ(measure_settled_step(2, lists.at.back(), 8, nullptr, memo, r, out), settled_step::width_unknown);
  lists.push(w("x"));
  const int maps = m.maps;
  EXPECT_FALSE(learn_step_width(2, m, memo));
  EXPECT_EQ(m.maps, maps);
  EXPECT_EQ(memo.records[0].recs[memo.records[0].recs.size() - 5].run_made, 0u);
}

// A walk that goes back a few items (to hyphenate the word after its last
// break) and records the items it makes anew has the records cut back to
// where it went on from: the lines after it are summed from their records,
// from a front that held and from scratch, with the sums of measuring from
// scratch; a list that meets the records nowhere leaves them alone. The
// record handed back (which the walk's running sums read) is the head's,
// newest among the records, whenever one is added.
// The records' top, which keeps their cells alive, is left behind while
// the walk's list gains cells one at a time, and is that list once handed
// it: the cells then outlive the list letting go of them.
TEST(LineEnds, TheRecordsTopTakesTheWalksListWhenHandedIt) {
  joined_width_memo memo;
  std::vector<items> at{items{}};
  for (const knuth& k : {w("a"), g(), w("bb"), g()}) {
    at.push_back(cons(k, at.back()));
    ASSERT_NE(record_head(2, memo, at.back()), nullptr);
  }
  const item_records& t = memo.records[0];
  // The first record starts the chain and its top; the others go on from it.
  EXPECT_TRUE(t.top_behind);
  EXPECT_TRUE(t.top.same(at[1]));
  hold_top(2, memo, at.back());
  EXPECT_FALSE(t.top_behind);
  EXPECT_TRUE(t.top.same(at.back()));
  // Not behind, the top stays where it is.
  hold_top(2, memo, at[2]);
  EXPECT_TRUE(t.top.same(at.back()));
  // Every record's cell, newest first, through the top alone.
  at.resize(1);
  std::size_t i = t.recs.size();
  for (const knuth& k : t.top) {
    ASSERT_GT(i, 0u);
    EXPECT_EQ(&k, t.recs[--i].item);
  }
  EXPECT_EQ(i, 0u);
}

TEST(LineEnds, RecordsFollowAWalkThatWentBack) {
  fixed_measurer m;
  joined_width_memo memo;
  finished_view whole;
  std::vector<items> at{items{}};
  std::size_t handed = 0;
  auto push = [&](const knuth& k) {
    at.push_back(cons(k, at.back()));
    const item_record* r = record_head(2, memo, at.back());
    if (!r) return;
    ++handed;
    EXPECT_EQ(r, &memo.records[0].recs.back());
    EXPECT_EQ(r->item, &at.back().head());
  };
  for (const knuth& k : {w("a"), g(), w("bb"), g(), w("ccc"), g(), w("dd"), g()}) push(k);
  // The records start with the walk's first item, and its first line is
  // summed from them, with the sums of measuring from scratch.
  ASSERT_EQ(handed, 8u);
  EXPECT_EQ(memo.records[0].recs.front().item, &at[1].head());
  measure_resume from_start, from_later;
  finished_totals t;
  ASSERT_TRUE(measure_finished_extend(2, at.back(), 8, nullptr, memo, from_start, t));
  view_finished(at.back(), 8, whole);
  EXPECT_TRUE(same_totals(t, measure_finished(2, m, whole, nullptr, memo)));
  for (const knuth& k : {w("e"), g()}) push(k);
  ASSERT_TRUE(measure_finished_extend(2, at.back(), 10, nullptr, memo, from_start, t));
  // Back before "e" and on over a wider first piece in its place, so that
  // a front still taken up from the old "e" gives other sums; `stale`
  // keeps that front for a line first measured past the new pieces.
  measure_resume stale = from_start;
  hold_top(2, memo, at.back());
  at.resize(9);
  for (const knuth& k : {w("ex"), soft(), w("ee"), g(), w("f"), g()}) push(k);
  const std::size_t end = at.size() - 1;
  // The joined word's width is not known yet: a measurer sums this line.
  t = measure_finished_from(2, m, at[end - 2], end - 2, nullptr, whole, memo, from_start);
  view_finished(at[end - 2], end - 2, whole);
  EXPECT_TRUE(same_totals(t, measure_finished(2, m, whole, nullptr, memo)));
  for (const auto& [r, count] : {std::pair{&from_start, end}, std::pair{&from_later, end - 2}}) {
    ASSERT_TRUE(measure_finished_extend(2, at[end], count, nullptr, memo, *r, t)) << count;
    view_finished(at[end], count, whole);
    EXPECT_TRUE(same_totals(t, measure_finished(2, m, whole, nullptr, memo))) << count;
  }
  // The front from before going back ends at a record made again: the line
  // is summed from scratch, not on from the old "e".
  t = measure_finished_from(2, m, at[end], end, nullptr, whole, memo, stale);
  view_finished(at[end], end, whole);
  EXPECT_TRUE(same_totals(t, measure_finished(2, m, whole, nullptr, memo)));
  // Cells that meet the records nowhere are no walk's going back.
  const std::size_t kept = memo.records[0].recs.size();
  items other = cons(w("x"), cons(g(), items{}));
  EXPECT_EQ(record_head(2, memo, other), nullptr);
  EXPECT_EQ(memo.records[0].recs.size(), kept);
  EXPECT_EQ(handed, 16u);  // every item
}

// item_record reads words and ordinary spaces in a quick look of its own;
// every field must be what the queries answering for all kinds give, or a
// walk's measures would drift from a line measured afresh.
TEST(LineEnds, ARecordIsWhatTheGeneralQueriesGive) {
  const auto sized = style_with([](css::style::style& s) { s.font_size.value = 20; });
  text_common zero_width;  // no style, no width: weighs as one em
  const auto styled = [&](text_common t) {
    t.width = 9;
    t.styles = text_styles_of({}, sized);
    return t;
  };
  const auto first_line = [&](text_common t) {
    t = styled(t);
    t.styles = text_styles_of(t.font_req(), t.style(), first_line_styles{{}, css::style::initial_style()});
    return t;
  };
  const auto word_box = [](text_common t) { return make_box(box_alt::word{std::move(t), shared_text(U"w"), 3}); };
  const auto non_word_box = [](text_common t) { return make_box(box_alt::non_word{std::move(t), shared_text(U"n")}); };
  text_common text;
  text.width = 6;
  text.styles = text_styles_of({}, css::style::initial_style());
  struct row {
    const char* what;
    knuth k;
  };
  const row rows[] = {
      {"a word of zero width, no style", word_box(zero_width)},
      {"a styled word", word_box(styled(zero_width))},
      {"a word with first-line styles", word_box(first_line(zero_width))},
      {"a non_word of zero width, no style", non_word_box(zero_width)},
      {"a styled non_word", non_word_box(styled(zero_width))},
      {"a non_word with first-line styles", non_word_box(first_line(zero_width))},
      {"a space of zero width and stretch", glue(0, 0, 0)},
      {"a space with negative stretch and shrink", glue(2, -1.5, -0.5, 3)},
      {"graphemes", make_box(box_alt::grapheme_seq{text})},
      {"a glyph", make_box(box_alt::glyph_index{text, 7})},
      {"a counter", make_box(box_alt::counter{text, {}, shared_text(U"1")})},
      {"a preserved space", pre_space()},
      {"a character-like space", charlike(0x2003)},
      {"a line feed", newline()},
      {"an open", open(2)},
      {"a close", close(3)},
      {"an inline block", make_box(box_alt::inline_block{5, {}, {}, {}})},
      {"an outflow block", make_box(box_alt::outflow_block{})},
      {"an indent", make_box(box_alt::indent{8})},
      {"a leader", [] {
         knuth_leader l;
         l.leader_width = 4;
         return knuth(knuth_alt::leader{l});
       }()},
      {"a soft penalty", soft()},
      {"a hard penalty", hard(10)},
      {"a zero-width space", zwsp()},
      {"a wrap opportunity", knuth_alt::glue{glue_alt::wrap_opportunity{}, 0}},
      {"a zero-width CJK glue", knuth_alt::glue{glue_alt::zero_width_cjk{2, {}, {}}, 0}},
      {"a forced break", forced()},
      {"a prohibited break", knuth_alt::prohibited_break{}},
      {"a script function's head", knuth_alt::script_func_head{}},
      {"a script function's tail", knuth_alt::script_func_tail{}},
      {"a footnote call", knuth_alt::footnote{}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Made over storage a record held before (a table's slot is reused):
    // every field must be set, none left over from what was there.
    alignas(item_record) unsigned char used[sizeof(item_record)];
    std::memset(used, 0xA5, sizeof used);
    const item_record& got = *::new (static_cast<void*>(used)) item_record(r.k, 0);
    const item_record want = detail::record_by_queries(r.k);
    EXPECT_EQ(got.item, want.item);
    EXPECT_EQ(got.width_mid, want.width_mid);
    EXPECT_EQ(got.width_last, want.width_last);
    EXPECT_EQ(got.stretch, want.stretch);
    EXPECT_EQ(got.shrink, want.shrink);
    EXPECT_EQ(got.em_weight, want.em_weight);
    EXPECT_EQ(got.em_weighted_size, want.em_weighted_size);
    EXPECT_EQ(got.font_size, want.font_size);
    EXPECT_EQ(got.lead, want.lead);
    EXPECT_EQ(got.word, want.word);
    EXPECT_EQ(got.seam, want.seam);
    EXPECT_EQ(got.glue, want.glue);
    EXPECT_EQ(got.plain_glue, want.plain_glue);
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.made, want.made);
    EXPECT_EQ(got.run_made, want.run_made);
    EXPECT_EQ(got.run_span, want.run_span);
    EXPECT_EQ(got.run_advance, want.run_advance);
  }
}

}  // namespace
}  // namespace zelvar::pack::knuth
