/*
 * Checks the property variant, the table with one entry per longhand, and the dispatcher that
 * turns a name and a parsed value into a property. A longhand comes back in its own alternative
 * and a shorthand as a compound list of properties. Many checks play two routes against each
 * other, such as the table against parse_longhand_spec, or a parsed keyword against
 * keyword_longhand. The rows in the dispatcher test also serve as the list of wired properties: a
 * name without a row must report itself as a descriptor or as not built. Wiring up a property
 * therefore needs a row there or in the included rows file.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "css/props/longhands.h"
#include "css/props/property_table.h"
#include "css/props/propnames.h"
#include "support/css_value.h"

namespace zelvar::css::property {
namespace {

using namespace propnames;

using testing::parse;

// Builds the specified margin that the margin parser gives for a length in points, so that "2pt"
// can be compared with m_pt(2).
box::spec_margin m_pt(double pt) { return box::spec_margin(box::spec_length{units::points{pt}}); }

// Walks the named properties in id order and checks that the mapping to alternatives is one to
// one, rising, and reversible through longhand_name.
TEST(PropertyUnion, OneAlternativePerLonghandInNameOrder) {
  // The 230 alternatives are the 227 longhands plus custom_property, compound and
  // shorthand_with_vars. Adding a longhand changes both numbers and the count at the end of this
  // test.
  EXPECT_EQ(alternative_count, 230);
  EXPECT_EQ(longhand_count, 227);
  int longhands = 0;
  // Starting from alt_custom_property demands that the first longhand, too, lies behind the custom
  // property's alternative.
  alternative last = alt_custom_property;
  for (int i = 0; i < named_prop_count; ++i) {
    const auto p = static_cast<prop_id>(i);
    auto a = longhand_alternative(p);
    // Shorthands and descriptors must have no alternative here, and no longhand may lack one.
    EXPECT_EQ(a.has_value(), is_longhand(p)) << prop_name_to_string(p);
    if (!a) continue;
    ++longhands;
    // Strictly greater rules out two names sharing an alternative as well as names out of order.
    // Inserting a longhand in the wrong place in either list fails here.
    EXPECT_GT(*a, last);
    last = *a;
    EXPECT_EQ(longhand_name(*a), p);
  }
  // Guards against a vacuous pass: if is_longhand and the mapping both missed a name, the loop
  // would skip it without a failure.
  EXPECT_EQ(longhands, 227);
  // A custom property has an alternative of its own, but it does not count as a longhand.
  EXPECT_FALSE(longhand_alternative(prop_custom));
}

TEST(PropertyUnion, StructuralEqualityAndOrder) {
  using S = spec<box::spec_margin>;
  const property top1 = margin_top{S::value{m_pt(1)}};
  EXPECT_EQ(top1, property(margin_top{S::value{m_pt(1)}}));
  EXPECT_NE(top1, property(margin_top{S::value{m_pt(2)}}));
  // Same value type, other alternative: the alternative decides.
  EXPECT_NE(top1, property(margin_bottom{S::value{m_pt(1)}}));
  // By value 9pt is the larger, yet the result is less, because margin_bottom comes before
  // margin_top among the alternatives and the value is not consulted.
  EXPECT_LT(property(margin_bottom{S::value{m_pt(9)}}), top1);
  // Within one alternative the specified state's own order: inherit first.
  EXPECT_LT(property(margin_top{S::inherit{}}), top1);
  // A state built through the table has to equal the same state built directly, since the tests
  // and the dispatcher mix the two ways.
  EXPECT_EQ(keyword_longhand(alt_margin_top, keyword_spec::inherit), property(margin_top{S::inherit{}}));
  // A longhand whose family is not built yet still holds the keyword states.
  EXPECT_TRUE(keyword_longhand(alt_display, keyword_spec::initial).is<display>());
  // The compound alternative lies before the longhands, so even an empty compound sorts ahead of a
  // margin.
  EXPECT_LT(property(compound{}), top1);
  ASSERT_TRUE(top1.get_if<margin_top>());
  EXPECT_EQ(*top1.get_if<margin_top>(), S(S::value{m_pt(1)}));
  // Both margins hold the same value type, so the lookup must go by the alternative and not by the
  // type stored in it.
  EXPECT_FALSE(top1.get_if<margin_bottom>());
}

// The table compares a longhand's record by hand and builds it apart from the
// dispatcher; both must agree with the specified state's own operators and
// with parse_longhand_spec, in either half of the table.
template <class Alt, class T = typename Alt::value_type>
void expect_as_the_general_rule(prop_id name, std::optional<T> (*parser)(const value&),
                                std::initializer_list<const char*> texts) {
  // Gathers the state of each accepted text, to be compared pair by pair at the end.
  std::vector<spec<T>> states;
  for (const char* text : texts) {
    const value v = parse(text);
    // The expected result comes from the general rule with the parser the caller names; the result
    // under test goes through the property's name and the table. A table entry wired to the wrong
    // parser shows up as a difference between the two.
    const auto general = parse_longhand_spec<T>(parser, v);
    const auto r = parse_property(name, v);
    // Refusals must agree as well. This is an ASSERT because the lines below dereference both
    // results.
    ASSERT_EQ(static_cast<bool>(r), general.has_value()) << text;
    if (!general) continue;
    ASSERT_TRUE(r->template get_if<Alt>()) << text;
    EXPECT_EQ(*r->template get_if<Alt>(), *general) << text;
    states.push_back(*general);
  }
  // The keyword states the table builds, each the state it names.
  const std::pair<keyword_spec, spec<T>> keywords[] = {{keyword_spec::inherit, spec<T>(spec_inherit{})},
                                                        {keyword_spec::initial, spec<T>(spec_initial{})},
                                                        {keyword_spec::pending_subst, spec<T>(spec_pending_subst{})}};
  for (const auto& [k, want] : keywords) {
    // Alt::position is the index of the alternative, the key by which the table finds its entry.
    const property made = keyword_longhand(Alt::position, k);
    ASSERT_TRUE(made.template get_if<Alt>()) << static_cast<int>(k);
    EXPECT_EQ(*made.template get_if<Alt>(), want) << static_cast<int>(k);
  }
  // None of the texts yields pending_subst, so it is added by hand. Each caller's texts already
  // bring in inherit and initial.
  states.push_back(spec<T>(spec_pending_subst{}));
  // Goes through every ordered pair, a state with itself included, so both directions and equality
  // are covered.
  for (const auto& a : states)
    for (const auto& b : states) {
      // Both sides are built afresh, so even a state paired with itself is compared as two
      // separate properties.
      const property pa = Alt{a}, pb = Alt{b};
      EXPECT_EQ(pa == pb, a == b);
      // A property orders weakly, while a state may compare with a stronger category. The
      // conversion brings both results to the same type before they are compared.
      EXPECT_EQ(pa <=> pb, std::weak_ordering(a <=> b));
    }
}

TEST(PropertyUnion, TableAgreesWithTheGeneralRuleInBothHalves) {
  // The table's operations are divided at ops_split, and the test is useful only with a longhand
  // on each side. If the split or the alternatives move so that both fall on one side, the build
  // stops here and another longhand has to be picked.
  static_assert(alt_background_color < ops_split && alt_z_index >= ops_split);
  // The texts cover each way through the rule: the two keywords, a capitalised "Inherit" that is
  // neither keyword nor colour, plain colours, an attr(), a var() alone and inside rgb(), and a
  // length that is refused. The variable is a std::initializer_list whose backing array lives as
  // long as it does, so it can be passed twice.
  const auto colours = {"inherit", "initial", "Inherit", "red", "blue", "attr(data-c)", "var(--c)", "rgb(var(--rgb))",
                        "1px"};
  // The background takes the parser that also knows transparent, and the border colour below takes
  // the plain one, although both longhands hold the same type.
  expect_as_the_general_rule<background_color>(prop_background_color, css::color::parse_spec_color_or_transparent,
                                               colours);
  expect_as_the_general_rule<border_top_color>(prop_border_top_color, css::color::parse_spec_color, colours);
  expect_as_the_general_rule<width>(prop_width, box::parse_width,
                                    {"inherit", "initial", "50%", "2pt", "auto", "var(--w)", "red", "1px 2px"});
  // The var() inside calc() defers the whole value, and 1.5 is refused because the index must be
  // an integer.
  expect_as_the_general_rule<z_index>(prop_z_index, box::parse_z_index,
                                      {"initial", "inherit", "3", "-1", "auto", "calc(var(--z) + 1)", "1.5"});
}

// Every longhand's entry of the table, wired or not: its keyword states are
// records of its own alternative, equal when built apart, and ordered as the
// specified state orders them.
TEST(PropertyUnion, EveryLonghandEntryBuildsAndOrdersItsKeywordStates) {
  // The longhands fill the range from just behind alt_custom_property up to alternative_count, so
  // counting through it reaches each of them without a list of names.
  for (int i = alt_custom_property + 1; i < alternative_count; ++i) {
    const auto a = static_cast<alternative>(i);
    const std::string name(prop_name_to_string(longhand_name(a)));
    const property inherit = keyword_longhand(a, keyword_spec::inherit);
    const property initial = keyword_longhand(a, keyword_spec::initial);
    const property pending = keyword_longhand(a, keyword_spec::pending_subst);
    // Each entry must build records of its own alternative; one copied from a neighbour and left
    // unchanged would report the neighbour's here.
    EXPECT_EQ(inherit.which(), a) << name;
    EXPECT_EQ(initial.which(), a) << name;
    EXPECT_EQ(pending.which(), a) << name;
    EXPECT_EQ(inherit, keyword_longhand(a, keyword_spec::inherit)) << name;
    // The order is inherit, then initial, then pending_subst, and it must hold in each entry,
    // since each one compares its own records.
    EXPECT_LT(inherit, initial) << name;
    EXPECT_LT(initial, pending) << name;
  }
}

// Every longhand and shorthand whose parser exists, with a value it takes and
// one it refuses.
TEST(Dispatcher, WiredPropertiesAcceptAndRefuse) {
  struct row {
    prop_id p;
    const char* good;
    const char* bad;
  };
  // Many of the bad values are near misses rather than nonsense: a keyword that only a sibling
  // takes ("auto" is good for min-width and bad for max-width), a sign the property forbids (-1pt
  // for padding, while margin-bottom takes -5%), one component too many, or capitals where case
  // matters. The included rows need the same three fields. A row also declares its property wired
  // for the loops below, so it must not be added before the parser is in the table.
  const row rows[] = {
#include "text_family_rows.inc"
      {prop_width, "50%", "-1px"},
      {prop_height, "min-content", "none"},
      {prop_min_width, "auto", "-5%"},
      {prop_min_height, "calc(1px + 2%)", "1px 2px"},
      {prop_max_width, "none", "auto"},
      {prop_max_height, "max-content", "-1pt"},
      {prop_top, "-1em", "min-content"},
      {prop_right, "auto", "none"},
      {prop_bottom, "10%", "1deg"},
      {prop_left, "0", "1px 2px"},
      {prop_inset_inside, "2pt", "red"},
      {prop_inset_outside, "-3%", "x"},
      {prop_clip, "rect(1px, auto, 3px, 4px)", "rect(1px 2px 3px 4px)"},
      {prop_box_sizing, "padding-box", "margin-box"},
      {prop_resize_insert, "padding-end", "none"},
      {prop_margin_top, "2pt", "red"},
      {prop_margin_right, "auto", "1"},
      {prop_margin_bottom, "-5%", "1px 2px"},
      {prop_margin_left, "calc(1px + 2%)", "none"},
      {prop_margin_inside, "1em", "x"},
      {prop_margin_outside, "0", "1deg"},
      {prop_margin_alt, "1pt 2pt", "1pt 2pt 3pt"},
      {prop_padding_top, "1pt", "-1pt"},
      {prop_padding_right, "3%", "auto"},
      {prop_padding_bottom, "0", "-1%"},
      {prop_padding_left, "2em", "none"},
      {prop_border_top_left_radius, "1pt 2pt", "-1pt"},
      {prop_border_top_right_radius, "5%", "auto"},
      {prop_border_bottom_right_radius, "1pt", "1pt 2pt 3pt"},
      {prop_border_bottom_left_radius, "0", "red"},
      {prop_text_align_last, "justify", "JUSTIFY"},
      {prop_background_color, "transparent", "none"},
      {prop_color, "RED", "1px"},
      {prop_border_top_color, "#f00", "rgb(100%, 0, 0)"},
      {prop_border_right_color, "rgb(255, 0, 0)", "rgb(255 0 0)"},
      {prop_border_bottom_color, "rgba(0, 0, 0, 50%)", "rgb(255, 0, 0, 0.5)"},
      {prop_border_left_color, "hsl(0.5turn, 100%, 50%)", "hsl(120, 1, 0.5)"},
      {prop_column_rule_color, "cmyk(0, 1, 1, 0, 0.5)", "cmyka(0, 1, 1, 0, 0.5)"},
      {prop_flood_color, "device-cmyk(0%, 100%, 100%, 0%)", "red blue"},
      {prop_lighting_color, "zelvar-color(Spot)", "zelvar-color(Spot, 0.5, knockout)"},
      {prop_stop_color, "zelvar-overprint(#00f)", "zelvar-overprint(transparent)"},
      {prop_text_decoration_color, "attr(data-c color)", "attr(data-c string)"},
      {prop_text_line_through_color, "CurrentColor", "auto"},
      {prop_text_overline_color, "zelvar-color(\"Spot\", 50%, overprint)", "\"red\""},
      {prop_text_underline_color, "rgba(0, 0, 255, 1)", "1"},
      {prop_opacity, "0.5", "50%"},
      {prop_fill_opacity, "calc(1 / 2)", "calc(1px)"},
      {prop_flood_opacity, "attr(data-o)", "attr(data-o percent)"},
      {prop_stop_opacity, "2", "red"},
      {prop_stroke_opacity, "0", "none"},
      {prop_margin, "1pt 2pt 3pt 4pt", "1pt 2pt 3pt 4pt 5pt"},
      {prop_padding, "1pt 2pt", "-1pt"},
      {prop_border_radius, "1pt / 2pt", "1pt /"},
      {prop_content, "'a' counter(x)", "'a', 'b'"},
      {prop_string_set, "title content()", "title"},
      {prop_counter_reset, "a 5 b", "a 1.5"},
      {prop_counter_increment, "a b -2", "a, b"},
      {prop_bookmark_label, "'Chapter ' counter(chapter)", "'a', 'b'"},
      {prop_bookmark_level, "0", "-1"},
      {prop_bookmark_state, "closed", "Open"},
      {prop_bookmark_target, "attr(href)", "'#top'"},
      {prop_zelvar_pdf_annotation_type, "Highlight", "strike"},
      {prop_zelvar_pdf_annotation_icon, "New-Paragraph", "pen"},
      {prop_zelvar_pdf_annotation_color, "auto", "1px"},
      {prop_zelvar_pdf_annotation_position, "top left", "left right"},
      {prop_zelvar_pdf_annotation_contents, "'Note: ' attr(title)", "attr(width integer)"},
      {prop_zelvar_pdf_annotation_author, "attr(data-author)", "5"},
      {prop_zelvar_pdf_annotation_title, "'t'", "t"},
      {prop_zelvar_pdf_annotation_createdate, "'2020-01-01'", "2020"},
      {prop_zelvar_pdf_annotation_modifydate, "none", "None"},
      {prop_font_family, "Times New Roman, serif", "A,"},
      {prop_font_size, "0", "12"},
      {prop_font_weight, "450.7", "0"},
      {prop_font_style, "oblique", "Italic"},
      {prop_font_stretch, "wider", "50%"},
      {prop_font_variant_caps, "all-small-caps", "small-caps small-caps"},
      {prop_font_variant_ligatures, "no-common-ligatures historical-ligatures", "normal none"},
      {prop_font_variant_numeric, "ordinal slashed-zero", "lining-nums oldstyle-nums"},
      {prop_font_variant_opentype, "zelvar-opentype(smcp, liga0) zelvar-no-kerning", "zelvar-no-kerning zelvar-opentype(smcp)"},
      {prop_font_kerning, "none", "off"},
      {prop_line_height, "0", "-1"},
      {prop_filter, "blur(2px) url(#f) opacity(50%)", "blur()"},
      {prop_color_interpolation_filters, "sRGB", "srgb"},
      {prop_zelvar_filter_resolution, "300dpi", "0dpi"},
      {prop_zelvar_pdf_color_conversion, "none", "None"},
      {prop_zelvar_pdf_destination, "attr(id string, 'top')", "attr(id url)"},
      {prop_font, "italic bold 12pt/1.5 Georgia, serif", "12pt"},
      {prop_font_variant, "small-caps tabular-nums no-common-ligatures", "small-caps all-small-caps"},
      {prop_border_top_style, "double", "Double"},
      {prop_border_right_style, "groove", "thin"},
      {prop_border_bottom_style, "none", "red"},
      {prop_border_left_style, "hidden", "solid solid"},
      {prop_column_rule_style, "dotted", "auto"},
      {prop_border_top_width, "thin", "-1pt"},
      {prop_border_right_width, "calc(1pt + 1em)", "calc(10%)"},
      {prop_border_bottom_width, "0", "50%"},
      {prop_border_left_width, "attr(data-w)", "attr(data-w string)"},
      {prop_column_rule_width, "thick", "none"},
      {prop_border_clip, "-3pt", "attr(data-c)"},
      {prop_border_collapse, "collapse", "none"},
      {prop_border_spacing, "1pt 2pt", "1pt 2pt 3pt"},
      {prop_box_decoration_break, "clone", "none"},
      {prop_box_shadow, "1pt 2pt red inset", "1pt"},
      {prop_text_shadow, "1pt 2pt red", "1pt 2pt inset"},
      {prop_object_position, "right 10px bottom 5%", "center left"},
      {prop_image_resolution, "auto, 150dpi", "0dpi"},
      {prop_background_image_resolution, "normal", "auto 150dpi"},
      {prop_background_attachment, "fixed bleed", "bleed"},
      {prop_background_clip, "content-box", "content-box padding-box"},
      {prop_background_origin, "border-box, padding-box", "border-box,"},
      {prop_background_image, "linear-gradient(red, blue)", "linear-gradient(red)"},
      {prop_background_position, "left 10px top", "top 10px"},
      {prop_background_repeat, "repeat-x", "repeat-x repeat"},
      {prop_background_size, "50% auto", "-1px"},
      {prop_border, "2px solid red", "solid dashed"},
      {prop_border_top, "red", "red blue"},
      {prop_border_right, "thin", "1pt 2pt"},
      {prop_border_bottom, "none", "50%"},
      {prop_border_left, "dotted 0", "inset inset"},
      {prop_column_rule, "1pt solid", "1pt solid red blue"},
      {prop_border_width, "1pt 2pt 3pt", "1pt 2pt 3pt 4pt 5pt"},
      {prop_border_style, "solid dashed", "solid red"},
      {prop_border_color, "red green blue", "red 1pt"},
      {prop_background, "url(a) center / 50% no-repeat red", "red, url(a)"},
      {prop_align_content, "space-between", "auto"},
      {prop_align_items, "baseline", "auto"},
      {prop_align_self, "auto", "left"},
      {prop_baseline_grid, "new", "normal"},
      {prop_caption_page, "first", "1"},
      {prop_caption_side, "bottom", "left left"},
      {prop_clear, "both", "auto"},
      {prop_column_break_after, "always", "page"},
      {prop_column_break_before, "auto", "avoid-page"},
      {prop_column_count, "3", "0"},
      {prop_column_fill, "balance", "auto auto"},
      {prop_column_gap, "normal", "-1pt"},
      {prop_column_span, "all", "2 2"},
      {prop_column_width, "12em", "-1em"},
      {prop_direction, "rtl", "ltr rtl"},
      {prop_display, "inline-flex", "inline-grid"},
      {prop_empty_cells, "hide", "none"},
      {prop_flex_basis, "content", "-1pt"},
      {prop_flex_direction, "column-reverse", "column reverse"},
      {prop_flex_grow, "2", "-1"},
      {prop_flex_shrink, "0.5", "-0.5"},
      {prop_flex_wrap, "wrap-reverse", "nowrap wrap"},
      {prop_float_defer_column, "last", "1.5"},
      {prop_float_defer_page, "none", "auto auto"},
      {prop_float_modifier, "normal", "wide"},
      {prop_float_placement, "top", "center center"},
      {prop_float_policy, "in-order", "auto"},
      {prop_float_reference, "page", "auto"},
      {prop_float_tail, "fill-page", "clear"},
      {prop_flow, "static(notes)", "static()"},
      {prop_footnote_display, "block", "compact"},
      {prop_zelvar_footnote_policy, "keep-with-line", "line"},
      {prop_image_orientation, "from-image", "flip flip"},
      {prop_justify_content, "center", "baseline"},
      {prop_letter_spacing, "normal", "1pt 2pt"},
      {prop_line_stacking_strategy, "max-height", "normal"},
      {prop_object_fit, "scale-down", "scale_down"},
      {prop_order, "-5", "1.0"},
      {prop_orphans, "2", "0"},
      {prop_overflow, "clip", "overlay"},
      {prop_page, "Chapter", "\"Chapter\""},
      {prop_page_break_after, "recto", "page"},
      {prop_page_break_before, "avoid", "column"},
      {prop_page_break_inside, "auto", "always always"},
      {prop_page_group, "start", "end"},
      {prop_position, "running(h)", "sticky"},
      {prop_table_baseline, "-2", "1.5"},
      {prop_table_layout, "fixed", "auto fixed"},
      {prop_text_overflow, "ellipsis", "fade"},
      {prop_transform, "rotate(45deg)", "rotate(45px)"},
      {prop_transform_origin, "left top", "left left"},
      {prop_unicode_bidi, "embed", "isolate"},
      {prop_vertical_align, "text-top", "auto"},
      {prop_visibility, "hidden", "collapse"},
      {prop_widows, "50%", "0"},
      {prop_word_spacing, "normal", "1pt 2pt"},
      {prop_writing_mode, "vertical-rl", "sideways-lr"},
      {prop_z_index, "-5", "1.5"},
      {prop_tab_size, "0", "-1"},
      {prop_hyphenate_after, "2", "1"},
      {prop_hyphenate_before, "3", "1"},
      {prop_table_column_span, "1", "0"},
      {prop_table_row_span, "0", "-1"},
      {prop_break_after, "column", "always"},
      {prop_break_before, "page", "always"},
      {prop_break_inside, "avoid-page", "always"},
      {prop_columns, "3 12em", "3 4"},
      {prop_flex, "none", "1 2 3 4"},
      {prop_flex_flow, "row wrap", "row column"},
      {prop_float, "left", "left right"},
  };
  // Repeated names, those from the included rows among them, collapse here, so the next loop
  // visits each property once.
  std::set<prop_id> wired;
  for (const auto& r : rows) {
    wired.insert(r.p);
    // support_of must promise just what parse_property delivers: each property with a row reports
    // typed.
    EXPECT_EQ(support_of(r.p), support::typed) << prop_name_to_string(r.p);
    EXPECT_TRUE(parse_property(r.p, parse(r.good))) << prop_name_to_string(r.p) << ": " << r.good;
    auto bad = parse_property(r.p, parse(r.bad));
    EXPECT_FALSE(bad) << prop_name_to_string(r.p) << ": " << r.bad;
    // A bad value that was accepted has already been reported above; the skip keeps the message
    // check to real refusals.
    if (bad) continue;
    // The message names the property and leaves out the offending text.
    EXPECT_EQ(bad.message(), "invalid value for '" + std::string(prop_name_to_string(r.p)) + "'");
  }
  // A wired longhand keeps var() as written, in its own alternative, ordered
  // as the values written; the decoration colour expands to four longhands.
  const value vx = parse("var(--x)"), vy = parse("var(--y)");
  for (const prop_id p : wired) {
    const auto a = longhand_alternative(p);
    // Shorthands have no alternative of their own to compare with. The decoration colour is left
    // out by name because its result is not a single longhand.
    if (!a || p == prop_text_decoration_color) continue;
    const std::string name(prop_name_to_string(p));
    const auto x = parse_property(p, vx), y = parse_property(p, vy);
    // The comparisons below read both values, so stop here if either parse failed.
    ASSERT_TRUE(x && y) << name;
    EXPECT_EQ(x->which(), *a) << name;
    // Deferred properties of one alternative must order just as their raw values do, here var(--x)
    // against var(--y).
    EXPECT_EQ(x.value() <=> y.value(), std::weak_ordering(vx <=> vy)) << name;
    // Equality is checked on its own, because operator== need not go through the three-way
    // comparison above.
    EXPECT_NE(x.value(), y.value()) << name;
  }
  // Everything else: descriptors give no value, the rest is not built yet,
  // whatever the value, the keywords and var() included.
  for (int i = 0; i < named_prop_count; ++i) {
    // Covers each named property without a row. Wiring a parser and forgetting its row fails here,
    // because support_of then no longer reports not_built.
    const auto p = static_cast<prop_id>(i);
    if (wired.count(p)) continue;
    const std::string name(prop_name_to_string(p));
    const support want = is_descriptor(p) ? support::descriptor : support::not_built;
    EXPECT_EQ(support_of(p), want) << name;
    // On a wired length property these three would succeed by three different routes: keyword,
    // typed value and deferral. None may get through here, so the refusal has to win over the
    // keyword and var() handling.
    for (const char* text : {"inherit", "1px", "var(--x)"}) {
      auto r = parse_property(p, parse(text));
      ASSERT_FALSE(r) << name << ": " << text;
      // The two refusals carry different messages: one says the parser is not built yet, the other
      // that the name can never be set on an element.
      if (want == support::not_built)
        EXPECT_EQ(r.message(), "the value parser of property '" + name + "' is not built yet");
      else
        EXPECT_EQ(r.message(), "'" + name + "' is not an element property");
    }
  }
}

// Pins the three steps of the rule for one longhand: a lone keyword gives its state, a var()
// anywhere defers the value, and the rest goes to the typed parser.
TEST(Dispatcher, LonghandRule) {
  using S = spec<box::spec_margin>;
  auto top = [](S s) { return property(margin_top{std::move(s)}); };
  EXPECT_EQ(parse_property(prop_margin_top, parse("inherit")).value(), top(S::inherit{}));
  EXPECT_EQ(parse_property(prop_margin_top, parse("initial")).value(), top(S::initial{}));
  // Only the lone lower-case keyword is the CSS-wide one.
  EXPECT_FALSE(parse_property(prop_margin_top, parse("Inherit")));
  // Two keywords are not the lone keyword, so this goes to the margin parser, which refuses it.
  EXPECT_FALSE(parse_property(prop_margin_top, parse("inherit inherit")));
  // A var() anywhere defers the value unparsed, even a value that could never parse.
  for (const char* text : {"var(--m)", "calc(var(--m) + 1px)", "var(--m) nonsense 1 2 3"}) {
    auto v = parse(text);
    // The whole input is kept and not just the var(): for "calc(var(--m) + 1px)" the calc() is
    // stored as well.
    EXPECT_EQ(parse_property(prop_margin_top, v).value(), top(S::value_with_vars{v})) << text;
  }
  EXPECT_EQ(parse_property(prop_margin_top, parse("2pt")).value(), top(S::value{m_pt(2)}));
}

// The sizes, the offsets and the box's keywords land in their own longhands
// with the typed value, each longhand of a shared type kept apart.
TEST(Dispatcher, SizesOffsetsAndBoxKeywords) {
  using W = spec<box::spec_width>;
  // A single specified value serves width and height, since both longhands share the type.
  const box::spec_width half(box::spec_width::computed{box::width_percent{50}});
  EXPECT_EQ(parse_property(prop_width, parse("50%")).value(), property(width{W::value{half}}));
  EXPECT_EQ(parse_property(prop_height, parse("50%")).value(), property(height{W::value{half}}));
  // The stored values are equal, so only the alternative tells the two apart. Without that a
  // height could be taken for a width.
  EXPECT_NE(parse_property(prop_width, parse("50%")).value(), parse_property(prop_height, parse("50%")).value());
  EXPECT_EQ(parse_property(prop_box_sizing, parse("border-box")).value(),
            property(box_sizing{spec<box::box_sizing>::value{box::box_sizing::border_box}}));
  // The enumerator is not named after the keyword: margin-start gives insert_margin_prefer_start,
  // so the pairing is spelled out here.
  EXPECT_EQ(parse_property(prop_resize_insert, parse("margin-start")).value(),
            property(resize_insert{spec<box::resize_insert>::value{box::resize_insert::insert_margin_prefer_start}}));
  const auto auto_offset = box::spec_position_offset(box::spec_position_offset::computed{box::position_offset_auto{}});
  EXPECT_EQ(parse_property(prop_inset_inside, parse("auto")).value(),
            property(inset_inside{spec<box::spec_position_offset>::value{auto_offset}}));
  EXPECT_EQ(parse_property(prop_clip, parse("auto")).value(),
            property(clip{spec<box::spec_clip>::value{box::spec_clip(box::computed_alt<box::clip>{box::clip_auto{}})}}));
}

// The colour and opacity longhands go by the longhand rule with the colour
// module's parsers; only the background's attr() falls back to transparent.
TEST(Dispatcher, ColoursAndOpacities) {
  using C = spec<css::color::spec_color>;
  using O = spec<css::color::spec_opacity>;
  EXPECT_EQ(parse_property(prop_color, parse("inherit")).value(), property(color{C::inherit{}}));
  EXPECT_EQ(parse_property(prop_opacity, parse("initial")).value(), property(opacity{O::initial{}}));
  // Capitals are no CSS-wide keyword, and no colour either.
  EXPECT_FALSE(parse_property(prop_color, parse("INHERIT")));
  // The var() sits inside rgb(), yet the whole rgb() is deferred and not only the argument.
  const value rgb_var = parse("rgb(var(--rgb))");
  EXPECT_EQ(parse_property(prop_border_top_color, rgb_var).value(),
            property(border_top_color{C::value_with_vars{rgb_var}}));
  EXPECT_EQ(parse_property(prop_stop_opacity, parse("0.25")).value(),
            property(stop_opacity{O::value{{css::color::opacity_spec::computed{0.25}}}}));

  const value attr = parse("attr(data-c)");
  // The same attr() text parses to two different specified values, because the fallback for a
  // missing attribute comes from the parser and is not written in the text.
  const auto black = *css::color::parse_spec_color(attr);
  const auto clear = *css::color::parse_spec_color_or_transparent(attr);
  // Keeps the next two checks meaningful: if both parsers gave the same value, a longhand wired to
  // the wrong one would go unnoticed.
  ASSERT_NE(black, clear);
  EXPECT_EQ(parse_property(prop_background_color, attr).value(), property(background_color{C::value{clear}}));
  EXPECT_EQ(parse_property(prop_border_left_color, attr).value(), property(border_left_color{C::value{black}}));
}

// A custom property follows the longhand rule, but its value type is the raw parsed value, so no
// typed parser can refuse it.
TEST(Dispatcher, CustomProperties) {
  using S = spec<value>;
  // The name is stored beside the state with its capital letter intact, so --Foo and --foo stay
  // different properties.
  auto custom = [](S s) { return property(custom_property{{"--Foo"}, std::move(s)}); };
  const prop_name foo = *string_to_prop_name("--Foo");
  EXPECT_EQ(parse_property(foo, parse("inherit")).value(), custom(S::inherit{}));
  EXPECT_EQ(parse_property(foo, parse("initial")).value(), custom(S::initial{}));
  // With no var() inside, the value is kept just as parsed; with one, as in the check after, it
  // goes to the deferred state instead.
  EXPECT_EQ(parse_property(foo, parse("1px")).value(), custom(S::value{parse("1px")}));
  EXPECT_EQ(parse_property(foo, parse("f(var(--x))")).value(), custom(S::value_with_vars{parse("f(var(--x))")}));
  // Custom properties report typed although no type is imposed on their value.
  EXPECT_EQ(support_of(foo), support::typed);
}

TEST(Shorthands, KeywordsVarsAndValues) {
  using S = spec<box::spec_margin>;
  // A CSS-wide keyword on a shorthand gives each of its longhands that keyword, all packed into
  // one compound.
  auto inherit = parse_property(prop_margin, parse("inherit"));
  ASSERT_TRUE(inherit);
  const auto& all = inherit->get_if<compound>()->list;
  // This list fixes the order in which the keyword and deferred compounds name their longhands.
  const auto margins = *shorthand_longhands(prop_margin);
  ASSERT_EQ(all.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(all[i], keyword_longhand(*longhand_alternative(margins[i]), keyword_spec::inherit));
  // The order is not the one in which sides are written: index 1 is margin_inside. The typed
  // expansion further down uses another order, with the four sides first.
  EXPECT_TRUE(all[1].is<margin_inside>());

  // margin: var(--m) is seven elements, the shorthand last.
  const value with_var = parse("var(--m)");
  auto deferred = parse_property(prop_margin, with_var);
  ASSERT_TRUE(deferred);
  const auto& seven = deferred->get_if<compound>()->list;
  // Six pending longhands plus the shorthand itself. ASSERT guards the fixed indexes used below.
  ASSERT_EQ(seven.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i)
    EXPECT_EQ(seven[i], keyword_longhand(*longhand_alternative(margins[i]), keyword_spec::pending_subst));
  // The last element holds the shorthand's name and its unparsed value; the longhands before it
  // are mere pending_subst marks without a value. The position matters because add_to_spec_style
  // unpacks a compound in reverse, which puts this element in front of its longhands.
  EXPECT_EQ(seven[6], property(shorthand_with_vars{prop_margin, with_var}));

  // margin: 1px sets the four sides and resets inside and outside.
  auto sides = parse_shorthand(prop_margin, parse("1pt"));
  ASSERT_TRUE(sides);
  // One length fills all four sides. Inside and outside are listed as initial, so the shorthand
  // also overrides an earlier setting of those two. The comparison includes the order of the
  // elements.
  const properties want = {margin_top{S::value{m_pt(1)}},    margin_right{S::value{m_pt(1)}},
                           margin_bottom{S::value{m_pt(1)}}, margin_left{S::value{m_pt(1)}},
                           margin_inside{S::initial{}},      margin_outside{S::initial{}}};
  EXPECT_EQ(*sides, want);
  // parse_property gives the same list as parse_shorthand, wrapped in a single compound.
  EXPECT_EQ(parse_property(prop_margin, parse("1pt")).value(), property(compound{want}));

  auto radii = parse_shorthand(prop_border_radius, parse("1pt 2pt"));
  ASSERT_TRUE(radii);
  // One element for each corner.
  EXPECT_EQ(radii->size(), 4u);
  // parse_shorthand refuses names that are not shorthands, both a longhand and a custom property,
  // even though "1pt" is a value either could take through parse_property.
  EXPECT_FALSE(parse_shorthand(prop_margin_top, parse("1pt")));
  EXPECT_FALSE(parse_shorthand(*string_to_prop_name("--m"), parse("1pt")));
  // The font shorthand sets all eleven longhands, kerning back to auto.
  auto font = parse_shorthand(prop_font, parse("12pt serif"));
  ASSERT_TRUE(font);
  ASSERT_EQ(font->size(), 11u);
  // Kerning cannot be written in the shorthand text here, yet it is set all the same. Its reset is
  // the typed value auto, not the initial keyword state that margin uses for inside and outside.
  EXPECT_EQ((*font)[1], property(font_kerning{spec<fonts::font_kerning>::value{fonts::font_kerning::font_kerning_auto}}));
}

}  // namespace
}  // namespace zelvar::css::property
