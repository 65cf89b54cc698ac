// Counter, bookmark, annotation, filter, colour-conversion and destination
// values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "css/props/annot_props.h"
#include "css/props/bookmark_props.h"
#include "css/props/counter_props.h"
#include "css/props/filter_values.h"
#include "css/props/pdf_props.h"
#include "support/css_value.h"

namespace zelvar::css {
namespace {

using css::testing::parse;

// Runs one parser over a table of texts and checks only whether each gives a value, not which
// value. The text goes into the failure message because the rows share one source line, which
// alone would not tell which row failed. EXPECT rather than ASSERT lets the remaining rows run
// after a wrong one.
template <class Parse>
void accepts(Parse parse_fn, std::initializer_list<std::pair<const char*, bool>> rows) {
  for (const auto& [text, ok] : rows) EXPECT_EQ(parse_fn(parse(text)).has_value(), ok) << text;
}

TEST(CounterProperties, ListsAndDefaults) {
  using namespace counter_props;
  using V = spec_counter_reset_or_increment_value;
  using S = spec_counter_reset_or_increment;
  // A number belongs to the name before it: "a 1 2" leaves a number without a name and "5" has no
  // name at all. Numbers must be integers, so 1.5 and calc(2px) fail while calc(2 * 3) passes.
  // Entries are separated by spaces, never by commas, and a quoted name is refused.
  accepts(parse_counter_reset, {{"chapter", true},
                                {"a 5 b", true},
                                {"a 1.5", false},
                                {"a 1 2", false},
                                {"a 1, b 2", false},
                                {"'a' 1", false},
                                {"a attr(start)", true},
                                {"a attr(start string)", false},
                                {"a calc(2 * 3)", true},
                                {"a calc(2px)", false},
                                {"5", false}});
  // Unwraps the name and value pairs of a list that still has to be computed. It dereferences the
  // optional unchecked, so pass it only texts that parse to this state; "none" alone yields the
  // computed state instead.
  auto pairs = [](const std::optional<S>& s) { return std::get<S::to_compute>(s->v).value; };
  // A name without a number takes the default of its property: 0 when resetting, 1 when
  // incrementing.
  EXPECT_EQ(pairs(parse_counter_reset(parse("chapter"))),
            (std::vector<std::pair<std::string, V>>{{"chapter", V::computed{0}}}));
  EXPECT_EQ(pairs(parse_counter_increment(parse("chapter"))),
            (std::vector<std::pair<std::string, V>>{{"chapter", V::computed{1}}}));
  // The -2 binds to b alone, so a keeps the default 1. The pairs stay in source order.
  EXPECT_EQ(pairs(parse_counter_increment(parse("a b -2"))),
            (std::vector<std::pair<std::string, V>>{{"a", V::computed{1}}, {"b", V::computed{-2}}}));
  // none alone is the empty list, but with a value it names a counter.
  EXPECT_EQ(*parse_counter_increment(parse("none")), S(S::computed{{}}));
  EXPECT_EQ(pairs(parse_counter_increment(parse("none 2"))),
            (std::vector<std::pair<std::string, V>>{{"none", V::computed{2}}}));
  // attr() falls back to the property's own default.
  for (std::int64_t d : {0, 1}) {
    // The first argument is the default for a missing number. Running with 0 and then 1 shows that
    // the attr() fallback follows this argument and is not a constant.
    const V v = pairs(parse_counter_list(d, parse("a attr(start)")))[0].second;
    EXPECT_EQ(std::get<V::expr>(v.v).value.attr_fallback.get(), V(V::computed{d}));
  }
}

TEST(BookmarkProperties, Forms) {
  using namespace bookmark_props;
  // A level is none or an integer from 0 up. The written form counts too: 1.0 is refused although
  // its value is whole.
  accepts(parse_bookmark_level, {{"none", true}, {"0", true}, {"-1", false}, {"1.0", false}, {"calc(1 + 1)", true}});
  // A label is a list of content items separated by spaces, so a comma refuses it, and none is
  // accepted only when it stands alone.
  accepts(parse_bookmark_label, {{"none", true},
                                 {"'Chapter ' counter(chapter)", true},
                                 {"content(first-letter)", true},
                                 {"'a', 'b'", false},
                                 {"none 'x'", false}});
  accepts(parse_bookmark_state, {{"open", true}, {"closed", true}, {"Open", false}});
  // A target given as a plain string is refused, and so is an attr() typed as string; an untyped
  // attr() passes.
  accepts(parse_bookmark_target,
          {{"self", true}, {"url(#top)", true}, {"attr(href)", true}, {"'#top'", false}, {"attr(href string)", false}});
  using L = spec_bookmark_label;
  // The literal text and the counter() stay two separate items.
  EXPECT_EQ(std::get<L::contents>(parse_bookmark_label(parse("'Chapter ' counter(chapter)"))->v).value.size(), 2u);
  using T = spec_bookmark_target;
  // Returns the fallback held by an attr() target. The plain auto return type makes a copy, so the
  // result outlives the parsed temporary it was read from.
  auto fb = [](std::string_view text) { return std::get<T::expr>(parse_bookmark_target(parse(text))->v).value.attr_fallback.get(); };
  // With no fallback written, the target falls back to self. A written one, url(#top) in the next
  // check, is parsed and kept in the computed state.
  EXPECT_EQ(fb("attr(href)"), T(T::computed{bookmark_target(bt::self{})}));
  EXPECT_TRUE(std::holds_alternative<T::computed>(fb("attr(href url, url(#top))").v));
}

TEST(AnnotationProperties, KeywordsInAnyCase) {
  using namespace annot_props;
  // Type and icon keywords match in any letter case, unlike the bookmark states, where "Open" is
  // refused.
  EXPECT_EQ(parse_annotation_type(parse("Highlight")), zelvar_pdf_annotation_type::highlight);
  EXPECT_EQ(parse_annotation_type(parse("HIGHLIGHT")), zelvar_pdf_annotation_type::highlight);
  EXPECT_EQ(parse_annotation_type(parse("line-through")), zelvar_pdf_annotation_type::line_through);
  EXPECT_EQ(parse_annotation_type(parse("strike")), std::nullopt);
  EXPECT_EQ(parse_annotation_icon(parse("New-Paragraph")), zelvar_pdf_annotation_icon::icon_new_paragraph);
  using C = spec_zelvar_pdf_annotation_color;
  EXPECT_EQ(*parse_annotation_color(parse("auto")), C(C::computed{zelvar_pdf_annotation_color(ac::auto_{})}));
  // Only the exact "auto" is the keyword; AUTO goes to the colour parser.
  EXPECT_FALSE(parse_annotation_color(parse("AUTO")));
  // A real colour stays in its specified state, whereas auto is held as already computed.
  EXPECT_TRUE(std::holds_alternative<C::spec_color>(parse_annotation_color(parse("red"))->v));
}

TEST(AnnotationProperties, PositionsContentsAndStrings) {
  using namespace annot_props;
  using P = spec_zelvar_pdf_annotation_position::annotation_position;
  using O = spec_annotation_position_offset;
  auto pos = [](std::string_view text) { return std::get<P>(parse_annotation_position(parse(text))->v); };
  // One edge settles one axis, and the other axis gets its default without an offset: left for x,
  // top for y. So "right" becomes right and top, and "bottom 10pt" becomes left and bottom with
  // the offset on y.
  EXPECT_EQ(pos("right"), (P{annotation_position_edge_x::right, O::none{}, annotation_position_edge_y::top, O::none{}}));
  EXPECT_EQ(pos("bottom 10pt"), (P{annotation_position_edge_x::left, O::none{}, annotation_position_edge_y::bottom,
                                   O::length{units::points{10}}}));
  // An offset binds to the edge written before it: -5mm goes with page-right and 20% with
  // page-top. Negative offsets are allowed.
  const P both = pos("page-right -5mm page-top 20%");
  EXPECT_EQ(both.edge_x, annotation_position_edge_x::page_right);
  EXPECT_EQ(both.offset_y, O(O::percent{20}));
  // Each keyword names its own axis, so the order in which the two are written makes no
  // difference.
  EXPECT_EQ(pos("top left"), pos("left top"));
  // "left right" sets the x axis twice, "10pt" has no edge to bind to, and "Left" fails because
  // the edge keywords match only in lower case. An offset may mix a percentage and a length
  // through calc().
  accepts(parse_annotation_position, {{"left right", false}, {"10pt", false}, {"Left", false}, {"left calc(10% + 1pt)", true}});

  using Cs = spec_zelvar_pdf_annotation_contents;
  EXPECT_EQ(*parse_annotation_contents(parse("none")), Cs(Cs::computed{{}}));
  EXPECT_EQ(std::get<Cs::contents>(parse_annotation_contents(parse("'Note: ' attr(title)"))->v).value.size(), 2u);
  // An attr() typed as integer cannot supply contents, and none cannot be combined with other
  // items.
  accepts(parse_annotation_contents, {{"attr(width integer)", false}, {"'a' none", false}, {"attr(title)", true}});

  using A = spec_zelvar_pdf_annotation_string;
  EXPECT_EQ(*parse_annotation_string(parse("none")), A(A::computed{zelvar_pdf_annotation_string(as::none{})}));
  // An attr() without a written fallback falls back to the same value that the keyword none gives.
  EXPECT_EQ(std::get<A::expr>(parse_annotation_string(parse("attr(data-author)"))->v).value.attr_fallback.get(),
            A(A::computed{zelvar_pdf_annotation_string(as::none{})}));
  // A literal must be quoted: a bare number or identifier is refused.
  accepts(parse_annotation_string, {{"5", false}, {"'2024-01-01'", true}, {"author", false}});
}

TEST(FilterProperties, Lists) {
  using namespace filter_props;
  // One bad item refuses the whole list, as "blur(2px) bogus(1)" shows. A drop-shadow takes two or
  // three lengths and then an optional colour: the offsets may be negative, the blur may not, and
  // a fourth length or a leading colour fails. A unitless number is no angle in hue-rotate(90),
  // while blur(0) is a valid length. The sepia() row shows that a calc() may not add a percentage
  // to a number.
  accepts(parse_filter, {{"none", true},
                         {"blur(2px) url(#f) opacity(50%)", true},
                         {"blur()", false},
                         {"opacity(0.5, 1)", false},
                         {"blur(-1px)", false},
                         {"blur(0)", true},
                         {"brightness(-1)", false},
                         {"contrast(-10%)", false},
                         {"hue-rotate(90)", false},
                         {"drop-shadow(1px)", false},
                         {"drop-shadow(1px 2px -3px red)", false},
                         {"drop-shadow(red 1px 2px)", false},
                         {"drop-shadow(-1px -2px 3px blue)", true},
                         {"drop-shadow(1px 2px 3px 4px red)", false},
                         {"sepia(calc(50% + 0.1))", false},
                         {"blur(2px) bogus(1)", false}});
  using F = spec_filter;
  // Returns the items by copy, because the parse result they come from is a temporary.
  auto items = [](std::string_view text) { return std::get<F::items>(parse_filter(parse(text))->v).value; };
  const auto three = items("blur(2px) url(#f) opacity(50%)");
  ASSERT_EQ(three.size(), 3u);
  // The url() item is held as computed, while the opacity() after it keeps its specified form.
  EXPECT_TRUE(std::holds_alternative<sf::computed>(three[1].v));
  // Percentages turn into multipliers while parsing: 50% becomes 0.5, and 300% becomes 3.0, so
  // values above 1 are not capped.
  EXPECT_EQ(three[2], spec_filter0(sf::opacity{spec_filter0_multiplier::multiplier{0.5}}));
  EXPECT_EQ(items("saturate(300%)")[0], spec_filter0(sf::saturate{spec_filter0_multiplier::multiplier{3.0}}));
  // Angles are stored in radians, so 90deg becomes pi / 2. Zero is accepted without a unit, unlike
  // the 90 refused above.
  EXPECT_EQ(items("hue-rotate(90deg)")[0],
            spec_filter0(sf::hue_rotate{spec_filter0_angle::radians{std::numbers::pi / 2}}));
  EXPECT_EQ(items("hue-rotate(0)")[0], spec_filter0(sf::hue_rotate{spec_filter0_angle::radians{0}}));
  // A blur that is left out is filled in with this zero length, whereas a colour that is left out
  // stays empty.
  const auto zero = spec_filter0_length(box::spec_length{units::points{0}});
  const auto shadow = [&](std::string_view text) { return std::get<sf::drop_shadow>(items(text)[0].v); };
  EXPECT_EQ(shadow("drop-shadow(1px 2px)").blur, zero);
  EXPECT_FALSE(shadow("drop-shadow(1px 2px)").color);
  EXPECT_TRUE(shadow("drop-shadow(1px 2px red)").color);
  EXPECT_EQ(shadow("drop-shadow(1px 2px 3px)").blur, spec_filter0_length(box::spec_length{units::pixels{3}}));
  EXPECT_FALSE(shadow("drop-shadow(1px 2px 3px)").color);

  accepts(parse_color_interpolation_filters, {{"sRGB", true}, {"srgb", false}, {"linearRGB", true}, {"auto", true}});
  // The resolution must be above zero and written in dpi; neither another unit nor a bare number
  // is converted.
  accepts(parse_filter_resolution,
          {{"auto", true}, {"300dpi", true}, {"0dpi", false}, {"-5dpi", false}, {"300dpcm", false}, {"300", false}});
  EXPECT_EQ(*parse_filter_resolution(parse("300dpi")), zelvar_filter_resolution(resolution_dpi{300.0}));
  EXPECT_TRUE(compare_filter_resolution(resolution_auto{}, resolution_dpi{1}) < 0);
}

TEST(PdfProperties, DestinationAndColourConversion) {
  using namespace dest_props;
  using D = spec_zelvar_pdf_destination;
  // An attr() must be of string type, and its fallback must itself be a destination: "attr(id
  // string, 5)" fails as a whole because of the 5.
  accepts(parse_pdf_destination, {{"none", true}, {"None", false}, {"''", true}, {"attr(id url)", false},
                                  {"attr(id string, 5)", false}, {"top", false}, {"url(#a)", false}});
  const auto id = std::get<D::expr>(parse_pdf_destination(parse("attr(id)"))->v).value;
  // Without a written type the attribute is read as a string, and without a written fallback it
  // gives none. A fallback of 'top' replaces that none in the check after.
  EXPECT_TRUE(std::holds_alternative<css::attr_types::string>(id.attr_type));
  EXPECT_EQ(id.attr_fallback.get(), D(D::computed{zelvar_pdf_destination(dest::none{})}));
  EXPECT_EQ(std::get<D::expr>(parse_pdf_destination(parse("attr(id string, 'top')"))->v).value.attr_fallback.get(),
            D(D::computed{zelvar_pdf_destination(dest::string{"top"})}));
  EXPECT_EQ(color_props::parse_pdf_color_conversion(parse("auto")), color_props::zelvar_pdf_color_conversion::auto_);
  EXPECT_EQ(color_props::parse_pdf_color_conversion(parse("none")), color_props::zelvar_pdf_color_conversion::none);
  EXPECT_EQ(color_props::parse_pdf_color_conversion(parse("None")), std::nullopt);
}

// Values with float fields key ordered sets: a NaN neither merges members
// nor hides one.
TEST(ValueOrders, FloatFieldsWithNaNKeyASet) {
  // Under plain < a NaN is neither less nor greater than any number, so std::set would take it for
  // a duplicate of whatever key it meets. The orders tested here must give NaN a fixed place
  // instead.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using O = annot_props::annotation_position_offset;
  std::set<O> offsets;
  // NaN appears alone, as the first of two fields and as the second, so each field's comparison is
  // exercised. All five must stay distinct.
  const std::vector<O> os{annot_props::ao::length{nan}, annot_props::ao::length{1}, annot_props::ao::percent{nan},
                          annot_props::ao::percent_plus_length{nan, 1}, annot_props::ao::percent_plus_length{1, nan}};
  offsets.insert(os.begin(), os.end());
  EXPECT_EQ(offsets.size(), os.size());
  using M = filter_props::spec_filter0_multiplier;
  std::set<M> ms{M(M::multiplier{nan}), M(M::multiplier{0}), M(M::multiplier{-0.0}), M(M::multiplier{2})};
  EXPECT_EQ(ms.size(), 3u);  // -0 and 0 are one value
  // The lookup uses a freshly made NaN, so it succeeds only if the order treats two NaNs as
  // equivalent.
  EXPECT_EQ(ms.count(M(M::multiplier{nan})), 1u);
  // The set needs a "less than", which is made here from the three-way function. Since C++20 the
  // type of a lambda without captures can be default-constructed, so naming the type is enough and
  // no comparator object is passed.
  std::set<filter_props::zelvar_filter_resolution, decltype([](const auto& a, const auto& b) {
             return filter_props::compare_filter_resolution(a, b) < 0;
           })>
      rs{filter_props::resolution_dpi{nan}, filter_props::resolution_dpi{72}, filter_props::resolution_auto{}};
  EXPECT_EQ(rs.size(), 3u);
}

}  // namespace
}  // namespace zelvar::css
