#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "items_fixture.h"
#include "pack/knuth/overflow_wrap.h"
#include "support/heap_count.h"

namespace zelvar::pack::knuth {
namespace {

using namespace zelvar::test::items;

css::style::style_ptr breaking(css::text::text_transform transform) {
  auto s = std::make_shared<css::style::style>(*css::style::initial_style());
  auto t = *s->text;
  t.overflow_wrap = css::text::overflow_wrap::break_word;
  t.text_transform = transform;
  s->text = std::make_shared<const css::text::text_props>(t);
  return s;
}

// A word whose text is `text` and whose graphemes (6pt each at the initial
// size) are `shown`: on line one, as the first-line styling maps it.
knuth word_shown(const std::u32string& text, const std::u32string& shown, const styles_ref& styles) {
  std::vector<fonts::grapheme> gs;
  for (char32_t c : shown) gs.push_back(grapheme_of(c));
  text_common t;
  t.width = 6 * static_cast<double>(shown.size());
  t.graphemes = grapheme_view(std::move(gs));
  t.styles = styles;
  return make_box(box_alt::non_word{t, shared_text(text)});
}

// The rest of a word cut on line one is set in the word's own style when
// its pieces can be found in the text mapped that way, and in the first-line
// style when they cannot. A piece keeping the word's style keeps its record
// too; one in another style gets a record of its own, still carrying the
// word's request and first-line styles.
TEST(OverflowWrap, ThePiecesOfACutWordKeepTheWordsStylesWhereTheyCan) {
  using tt = css::text::text_transform;
  const req_ref own_req{std::make_shared<const fonts::font_req>()};
  const req_ref first_req{std::make_shared<const fonts::font_req>()};
  const style_ref own = breaking(tt::none);
  const struct {
    const char* what;
    std::int64_t line;
    tt transform;
    std::u32string text, shown;
    std::string stays, goes;
    bool rest_in_first_line_style;
  } rows[] = {
      {"off the first line", 2, tt::uppercase, U"abcdefghij", U"abcdefghij", "abcde", "fghij", false},
      {"on line one, the pieces found in the word's own mapping", 1, tt::uppercase, U"abcdefghij", U"ABCDEFGHIJ",
       "ABCDE", "fghij", false},
      // Uppercase turns the sharp s into two letters: the pieces no longer
      // pair with the word's own graphemes.
      {"on line one, the pieces not found", 1, tt::uppercase, U"a\u00DFcdefghij", U"ASSCDEFGHIJ", "ASSCD", "EFGHIJ",
       true},
      // Capitalizing titles the word's first letter alone: the rest, matched
      // from its end, must not title its own last letter, nor miss the title
      // its start leaves to it when that start holds only punctuation.
      {"capitalized, the title in the piece that stays", 1, tt::capitalize, U"abcdefghij", U"Abcdefghij", "Abcde",
       "fghij", false},
      {"capitalized, the title in the rest", 1, tt::capitalize, U".....abcde", U".....Abcde", ".....", "abcde",
       false},
  };
  const fixed_measurer m;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const style_ref first = breaking(r.transform);
    const styles_ref styles = text_styles_of(own_req, own, first_line_styles{first_req, first});
    const knuth w = word_shown(r.text, r.shown, styles);
    const double wide = 6 * static_cast<double>(r.shown.size());
    const auto cut = do_overflow_wrap(nullptr, m, r.line, list({glue(), w}), 30, wide + 3);
    ASSERT_TRUE(cut);
    ASSERT_FALSE(cut->stay_reversed.empty());
    ASSERT_FALSE(cut->cut_reversed.empty());
    ASSERT_TRUE(cut->cut_reversed.tail().empty());
    const auto* stays = box_as<box_alt::grapheme_seq>(cut->stay_reversed.head());
    const auto* goes = box_as<box_alt::grapheme_seq>(cut->cut_reversed.head());
    ASSERT_TRUE(stays && goes);
    EXPECT_EQ(text_of(list({cut->stay_reversed.head()})), r.stays);
    EXPECT_EQ(text_of(cut->cut_reversed), r.goes);

    EXPECT_TRUE(stays->t.styles.same(styles));
    const style_ref& rest_style = r.rest_in_first_line_style ? first : own;
    EXPECT_EQ(goes->t.style().ptr(), rest_style.ptr());
    EXPECT_EQ(goes->t.styles.same(styles), !r.rest_in_first_line_style);
    EXPECT_EQ(goes->t.font_req().ptr(), own_req.ptr());
    ASSERT_TRUE(goes->t.first_line());
    EXPECT_EQ(goes->t.first_line()->font_req.ptr(), first_req.ptr());
    EXPECT_EQ(goes->t.first_line()->style.ptr(), first.ptr());
    for (const auto* piece : {stays, goes}) {
      const style_ref& expected = piece == goes ? rest_style : own;
      EXPECT_EQ(*piece->t.styles, *text_styles_of(own_req, expected, styles->first_line)) << (piece == goes);
    }
  }
}

// A line that cannot wrap is often a whole paragraph, and it overflows at
// every break it reaches: with no style that lets words break, the cut
// finds none without gathering the line (which took hundreds of bytes an
// item). Where the one breaking style is an element start's parent's, the
// cut is still made, at that start.
TEST(OverflowWrap, ALineWithNoBreakingStyleIsLeftWholeWithoutGatheringIt) {
  // Words may break, but the text does not wrap.
  const auto nowrap = style_with([](css::style::style& s) {
    auto t = *s.text;
    t.overflow_wrap = css::text::overflow_wrap::break_word;
    s.text = std::make_shared<const css::text::text_props>(t);
    auto inh = std::make_shared<css::style::misc_inh_props>(*s.misc_inh_props);
    inh->mi_white_space = css::text::white_space::nowrap;
    s.misc_inh_props = inh;
  });
  const auto breaks = breaking(css::text::text_transform::none);
  std::vector<knuth> line;  // latest first
  line.push_back(hard());   // the break that overflowed
  for (int i = 0; i < 500; ++i) {
    line.push_back(word("abcdef", 5, nowrap));
    line.push_back(glue());
  }
  line.push_back(word("abcdef", 5, nowrap));
  const fixed_measurer m;
  {
    const items l = list(line);
    test::heap_count count;
    EXPECT_FALSE(do_overflow_wrap(nullptr, m, 2, l, 100, 0));
    EXPECT_FALSE(overflow_wrap_open_line(m, 2, l.tail(), 100));
    EXPECT_EQ(count.taken(), 0u);
  }
  // The same words but the first inside an element whose parent breaks
  // words, the element's own text not: cut at the element's start.
  line.insert(line.end() - 2, open(0, breaks));
  const auto cut = do_overflow_wrap(nullptr, m, 2, list(line), 100, 0);
  ASSERT_TRUE(cut);
  EXPECT_EQ(text_of(cut->stay_reversed), "abcdef");
  const knuth* first_cut = nullptr;
  for (const knuth& k : cut->cut_reversed) first_cut = &k;
  ASSERT_TRUE(first_cut);
  EXPECT_TRUE(box_as<box_alt::open>(*first_cut));
}

// A footnote's call shows the count its footnote made, on the line and
// page where the footnote is counted. A cut between the footnote and its
// number would set the number on the next line, maybe the next page, where
// the count may have been reset: the cut goes past the call instead, even
// where the line still overflows, as it does here (the word before the
// footnote cannot be cut).
TEST(OverflowWrap, NoCutFallsBetweenAFootnoteAndItsCallsNumber) {
  const auto breaks = breaking(css::text::text_transform::none);
  const knuth number = make_box(box_alt::counter{
      text_common{5, grapheme_view(std::vector<fonts::grapheme>{grapheme_of(U'7', 5.0 / 12)}),
                  text_styles_of({}, breaks)},
      held<prepack::counter_content>(std::make_shared<const prepack::counter_content>(
          prepack::counter_content_alt::footnote_counter{css::counter_styles::decimal_style()})),
      shared_text(U"7")});
  const struct {
    const char* what;
    std::vector<knuth> call;  // between the footnote and the call's end
  } rows[] = {
      {"the number alone", {open(0, breaks), number}},
      // Text of the call's own before its number: a cut before the number
      // is one between items that both carry text.
      {"the number after a bracket", {open(0, breaks), word("[", 5, breaks), number}},
  };
  const fixed_measurer m;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<knuth> line{word("abcdef", 5), knuth_alt::footnote{}};  // reading order
    line.insert(line.end(), r.call.begin(), r.call.end());
    line.push_back(close());
    line.push_back(word("xy", 5, breaks));
    line.push_back(hard());  // the break that overflowed
    std::reverse(line.begin(), line.end());
    const auto cut = do_overflow_wrap(nullptr, m, 2, list(line), 30, 0);
    ASSERT_TRUE(cut);
    EXPECT_EQ(text_of(cut->cut_reversed), "xy");
    bool number_stays = false;
    for (const knuth& k : cut->stay_reversed) number_stays = number_stays || box_as<box_alt::counter>(k);
    EXPECT_TRUE(number_stays);
  }
}

// A cut of an overlong word never parts a letter from a mark the font left
// apart from it (a grapheme of its own): it goes back to the character's
// start, or past its end where the character is the first; a word of one
// character is not cut. Letters 5pt at 10pt, marks 0, spacing 2.
TEST(OverflowWrap, ACutKeepsAMarkWithItsLetter) {
  const char32_t horn = 0x31B, tilde = 0x303;
  const struct {
    const char* what;
    std::u32string chars;
    real available;
    std::optional<std::size_t> leading;
  } rows[] = {
      // a, b fit in 15; the horn's spacing would not.
      {"back to the letter's start", {U'a', U'b', horn, U'c'}, 15, 1},
      {"past the first character's marks", {U'u', horn, tilde, U'x', U'y'}, 1, 3},
      {"one character", {U'u', horn, tilde}, 1, std::nullopt},
      {"letters alone", U"abcd", 15, 2},
  };
  const fixed_measurer m;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<fonts::grapheme> gs;
    for (char32_t c : r.chars) gs.push_back(grapheme_of(c, c == horn || c == tilde ? 0 : 0.5));
    const auto cut = m.split_to_fit(grapheme_view(std::move(gs)), 2, 10, false, r.available);
    ASSERT_EQ(cut.has_value(), r.leading.has_value());
    if (!cut) continue;
    EXPECT_EQ(cut->leading.size(), *r.leading);
    EXPECT_EQ(cut->rest.size(), r.chars.size() - *r.leading);
    EXPECT_DOUBLE_EQ(cut->leading_advance, m.advance(cut->leading, 2, 10, false));
  }
}

}  // namespace
}  // namespace zelvar::pack::knuth
