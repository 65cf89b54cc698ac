/*
 * Pins which texts the box property parsers take, the exact values they yield and how finished
 * values compare. A text goes through parse into a generic value and then through one property
 * parser; accepts looks at whether a result came back, while parsed unwraps it for an exact
 * comparison. Several tests check the form of a result too: already computed, still a specified
 * length, or an expression such as attr() kept with its type and fallback. Later tests build
 * values directly to check predicates and ordering, and the last ones feed very long lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "css/props/box.h"
#include "css/syntax/parse_values.h"
#include "resource/locator.h"

namespace zelvar::css::box {
namespace {

// A text that is not a value at all fails the test by name and yields a default value, so the rows
// after it still run.
value parse(std::string_view text) {
  auto v = parser::parse_value_string(resource::locator::parse_absolute("about:blank"), text);
  if (!v) ADD_FAILURE() << "the test value does not parse: " << text;
  return v.value_or(value{});
}

// Each row: a value text and whether the parser takes it.
template <class Parse>
void accepts(Parse parse_fn, std::initializer_list<std::pair<const char*, bool>> rows) {
  // The parser is a template parameter because the parsers return different types; a lambda can
  // bind extra arguments such as a lower limit. What was parsed is not looked at, so a row with
  // true says nothing about the value.
  for (const auto& [text, ok] : rows) EXPECT_EQ(parse_fn(parse(text)).has_value(), ok) << text;
}

// T is named by the caller, as the parser's result may need converting to it before a comparison.
// A refusal throws because there is no T to return; gtest reports the exception as a failure of
// that test and goes on with the next.
template <class T, class Parse>
T parsed(Parse parse_fn, std::string_view text) {
  auto r = parse_fn(parse(text));
  if (!r) {
    ADD_FAILURE() << "refused: " << text;
    throw std::runtime_error("refused");
  }
  return *r;
}

spec_length pt(double n) { return spec_length{units::points{n}}; }

// ---- Keyword-valued properties ----

TEST(KeywordProperties, ExactSpellingsOnly) {
  // Keywords match by exact case, so "Static" is refused. running() takes exactly one identifier:
  // a string, nothing, or two names will not do.
  accepts(parse_position, {{"static", true}, {"fixed", true}, {"sticky", false}, {"Static", false},
                           {"running(header)", true}, {"running(\"header\")", false}, {"running()", false},
                           {"running(a, b)", false}, {"attr(x)", false}});
  accepts(parse_visibility, {{"hidden", true}, {"collapse", false}});
  accepts(parse_unicode_bidi, {{"bidi-override", true}, {"isolate", false}});
  accepts(parse_page_break, {{"left", true}, {"verso", true}, {"page", false}, {"1", false}});
  accepts(parse_overflow, {{"clip", true}, {"overlay", false}, {"hidden hidden", false}});
  accepts(parse_object_fit, {{"scale-down", true}, {"scale_down", false}});
  accepts(parse_line_stacking_strategy, {{"grid-height", true}, {"normal", false}});
  accepts(parse_footnote_display, {{"block", true}, {"inline", true}, {"compact", false}});
  accepts(parse_footnote_policy, {{"keep-with-block", true}, {"line", false}});
  accepts(parse_page_group, {{"start", true}, {"auto", true}, {"end", false}});
  // Both vertical modes become the same value, so code after the parser cannot tell their
  // directions apart.
  EXPECT_EQ(parsed<writing_mode>(parse_writing_mode, "vertical-lr"), writing_mode::vertical);
  EXPECT_EQ(parsed<writing_mode>(parse_writing_mode, "vertical-rl"), writing_mode::vertical);
  EXPECT_EQ(parsed<position>(parse_position, "running(header)"), position(position_running{"header"}));
  EXPECT_EQ(parsed<page_name>(parse_page_name, "auto"), page_name(page_name_auto{}));
  // "auto" becomes an alternative of its own and not a page of that name. Other identifiers keep
  // their case, and a quoted string is no page name.
  EXPECT_EQ(parsed<page_name>(parse_page_name, "Chapter"), page_name(page_named{"Chapter"}));
  accepts(parse_page_name, {{"\"Chapter\"", false}, {"a b", false}});
}

TEST(KeywordProperties, Flows) {
  // Without a second argument the moment is current. The two arguments need a comma between them,
  // and "end" is not a moment this parser knows.
  EXPECT_EQ(parsed<flowy>(parse_flow, "static(notes)"), flowy(flow_static{"notes", flow_when::current}));
  EXPECT_EQ(parsed<flowy>(parse_flow, "static(notes, start)"), flowy(flow_static{"notes", flow_when::start}));
  accepts(parse_flow, {{"normal", true}, {"static(notes start)", false}, {"static(notes, end)", false},
                       {"static(notes, start, current)", false}, {"static(\"notes\")", false}});
}

// ---- Sizes, offsets and stacking order ----

TEST(Sizes, FormsAndLimits) {
  // Sizes refuse a plain negative, yet -0px passes since it is not below zero. calc(10px - 50%)
  // passes too, as its sign is unknown until the percentage is resolved. calc(2) is a bare number
  // and fails like "12" does.
  accepts(parse_width, {{"-10px", false}, {"-5%", false}, {"-0px", true}, {"-1em", false}, {"calc(10px - 50%)", true},
                        {"min-content", true}, {"none", false}, {"12", false}, {"calc(2)", false}});
  accepts(parse_max_width, {{"none", true}, {"auto", false}});
  accepts(parse_min_width, {{"auto", true}, {"none", false}});
  accepts(parse_position_offset, {{"-10px", true}, {"-5%", true}, {"auto", true}, {"none", false}});
  // A unit-less 0 is the length 0, not a computed zero.
  EXPECT_EQ(parsed<spec_width>(parse_width, "0"), spec_width(pt(0)));
  // A percentage is already in computed form after parsing, while the 0 above stays a specified
  // length.
  EXPECT_EQ(parsed<spec_width>(parse_width, "50%"), spec_width(spec_width::computed{width_percent{50}}));
  // min-width's attr() falls back to a zero length, not auto.
  auto m = parsed<spec_min_width>(parse_min_width, "attr(data-min)");
  // attr() depends on the element, so parsing keeps it as an expression with a fallback. The
  // ASSERT stops the test before a null pointer is read.
  auto e = std::get_if<spec_min_width::expr>(&m.v);
  ASSERT_TRUE(e);
  EXPECT_EQ(*e->value.attr_fallback, spec_min_width(spec_min_width::computed{min_width_length{0}}));
}

// An integer is judged by its spelling, so "2.0" is refused although it is whole. attr() may not
// name a length as its type, and without a type it is read as an integer.
TEST(Sizes, ZIndexTakesIntegersOnly) {
  accepts(parse_z_index, {{"2.5", false}, {"2.0", false}, {"attr(data-z length)", false}, {"attr(data-z)", true},
                          {"calc(1 + 2)", true}, {"calc(1px)", false}});
  EXPECT_EQ(parsed<spec_z_index>(parse_z_index, "-3"), spec_z_index(spec_z_index::computed{z_index_number{-3}}));
  auto a = parsed<spec_z_index>(parse_z_index, "attr(data-z)");
  auto e = std::get_if<spec_z_index::expr>(&a.v);
  ASSERT_TRUE(e);
  EXPECT_TRUE(std::holds_alternative<attr_types::integer>(e->value.attr_type));
}

// ---- Spacing, vertical alignment and line counts ----

TEST(Spacing, Table) {
  // Word spacing takes percentages. Letter spacing refuses them, also inside calc(), while a
  // calc() of plain lengths is fine.
  accepts(parse_word_spacing, {{"-2px", true}, {"10%", true}, {"calc(1em + 10%)", true}, {"normal", true}});
  accepts(parse_letter_spacing, {{"10%", false}, {"calc(1em + 10%)", false}, {"calc(1em - 2px)", true}, {"-1px", true}});
  accepts(parse_vertical_align, {{"text-top", true}, {"inherit-me", false}, {"calc(10% + 1px)", true}});
  // Unlike a width percentage, this one is kept in an alternative of its own and not as a computed
  // value. A keyword needs nothing more and is computed at once.
  EXPECT_EQ(parsed<spec_vertical_align>(parse_vertical_align, "-20%"),
            spec_vertical_align(spec_vertical_align::percent{-20}));
  EXPECT_EQ(parsed<spec_vertical_align>(parse_vertical_align, "text-top"),
            spec_vertical_align(spec_vertical_align::computed{vertical_align_keyword::text_top}));
}

TEST(LineCounts, WidowsKeepsPercentagesAsFractions) {
  using W = spec_widows;
  // A line count starts at 1, so 0 is refused, but 0% is a legal fraction. Percentages stop at
  // 100%, and "2.0" is not a count.
  accepts(parse_widows, {{"0", false}, {"-1", false}, {"101%", false}, {"2.0", false}, {"calc(50%)", true},
                         {"calc(1px)", false}, {"attr(data-w %)", true}, {"attr(data-w length)", false}});
  EXPECT_EQ(parsed<W>(parse_widows, "3"), W(W::computed{widows_lines{3}}));
  // 100% and a count of 1 both hold the number 1, so the alternative must tell them apart:
  // widows_frac{1} means the whole and widows_lines{1} would mean one line. 50% is stored as 50 /
  // 100 = 0.5.
  EXPECT_EQ(parsed<W>(parse_widows, "100%"), W(W::computed{widows_frac{1}}));
  EXPECT_EQ(parsed<W>(parse_widows, "50%"), W(W::computed{widows_frac{0.5}}));
  EXPECT_EQ(parsed<W>(parse_widows, "0%"), W(W::computed{widows_frac{0}}));
  // attr() without a fallback falls back to the initial style's widows.
  auto a = parsed<W>(parse_widows, "attr(data-w)");
  EXPECT_EQ(*std::get<W::expr>(a.v).value.attr_fallback, W(W::computed{initial_widows()}));
  accepts(parse_orphans, {{"2.0", false}, {"0", false}, {"2", true}});
  using B = spec_table_baseline;
  // A table baseline may be negative, and its attr() falls back to row 1, not 0.
  EXPECT_EQ(parsed<B>(parse_table_baseline, "-1"), B(B::computed{-1}));
  auto b = parsed<B>(parse_table_baseline, "attr(data-row)");
  EXPECT_EQ(*std::get<B::expr>(b.v).value.attr_fallback, B(B::computed{1}));
}

// ---- Transforms ----

TEST(Transforms, Functions) {
  using F = spec_transform_function;
  // Gives the bare function list, so that tests can count and index it; parse_transform wraps the
  // same kind of list in a transform.
  auto fns = [](std::string_view text) { return parse_transform_functions(parse(text)); };
  // A translation left out is the specified length 0pt, as in translate(10pt).
  const spec_translation_value zero(pt(0));
  EXPECT_EQ(parsed<spec_transform>(parse_transform, "none"), spec_transform(computed_alt<transform>{transform_none{}}));
  auto two = fns("translate(10pt) rotate(90deg)");
  ASSERT_TRUE(two);
  ASSERT_EQ(two->size(), 2u);
  EXPECT_EQ((*two)[0], F(spec_translate{spec_translation_value(pt(10)), zero}));
  auto r = std::get<spec_rotate>((*two)[1]).angle;
  // Angles are kept in radians, whatever unit was written; the conversion rounds, hence the
  // tolerance.
  EXPECT_NEAR(std::get<transform_radians>(r.v).value, std::numbers::pi / 2, 1e-12);
  // One skew with two angles comes back as two list items, so the list can be longer than the
  // number of functions written. With one angle it stays a single item.
  auto skew = fns("skew(10deg, 20deg)");
  ASSERT_TRUE(skew);
  ASSERT_EQ(skew->size(), 2u);
  EXPECT_TRUE(std::holds_alternative<spec_skewx>((*skew)[0]));
  EXPECT_TRUE(std::holds_alternative<spec_skewy>((*skew)[1]));
  EXPECT_EQ(fns("skew(10deg)")->size(), 1u);
  // The axis that scalex() does not name gets factor 1, which leaves it alone; for a translation
  // that neutral value is 0.
  auto sx = fns("scalex(2)");
  EXPECT_EQ((*sx)[0], F(spec_scale{spec_transform_number(transform_number{2}), spec_transform_number(transform_number{1})}));
  // translate3d() is taken when its third value is the plain length 0, so 3px and 0% both fail.
  // matrix() needs exactly six numbers. An angle needs a unit unless it is 0. One unknown function
  // refuses the whole list, and an attr() inside rotate() must have the angle type.
  accepts(parse_transform,
          {{"translate3d(1px, 2px, 0)", true}, {"translate3d(1px, 2px, 3px)", false}, {"translate3d(1px, 2px, 0%)", false},
           {"matrix(1, 0, 0, 1, 0)", false}, {"matrix(1, 0, 0, 1, 0, 0)", true}, {"rotate()", false}, {"rotate(0)", true},
           {"rotate(90)", false}, {"translate(1px) bogus(1)", false},
           {"translatey(1px)", true}, {"scale(1, 2, 3)", false}, {"rotate(calc(90deg / 2))", true},
           {"rotate(attr(data-a angle))", true}, {"rotate(attr(data-a length))", false}, {"10px", false}});
}

TEST(Transforms, Origin) {
  // Keywords turn into percentages: left and top are 0, center is 50, right and bottom are 100.
  auto at = [](double p) { return spec_translation_value(spec_translation_value::computed{translation_percent{p}}); };
  auto o = [](spec_translation_value h, spec_translation_value v) { return spec_transform_origin(spec_origin{h, v}); };
  const spec_translation_value ten(pt(10));
  // The result is horizontal first, whatever the order of two keywords.
  EXPECT_EQ(parsed<spec_transform_origin>(parse_transform_origin, "top left"), o(at(0), at(0)));
  EXPECT_EQ(parsed<spec_transform_origin>(parse_transform_origin, "10pt top"), o(ten, at(0)));
  EXPECT_EQ(parsed<spec_transform_origin>(parse_transform_origin, "left 10pt"), o(at(0), ten));
  // "left" can be horizontal and nothing else, so "center" moves to the vertical axis: 0 across
  // and 50 down.
  EXPECT_EQ(parsed<spec_transform_origin>(parse_transform_origin, "center left"), o(at(0), at(50)));
  EXPECT_EQ(parsed<spec_transform_origin>(parse_transform_origin, "10pt"), o(ten, at(50)));
  // A single vertical keyword centres the other axis.
  EXPECT_EQ(parsed<spec_transform_origin>(parse_transform_origin, "bottom"), o(at(50), at(100)));
  // Once a length is given the order is fixed, so "10px left" would put "left" on the vertical
  // axis and fails. A third value must be 0, and there is no fourth.
  accepts(parse_transform_origin, {{"left left", false}, {"10px left", false}, {"1px 2px 0", true},
                                   {"1px 2px 3px", false}, {"top bottom", false}, {"1px 2px 0 0", false}});
}

// ---- Object position and image resolution ----

TEST(ObjectPosition, KeywordsOffsetsAndEdges) {
  using P = spec_object_position_pair;
  using C = spec_object_position_component;
  // Both axes use the same three keywords: min is left or top, mid the centre, max right or
  // bottom. "left" alone gives min across and mid down.
  const C min = object_position_min{}, mid = object_position_mid{}, max = object_position_max{};
  auto len = [](spec_length l) { return C(spec_object_position_length_percent(l)); };
  auto pos = [](std::string_view t) { return parsed<spec_object_position>(parse_object_position, t); };
  EXPECT_EQ(pos("left"), spec_object_position(P{min, mid}));
  EXPECT_EQ(pos("top"), spec_object_position(P{mid, min}));
  EXPECT_EQ(pos("right bottom"), spec_object_position(P{max, max}));
  EXPECT_EQ(pos("bottom right"), spec_object_position(P{max, max}));
  EXPECT_EQ(pos("left 10pt"), spec_object_position(P{min, len(pt(10))}));
  EXPECT_EQ(pos("10pt top"), spec_object_position(P{len(pt(10)), min}));
  EXPECT_EQ(pos("10pt 20%"), spec_object_position(P{len(pt(10)), C(spec_object_position_length_percent(
                                                                       spec_object_position_percent{20}))}));
  // With offsets on both axes the result is a different alternative, which keeps the edge each
  // offset is measured from. The edge pairs may come in either order and end up horizontal first.
  const auto edges = pos("right 10pt bottom 5%");
  EXPECT_EQ(pos("bottom 5% right 10pt"), edges);
  using R = rel_to_edge<spec_object_position_length_percent>;
  EXPECT_EQ(edges, spec_object_position(R{object_position_edge::edge_max, spec_object_position_length_percent(pt(10)),
                                          object_position_edge::edge_max,
                                          spec_object_position_length_percent(spec_object_position_percent{5})}));
  // "center left" is refused here although transform-origin takes it, so the two parsers cannot be
  // swapped. An offset on one edge needs one on the other as well.
  accepts(parse_object_position, {{"center left", false}, {"right 10px bottom", false}, {"left right", false}});
}

TEST(ImageResolution, Forms) {
  // The forms with and without "auto" are different alternatives. The comma is required and "auto"
  // comes first; "auto" alone stands for "auto, normal". Zero and the dppx unit are refused.
  EXPECT_EQ(parsed<image_resolution>(parse_image_resolution, "300dpi"), image_resolution(image_resolution_dpi{300}));
  EXPECT_EQ(parsed<image_resolution>(parse_image_resolution, "auto, 150dpi"),
            image_resolution(image_resolution_auto_or_dpi{150}));
  EXPECT_EQ(parsed<image_resolution>(parse_image_resolution, "auto"), image_resolution(image_resolution_auto_or_normal{}));
  accepts(parse_image_resolution, {{"auto 150dpi", false}, {"0dpi", false}, {"2dppx", false}, {"150dpi, auto", false},
                                   {"auto, normal", true}});
}

// ---- Floats and page floats ----

TEST(Floats, DeferralAndIntegers) {
  using C = spec_float_defer_column;
  using P = spec_float_defer_page;
  // Deferring by columns may count from the end with a negative number, and "none" is the same as
  // 0. Deferring by pages takes no negative number.
  EXPECT_EQ(parsed<C>(parse_float_defer_column, "-2"), C(C::computed{defer_column{-2}}));
  EXPECT_EQ(parsed<C>(parse_float_defer_column, "none"), parsed<C>(parse_float_defer_column, "0"));
  accepts(parse_float_defer_page, {{"-2", false}, {"2 3", false}, {"left right", false}, {"1.5", false}});
  // A number with a side gives a pair whose number is itself a specified value, in whichever order
  // they were written. A side alone needs no such number and is computed at once, with a count of
  // 0.
  const P two_left(P::expr2{spec_int(spec_int::computed{2}), float_defer_side::left});
  EXPECT_EQ(parsed<P>(parse_float_defer_page, "2 left"), two_left);
  EXPECT_EQ(parsed<P>(parse_float_defer_page, "left 2"), two_left);
  EXPECT_EQ(parsed<P>(parse_float_defer_page, "left"), P(P::computed{float_defer_page{0, float_defer_side::left}}));
  auto a = parsed<C>(parse_float_defer_column, "attr(data-d)");
  EXPECT_EQ(*std::get<C::expr>(a.v).value.attr_fallback, C(C::computed{defer_column{0}}));
  accepts(parse_float_defer_column, {{"attr(data-d string)", false}, {"1.0", false}});
  accepts(parse_order_value, {{"-5", true}, {"1.0", false}});
  // The first argument is the smallest integer taken: -1 fails against 0 and 1 fails against 2,
  // while the limit itself passes.
  accepts([](const value& v) { return parse_spec_int(0, 8, v); }, {{"-1", false}, {"0", true}});
  accepts([](const value& v) { return parse_spec_int(2, 2, v); }, {{"1", false}, {"2", true}});
}

// The shorthand fills in what is left out: the reference is the column and the modifier normal
// unless the text says otherwise.
TEST(Floats, Shorthand) {
  auto f = [](std::string_view t) { return parse_float_shorthand(parse(t)); };
  const float_reference column = float_reference_column{};
  EXPECT_EQ(f("left"), (floaty{column, float_placement_left{}, float_modifier::normal}));
  // "next column top" and "column-top next" give equal results, so neither word order nor the
  // joined keyword matters.
  EXPECT_EQ(f("next column top"), (floaty{column, float_placement_page{float_position::top}, float_modifier::next}));
  EXPECT_EQ(f("column-top next"), (floaty{column, float_placement_page{float_position::top}, float_modifier::next}));
  // Naming just a reference also picks a placement, and which one depends on the reference: "page"
  // means top or bottom, while "sidenote" means aligned with its anchor position, align_top.
  EXPECT_EQ(f("page"), (floaty{float_reference_on_page{float_reference_page::normal},
                               float_placement_page{float_position::top_bottom}, float_modifier::normal}));
  EXPECT_EQ(f("sidenote"), (floaty{float_reference_side{sidenote_region::sidenote},
                                   float_placement_page{float_position::align_top}, float_modifier::normal}));
  EXPECT_FALSE(f("left right"));
  // "column-top" already carries its reference, so naming the column again gives it twice.
  EXPECT_FALSE(f("column-top column"));
  // This variant splits a shorthand into unparsed values for the three separate properties, so
  // they are compared with parsed texts and not with float types.
  auto parts = parse_float_shorthand_parts(parse("zelvar-inline-footnote"));
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->reference, parse("page"));
  EXPECT_EQ(parts->placement, parse("inline-footnote"));
  EXPECT_EQ(parts->modifier, parse("normal"));
  EXPECT_EQ(parsed<float_placement>(parse_float_placement, "region(top-center)"),
            float_placement(float_placement_region{page::region::top_center}));
  // region() takes exactly one region, and the footnote area is not among those a float can be
  // sent to.
  accepts(parse_float_placement, {{"region(footnotes)", false}, {"region(top-left, top-right)", false}});
}

// ---- Flex ----

TEST(Flex, ShorthandsAndLimits) {
  using F = spec_flex_factor;
  using B = spec_flex_basis;
  auto flex = [](std::string_view t) { return parse_flex_shorthand(parse(t)); };
  // "auto" stands for 1 1 auto and "none" for 0 0 auto. A lone number is the grow factor, with
  // shrink 1 and a basis of 0.
  EXPECT_EQ(flex("auto"), (flex_shorthand{F(F::computed{1.0}), F(F::computed{1.0}), B(B::computed{flex_basis_auto{}})}));
  EXPECT_EQ(flex("2"), (flex_shorthand{F(F::computed{2.0}), F(F::computed{1.0}), B(B::computed{flex_basis_length{0}})}));
  // The basis may come before the numbers, and the first number is then still the grow factor:
  // "10pt 1 2" grows by 1 and shrinks by 2.
  EXPECT_EQ(flex("10pt 2"), (flex_shorthand{F(F::computed{2.0}), F(F::computed{1.0}), B(pt(10))}));
  EXPECT_EQ(flex("10pt 1 2"), (flex_shorthand{F(F::computed{1.0}), F(F::computed{2.0}), B(pt(10))}));
  EXPECT_EQ(flex("none"), (flex_shorthand{F(F::computed{0.0}), F(F::computed{0.0}), B(B::computed{flex_basis_auto{}})}));
  EXPECT_FALSE(flex("1 2 3 4"));
  // The two factors must stand together, so a basis between them is refused.
  EXPECT_FALSE(flex("1 10px 2"));
  EXPECT_EQ(parse_flex_flow_shorthand(parse("wrap column")),
            (flex_flow_shorthand{flex_direction::flex_column, flex_wrap::flex_wrap}));
  // Both enums are packed into one integer, so changing the enumerator order or the bit layout
  // would change this result: column with wrap must stay 0b1001.
  EXPECT_EQ((flex_flow_shorthand{flex_direction::flex_column, flex_wrap::flex_wrap}).packed(), 0b1001);
  accepts(parse_flex_flow_shorthand, {{"row row", false}, {"wrap nowrap", false}, {"row", true}});
  accepts(parse_flex_basis, {{"-10px", false}, {"-5%", false}, {"content", true}, {"attr(data-b string)", false}});
  // A written 0 is a specified length, while the basis that the shorthand adds for "2" is a
  // computed 0. The two do not compare by number alone, so keep the forms apart.
  EXPECT_EQ(parsed<B>(parse_flex_basis, "0"), B(pt(0)));
  accepts([](const value& v) { return parse_flex_factor(v, 0); }, {{"-1", false}, {"0.5", true}, {"1px", false}});
  // The second argument becomes the fallback of an attr() without one, here 0. Without a type the
  // attribute is read as a number.
  auto g = parse_flex_factor(parse("attr(data-g)"), 0);
  ASSERT_TRUE(g);
  const auto& e = std::get<F::expr>(g->v).value;
  EXPECT_TRUE(std::holds_alternative<attr_types::number>(e.attr_type));
  EXPECT_EQ(*e.attr_fallback, F(F::computed{0.0}));
  accepts(parse_align_items, {{"start", false}, {"baseline", true}});
  accepts(parse_justify_content, {{"space-evenly", false}, {"stretch", false}});
  // "auto" is an alternative beside the align-items values and is left for later resolution.
  EXPECT_EQ(parse_align_self(parse("auto")), spec_align_self(align_self_auto{}));
}

// ---- Display, direction, clip and table keywords ----

TEST(DisplayAndTables, Keywords) {
  // A footnote display carries a page float reference, which is wide for this keyword, as well as
  // a flag.
  EXPECT_EQ(parse_display(parse("zelvar-footnote")),
            display::footnote(float_reference_on_page{float_reference_page::wide}, false));
  EXPECT_EQ(parse_display(parse("table-row-group")), display(display_kind::table_row_group));
  accepts(parse_display, {{"contents", false}, {"grid", false}, {"Block", false}});
  EXPECT_EQ(parse_clear(parse("column-end")), parse_clear(parse("end")));
  accepts(parse_caption_page, {{"all", true}, {"all-pages", false}});
  // The first argument is the smallest span allowed, so 0 fails where the limit is 1 and passes
  // where it is 0.
  accepts([](const value& v) { return parse_cellspan(1, v); }, {{"0", false}, {"1", true}});
  EXPECT_EQ(parse_cellspan(0, parse("0")), spec_cellspan(spec_cellspan::computed{0}));
  accepts(parse_resize_insert, {{"padding-end", true}, {"padding-only-end", false}});
}

// rect() needs four offsets separated by commas. An offset can be auto or negative, but not a
// percentage. The plain 0 comes out as a specified length, like a 0 width.
TEST(DisplayAndTables, Clip) {
  auto c = parse_clip(parse("rect(1pt, auto, -2pt, 0)"));
  ASSERT_TRUE(c);
  EXPECT_EQ(*c, spec_clip(spec_clip_rect{spec_offset(pt(1)), spec_offset(spec_offset::computed{offset_auto{}}),
                                         spec_offset(pt(-2)), spec_offset(pt(0))}));
  accepts(parse_clip, {{"rect(1px 2px 3px 4px)", false}, {"auto", true}, {"rect(1px, 2px, 3px)", false},
                       {"rect(1%, 2px, 3px, 4px)", false}});
}

// ---- Columns and breaks ----

TEST(Columns, FormsAndShorthand) {
  // A column count is a whole number from 1 up, or auto.
  accepts(parse_column_count, {{"0", false}, {"-1", false}, {"2.5", false}, {"3", true}, {"auto", true}});
  // "none" and 1 must give equal values, so code that reads a span has one case fewer to handle.
  EXPECT_EQ(parse_column_span(parse("none")), parse_column_span(parse("1")));
  EXPECT_EQ(parse_column_span(parse("3")), spec_column_span(spec_column_span::computed{span_cols{3}}));
  accepts(parse_column_gap, {{"-1px", false}, {"normal", true}, {"10%", false}});
  EXPECT_EQ(parse_column_width(parse("0")), spec_column_width(pt(0)));
  // A length and a number can be told apart by their kind, so their order is free; two numbers
  // would be two counts and are refused.
  EXPECT_EQ(parse_columns_shorthand(parse("12pt 3")), parse_columns_shorthand(parse("3 12pt")));
  EXPECT_FALSE(parse_columns_shorthand(parse("3 4")));
  auto both_auto = parse_columns_shorthand(parse("auto auto"));
  ASSERT_TRUE(both_auto);
  EXPECT_EQ(both_auto->count, spec_column_count(spec_column_count::computed{column_count_auto{}}));
  // The parts variant records whether a longhand was written or filled in. A single "auto" could
  // belong to either one and goes to the count, which leaves the width implied.
  auto single = parse_columns_parts(parse("auto"));
  ASSERT_TRUE(single);
  EXPECT_EQ(single->count.type, value_type::specified);
  EXPECT_EQ(single->width.type, value_type::implied);
  using pb = page_break;
  using cb = column_break;
  // One keyword sets two values, a page break and a column break. "column" forces just the column
  // break, while "avoid-column" is stored as avoiding a page break and leaves the column side
  // auto.
  EXPECT_EQ(parse_break_before_after(parse("column")), std::make_pair(pb::auto_, cb::always));
  EXPECT_EQ(parse_break_before_after(parse("avoid-column")), std::make_pair(pb::avoid, cb::auto_));
  EXPECT_EQ(parse_break_inside(parse("avoid-page")), pb::avoid);
  EXPECT_FALSE(parse_break_inside(parse("page")));
}

// ---- Borders without colour ----

TEST(Borders, WidthsStylesSpacingAndClip) {
  using W = spec_border_width;
  // The keyword is kept and not turned into a length while parsing.
  EXPECT_EQ(parse_border_width(parse("medium")), W(W::medium{}));
  // Three values are top, then left and right together, then bottom, so the left gets 2pt and the
  // bottom 3pt.
  auto four = parse_border_width_shorthand(parse("1pt 2pt 3pt"));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->left, W(pt(2)));
  EXPECT_EQ(four->bottom, W(pt(3)));
  accepts(parse_border_width_shorthand, {{"1px 2px 3px 4px 5px", false}, {"-1px", false}, {"thin thick", true}});
  accepts(parse_border_style_shorthand, {{"solid dashed", true}, {"solid red", false}});
  accepts(parse_border_spacing, {{"2px 3px 4px", false}, {"-2px", false}, {"2px 3px", true}, {"1px", true}});
  // Unlike border widths and spacing, the clip takes a negative length. It does not take attr().
  EXPECT_EQ(parse_border_clip(parse("-3pt")), spec_border_clip(pt(-3)));
  accepts(parse_border_clip, {{"attr(data-c)", false}, {"normal", true}});
}

// ---- Background layers ----

TEST(Backgrounds, LayerLists) {
  // A comma starts a new layer, and a trailing one would leave a layer empty, so it is refused.
  // "10px top" works because the length is horizontal; in "top 10px" the keyword would have to be.
  accepts(parse_background_position, {{"left 10px top 20px", true}, {"left top", true}, {"10px top", true},
                                      {"center", true}, {"top", true}, {"top 10px", false}, {"left, right", true},
                                      {"left,", false}, {"left right", false}});
  using L = spec_bg_length;
  using P = bg_position<spec_bg_position_component>;
  auto p = parse_background_position(parse("right 5% bottom"));
  ASSERT_TRUE(p);
  ASSERT_EQ(p->size(), 1u);
  // The 5% belongs to the right edge before it, and "bottom" has no offset of its own. Object
  // position refuses this form with three values.
  EXPECT_EQ((*p)[0], spec_background_position0(P{bg_position_max<L>{L(L::percent{5})}, bg_position_max<L>{}}));
  auto s = parse_background_size(parse("50% auto, auto auto"));
  ASSERT_TRUE(s);
  // A missing value stands for auto, so "50% auto" has just a width and "auto auto" equals the
  // default pair. "cover" stands alone in its layer.
  EXPECT_EQ((*s)[0], spec_background_size0(background_size_pair<L>{L(L::percent{50}), std::nullopt}));
  EXPECT_EQ((*s)[1], spec_background_size0(background_size_pair<L>{}));
  accepts(parse_background_size, {{"-1px", false}, {"1px 2px 3px", false}, {"cover", true}, {"cover auto", false}});
  accepts(parse_background_repeat, {{"repeat-x repeat", false}, {"space round", true}, {"repeat-y", true}});
  // repeat-x is shorthand for a pair: repeat across and no-repeat down.
  const background_repeat repeat_x{{repeat_style_component::repeat, repeat_style_component::no_repeat}};
  EXPECT_EQ(parse_background_repeat(parse("repeat-x")), repeat_x);
  // "fixed bleed" is one layer written in two words, so the list has two items and not three.
  EXPECT_EQ(parse_background_attachment(parse("fixed bleed, scroll")),
            (background_attachment{background_attachment0::fixed_bleed, background_attachment0::scroll}));
  accepts(parse_background_origin, {{"border-box padding-box", false}, {"border-box, padding-box", true},
                                    {"content-box,", false}});
}

// ---- Value tests used by layout ----

TEST(ValueTests, TruthTable) {
  // Absolute and fixed boxes count as absolutely positioned. A running element does not, even
  // though it leaves its place in the flow.
  EXPECT_TRUE(is_absolutely_positioned(position_absolute{}));
  EXPECT_TRUE(is_absolutely_positioned(position_fixed{}));
  EXPECT_FALSE(is_absolutely_positioned(position_running{"h"}));
  EXPECT_FALSE(is_absolutely_positioned(position_relative{}));
  // The forced breaks are those other than auto and avoid; the side keywords such as left and
  // recto force a break too.
  for (auto b : {page_break::auto_, page_break::always, page_break::avoid, page_break::left, page_break::right,
                 page_break::recto, page_break::verso})
    EXPECT_EQ(is_forced_page_break(b), b != page_break::auto_ && b != page_break::avoid);
  // The expected answers for one overflow value: whether it makes a scroll container, clips SVG
  // content, and clips without scrolling being offered.
  struct row {
    overflow o;
    bool scroll_container, clips_svg, clips;
  };
  // The columns differ by value: clip cuts content without making a scroll container, scroll clips
  // SVG but not by overflow_clips, and auto makes a scroll container yet neither clipping test
  // holds.
  for (auto r : {row{overflow::visible, false, false, false}, row{overflow::hidden, true, true, true},
                 row{overflow::clip, false, true, true}, row{overflow::scroll, true, true, false},
                 row{overflow::auto_, true, false, false}}) {
    EXPECT_EQ(overflow_is_scroll_container(r.o), r.scroll_container);
    // Both names must give the same answer for each row.
    EXPECT_EQ(overflow_is_scrollable(r.o), r.scroll_container);
    EXPECT_EQ(overflow_clips_svg(r.o), r.clips_svg);
    EXPECT_EQ(overflow_clips(r.o), r.clips);
  }
  EXPECT_FALSE(line_style_is_visible(line_style::hidden));
  EXPECT_TRUE(line_style_is_visible(line_style::double_));
  using k = vertical_align_keyword;
  // top, center and bottom align to the line box. middle is a different keyword from center and is
  // not among them, nor is a length of 0.
  for (auto kw : {k::top, k::center, k::bottom}) EXPECT_TRUE(vertical_align_is_line_relative(kw));
  for (auto kw : {k::text_top, k::text_bottom, k::middle}) EXPECT_FALSE(vertical_align_is_line_relative(kw));
  EXPECT_FALSE(vertical_align_is_line_relative(vertical_align_length{0}));
  // A corner is square as soon as one of its two radii is 0, so 0 with 5 counts. A sum of a
  // percentage and a length is not counted as zero even with both parts 0, and neither is NaN.
  EXPECT_TRUE(radius_is_zero(radius{radius_length{0}, radius_length{5}}));
  EXPECT_TRUE(radius_is_zero(radius{radius_length{5}, radius_percent{0}}));
  EXPECT_FALSE(radius_is_zero(radius{radius_percent_plus_length{0, 0}, radius_percent_plus_length{0, 0}}));
  EXPECT_FALSE(radius_is_zero(radius{radius_length{NAN}, radius_length{NAN}}));
}

// ---- Orders ----

TEST(ValueOrders, AlternativeOrdinalsDecide) {
  // Values of different alternatives compare by the alternative first, whatever numbers they hold:
  // 100 lines sort before the fraction 0. Moving an alternative in its type therefore changes the
  // order checked here.
  EXPECT_LT(column_count(column_count_number{3}), column_count(column_count_auto{}));
  EXPECT_LT(z_index(z_index_auto{}), z_index(z_index_number{-5}));
  EXPECT_GT(position(position_running{"a"}), position(position_fixed{}));
  EXPECT_LT(position(position_running{"ab"}), position(position_running{"abc"}));
  EXPECT_LT(widows(widows_lines{100}), widows(widows_frac{0}));
  EXPECT_LT(page_name(page_name_auto{}), page_name(page_named{"A"}));
  // Names compare by character code, so the capital A (65) sorts before the small a (97).
  EXPECT_LT(page_name(page_named{"Ab"}), page_name(page_named{"ab"}));
  EXPECT_GT(spec_align_self(align_self_auto{}), spec_align_self(computed_alt<align_items>{align_items::stretch}));
  EXPECT_LT(flex_basis(flex_basis_content{}), flex_basis(flex_basis_auto{}));
  // The numeric values of these enumerators are fixed by the test, so a new one in front of
  // stretch would break it.
  EXPECT_EQ(static_cast<int>(align_content::stretch), 5);
  EXPECT_EQ(static_cast<int>(align_items::stretch), 4);
  EXPECT_LT(float_defer_column(defer_column{1000}), float_defer_column(defer_column_last{}));
  EXPECT_LT(flowy(flow_normal{}), flowy(flow_static{"a", flow_when::current}));
  EXPECT_LT(flowy(flow_static{"a", flow_when::current}), flowy(flow_static{"a", flow_when::start}));
  EXPECT_LT(display(display_kind::inline_flex), display::footnote(float_reference_column{}, false));
  // The reference is compared before the flag: normal sorts before wide even though its flag is
  // the larger one.
  EXPECT_LT(display::footnote(float_reference_on_page{float_reference_page::normal}, true),
            display::footnote(float_reference_on_page{float_reference_page::wide}, false));
  EXPECT_NE(display::footnote(float_reference_on_page{float_reference_page::normal}, false),
            display::footnote(float_reference_on_page{float_reference_page::wide}, false));
  EXPECT_LT(vertical_align(vertical_align_keyword::bottom), vertical_align(vertical_align_length{-1e9}));
  EXPECT_NE(vertical_align(vertical_align_keyword::center), vertical_align(vertical_align_keyword::middle));
  EXPECT_LT(image_resolution(image_resolution_dpi{1e9}), image_resolution(image_resolution_auto_or_normal{}));
  EXPECT_LT(spec_border_width(spec_border_width::medium{}), spec_border_width(spec_border_width::thick{}));
  // The keyword and a computed width of 3 stay different values.
  EXPECT_NE(spec_border_width(spec_border_width::medium{}), spec_border_width(spec_border_width::computed{3.0}));
  EXPECT_LT(line_style::dashed, line_style::dotted);
  // Transforms: none before any list, an empty list is not none, a matrix
  // before any translation, a percentage before any length.
  EXPECT_LT(transform(transform_none{}), transform(function_list<transform_function>{}));
  // The matrix holds 1e9 and still sorts first, so its numbers play no part.
  EXPECT_LT(transform_function(transform_matrix{matrix::matrix{1e9, 0, 0, 0, 0, 0}}),
            transform_function(transform_translate{}));
  EXPECT_LT(translation_value(translation_percent{1e9}), translation_value(translation_length{-1e9}));
  // The horizontal part decides: 1 is less than 2, so the 9 and the 0 are not reached.
  EXPECT_LT((transform_origin{translation_length{1}, translation_length{9}}),
            (transform_origin{translation_length{2}, translation_length{0}}));
  // Flex shorthand: grow, then shrink, then basis.
  using F = spec_flex_factor;
  using B = spec_flex_basis;
  // Grow 1 against 2 settles it, although shrink 9 against 0 would point the other way.
  EXPECT_LT((flex_shorthand{F(F::computed{1.0}), F(F::computed{9.0}), B(B::computed{flex_basis_auto{}})}),
            (flex_shorthand{F(F::computed{2.0}), F(F::computed{0.0}), B(B::computed{flex_basis_content{}})}));
}

// Any box value with NaN fields keys a set without losing members.
TEST(ValueOrders, TransformsWithNaNKeyASet) {
  // The built-in < is false whenever NaN is involved, so NaN would look equivalent to both 1 and 2
  // while these differ from each other. A set needs a strict weak order, or it drops members and
  // loses lookups, so the values must give NaN a fixed place.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::set<transform_function> set;
  const std::vector<transform_function> members{
      transform_matrix{matrix::matrix{nan, 0, 0, 1, 0, 0}}, transform_matrix{matrix::matrix{1, 0, 0, 1, 0, 0}},
      transform_matrix{matrix::matrix{2, 0, 0, 1, 0, 0}}, transform_translate{translation_length{nan}, translation_length{1}},
      transform_translate{translation_length{0}, translation_length{nan}}};
  set.insert(members.begin(), members.end());
  // All five must be kept, and the loop below then finds every one again by the same order.
  EXPECT_EQ(set.size(), members.size());
  for (const auto& m : members) EXPECT_EQ(set.count(m), 1u);
}

// A list of many items parses in one pass: 100,000 functions finish quickly
// and come back in order.
TEST(LongLists, TransformFunctionsParseInLinearTime) {
  // No time is measured here. A parser that copied or rescanned the rest of the list for each item
  // would take on the order of 100,000 * 100,000 steps, and the test would run very long.
  std::string text;
  const int n = 100000;
  for (int i = 0; i < n; ++i) text += "translate(" + std::to_string(i) + "pt) ";
  auto fns = parse_transform_functions(parse(text));
  ASSERT_TRUE(fns);
  ASSERT_EQ(fns->size(), static_cast<std::size_t>(n));
  // The last item is translate(99999pt), so nothing was dropped at the end; the omitted vertical
  // part is again 0pt.
  EXPECT_EQ(fns->back(), spec_transform_function(spec_translate{spec_translation_value(pt(n - 1)),
                                                                spec_translation_value(pt(0))}));
}

TEST(LongLists, BackgroundLayersParseInLinearTime) {
  std::string text;
  const int n = 100000;
  // The separator goes before every layer but the first, so that no stray comma is left at either
  // end.
  for (int i = 0; i < n; ++i) text += i ? ", space round" : "space round";
  auto layers = parse_background_repeat(parse(text));
  ASSERT_TRUE(layers);
  // The commas must produce one layer each, with the two keywords of a layer kept together.
  EXPECT_EQ(layers->size(), static_cast<std::size_t>(n));
}

}  // namespace
}  // namespace zelvar::css::box
