// The text, line-breaking and decoration properties.
#include <gtest/gtest.h>

#include <initializer_list>

#include "css/props/text.h"
#include "support/css_value.h"

namespace zelvar::css::text {
namespace {

using testing::parse;

template <class Parse>
void accepts(Parse parse_fn, std::initializer_list<std::pair<const char*, bool>> rows) {
  // Streams the text on failure, since the rows share one assertion and could not be told apart
  // otherwise.
  for (const auto& [text, ok] : rows) EXPECT_EQ(parse_fn(parse(text)).has_value(), ok) << text;
}

using all = spec_text_align_all;

TEST(TextProps, TextAlignShorthandAndLonghands) {
  // Each row pairs the value for text-align-all with the one for text-align-last. A single keyword
  // leaves the last line at auto, except justify-all, which sets both to justify.
  const std::pair<const char*, std::pair<spec_text_align_all, text_align>> good[] = {
      {"center", {all(all::computed{text_align::center}), text_align::auto_}},
      {"justify-all", {all(all::computed{text_align::justify}), text_align::justify}},
      {"match-parent", {all(all::match_parent{}), text_align::auto_}},
      {"justify auto", {all(all::computed{text_align::justify}), text_align::auto_}},
      {"justify center", {all(all::computed{text_align::justify}), text_align::center}},
  };
  for (const auto& [text, want] : good) EXPECT_EQ(parse_text_align(parse(text)), want) << text;
  // A second keyword is accepted after justify but not after center, and auto cannot stand first.
  accepts(parse_text_align, {{"auto", false}, {"Center", false}, {"center justify", false}, {"justify x", false},
                             {"justify auto auto", false}});
  // The longhand takes match-parent but not justify-all, which has meaning only where both
  // longhands are set.
  accepts(parse_text_align_all, {{"match-parent", true}, {"start", true}, {"auto", false}, {"justify-all", false}});
}

TEST(TextProps, TextIndent) {
  using S = spec_text_indent;
  EXPECT_EQ(*parse_text_indent(parse("10%")), S(S::computed{indent{indent_percent{10}}}));
  EXPECT_EQ(*parse_text_indent(parse("10% hanging")), S(S::computed{hanging{indent_percent{10}}}));
  // A bare 0 is read as a length of zero points and stays in specified form, whereas a bare 5 is
  // refused further down.
  EXPECT_EQ(*parse_text_indent(parse("0")), S(spec_indent{spec_text_indent0(box::spec_length{units::points{0}})}));
  auto em = parse_text_indent(parse("2em hanging"));
  ASSERT_TRUE(em);
  auto h = std::get_if<spec_hanging>(&em->v);
  ASSERT_TRUE(h);
  // The hanging form carries the same kind of measure as the plain one, so 2em is still an
  // unresolved length inside it.
  EXPECT_TRUE(std::holds_alternative<box::spec_length>(h->measure.v));
  auto mixed = parse_text_indent(parse("calc(10% + 2pt)"));
  ASSERT_TRUE(mixed);
  // A calc mixing a percentage with a length cannot be reduced while parsing, so it stays
  // specified even though 10% alone is computed at once.
  EXPECT_TRUE(std::holds_alternative<spec_indent>(mixed->v));
  // hanging may appear once and only after the measure. calc(1 + 2) is a plain number, not a
  // length, and fails as 5 does.
  accepts(parse_text_indent, {{"hanging 2em", false}, {"2em hanging hanging", false}, {"5", false},
                              {"calc(1 + 2)", false}, {"2em each-line", false}, {"calc(2pt) hanging", true}});
}

TEST(TextProps, KeywordsTabsAndReplacements) {
  EXPECT_EQ(parse_white_space(parse("pre-line")), white_space::pre_line);
  EXPECT_EQ(parse_text_transform(parse("capitalize")), text_transform::capitalize);
  accepts(parse_white_space, {{"Normal", false}, {"break-spaces", false}});
  // Tab sizes are whole numbers from zero up. A calc must also come out as a number, as calc(2 *
  // 3) does, and a length is refused.
  accepts(parse_tab_size, {{"0", true}, {"8", true}, {"-1", false}, {"2.5", false}, {"2px", false},
                           {"attr(data-tab)", true}, {"calc(2 * 3)", true}});
  EXPECT_EQ(parse_text_replace(parse("none")), text_replace{});
  // Items are taken two at a time, each a string or an identifier, so these four give the pairs a
  // to b and c to d.
  EXPECT_EQ(parse_text_replace(parse("\"a\" b c \"d\"")), (text_replace{{"a", "b"}, {"c", "d"}}));
  // Three strings fail because the last has no partner. Commas and numbers are refused as well.
  accepts(parse_text_replace, {{"\"a\" \"b\" \"c\"", false}, {"\"a\"", false}, {"a", false}, {"\"a\", \"b\"", false},
                               {"\"a\" 1", false}});
}

TEST(TextProps, WhiteSpacePredicates) {
  struct row {
    white_space w;
    bool collapses, pre, wraps;
  };
  // The three answers are independent. pre_wrap keeps its spaces yet does not count as pre, and
  // pre_line collapses and wraps just as normal does.
  const row rows[] = {{white_space::normal, true, false, true},
                      {white_space::pre, false, true, false},
                      {white_space::nowrap, true, false, false},
                      {white_space::pre_wrap, false, false, true},
                      {white_space::pre_line, true, false, true}};
  for (const row& r : rows) {
    // The cast lets the failure message show which enumerator broke, as a number.
    EXPECT_EQ(white_space_collapses(r.w), r.collapses) << static_cast<int>(r.w);
    EXPECT_EQ(white_space_is_pre(r.w), r.pre) << static_cast<int>(r.w);
    EXPECT_EQ(white_space_wraps(r.w), r.wraps) << static_cast<int>(r.w);
  }
}

TEST(LineBreaking, HyphenationProperties) {
  // The minimum is 2, so 1 is refused although it is a positive integer.
  accepts(parse_hyphenate_before, {{"1", false}, {"0", false}, {"2", true}, {"attr(data-h)", true}});
  auto no_limit = parse_hyphenate_lines(parse("no-limit"));
  ASSERT_TRUE(no_limit);
  // The outer optional tells whether parsing worked, the inner one whether there is a limit.
  // no-limit is a successful parse holding nothing, and must stay distinct from the limit of 0
  // below.
  EXPECT_FALSE(no_limit->has_value());
  EXPECT_EQ(parse_hyphenate_lines(parse("0")), spec_hyphenate_lines{box::spec_int::computed{0}});
  // Unlike the minimum above, this limit does not take attr(), though it does take calc().
  accepts(parse_hyphenate_lines, {{"attr(data-l)", false}, {"-1", false}, {"calc(1 + 1)", true}});
  auto automatic = parse_hyphenate_character(parse("auto"));
  ASSERT_TRUE(automatic);
  // auto uses the same nesting: parsed, but with no character chosen.
  EXPECT_FALSE(automatic->has_value());
  EXPECT_EQ(parse_hyphenate_character(parse("\"-\"")), hyphenate_character{"-"});
  accepts(parse_hyphenate_character, {{"dash", false}});
  // Patterns must be named by a url; the same file name as a quoted string is refused.
  accepts(parse_hyphenate_patterns, {{"none", true}, {"url(de.pat)", true}, {"\"de.pat\"", false}});
  EXPECT_EQ(parse_hyphens(parse("zelvar-expand-all")), hyphens::zelvar_expand_all);
  // The keyword needs its prefix although the enumerator has none, so plain cjk fails below.
  EXPECT_EQ(parse_text_justify(parse("zelvar-cjk")), text_justify::cjk);
  accepts(parse_text_justify, {{"cjk", false}, {"auto", true}});
  EXPECT_EQ(parse_overflow_wrap(parse("break-word")), overflow_wrap::break_word);
  EXPECT_EQ(parse_word_break(parse("keep-all")), word_break::keep_all);
}

TEST(LineBreaking, LineBreakChoicesKeywords) {
  using c = line_break_choices;
  // Short keywords do not share one default: body stands for the greedy choice, while heading and
  // title stand for lookahead.
  const std::pair<const char*, c> good[] = {
      {"body", c::body_greedy},           {"body-greedy", c::body_greedy},
      {"heading", c::heading_lookahead},  {"title", c::title_page_lookahead},
      {"title-page", c::title_page_lookahead}, {"title-page-greedy", c::title_page_greedy},
      {"pie-crust", c::pie_crust},        {"fast", c::fast}};
  for (const auto& [text, want] : good) EXPECT_EQ(parse_line_break_choices(parse(text)), want) << text;
  // title is a short form only by itself and cannot be joined to -greedy.
  accepts(parse_line_break_choices, {{"title-greedy", false}, {"Body", false}});
}

TEST(LineBreaking, NLines) {
  using S = spec_n_lines;
  // A bare number is absolute. With a direction it is multiplied by +1 for longer or -1 for
  // shorter, so 2 shorter and -2 longer both give -2. A product of zero means no change from
  // automatic and becomes auto.
  const std::pair<const char*, S> good[] = {
      {"3", S(S::computed{n_lines_absolute{3}})},
      {"auto", S(S::computed{n_lines_auto{}})},
      {"change", S(S::computed{n_lines_change{}})},
      {"longer", S(S::computed{n_lines_relative{1}})},
      {"shorter", S(S::computed{n_lines_relative{-1}})},
      {"2 shorter", S(S::computed{n_lines_relative{-2}})},
      {"-2 longer", S(S::computed{n_lines_relative{-2}})},
      {"0 longer", S(S::computed{n_lines_auto{}})},
  };
  for (const auto& [text, want] : good) EXPECT_EQ(parse_n_lines(parse(text)), want) << text;
  // Without a direction the number must be a positive integer, since zero or fewer lines make no
  // sense as an absolute count. The number also has to come before the direction.
  accepts(parse_n_lines, {{"0", false}, {"-2", false}, {"2.5", false}, {"calc(2px)", false}, {"calc(2 * 2)", true},
                          {"2 wider", false}, {"longer 2", false}, {"attr(data-n string)", false}});

  // attr() keeps its direction and reads its fallback by the whole grammar.
  auto a = parse_n_lines(parse("attr(data-n integer, 4) longer"));
  ASSERT_TRUE(a);
  auto e = std::get_if<n_lines_expr>(&a->v);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->direction, 1);
  // The direction is not applied to the fallback: 4 is parsed as a value in its own right and
  // stays an absolute count, not four lines longer.
  EXPECT_EQ(*e->ref.attr_fallback, S(S::computed{n_lines_absolute{4}}));
  auto plain = parse_n_lines(parse("attr(data-n)"));
  ASSERT_TRUE(plain);
  // With no fallback written, auto takes its place, so the field can be read in either case.
  EXPECT_EQ(*std::get<n_lines_expr>(plain->v).ref.attr_fallback, S(S::computed{n_lines_auto{}}));
}

TEST(Decoration, LineKeywords) {
  EXPECT_EQ(parse_text_decoration_line(parse("underline overline")), (text_decoration_line{true, true, false, false}));
  // none equals the default value, with no line set at all.
  EXPECT_EQ(parse_text_decoration_line(parse("none")), text_decoration_line{});
  // Each keyword may appear once, and none must stand alone whichever side it is on.
  accepts(parse_text_decoration_line, {{"underline underline", false}, {"none underline", false},
                                       {"underline none", false}, {"blink line-through", true}, {"red", false}});
  // The two style properties spell the wave differently: wavy here, wave for the per-line styles,
  // and neither accepts the other's word.
  accepts(parse_text_decoration_style, {{"wavy", true}, {"wave", false}});
  accepts(parse_text_line_style, {{"wave", true}, {"wavy", false}, {"dot-dot-dash", true}});
}

TEST(Decoration, Shorthand) {
  auto d = parse_text_decoration_with_values(parse("none"));
  ASSERT_TRUE(d);
  // Each part records whether it was written or filled in. none counts as a written line, while
  // style and colour are implied.
  EXPECT_EQ(d->line.type, value_type::specified);
  EXPECT_EQ(d->line.parsed, text_decoration_line{});
  EXPECT_EQ(d->style.type, value_type::implied);
  // An implied part still carries a source, the keyword that would have produced its default, next
  // to the parsed result.
  EXPECT_EQ(d->style.source, value(values::ident{"solid"}));
  EXPECT_EQ(d->color.type, value_type::implied);
  EXPECT_EQ(d->color.source, value(values::ident{"currentcolor"}));
  EXPECT_EQ(d->color.parsed, color::spec_color{color::spec::current{}});

  // The parts may come in any order, and line keywords that stand together form one part.
  auto full = parse_text_decoration(parse("red wavy underline overline"));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->line, (text_decoration_line{true, true, false, false}));
  EXPECT_EQ(full->style, text_decoration_style::wavy);
  // The line's source is the run of its keywords.
  auto run = parse_text_decoration_with_values(parse("dotted underline blink"));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->line.source, parse("underline blink"));
  // Line keywords must be adjacent, so a colour between them fails the value. A second colour, a
  // second style or an unknown word does too.
  accepts(parse_text_decoration, {{"underline red overline", false}, {"underline dotted red", true},
                                  {"red blue", false}, {"solid dotted", false}, {"underline red dotted x", false}});
}

TEST(Decoration, PerLineShorthands) {
  auto dashed = parse_text_line_with_value(parse("dashed"));
  ASSERT_TRUE(dashed);
  EXPECT_EQ(dashed->value_text_line_style.parsed, text_line_style::dashed);
  EXPECT_EQ(dashed->value_text_line_color.type, value_type::implied);
  auto colour = parse_text_line(parse("blue"));
  ASSERT_TRUE(colour);
  // A colour alone implies a solid line, so naming only the colour still draws one.
  EXPECT_EQ(colour->text_line_style, text_line_style::solid);
  EXPECT_EQ(parse_text_line(parse("none"))->text_line_style, text_line_style::none_override);
  // Style and colour may come in either order, but at most one of each.
  accepts(parse_text_line, {{"red dotted", true}, {"dotted red", true}, {"red blue", false}, {"dotted solid", false},
                            {"red dotted solid", false}});
}

TEST(Decoration, UnderlinePosition) {
  using h = text_underline_position_horizontal;
  using vert = text_underline_position_vertical;
  // auto is the default value, with neither axis set.
  EXPECT_EQ(parse_text_underline_position(parse("auto")), text_underline_position{});
  EXPECT_EQ(parse_text_underline_position(parse("under left")), (text_underline_position{h::under, vert::left}));
  EXPECT_EQ(parse_text_underline_position(parse("left under")), (text_underline_position{h::under, vert::left}));
  // The two axes are filled independently: right sets the second and leaves the first at auto.
  EXPECT_EQ(parse_text_underline_position(parse("right")), (text_underline_position{h::auto_, vert::right}));
  // auto cannot be joined with another keyword, and an axis can be set only once, whether by a
  // repeat or by its opposite.
  accepts(parse_text_underline_position,
          {{"auto under", false}, {"left right", false}, {"under under", false}, {"under left x", false}});
}

}  // namespace
}  // namespace zelvar::css::text
